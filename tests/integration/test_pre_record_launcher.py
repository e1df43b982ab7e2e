"""Launchers already in the field: a launcher built from the commit before
release records existed keeps installing and updating from releases that
today's korvan-patch publishes (with --release-public) and switches, rolls
back and refreshes (with the release key). It reads entry.txt and objects/,
which every release still carries beside release.txt, and it ignores the
manifest's release-key line, as it ignores every line it does not know.

That launcher is built once (earlier_launcher.py) and kept in build/.
"""
import os
import shutil
import tempfile
import unittest

import earlier_launcher
import worker_harness as w
from test_operator_path import player_run

# The last commit before release records: the launcher every player had then.
PRE_RECORD_COMMIT = "ae08e5f5e2b05448bf3e21ffac07579ca07383e9"

R1 = {
    "Korvan.exe": os.urandom(150000),
    "pack/world.pck": os.urandom(400000),
    "launcher/news.txt": b"KORVAN-NEWS 1\n[card]\ntitle=One\n",
}
R2 = dict(R1, **{"pack/world.pck": os.urandom(400007), "pack/new.pck": b"new in two"})


class PreRecordLauncher(unittest.TestCase):
    def setUp(self):
        self.releases = w.Releases()
        self.addCleanup(self.releases.remove)
        self.game = tempfile.mkdtemp(prefix="korvan_player_")
        self.addCleanup(shutil.rmtree, self.game, True)

    def test_installs_updates_and_follows_a_rollback_from_the_new_layout(self):
        self.releases.publish("r1", R1)
        self.releases.switch("r1")
        server, launcher = earlier_launcher.serve_to_a_player(PRE_RECORD_COMMIT, "release records",
                                                              self.releases.link, self.game, self.addCleanup)
        # It really is the launcher before release records: it has no word for them.
        self.assertNotIn(b"release.txt", launcher)
        files = dict(R1, **{"KorvanLauncher.exe": launcher})

        # A player who downloaded only that launcher installs the whole game.
        self.assertEqual(player_run(self.game), "worker done: code 0 phase 3 files %d" % len(R1))
        self.assertEqual(w.read_tree(self.game), files)
        asked = server.paths_requested()
        self.assertEqual(asked[0], "entry.txt")
        self.assertNotIn("release.txt", asked)
        self.assertFalse([p for p in asked if p.startswith("files/")], asked)

        # The next release, switched with the release key: two files change.
        self.releases.publish("r2", R2, "--against", self.releases.link)
        self.releases.switch("r2")
        self.assertEqual(player_run(self.game), "worker done: code 0 phase 3 files 2")
        self.assertEqual(w.read_tree(self.game), dict(files, **R2))

        # The operator's rollback (a record with a higher number, naming r1)
        # and a refresh of it.
        self.releases.rollback()
        self.assertEqual(player_run(self.game), "worker done: code 0 phase 3 files 1")
        self.assertEqual(w.read_tree(self.game)["pack/world.pck"], R1["pack/world.pck"])
        self.releases.refresh()
        server.requests.clear()
        self.assertEqual(player_run(self.game), "worker done: code 0 phase 3 files 0")
        self.assertEqual(server.paths_requested(), ["entry.txt"])


if __name__ == "__main__":
    unittest.main()
