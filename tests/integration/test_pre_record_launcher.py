"""Launchers already in the field: a launcher built from the commit before
release records existed keeps installing and updating from releases that
today's korvan-patch publishes (with --release-public) and switches, rolls
back and refreshes (with the release key). It reads entry.txt and objects/,
which every release still carries beside release.txt, and it ignores the
manifest's release-key line, as it ignores every line it does not know.

That launcher is built once per commit from the repository's own history
(git archive) into build/pre-record-launcher/, and kept there: later runs
compile only the few files that depend on the test server's address.
"""
import fcntl
import os
import shutil
import subprocess
import tempfile
import unittest

import korvan_harness as h
import patch_server
import worker_harness as w
from test_operator_path import player_run

# The last commit before release records: the launcher every player had then.
PRE_RECORD_COMMIT = "ae08e5f5e2b05448bf3e21ffac07579ca07383e9"
TREE = os.path.join(h.SOURCE_DIR, "build", "pre-record-launcher")

R1 = {
    "Korvan.exe": os.urandom(150000),
    "pack/world.pck": os.urandom(400000),
    "launcher/news.txt": b"KORVAN-NEWS 1\n[card]\ntitle=One\n",
}
R2 = dict(R1, **{"pack/world.pck": os.urandom(400007), "pack/new.pck": b"new in two"})


def run(args, **kwargs):
    r = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, **kwargs)
    if r.returncode != 0:
        raise AssertionError("%s failed:\n%s" % (" ".join(args[:3]),
                                                 (r.stdout + r.stderr)[-4000:].decode("utf-8", "replace")))
    return r


def build_pre_record_launcher(url):
    """KorvanLauncher.exe of PRE_RECORD_COMMIT, bound to the development key
    and to url; its sources come out of git once and stay."""
    os.makedirs(TREE, exist_ok=True)
    with open(os.path.join(TREE, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # one build at a time in the tree
        source = os.path.join(TREE, "src-" + PRE_RECORD_COMMIT)
        if not os.path.isdir(source):
            unpack = tempfile.mkdtemp(prefix="unpack-", dir=TREE)
            archive = subprocess.run(["git", "-C", h.SOURCE_DIR, "archive", PRE_RECORD_COMMIT],
                                     stdin=subprocess.DEVNULL, capture_output=True)
            if archive.returncode != 0:
                raise AssertionError("the commit before release records (%s) is not in this clone's "
                                     "history (a shallow clone?): %s" % (PRE_RECORD_COMMIT,
                                                                         archive.stderr.decode()))
            subprocess.run(["tar", "-x", "-C", unpack], input=archive.stdout, check=True)
            os.rename(unpack, source)
        build = os.path.join(TREE, "build-" + PRE_RECORD_COMMIT)
        run(["cmake", "-S", source, "-B", build, "--toolchain",
             os.path.join(source, "cmake", "mingw-w64-x86_64.cmake"), "-DCMAKE_BUILD_TYPE=Release",
             "-DKORVAN_PATCH_BASE_URL=" + url])
        run(["cmake", "--build", build, "--target", "KorvanLauncher", "-j", os.environ.get("KORVAN_JOBS", "2")])
        return os.path.join(build, "KorvanLauncher.exe")


class PreRecordLauncher(unittest.TestCase):
    def setUp(self):
        self.releases = w.Releases()
        self.addCleanup(self.releases.remove)
        self.game = tempfile.mkdtemp(prefix="korvan_player_")
        self.addCleanup(shutil.rmtree, self.game, True)

    def test_installs_updates_and_follows_a_rollback_from_the_new_layout(self):
        self.releases.publish("r1", R1)
        self.releases.switch("r1")
        port = patch_server.free_port()
        launcher = build_pre_record_launcher("http://127.0.0.1:%d/patch/" % port)
        # It really is the launcher before release records: it has no word for them.
        with open(launcher, "rb") as f:
            self.assertNotIn(b"release.txt", f.read())
        shutil.copy(launcher, self.game)
        files = dict(R1)
        with open(launcher, "rb") as f:
            files["KorvanLauncher.exe"] = f.read()
        server = patch_server.PatchServer(self.releases.link, port=port).start()
        self.addCleanup(server.stop)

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
