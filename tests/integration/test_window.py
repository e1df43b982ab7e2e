"""The launcher's window under Xvfb with real X input, and its screenshot mode.

Window behaviour is driven through kt_window_host, which runs the launcher's
own window procedure and frame composition with hit regions chosen here and
reports the interface state after every message; the real launcher is used
for what it shows on its own (geometry, close, completion messages, shots).
"""
import os
import re
import struct
import subprocess
import tempfile
import time
import unittest

import korvan_harness as h

HOST_CLASS = "KorvanWindowHost"
HOST_TITLE = "Korvan window host"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def to_wine_path(path):
    return "Z:" + path.replace("/", "\\")


class WindowHost:
    """kt_window_host in a temporary folder, with its state file parsed."""

    def __init__(self, *options, files=None):
        """files: {relative path: bytes} written into the game folder first."""
        self.dir = tempfile.mkdtemp(prefix="korvan_host_")
        for rel, data in (files or {}).items():
            self.write(rel, data)
        self.state_path = os.path.join(self.dir, "state.txt")
        self.proc = h.start(h.tool("kt_window_host"), [to_wine_path(self.dir), to_wine_path(self.state_path), *options])
        self.wid = h.wait_for_window(HOST_TITLE)
        self.wait_for(lambda s: s["paints"] >= 2, "no frame painted")

    def state(self):
        try:
            with open(self.state_path) as f:
                line = f.read()
        except OSError:
            return None
        return {k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", line)}

    def wait_for(self, predicate, message, timeout=60.0):
        end = time.time() + timeout
        s = None
        while time.time() < end:
            s = self.state()
            if s and predicate(s):
                return s
            time.sleep(0.05)
        raise AssertionError("%s; last state: %s" % (message, s))

    def write(self, rel, data):
        path = os.path.join(self.dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def origin(self):
        s = self.state()
        return s["x"], s["y"]

    def move(self, x, y):
        """Moves the mouse to client (x, y)."""
        ox, oy = self.origin()
        h.xdotool("mousemove", str(ox + x), str(oy + y))

    def close(self):
        if self.proc.poll() is None:
            h.post_message(HOST_CLASS, h.WM_CLOSE)
            h.wait_exit(self.proc)
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        subprocess.run(["rm", "-rf", self.dir])


class WindowInput(unittest.TestCase):
    def host(self, *options):
        host = WindowHost(*options)
        self.addCleanup(host.close)
        self.assertIsNotNone(host.wid, "host window did not appear")
        return host

    def test_hover_follows_the_mouse_and_ends_when_it_leaves(self):
        host = self.host("--region", "1,100,100,100,50", "--region", "2,150,120,100,50")
        host.move(120, 110)
        host.wait_for(lambda s: s["hover"] == 1, "hover on region 1")
        host.move(180, 130)  # both regions: the later one covers the earlier
        host.wait_for(lambda s: s["hover"] == 2, "hover on the later region")
        host.move(500, 400)
        host.wait_for(lambda s: s["hover"] == -1, "hover off regions")
        host.move(180, 130)
        host.wait_for(lambda s: s["hover"] == 2, "hover back")
        ox, oy = host.origin()
        h.xdotool("mousemove", str(ox - 50), str(oy - 50))  # out of the window
        host.wait_for(lambda s: s["hover"] == -1, "mouse leave clears hover")

    def test_press_records_the_region_and_release_forgets_it(self):
        host = self.host("--region", "7,100,100,100,50", "--region", "8,300,100,100,50")
        host.move(150, 120)
        h.xdotool("mousedown", "1")
        host.wait_for(lambda s: s["pressed"] == 7, "press on region 7")
        host.move(350, 120)  # moving with the button held keeps the press
        time.sleep(0.3)
        self.assertEqual(host.state()["pressed"], 7)
        h.xdotool("mouseup", "1")
        host.wait_for(lambda s: s["pressed"] == -1, "release ends the press")

    def drag(self, host, start, end):
        host.move(*start)
        time.sleep(0.2)
        h.xdotool("mousedown", "1")
        time.sleep(0.2)
        ox, oy = host.origin()
        for i in range(1, 11):
            x = ox + start[0] + (end[0] - start[0]) * i // 10
            y = oy + start[1] + (end[1] - start[1]) * i // 10
            h.xdotool("mousemove", str(x), str(y))
            time.sleep(0.03)
        time.sleep(0.2)
        h.xdotool("mouseup", "1")
        time.sleep(0.5)

    def test_top_strip_drags_the_window_only_where_nothing_is_hit(self):
        host = self.host("--region", "21,952,26,28,24")
        x0, y0 = host.origin()
        # Left of the navigation row, over the logo: no region there.
        self.drag(host, (120, 30), (220, 90))
        s = host.wait_for(lambda s: (s["x"], s["y"]) != (x0, y0), "window did not move")
        self.assertEqual((s["x"] - x0, s["y"] - y0), (100, 60))
        # A press on a button of the strip, or below the strip, moves nothing.
        before = host.origin()
        self.drag(host, (960, 36), (900, 100))
        self.drag(host, (500, 80), (600, 150))
        self.assertEqual(host.origin(), before)

    def test_top_strip_does_not_drag_under_an_open_layer(self):
        for layer in (["--options"], ["--lang"], ["--detail", "0"]):
            with self.subTest(layer=layer):
                host = WindowHost(*layer)
                try:
                    before = host.origin()
                    self.drag(host, (120, 30), (220, 90))
                    self.assertEqual(host.origin(), before)
                finally:
                    host.close()

    def test_escape_closes_one_layer_at_a_time_in_order(self):
        host = self.host("--dropdown", "76", "--options", "--detail", "0", "--lang")
        steps = [
            dict(dropdown=-1, detail=0, options=1, lang=1),
            dict(dropdown=-1, detail=-1, options=1, lang=1),
            dict(dropdown=-1, detail=-1, options=0, lang=1),
            dict(dropdown=-1, detail=-1, options=0, lang=0),
        ]
        for expected in steps:
            h.press_key(host.wid, "Escape")
            host.wait_for(lambda s: all(s[k] == v for k, v in expected.items()), "after Escape: %s" % expected)
        h.press_key(host.wid, "Escape")  # nothing left open: nothing changes
        time.sleep(0.3)
        self.assertEqual(host.state()["lang"], 0)

    def test_enter_starts_the_game_only_when_allowed(self):
        # No Korvan.exe in the folder: a launch shows up as the locale file it
        # writes and the message box that it cannot find the game.
        locale = lambda host: os.path.join(host.dir, "config", "locale.cfg")
        waiting = self.host("--phase", "0")  # still connecting
        h.press_key(waiting.wid, "Return")
        time.sleep(1.0)
        self.assertFalse(os.path.exists(locale(waiting)))
        waiting.close()

        host = self.host("--phase", "3", "--options", "--lang")
        h.press_key(host.wid, "Return")  # the options panel blocks it
        time.sleep(1.0)
        self.assertFalse(os.path.exists(locale(host)))
        h.press_key(host.wid, "Escape")
        host.wait_for(lambda s: s["options"] == 0 and s["lang"] == 1, "options closed")
        h.press_key(host.wid, "Return")  # the language menu does not
        code, text = h.run(h.tool("kt_dialog_text"), [h.WINDOW_TITLE, "120000"])
        self.assertEqual(code, 0, "no message box")
        self.assertEqual(text.decode("utf-8").strip(), "Não encontrei o Korvan.exe nesta pasta.")
        self.assertTrue(os.path.exists(locale(host)))
        h.press_key(h.wait_for_window(h.WINDOW_TITLE), "Return")

    def test_every_tick_paints_a_frame(self):
        host = self.host()
        first = host.state()["paints"]
        # Nothing but the 33 ms timer asks for frames here: sixty of them come
        # from ticks alone (two seconds when idle; the rate is the benchmark's).
        host.wait_for(lambda s: s["paints"] - first >= 60, "the ticks paint no frames")

    def test_worker_completion_clamps_the_card_only_after_a_good_update(self):
        host = self.host("--card", "5")
        for code in (1, 2, 3):
            h.post_message(HOST_CLASS, h.WM_WORKER_DONE, code, 0)
        time.sleep(0.5)
        self.assertEqual(host.state()["card"], 5)
        # Code 0 reloads the news; card 5 is beyond the cards now listed.
        h.post_message(HOST_CLASS, h.WM_WORKER_DONE, 0, 3)
        host.wait_for(lambda s: s["card"] == 0, "card clamped after code 0")


class LauncherWindow(unittest.TestCase):
    def setUp(self):
        self.game = h.GameFolder()

    def tearDown(self):
        self.game.remove()

    def test_centred_borderless_window_closes_cleanly(self):
        with h.running(self.game.exe, cwd=self.game.path) as proc:
            wid = h.wait_for_window()
            self.assertIsNotNone(wid)
            geometry = h.xdotool("getwindowgeometry", wid).stdout
            self.assertIn("Position: 460,260", geometry)
            self.assertIn("Geometry: 1000x560", geometry)
            self.assertTrue(h.post_message(h.WINDOW_CLASS, h.WM_CLOSE))
            self.assertEqual(h.wait_exit(proc), 0)
        self.assertRegex(self.game.log(), r"\] window destroyed \(phase \d\)\r\n$")

    def test_only_press_and_release_on_one_button_is_a_click(self):
        with h.running(self.game.exe, cwd=self.game.path) as proc:
            wid = h.wait_for_window()
            self.assertIsNotNone(wid)
            time.sleep(1.0)
            ox, oy = 460, 260
            # Pressed on close (966, 38), released on minimise (938, 38): nothing.
            h.xdotool("mousemove", str(ox + 966), str(oy + 38))
            time.sleep(0.3)
            h.xdotool("mousedown", "1")
            time.sleep(0.2)
            h.xdotool("mousemove", str(ox + 938), str(oy + 38))
            time.sleep(0.2)
            h.xdotool("mouseup", "1")
            time.sleep(1.0)
            self.assertIsNone(proc.poll())
            self.assertIsNotNone(h.wait_for_window(timeout=2))  # not minimised either
            # Pressed and released on close: the launcher ends.
            h.xdotool("mousemove", str(ox + 966), str(oy + 38))
            time.sleep(0.3)
            h.xdotool("click", "1")
            self.assertEqual(h.wait_exit(proc), 0)

    def test_completion_with_a_replaced_launcher_relaunches(self):
        with h.running(self.game.exe, cwd=self.game.path) as proc:
            self.assertIsNotNone(h.wait_for_window())
            self.assertTrue(h.post_message(h.WINDOW_CLASS, h.WM_WORKER_DONE, 4, 1))
            self.assertEqual(h.wait_exit(proc), 0)
        # The successor started; close it too, and let it end before the next
        # test: a launcher still open would take that test's start for a
        # second one.
        h.post_message(h.WINDOW_CLASS, h.WM_CLOSE)
        end = time.time() + h.HANG_DEADLINE
        while time.time() < end and self.game.log().count("] window destroyed ") < 2:
            time.sleep(0.2)
        log = self.game.log()
        self.assertIn("] self-updated: relaunching\r\n", log)
        self.assertEqual(log.count("] start "), 2)
        self.assertEqual(log.count("] window destroyed "), 2)


class ScreenshotMode(unittest.TestCase):
    def setUp(self):
        self.game = h.GameFolder()

    def tearDown(self):
        self.game.remove()

    def shot(self, *args, timeout=h.HANG_DEADLINE):
        started = time.time()
        code, _ = h.run(self.game.exe, args, cwd=self.game.path, timeout=timeout)
        return code, time.time() - started

    def entries(self):
        return sorted(os.listdir(self.game.path))

    def test_simulated_single_shot_after_a_little_over_a_second(self):
        code, elapsed = self.shot("--shot", "out.png", "failed", "de")
        self.assertEqual(code, 0)
        self.assertEqual(png_size(self.game.file("out.png")), (1000, 560))
        self.assertGreater(elapsed, 1.0)
        log = self.game.log()
        self.assertIn("window destroyed (phase 6)", log)
        self.assertNotIn("worker", log)
        self.assertEqual(self.entries(), ["KorvanLauncher.exe", "config", "out.png"])

    def test_frames_run_writes_exactly_ninety_numbered_images(self):
        code, _ = self.shot("--shot", "shot", "frames")
        self.assertEqual(code, 0)
        expected = ["shot_%02d.png" % i for i in range(90)]
        self.assertEqual(self.entries(), sorted(["KorvanLauncher.exe", "config"] + expected))
        for name in (expected[0], expected[89]):
            self.assertEqual(png_size(self.game.file(name)), (1000, 560))
        self.assertIn("window destroyed (phase 2)", self.game.log())
        self.assertNotIn("worker", self.game.log())

    def test_frame_names_longer_than_259_characters_are_not_written(self):
        # Absolute prefixes whose "_NN.png" names come to exactly 259 and 260 characters.
        deep = os.path.join(self.game.path, *(["d" * 20] * 10))
        os.makedirs(deep)
        deep_wine = to_wine_path(deep) + "\\"
        for total, written in ((259, True), (260, False)):
            with self.subTest(total=total):
                prefix = deep_wine + "f" * (total - len(deep_wine) - len("_00.png"))
                self.assertEqual(len(prefix) + len("_00.png"), total)
                code, _ = self.shot("--shot", prefix, "frames")
                self.assertEqual(code, 0)
                names = sorted(os.listdir(deep))
                if written:
                    self.assertEqual(len(names), 90)
                    for name in names:
                        os.remove(os.path.join(deep, name))
                else:
                    self.assertEqual(names, [])
        self.assertEqual(self.entries(), ["KorvanLauncher.exe", "config", "d" * 20])

    def test_unknown_language_uses_the_real_worker_and_waits_for_it(self):
        code, elapsed = self.shot("--shot", "out.png", "lang", "xx")
        self.assertEqual(code, 0)
        self.assertGreater(elapsed, 6.0)  # not the simulated 1 s
        self.assertEqual(png_size(self.game.file("out.png")), (1000, 560))
        self.assertFalse(os.path.exists(self.game.file("config", "launcher_lang.txt")))


if __name__ == "__main__":
    unittest.main()
