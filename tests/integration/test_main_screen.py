"""The main screen of the real launcher under Xvfb with real mouse input:
the language chooser, its menu and the switch to another language.

What the window shows is compared with the launcher's own screenshot mode,
which paints the same frame without a player."""
import os
import subprocess
import time
import unittest

import korvan_harness as h

ORIGIN = (460, 260)  # the window is centred on the 1920 x 1080 screen
NAVIGATION = (200, 20, 530, 38)  # x, y, w, h: the top bar's navigation row
# The menu box down to the strip's separator: its lowest 10 pixels lie over
# the play button's glow, which differs between the live phase and the shot's.
MENU = (590, 306, 180, 160)
PLAY_BUTTON = (756, 480, 188, 42)


def rgb(args):
    out = subprocess.run(args, capture_output=True, check=True).stdout
    return out


def screen_crop(box):
    x, y, w, h_ = box
    return rgb(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h_, ORIGIN[0] + x, ORIGIN[1] + y),
                "-depth", "8", "rgb:-"])


def png_crop(path, box):
    x, y, w, h_ = box
    return rgb(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h_, x, y), "-depth", "8", "rgb:-"])


def differing_pixels(a, b):
    if len(a) != len(b):
        return max(len(a), len(b)) // 3
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def click(x, y):
    h.xdotool("mousemove", str(ORIGIN[0] + x), str(ORIGIN[1] + y))
    time.sleep(0.3)
    h.xdotool("click", "1")


class LanguageMenu(unittest.TestCase):
    def setUp(self):
        self.game = h.GameFolder()
        self.game.write("config/launcher_lang.txt", b"pt\r\n")

    def tearDown(self):
        self.game.remove()

    def reference(self, state, language):
        name = "ref_%s_%s.png" % (state, language)
        code, _ = h.run(self.game.exe, ["--shot", name, state, language], cwd=self.game.path)
        self.assertEqual(code, 0)
        return self.game.file(name)

    def wait_for_screen(self, box, expected, what, timeout=60.0):
        end = time.time() + timeout
        diff = None
        while time.time() < end:
            diff = differing_pixels(screen_crop(box), expected)
            if diff == 0:
                return
            time.sleep(0.1)
        self.fail("%s: %s pixels differ" % (what, diff))

    def test_pick_english_from_the_menu(self):
        ready_pt = self.reference("ready", "pt")
        ready_en = self.reference("ready", "en")
        menu_pt = self.reference("lang", "pt")
        nav_pt, nav_en = png_crop(ready_pt, NAVIGATION), png_crop(ready_en, NAVIGATION)
        self.assertGreater(differing_pixels(nav_pt, nav_en), 100, "the two languages look alike")
        # The shots forced their language without writing the player's choice.
        self.assertEqual(self.game.read("config", "launcher_lang.txt"), b"pt\r\n")

        h.xdotool("mousemove", "0", "0")  # nothing hovered
        with h.running(self.game.exe, cwd=self.game.path) as proc:
            self.assertIsNotNone(h.wait_for_window())
            self.wait_for_screen(NAVIGATION, nav_pt, "Portuguese top bar")

            click(680, 500)  # the language chooser
            # The menu as the screenshot mode paints it; the mouse rests on the
            # chooser, which the menu's blocker covers, so no row is lit.
            self.wait_for_screen(MENU, png_crop(menu_pt, MENU), "open language menu")

            click(680, 352)  # the row of English (row 1, centred on y 352)
            self.wait_for_screen(NAVIGATION, nav_en, "English top bar")
            self.assertEqual(self.game.read("config", "launcher_lang.txt"), b"en\r\n")
            self.assertIsNone(proc.poll())

            self.assertTrue(h.post_message(h.WINDOW_CLASS, h.WM_CLOSE))
            self.assertEqual(h.wait_exit(proc), 0)


class FirstFrame(unittest.TestCase):
    """The window is shown with its first frame already composed: the first
    pixels the display receives for it (first_frame_watch waits for the X
    server's first damage report of the new window and keeps its picture)
    are the whole main screen, never an empty or half drawn window."""

    # Above the status strip: the strip says what the run says at that
    # moment, the top bar and the news are the same at every moment.
    ABOVE_STRIP = (0, 0, 1000, 466)

    def setUp(self):
        self.game = h.GameFolder()
        self.game.write("config/launcher_lang.txt", b"en\r\n")

    def tearDown(self):
        self.game.remove()

    def test_the_first_frame_on_the_display_is_the_whole_main_screen(self):
        for state in ("ready", "connect"):
            code, _ = h.run(self.game.exe, ["--shot", state + ".png", state, "en"], cwd=self.game.path)
            self.assertEqual(code, 0)
        h.xdotool("mousemove", "0", "0")  # nothing hovered
        shot = self.game.file("first.ppm")
        watch = os.path.join(h.HOST_BUILD_DIR, "first_frame_watch")
        r = subprocess.run([watch, "--shot", shot, "--", "wine", self.game.exe], cwd=self.game.path,
                           env=h.wine_env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=h.HANG_DEADLINE)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(differing_pixels(png_crop(shot, self.ABOVE_STRIP),
                                          png_crop(self.game.file("ready.png"), self.ABOVE_STRIP)), 0)
        # The strip is drawn too: the run is still looking for updates, and
        # its play button is the one the shot of that phase shows.
        self.assertEqual(differing_pixels(png_crop(shot, PLAY_BUTTON),
                                          png_crop(self.game.file("connect.png"), PLAY_BUTTON)), 0)


if __name__ == "__main__":
    unittest.main()
