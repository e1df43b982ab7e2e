"""The launcher replacing its own executable, run for real under Wine: the
worker driver is copied into the game folder as the launcher, so the file
moved aside is a running executable."""
import os
import unittest

import korvan_harness as h
import patch_server
import worker_harness as w

with open(h.tool("kt_record_start"), "rb") as f:
    NEW_LAUNCHER = f.read()  # records how it was started, then exits
GAME_EXE = os.urandom(100000)


def find_launcher(game):
    """The launcher file, whatever letter case the install gave its name."""
    for name in os.listdir(game.path):
        if name.lower() == "korvanlauncher.exe":
            return os.path.join(game.path, name)
    return None


class SelfUpdate(unittest.TestCase):
    def setUp(self):
        self.game = w.Game(driver_as_launcher=True)
        with open(self.game.exe, "rb") as f:
            self.old_launcher = f.read()
        self.game.write("Korvan.exe", GAME_EXE)
        self.patch = w.Patch()
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.stop()
        self.game.remove()
        self.patch.remove()

    def serve(self, files):
        self.patch.publish(files)
        self.server = patch_server.PatchServer(self.patch.path).start()

    def test_launcher_entry_in_another_letter_case_replaces_it_and_relaunches(self):
        self.game.write("KorvanLauncher.exe.old", b"left over from an earlier update")
        self.serve({"Korvan.exe": GAME_EXE, "korvanlauncher.EXE": NEW_LAUNCHER})
        r = w.run_worker(self.server.base_url, self.game, "--relaunch")
        self.assertEqual(r.done, [(4, 1)])
        self.assertEqual((r.num("phase"), r["window_destroyed"]), (3, "1"))
        self.assertIn("self-updated: relaunching", self.game.log())
        self.assertEqual(self.game.read("KorvanLauncher.exe.old"), self.old_launcher)
        with open(find_launcher(self.game), "rb") as f:
            self.assertEqual(f.read(), NEW_LAUNCHER)
        record = self.game.file("relaunched.txt")
        self.assertTrue(w.wait_for(lambda: os.path.exists(record)), "the new launcher was not started")
        with open(record, "rb") as f:
            lines = f.read().decode().splitlines()
        self.assertEqual(lines[0].lower().rstrip("\\"), "cwd=" + w.win_path(self.game.path).lower())
        # The new launcher is told it is the hand-over, so it waits for this one.
        self.assertEqual(lines[1], "args=--after-self-update")

    def test_later_failure_after_a_self_update_fails_without_relaunch(self):
        self.serve({"Korvan.exe": GAME_EXE, "KorvanLauncher.exe": NEW_LAUNCHER, "z_later.bin": b"later"})
        self.server.set_fault("files/z_later.bin", status=404)
        r = w.run_worker(self.server.base_url, self.game, "--relaunch")
        self.assertEqual(r.done, [(3, 0)])
        self.assertNotIn("window_destroyed", r.values)
        self.assertNotIn("self-updated: relaunching", self.game.log())
        self.assertEqual(self.game.read("KorvanLauncher.exe"), NEW_LAUNCHER)  # used at the next start
        self.assertEqual(self.game.read("KorvanLauncher.exe.old"), self.old_launcher)
        self.assertFalse(w.wait_for(lambda: self.game.exists("relaunched.txt"), timeout=1))

    def test_launcher_that_cannot_be_moved_aside_is_left_as_it_is(self):
        self.game.write("KorvanLauncher.exe.old/blocker.txt", b"a folder under the backup name")
        self.serve({"Korvan.exe": GAME_EXE, "KorvanLauncher.exe": NEW_LAUNCHER})
        r = w.run_worker(self.server.base_url, self.game, "--lang", "en")
        self.assertEqual(r.done, [(3, 0)])
        self.assertEqual((r.num("phase"), r["status"]), (6, "Could not update the launcher."))
        self.assertEqual(self.game.read("KorvanLauncher.exe"), self.old_launcher)
        self.assertFalse(self.game.exists("KorvanLauncher.exe.korpart"))

    def test_renamed_launcher_installs_the_entry_as_an_ordinary_file(self):
        os.rename(self.game.exe, self.game.file("MyLauncher.exe"))
        self.game.exe = self.game.file("MyLauncher.exe")
        self.serve({"Korvan.exe": GAME_EXE, "KorvanLauncher.exe": NEW_LAUNCHER})
        r = w.run_worker(self.server.base_url, self.game, "--relaunch")
        self.assertEqual(r.done, [(0, 1)])
        self.assertEqual(self.game.read("KorvanLauncher.exe"), NEW_LAUNCHER)
        self.assertEqual(self.game.read("MyLauncher.exe"), self.old_launcher)
        self.assertFalse(self.game.exists("MyLauncher.exe.old") or self.game.exists("KorvanLauncher.exe.old"))


if __name__ == "__main__":
    unittest.main()
