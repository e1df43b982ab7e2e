"""The game start under Wine, driven through kt_launch_game.exe.

A copy of kt_fake_game.exe plays Korvan.exe and records how it was started.
Message boxes are found by caption and process and answered with real key
presses. A fake xdg-open early on PATH records any web page that Wine's
browser bridge is asked to open.
"""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

BUILD_DIR = os.environ["KORVAN_BUILD_DIR"]
DRIVER = os.path.join(BUILD_DIR, "kt_launch_game.exe")
DIALOG_TEXT = os.path.join(BUILD_DIR, "kt_dialog_text.exe")
FAKE_GAME = os.path.join(BUILD_DIR, "kt_fake_game.exe")
TITLE = "Korvan - Resurgent 2026"
# Wine's own caption for the error box of a failed shell start.
SYSTEM_ERROR_TITLE = "Error"

CONFIG_WITH_BLANKS = (b"WIDTH\t\t\t\t1280\r\n\r\nGAMMA 1.4\r\n   \r\n"
                      b"HEIGHT\t\t\t\t720\r\n\t\r\nBRIGHTNESS 3\r\n\r\n")
CONFIG_COMPACTED = b"WIDTH\t\t\t\t1280\r\nGAMMA 1.4\r\nHEIGHT\t\t\t\t720\r\nBRIGHTNESS 3\r\n"


NOT_STARTED_EN = "The game could not be started. Open GAME OPTIONS, press REPAIR FILES and try again."
DIRECTX_MISSING_EN_START = "This computer does not have DirectX 9"
MACHINE_I386 = 0x014C


def small_pe(machine):
    """A DOS header, the PE signature and the machine field: an image of
    that kind to anything that reads its header, and nothing that starts."""
    head = bytearray(0x80 + 24)
    head[0:2] = b"MZ"
    struct.pack_into("<I", head, 0x3C, 0x80)
    head[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<H", head, 0x84, machine)
    return bytes(head)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def directx_url():
    header = os.path.join(BUILD_DIR, "generated", "core", "build_config.h")
    with open(header, encoding="utf-8") as f:
        return re.search(r'KORVAN_DIRECTX_URL_W L"([^"]*)"', f.read()).group(1)


def visible_windows(pid, title):
    """Mapped windows of one process whose name is exactly the title."""
    found = subprocess.run(
        ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
         "--name", "^" + re.escape(title) + "$"],
        capture_output=True, text=True)
    return found.stdout.split()


