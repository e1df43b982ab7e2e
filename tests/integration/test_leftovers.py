"""What interrupted runs leave behind: partial downloads beside their files
and the temporary copies of whole-file saves. The close and the start-up are
tried with the real launcher, bound to a patch server of the test's own."""
import os
import random
import re
import time
import unittest

import korvan_harness as h
import patch_server
import worker_harness as w

BUILD_CONFIG = os.path.join(h.BUILD_DIR, "generated", "core", "build_config.h")


def built_in_base_url():
    with open(BUILD_CONFIG) as f:
        return re.search(r'#define KORVAN_PATCH_BASE_URL "([^"]*)"', f.read()).group(1)


def bind_launcher_to_port(exe):
    """Rewrites the copy of the launcher at `exe` so its built-in patch URL
    names another loopback port, as a build with that URL would, and returns
    a port that is free and this test's alone. None when this build's URL is
    not a loopback one (an operator's build)."""
    m = re.match(r"^http://127\.0\.0\.1:(\d+)/patch/$", built_in_base_url())
    if not m:
        return None
    old = m.group(1)
    with open(exe, "rb") as f:
        data = f.read()
    for _ in range(200):
        # The same number of digits, so every string keeps its length.
        port = str(random.randint(10 ** (len(old) - 1), 10 ** len(old) - 1))
        if port != old and patch_server.reserve_port(int(port)):
            break
    else:
        return None
    for enc in ("ascii", "utf-16-le"):
        data = data.replace(("127.0.0.1:" + old).encode(enc), ("127.0.0.1:" + port).encode(enc))
    with open(exe, "wb") as f:
        f.write(data)
    return int(port)


class RealLauncherCase(unittest.TestCase):
    def setUp(self):
        self.game = h.GameFolder()
        self.addCleanup(self.game.remove)
        self.port = bind_launcher_to_port(self.game.exe)
        if self.port is None:
            self.skipTest("this build's patch URL is not a loopback address")
        self.patch = w.Patch()
        self.addCleanup(self.patch.remove)
        self.server = None

    def serve(self, files):
        self.patch.publish(files)
        self.server = patch_server.PatchServer(self.patch.path, self.port).start()
        self.addCleanup(self.server.stop)


class CloseDuringDownload(RealLauncherCase):
    FILES = {"Korvan.exe": b"the game", "big.bin": os.urandom(6 * 1024 * 1024)}
    PARTIAL = "big.bin.korpart"

    def start_and_close_mid_download(self, **fault):
        self.serve(self.FILES)
        self.server.set_fault("files/big.bin", **fault)
        proc = h.start(self.game.exe, cwd=self.game.path)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(h.wait_exit, proc, 1)
        partial = self.game.file(self.PARTIAL)
        self.assertTrue(w.wait_for(lambda: os.path.exists(partial) and os.path.getsize(partial) > 0, 60),
                        "the download did not start: " + self.game.log())
        self.assertTrue(h.post_message(h.WINDOW_CLASS, h.WM_CLOSE))
        closed = time.time()
        code = h.wait_exit(proc)
        return code, time.time() - closed

    def test_close_while_data_flows_deletes_the_partial_file(self):
        code, _ = self.start_and_close_mid_download(trickle=1024 * 1024)
        self.assertEqual(code, 0)
        self.assertFalse(os.path.exists(self.game.file(self.PARTIAL)))
        self.assertFalse(os.path.exists(self.game.file("big.bin")))
        self.assertIn("window destroyed (phase 2)", self.game.log())
        self.assertNotIn("worker done", self.game.log())

    def test_close_while_the_server_stalls_deletes_the_partial_file_at_once(self):
        # The server sends nothing more until the test ends: the worker is
        # waiting in a read, not between blocks, when the window closes. That
        # read would end by itself only after the 60 s receive wait; the
        # launcher ends long before (about a second when idle).
        code, seconds = self.start_and_close_mid_download(stall=3600, stall_at=300000)
        self.assertEqual(code, 0)
        self.assertLess(seconds, 45)
        self.assertFalse(os.path.exists(self.game.file(self.PARTIAL)))
        self.assertFalse(os.path.exists(self.game.file("big.bin")))


class SaveLeftoversAtStart(RealLauncherCase):
    OWN = ["launcher_cache.txt", "launcher_lang.txt", "valdor.cfg", "locale.cfg",
           "launcher_manifest.txt", "launcher_manifest.sig"]

    def test_start_removes_the_launchers_own_temporary_copies_only(self):
        for name in self.OWN:
            self.game.write("config/%s.tmp" % name, b"half a save")
        self.game.write("config/valdor.cfg", b"WIDTH=1024\r\n")
        self.game.write("config/game_state.tmp", b"the game's own")
        self.game.write("saves/hero.sav.tmp", b"the game's own")
        # Nothing listens on the port: the run ends offline and writes no cache.
        self.assertEqual(h.run_and_close(self.game.exe, cwd=self.game.path), 0)
        left = sorted(os.listdir(self.game.file("config")))
        self.assertEqual(left, ["game_state.tmp", "launcher_log.txt", "valdor.cfg"])
        self.assertEqual(self.game.read("config", "valdor.cfg"), b"WIDTH=1024\r\n")
        self.assertEqual(self.game.read("saves", "hero.sav.tmp"), b"the game's own")


class StalePartialsAtCheck(w.PatchRunCase):
    files = {"a.txt": b"up to date", "pack/x.pck": os.urandom(5000), "Sub/B.bin": b"bee"}

    def test_check_removes_the_partial_file_of_every_listed_file(self):
        self.assertEqual(self.run_worker().done, [(0, 3)])
        # Windows ignores letter case: "Sub/b.BIN.korpart" is the partial file of "Sub/B.bin".
        stale = ["a.txt.korpart", "pack/x.pck.korpart", "pack/X.PCK.KORPART", "Sub/b.BIN.korpart"]
        kept = ["pack/other.bin.korpart", "saves/hero.sav.korpart", "a.txt.korpart.korpart",
                "pack/x.pck.korpart2"]
        for rel in stale + kept:
            if not self.game.exists(rel):
                self.game.write(rel, b"left by a killed launcher")
        os.makedirs(self.game.file("pack/dir.korpart"))
        r = self.run_worker()
        # Nothing to download: the partial files were never going to be overwritten.
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 0}])
        left = sorted(p for p in w.read_tree(self.game.path) if "korpart" in p)
        self.assertEqual(left, sorted(kept))
        self.assertTrue(os.path.isdir(self.game.file("pack/dir.korpart")))


if __name__ == "__main__":
    unittest.main()
