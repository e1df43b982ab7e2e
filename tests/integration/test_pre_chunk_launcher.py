"""Launchers already in the field: a launcher built from the commit before
chunk lists existed keeps installing and updating from releases that today's
korvan-patch publishes, large files and their chunk lists included. It skips
the manifest's chunks lines, as it skips every line it does not know, and
fetches every file whole under the names it always read; it never asks for
a chunk index or list.

That launcher is built once (earlier_launcher.py) and kept in build/.
"""
import os
import shutil
import tempfile
import unittest

import earlier_launcher
import worker_harness as w
from test_operator_path import player_run

# Main's last commit before chunk lists.
PRE_CHUNK_COMMIT = "03ffc7300d133f3aa25d37b3a7862c2198bab914"
BIG = "pack/world.pck"
MIB = 1024 * 1024

R1 = {"Korvan.exe": os.urandom(150000), BIG: os.urandom(3 * MIB), "launcher/news.txt": b"KORVAN-NEWS 1\n"}
R2 = dict(R1, **{BIG: R1[BIG][:MIB] + os.urandom(100000) + R1[BIG][MIB + 100000:]})


class PreChunkLauncher(unittest.TestCase):
    def setUp(self):
        self.releases = w.Releases()
        self.addCleanup(self.releases.remove)
        self.game = tempfile.mkdtemp(prefix="korvan_player_")
        self.addCleanup(shutil.rmtree, self.game, True)

    def chunk_index(self, release):
        """The name of the big file's chunk index in the release's manifest."""
        lines = self.releases.read(release, "manifest.txt").decode().splitlines()
        at = lines.index(next(line for line in lines if line.endswith(" " + BIG)))
        self.assertTrue(lines[at + 1].startswith("chunks "), lines[at + 1])
        return "objects/" + lines[at + 1].split()[1]

    def assert_fetched_whole(self, server, data, index):
        asked = [(rel, headers) for rel, headers in server.requests]
        wanted = "objects/" + w.sha256(data)
        self.assertIn(wanted, [rel for rel, _ in asked])
        self.assertFalse([rel for rel, headers in asked if rel == wanted and "Range" in headers], asked)
        self.assertNotIn(index, [rel for rel, _ in asked])

    def test_installs_and_updates_from_releases_with_chunk_lists(self):
        self.releases.publish("r1", R1)
        self.releases.switch("r1")
        server, launcher = earlier_launcher.serve_to_a_player(PRE_CHUNK_COMMIT, "chunk lists", self.releases.link,
                                                              self.game, self.addCleanup)
        # It really is the launcher before chunk lists: it has no word for them.
        self.assertNotIn(b"launcher_chunks", launcher)
        files = dict(R1, **{"KorvanLauncher.exe": launcher})

        # A player who downloaded only that launcher installs the whole game.
        self.assertEqual(player_run(self.game), "worker done: code 0 phase 3 files %d" % len(R1))
        self.assertEqual(w.read_tree(self.game), files)
        self.assert_fetched_whole(server, R1[BIG], self.chunk_index("r1"))

        # The next release changes 100 KB of the large file: fetched whole, as ever.
        self.releases.publish("r2", R2, "--against", self.releases.link)
        self.releases.switch("r2")
        server.requests.clear()
        self.assertEqual(player_run(self.game), "worker done: code 0 phase 3 files 1")
        self.assertEqual(w.read_tree(self.game), dict(files, **R2))
        self.assert_fetched_whole(server, R2[BIG], self.chunk_index("r2"))
        self.assertFalse([p for p in w.read_tree(self.game, skip=()) if p.endswith(".korpart")])


if __name__ == "__main__":
    unittest.main()
