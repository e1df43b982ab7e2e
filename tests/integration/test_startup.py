"""The launcher process's start-up, run for real under Wine."""
import os
import re
import shutil
import tempfile
import time
import unittest

import korvan_harness as h
import worker_harness as w

# What a run of the worker writes; without a server it ends offline at any
# moment, also before the window is closed.
WORKER_LINE = re.compile(r"^\d\d:\d\d:\d\d\.\d{3} \[\d+\] (worker done|run summary|update run|offline|http GET|patch version"
                         r"|file failed|bad signature|bad manifest|disk full|free space|hash cache not saved)[: ]")
# The window stands centred on the 1920 x 1080 screen; its close button is
# (952, 26, 28, 24) in it.
ORIGIN = (460, 260)
# The build's version resource (KORVAN_LAUNCHER_VERSION, 2.0.0.0 unless set),
# its patch server and the day.
START_LINE = re.compile(r"^\d\d:\d\d:\d\d\.\d\d\d \[(\d+)\] start KorvanLauncher\.exe \(v2\) version (\d+\.\d+\.\d+\.\d+) "
                        r"patch (https?://\S+/patch/) date (\d{4}-\d\d-\d\d) args: (.*)\r$")


def launcher_version():
    """The version the build put into the launcher's version resource."""
    with open(os.path.join(h.BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("KORVAN_LAUNCHER_VERSION:"):
                numbers = line.split("=", 1)[1].strip().split(".")
                return ".".join((numbers + ["0"] * 4)[:4])
    return None


class StartUp(unittest.TestCase):
    def setUp(self):
        self.game = h.GameFolder()

    def tearDown(self):
        self.game.remove()

    def run_launcher(self, *args):
        return h.run_and_close(self.game.exe, args, cwd=self.game.path)

    def test_fresh_folder_gets_config_and_the_start_line(self):
        # The working folder is not the game folder: the launcher must find its own.
        days = {time.strftime("%Y-%m-%d")}
        code = h.run_and_close(self.game.exe, ["--unknown", "x y"], cwd="/tmp")
        days.add(time.strftime("%Y-%m-%d"))
        self.assertEqual(code, 0)
        self.assertTrue(os.path.isdir(self.game.file("config")))
        lines = self.game.log().split("\n")
        m = START_LINE.match(lines[0])
        self.assertIsNotNone(m, lines[0])
        self.assertEqual(m.group(2), launcher_version())
        self.assertIn(m.group(4), days, "the day the start was written")
        self.assertIn("KorvanLauncher.exe", m.group(5))
        self.assertIn('--unknown "x y"', m.group(5))
        # The worker may end (offline: no server here) before the window is closed.
        rest = [l for l in lines[1:] if not WORKER_LINE.match(l)]
        self.assertRegex(rest[0], r"^\d\d:\d\d:\d\d\.\d{3} \[\d+\] window destroyed \(phase \d\)\r$")
        self.assertEqual(rest[1:], [""])

    def test_start_line_of_a_turkish_folder_is_written_whole(self):
        # Every character the log's 8-bit text cannot hold is one "?"; nothing
        # after it is lost.
        parent = tempfile.mkdtemp(prefix="korvan_game_")
        try:
            folder = os.path.join(parent, "oyun_\u011f\u0131\u015f")
            os.makedirs(folder)
            exe = os.path.join(folder, "KorvanLauncher.exe")
            shutil.copy(h.LAUNCHER, exe)
            self.assertEqual(h.run_and_close(exe, ["--from", "oyun_\u011f\u0131\u015f"], cwd=folder), 0)
            with open(os.path.join(folder, "config", "launcher_log.txt"), "rb") as f:
                first = f.read().decode("ascii").split("\r\n")[0]
            windows_exe = "Z:" + exe.replace("/", "\\")
            narrow = "".join(c if " " <= c < "\x7f" else "?" for c in windows_exe)
            self.assertRegex(first, r"^\d\d:\d\d:\d\d\.\d{3} \[\d+\] ")
            self.assertEqual(START_LINE.match(first + "\r").group(5), '"%s" --from oyun_???' % narrow)
        finally:
            shutil.rmtree(parent, ignore_errors=True)

    def test_leftover_backup_is_deleted(self):
        self.game.write("KorvanLauncher.exe.old", b"previous launcher")
        self.assertEqual(self.run_launcher(), 0)
        self.assertFalse(os.path.exists(self.game.file("KorvanLauncher.exe.old")))
        self.assertEqual(self.run_launcher(), 0)  # nothing to delete: still fine

    def test_log_is_trimmed_only_beyond_200000_bytes(self):
        for size, kept in ((200001, False), (200000, True)):
            with self.subTest(size=size):
                self.game.write("config/launcher_log.txt", b"x" * (size - 2) + b"\r\n")
                self.assertEqual(self.run_launcher(), 0)
                log = self.game.read("config", "launcher_log.txt")
                if kept:
                    self.assertEqual(log[:size], b"x" * (size - 2) + b"\r\n")
                    self.assertRegex(log[size:].decode("latin-1"), r"^\d\d:\d\d:\d\d\.\d{3} \[\d+\] start ")
                else:
                    lines = [l for l in log.decode("latin-1").split("\n") if not WORKER_LINE.match(l)]
                    self.assertRegex(lines[0], r"^\d\d:\d\d:\d\d\.\d{3} \[\d+\] start [^\n]*\r$")
                    self.assertRegex(lines[1], r"^\d\d:\d\d:\d\d\.\d{3} \[\d+\] window destroyed \(phase \d\)\r$")
                    self.assertEqual(lines[2:], [""])

    def test_oversized_log_keeps_its_last_runs_whole(self):
        def run(n):
            return ("10:00:00.000 [%d] start KorvanLauncher.exe (v2) args: run %d\r\n" % (n, n) +
                    "".join("10:00:01.000 [%d] worker done: code 0 phase 3 files %d\r\n" % (n, i)
                            for i in range(40))).encode()
        runs = [run(n) for n in range(1, 200)]
        old = b"".join(runs)
        self.assertGreater(len(old), 200000)
        self.game.write("config/launcher_log.txt", old)
        self.assertEqual(self.run_launcher(), 0)
        log = self.game.read("config", "launcher_log.txt")
        # Whole runs from the end, as many as half the limit holds, then this run.
        kept = 0
        while kept < len(runs) and sum(len(r) for r in runs[-kept - 1:]) <= 100000:
            kept += 1
        self.assertGreater(kept, 1)
        old_part = b"".join(runs[-kept:])
        self.assertEqual(log[:len(old_part)], old_part)
        self.assertRegex(log[len(old_part):].decode("latin-1"), r"^\d\d:\d\d:\d\d\.\d{3} \[\d+\] start ")

    def test_screenshot_language_is_not_saved(self):
        self.assertEqual(self.run_launcher("--shot", "out.png", "options", "en"), 0)
        self.assertFalse(os.path.exists(self.game.file("config", "launcher_lang.txt")))


class SingleInstance(unittest.TestCase):
    def setUp(self):
        self.game = h.GameFolder()

    def tearDown(self):
        self.game.remove()

    def hold_mutex(self, milliseconds, closing=False):
        ready = self.game.file("holder_ready")
        holder = h.start(h.tool("kt_hold_mutex"), ["Korvan_Launcher_Single", ready, str(milliseconds)] +
                         (["--closing"] if closing else []))
        end = time.time() + 120
        while not os.path.exists(ready) and time.time() < end:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(ready), "mutex holder did not start")
        return holder

    def test_second_launcher_waits_then_tells_the_player(self):
        self.game.write("config/launcher_lang.txt", b"pt\r\n")
        holder = self.hold_mutex(60000)
        try:
            started = time.time()
            launcher = h.start(self.game.exe, cwd=self.game.path)
            code, text = h.run(h.tool("kt_dialog_text"), [h.WINDOW_TITLE, "120000"])
            self.assertEqual(code, 0, "no message box appeared")
            self.assertGreaterEqual(time.time() - started, 5.5)
            self.assertEqual(text.decode("utf-8").strip(), "O launcher já está aberto.")
            wid = h.wait_for_window()
            self.assertIsNotNone(wid)
            h.press_key(wid, "Return")
            self.assertEqual(h.wait_exit(launcher), 0)
        finally:
            holder.kill()
            holder.wait()
        log = self.game.log()
        self.assertIn("] mutex held by another launcher: waiting\r\n", log)
        self.assertIn("] mutex wait result 258\r\n", log)

    def test_message_follows_the_chosen_language(self):
        self.game.write("config/launcher_lang.txt", b"en\r\n")
        holder = self.hold_mutex(60000)
        try:
            launcher = h.start(self.game.exe, cwd=self.game.path)
            code, text = h.run(h.tool("kt_dialog_text"), [h.WINDOW_TITLE, "120000"])
            self.assertEqual(text.decode("utf-8").strip(), "The launcher is already open.")
            h.press_key(h.wait_for_window(), "Return")
            self.assertEqual(h.wait_exit(launcher), 0)
        finally:
            holder.kill()
            holder.wait()

    def foreground(self):
        code, out = h.run(h.tool("kt_foreground"))
        self.assertEqual(code, 0)
        return out.decode("utf-8", "replace").strip()

    def test_second_start_brings_the_open_window_forward_and_ends_quietly(self):
        with h.running(self.game.exe, cwd=self.game.path):
            self.assertIsNotNone(h.wait_for_window())
            # Another window comes in front of the launcher's, as the player's browser would.
            with h.running(h.tool("kt_window_host"), [self.game.path, self.game.file("host_state.txt")]):
                self.assertIsNotNone(h.wait_for_window("Korvan window host"))
                end = time.time() + 20
                while "Korvan window host" not in self.foreground() and time.time() < end:
                    time.sleep(0.1)
                self.assertIn("title=Korvan window host", self.foreground())
                second = h.start(self.game.exe, cwd=self.game.path)
                self.assertEqual(h.wait_exit(second), 0)
                # The open launcher raises itself when it handles the second
                # start's request, which a loaded machine may deliver late.
                launcher = "title=%s class=%s" % (h.WINDOW_TITLE, h.WINDOW_CLASS)
                w.wait_for(lambda: self.foreground() == launcher, timeout=h.HANG_DEADLINE, step=0.2)
                self.assertEqual(self.foreground(), launcher)
                # And in front of the other window: the system's z-order, which
                # is what Windows shows. Wine's X stacking is not checked: under
                # load Wine 8 without a window manager sometimes leaves the X
                # window below while its own z-order and the foreground are right.
                def order():
                    code, out = h.run(h.tool("kt_foreground"), ["--order"])
                    self.assertEqual(code, 0)
                    titles = out.decode("utf-8", "replace").splitlines()
                    return [t for t in titles if t in (h.WINDOW_TITLE, "Korvan window host")]
                w.wait_for(lambda: order()[:1] == [h.WINDOW_TITLE], timeout=h.HANG_DEADLINE, step=0.2)
                self.assertEqual(order(), [h.WINDOW_TITLE, "Korvan window host"])
            # No message box was left behind.
            code, _ = h.run(h.tool("kt_dialog_text"), [h.WINDOW_TITLE, "500"])
            self.assertNotEqual(code, 0)
        log = self.game.log()
        self.assertIn("] launcher already open: its window brought to the front\r\n", log)
        self.assertNotIn("mutex held by another launcher: waiting", log)
        self.assertNotIn("mutex wait result", log)

    def test_hand_over_after_a_self_update_waits_for_the_old_window_to_close(self):
        # This launcher passes the argument; launchers in the field pass none
        # but leave their moved-aside file.
        for signal in ("argument", "backup file"):
            with self.subTest(signal=signal):
                game = h.GameFolder()
                try:
                    with h.running(game.exe, cwd=game.path) as old:
                        self.assertIsNotNone(h.wait_for_window())
                        args = []
                        if signal == "argument":
                            args = ["--after-self-update"]
                        else:
                            game.write("KorvanLauncher.exe.old", b"the launcher before the update")
                        new = h.start(game.exe, args, cwd=game.path)
                        end = time.time() + 30
                        while "mutex held by another launcher: waiting" not in game.log() and time.time() < end:
                            time.sleep(0.05)
                        self.assertIn("mutex held by another launcher: waiting", game.log())
                        self.assertTrue(h.post_message(h.WINDOW_CLASS, h.WM_CLOSE))
                        self.assertEqual(h.wait_exit(old, 30), 0)
                        # The new one takes over and shows its own window.
                        self.assertTrue(h.post_message(h.WINDOW_CLASS, h.WM_CLOSE))
                        self.assertEqual(h.wait_exit(new, 60), 0)
                    log = game.log()
                    self.assertRegex(log, r"mutex wait result (0|128)\r\n")
                    self.assertNotIn("launcher already open", log)
                finally:
                    game.remove()

    def test_start_while_the_launcher_closes_waits_for_it_then_opens(self):
        # As a launcher that has begun to close (its mark set, its window
        # gone or going): the start waits for it to end, however long that
        # takes within the bound, and then opens its own window instead of
        # bringing forward one that goes.
        holder = self.hold_mutex(600000, closing=True)
        try:
            with h.running(self.game.exe, cwd=self.game.path) as launcher:
                self.assertTrue(w.wait_for(lambda: "launcher closing: waiting" in self.game.log(),
                                           timeout=h.HANG_DEADLINE, step=0.1))
                self.assertIsNone(launcher.poll())
                holder.kill()  # the closing launcher ends
                holder.wait()
                self.assertIsNotNone(h.wait_for_window())
                self.assertTrue(h.post_message(h.WINDOW_CLASS, h.WM_CLOSE))
                self.assertEqual(h.wait_exit(launcher), 0)
        finally:
            if holder.poll() is None:
                holder.kill()
                holder.wait()
        log = self.game.log()
        self.assertIn("] launcher closing: waiting for it to end\r\n", log)
        self.assertRegex(log, r"mutex wait result (0|128)\r\n")
        self.assertNotIn("launcher already open", log)
        self.assertNotIn("mutex held by another launcher: waiting", log)

    def test_closing_with_the_close_button_and_starting_again_at_once_leaves_a_launcher(self):
        # The player clicks x and starts the launcher again 0.1 to 1 s later,
        # while the first one's window is still going (under Wine that takes
        # about 2 s): each time a launcher is there afterwards.
        for delay in (0.1, 0.5, 1.0):
            with self.subTest(delay=delay):
                game = h.GameFolder()
                try:
                    with h.running(game.exe, cwd=game.path) as first:
                        self.assertIsNotNone(h.wait_for_window())
                        # Clickable once its first frame has registered the regions.
                        w.wait_for(lambda: "worker done" in game.log(), timeout=h.HANG_DEADLINE, step=0.1)
                        h.xdotool("mousemove", str(ORIGIN[0] + 966), str(ORIGIN[1] + 38))
                        time.sleep(0.3)
                        h.xdotool("click", "1")
                        time.sleep(delay)
                        with h.running(game.exe, cwd=game.path) as second:
                            self.assertEqual(h.wait_exit(first), 0)
                            self.assertIsNotNone(h.wait_for_window())
                            self.assertIsNone(second.poll(), "the second start ended without a window")
                            self.assertTrue(h.post_message(h.WINDOW_CLASS, h.WM_CLOSE))
                            self.assertEqual(h.wait_exit(second), 0)
                    log = game.log()
                    self.assertEqual(log.count("] window destroyed"), 2, log)
                    self.assertNotIn("launcher already open", log)
                finally:
                    game.remove()

    def test_launcher_proceeds_when_the_holder_ends(self):
        holder = self.hold_mutex(1500)
        code = h.run_and_close(self.game.exe, cwd=self.game.path)
        holder.wait()
        self.assertEqual(code, 0)
        log = self.game.log()
        self.assertIn("mutex held by another launcher: waiting", log)
        self.assertRegex(log, r"mutex wait result (0|128)\r\n")


if __name__ == "__main__":
    unittest.main()