def wait_for(condition, timeout, step=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def snapshot(folder):
    """Every file below the folder with its bytes and modification time, but
    the run log, which notes every PLAY whatever becomes of it."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if os.path.relpath(path, folder) == os.path.join("config", "launcher_log.txt"):
                continue
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = (f.read(), os.stat(path).st_mtime_ns)
    return files


class GameLaunchTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="korvan_launch_")
        self.game = os.path.join(self.tmp, "game")
        self.config = os.path.join(self.game, "config")
        os.makedirs(self.config)
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)
        self.opened = os.path.join(self.tmp, "opened_pages.txt")
        xdg_open = os.path.join(self.bin, "xdg-open")
        with open(xdg_open, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % self.opened)
        os.chmod(xdg_open, 0o755)
        self.driver = None

    def tearDown(self):
        if self.driver and self.driver.poll() is None:
            self.driver.kill()
            self.driver.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def write(self, relative, data):
        with open(os.path.join(self.game, relative), "wb") as f:
            f.write(data)

    def read(self, relative):
        with open(os.path.join(self.game, relative), "rb") as f:
            return f.read()

    def install_game(self):
        shutil.copyfile(FAKE_GAME, os.path.join(self.game, "Korvan.exe"))

    def start_driver(self, language, directx=True):
        env = dict(os.environ)
        env["PATH"] = self.bin + os.pathsep + env.get("PATH", "")
        if not directx:
            overrides = env.get("WINEDLLOVERRIDES", "mscoree,mshtml=")
            env["WINEDLLOVERRIDES"] = overrides + ";d3dx9_43="
        self.driver = subprocess.Popen(["wine", DRIVER, windows_path(self.game), language],
                                       env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def finish_driver(self):
        """The driver's exit code: 0 when the main window was destroyed, 1 when it stayed."""
        return self.driver.wait(timeout=300)

    def answer(self, title, keys):
        """Waits for the driver's box with this caption and answers it with key presses."""
        pid = self.driver.pid
        boxes = wait_for(lambda: visible_windows(pid, title), 300)
        self.assertTrue(boxes, "no message box %r appeared" % title)
        box = boxes[0]
        # Without a window manager the box may take a moment to get the
        # focus, and a parallel test's window may take it; press again then.
        # The keys must be safe to repeat.
        for _ in range(5):
            subprocess.run(["xdotool", "windowfocus", box], capture_output=True)
            subprocess.run(["xdotool", "key", *keys], capture_output=True)
            if wait_for(lambda: box not in visible_windows(pid, title), 60):
                return
        self.fail("message box %r did not close" % title)

    def log(self):
        with open(os.path.join(self.config, "launcher_log.txt"), "rb") as f:
            return f.read().decode("latin-1")

    def wait_for_game_record(self):
        record = os.path.join(self.game, "fake_game_record.txt")
        self.assertTrue(wait_for(lambda: os.path.exists(record), 300), "the game did not start")
        with open(record, encoding="utf-8") as f:
            lines = f.read().split("\n")
        return lines[0], lines[1:-1]

    def box_text(self):
        """The text of the driver's first message box, as the player reads it."""
        found = subprocess.run(["wine", DIALOG_TEXT, TITLE, "300000"], capture_output=True,
                               stdin=subprocess.DEVNULL)
        self.assertEqual(found.returncode, 0, "no message box appeared")
        return found.stdout.decode("utf-8").replace("\r\n", "\n").strip()

    def opened_pages(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().split()

    def test_start_passes_the_argument_and_folder_and_prepares_the_files(self):
        self.install_game()
        self.write("config/valdor.cfg", CONFIG_WITH_BLANKS)
        self.write("config/locale.cfg", b"pt\r\nsomething older\r\n")
        self.start_driver("en")
        self.assertEqual(self.finish_driver(), 0, "the main window was not destroyed")
        working_folder, arguments = self.wait_for_game_record()
        self.assertEqual(arguments, ["--kor-launcher"])
        self.assertEqual(working_folder.rstrip("\\").lower(), windows_path(self.game).lower())
        self.assertEqual(self.read("config/locale.cfg"), b"en")
        self.assertEqual(self.read("config/valdor.cfg"), CONFIG_COMPACTED)
        self.assertEqual(sorted(os.listdir(self.config)), ["launcher_log.txt", "locale.cfg", "valdor.cfg"])
        # Support reads what was started and as which process.
        log = self.log()
        self.assertRegex(log, r"\] play: Z:\\\S*\\Korvan\.exe --kor-launcher\r\n")
        self.assertRegex(log, r"\] game started: process id [1-9]\d*\r\n")

    def test_missing_game_shows_the_start_failure_and_keeps_the_launcher(self):
        self.write("config/valdor.cfg", CONFIG_WITH_BLANKS)
        self.start_driver("fr")
        pid = self.driver.pid
        # Only the launcher's own box: the shell is asked not to show one of its own.
        first = wait_for(lambda: visible_windows(pid, TITLE) or visible_windows(pid, SYSTEM_ERROR_TITLE), 300)
        self.assertTrue(first, "no message box appeared")
        self.assertFalse(visible_windows(pid, SYSTEM_ERROR_TITLE), "the shell showed an error box of its own")
        self.answer(TITLE, ["Return"])
        self.assertEqual(self.finish_driver(), 1, "the main window was destroyed after a failed start")
        self.assertEqual(self.read("config/locale.cfg"), b"fr")
        # The system's error, in its own words.
        self.assertRegex(self.log(), r"\] game start failed: error 2 \([^)]+\)\r\n")
        self.assertNotIn("game started", self.log())
        self.assertEqual(self.read("config/valdor.cfg"), CONFIG_COMPACTED)

    def test_damaged_game_is_not_reported_as_missing(self):
        self.write("Korvan.exe", b"\x00" * 4096)
        self.start_driver("en")
        self.assertEqual(self.box_text(), NOT_STARTED_EN)
        self.answer(TITLE, ["Return"])
        self.assertEqual(self.finish_driver(), 1, "the main window was destroyed after a failed start")
        self.assertEqual(self.read("config/locale.cfg"), b"en")

    def test_32_bit_game_with_its_own_32_bit_library_passes_the_directx_check(self):
        # The launcher's own 64-bit library is made unloadable: only the
        # game's 32-bit copy can make the check pass. The stand-in game is a
        # 32-bit header that nothing can start, so the start then fails.
        self.write("Korvan.exe", small_pe(MACHINE_I386))
        self.write("d3dx9_43.dll", small_pe(MACHINE_I386))
        self.start_driver("en", directx=False)
        text = self.box_text()
        self.assertFalse(text.startswith(DIRECTX_MISSING_EN_START), text)
        self.assertEqual(text, NOT_STARTED_EN)
        self.answer(TITLE, ["Return"])
        self.assertEqual(self.finish_driver(), 1)

    def test_missing_directx_answered_no_touches_nothing(self):
        self.install_game()
        self.write("config/valdor.cfg", CONFIG_WITH_BLANKS)
        self.write("config/locale.cfg", b"pt")
        before = snapshot(self.game)
        self.start_driver("en", directx=False)
        self.answer(TITLE, ["n"])
        self.assertEqual(self.finish_driver(), 1, "the main window was destroyed")
        time.sleep(1)  # a game started by mistake would have written its record by now
        self.assertEqual(snapshot(self.game), before)
        self.assertEqual(self.opened_pages(), [])
        self.assertIn("] game not started: d3dx9_43.dll cannot be loaded; the DirectX page declined\r\n", self.log())

    def test_missing_directx_answered_yes_opens_the_download_page_only(self):
        self.install_game()
        self.write("config/valdor.cfg", CONFIG_WITH_BLANKS)
        before = snapshot(self.game)
        self.start_driver("de", directx=False)
        self.answer(TITLE, ["Return"])  # Yes is the default button
        self.assertEqual(self.finish_driver(), 1, "the main window was destroyed")
        self.assertTrue(wait_for(self.opened_pages, 120), "no web page was opened")
        self.assertEqual(self.opened_pages(), [directx_url()])
        self.assertEqual(snapshot(self.game), before)
        self.assertIn("] game not started: d3dx9_43.dll cannot be loaded; the DirectX page opened\r\n", self.log())


if __name__ == "__main__":
    unittest.main()
