"""The README's pictures: every one it shows is committed under docs/screens,
and is what the screenshot mode of today's launcher makes of that screen (the
same size, so `render_screens.sh --readme` replaces them in place)."""
import os
import re
import struct
import unittest

import korvan_harness as h

README = os.path.join(h.SOURCE_DIR, "README.md")
SCREENS = os.path.join(h.SOURCE_DIR, "docs", "screens")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError("%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


class ReadmePictures(unittest.TestCase):
    def setUp(self):
        with open(README, encoding="utf-8") as f:
            self.shown = re.findall(r"docs/screens/([a-z]+)_([a-z]{2})\.png", f.read())
        self.game = h.GameFolder()

    def tearDown(self):
        self.game.remove()

    def test_every_picture_is_shown_and_committed(self):
        self.assertGreaterEqual(len(self.shown), 3, "the README shows its screens")
        committed = sorted(n for n in os.listdir(SCREENS) if n.endswith(".png"))
        self.assertEqual(sorted("%s_%s.png" % pair for pair in set(self.shown)), committed)

    def test_pictures_match_a_fresh_screenshot(self):
        for state, language in sorted(set(self.shown)):
            with self.subTest(state=state, language=language):
                code, _ = h.run(self.game.exe, ["--shot", "fresh.png", state, language],
                                cwd=self.game.path)
                self.assertEqual(code, 0)
                self.assertEqual(png_size(os.path.join(SCREENS, "%s_%s.png" % (state, language))),
                                 png_size(self.game.file("fresh.png")))
