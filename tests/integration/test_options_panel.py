"""The options panel of the real launcher under Xvfb, driven with real X input.

The launcher runs in a temporary game folder with a valdor.cfg of its own;
the test opens the panel with the gear, drags the music slider out of the
window and back, picks a shadow level, saves, and reads the file back.
What is on the screen is read from single pixels of the root window.
"""
import re
import subprocess
import time
import unittest

import korvan_harness as h

PARCHMENT = (236, 222, 196)

# Client positions of the controls (centres).
GEAR = (728, 500)
MUSIC_KNOB_AT_HALF = (589, 208)
SHADOWS_FIELD = (589, 284)
SHADOW_ENTRY_5 = (589, 296 + 4 + 22 * 5 + 11)  # "Very high"
SAVE = (644, 467)
CLOSE = (681, 94)
PANEL_BODY = (470, 430)  # parchment only while the panel is open; off every news card
LIST_SPOT = (660, 421)   # dark only while the shadows list is open

OLD_CONFIG = (b"GAMMA 1.2\nWIDTH 1280\nHEIGHT   1024\n\nLANG_FONT big\nWINDOWED 1\n"
              b"MUSIC_VOLUME 0.5\nVOICE_VOLUME 0.8\nSHADOW_LEVEL 3\nFOG_LEVEL 1\n")


def line(key, value):
    return key.encode() + b"\t\t\t\t" + value.encode() + b"\r\n"


def near(colour, expected, tolerance=10):
    return colour is not None and all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


class Launcher:
    def __init__(self, folder):
        self.proc = h.start(folder.exe, cwd=folder.path)
        self.wid = h.wait_for_window()
        geometry = h.xdotool("getwindowgeometry", "--shell", self.wid or "0").stdout
        values = dict(re.findall(r"(\w+)=(\d+)", geometry))
        self.x, self.y = int(values.get("X", 0)), int(values.get("Y", 0))

    def pixel(self, point):
        x, y = self.x + point[0], self.y + point[1]
        out = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8",
                              "txt:-"], capture_output=True, text=True).stdout
        found = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1] if out else "")
        return tuple(int(v) for v in found.groups()) if found else None

    def wait_pixel(self, point, predicate, message, timeout=60.0):
        end = time.monotonic() + timeout
        colour = None
        while time.monotonic() < end:
            colour = self.pixel(point)
            if predicate(colour):
                return
            time.sleep(0.1)
        raise AssertionError("%s (pixel %s is %s)" % (message, point, colour))

    def move(self, point):
        h.xdotool("mousemove", str(self.x + point[0]), str(self.y + point[1]))
        time.sleep(0.15)

    def click(self, point):
        self.move(point)
        h.xdotool("click", "1")
        time.sleep(0.3)

    def close(self):
        if self.proc.poll() is None:
            h.post_message(h.WINDOW_CLASS, h.WM_CLOSE)
            h.wait_exit(self.proc)
        self.proc.stdout.close()


class OptionsPanelWithRealInput(unittest.TestCase):
    def setUp(self):
        self.folder = h.GameFolder()
        self.addCleanup(self.folder.remove)
        self.folder.write("config/valdor.cfg", OLD_CONFIG)
        self.launcher = Launcher(self.folder)
        self.addCleanup(self.launcher.close)
        self.assertIsNotNone(self.launcher.wid, "the launcher's window did not appear")

    def open_panel(self):
        w = self.launcher
        w.wait_pixel(PANEL_BODY, lambda c: c is not None and not near(c, PARCHMENT), "no main screen")
        w.click(GEAR)
        w.wait_pixel(PANEL_BODY, lambda c: near(c, PARCHMENT), "the gear did not open the panel")

    def test_drag_pick_and_save_write_the_new_values_and_keep_the_rest(self):
        w = self.launcher
        self.open_panel()

        # Press on the knob, drag out of the window to the right and back to
        # a third of the track below it; capture keeps the drag going.
        w.move(MUSIC_KNOB_AT_HALF)
        h.xdotool("mousedown", "1")
        time.sleep(0.2)
        for point in [(700, 210), (900, 230), (1100, 260), (800, 250), (559, 250)]:
            w.move(point)
        h.xdotool("mouseup", "1")
        time.sleep(0.3)
        w.wait_pixel(PANEL_BODY, lambda c: near(c, PARCHMENT), "the drag's release closed the panel")

        w.click(SHADOWS_FIELD)
        w.wait_pixel(LIST_SPOT, lambda c: near(c, (40, 18, 15), 14), "the shadows list did not open")
        w.click(SHADOW_ENTRY_5)
        w.wait_pixel(LIST_SPOT, lambda c: not near(c, (40, 18, 15), 14), "the pick did not close the list")
        self.assertEqual(self.folder.read("config", "valdor.cfg"), OLD_CONFIG, "written before SAVE")

        w.click(SAVE)
        w.wait_pixel(PANEL_BODY, lambda c: c is not None and not near(c, PARCHMENT), "SAVE left the panel open")
        expected = (b"GAMMA 1.2\r\n" + line("WIDTH", "1280") + line("HEIGHT", "1024") + b"LANG_FONT big\r\n" +
                    line("WINDOWED", "1") + line("MUSIC_VOLUME", "0.350") + line("VOICE_VOLUME", "0.800") +
                    line("SHADOW_LEVEL", "5") + line("FOG_LEVEL", "1"))
        self.assertEqual(self.folder.read("config", "valdor.cfg"), expected)

    def test_edits_closed_without_saving_leave_the_file_alone(self):
        w = self.launcher
        self.open_panel()
        w.click(SHADOWS_FIELD)
        w.wait_pixel(LIST_SPOT, lambda c: near(c, (40, 18, 15), 14), "the shadows list did not open")
        # With the list open, a click on SAVE only closes the list.
        w.click(SAVE)
        w.wait_pixel(LIST_SPOT, lambda c: not near(c, (40, 18, 15), 14), "SAVE did not close the list")
        w.wait_pixel(PANEL_BODY, lambda c: near(c, PARCHMENT), "SAVE under the list closed the panel")
        w.click(CLOSE)
        w.wait_pixel(PANEL_BODY, lambda c: c is not None and not near(c, PARCHMENT), "close left the panel open")
        self.assertEqual(self.folder.read("config", "valdor.cfg"), OLD_CONFIG)


if __name__ == "__main__":
    unittest.main()
