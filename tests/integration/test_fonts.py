"""The interface on a system that has none of its font families, as a Wine or
Proton install without font substitutes is: the launcher draws with the faces
it carries, not with whatever generic face the system falls back to."""
import os
import subprocess
import tempfile
import unittest

import korvan_harness as h

SUBSTITUTES = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes"


def regedit(text):
    with tempfile.NamedTemporaryFile("w", suffix=".reg", delete=False) as f:
        f.write("REGEDIT4\n\n[%s]\n%s\n" % (SUBSTITUTES, text))
    try:
        subprocess.run(["wine", "regedit", f.name], env=h.wine_env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    finally:
        os.unlink(f.name)


def rgb(path, box):
    x, y, w, hh = box
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, hh, x, y), "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout


class WithoutTheFamilies(unittest.TestCase):
    """Runs in this file's own copy of the prefix (with_own_wine.sh), whose
    substitutes for the four families it removes for its tests."""

    FAMILIES = ("Georgia", "Times New Roman", "Segoe UI", "Arial")

    def setUp(self):
        self.game = h.GameFolder()

    def tearDown(self):
        self.game.remove()

    def shot(self, state, language, name):
        code, _ = h.run(self.game.exe, ["--shot", name, state, language], cwd=self.game.path)
        self.assertEqual(code, 0)
        return self.game.file(name)

    def test_the_launcher_draws_with_the_faces_it_carries(self):
        with_families = self.shot("failed_path", "de", "with_families.png")
        regedit("\n".join('"%s"=-' % family for family in self.FAMILIES))
        try:
            without = self.shot("failed_path", "de", "without.png")
        finally:
            regedit('"Georgia"="DejaVu Serif"\n"Times New Roman"="Liberation Serif"\n'
                    '"Segoe UI"="Open Sans"\n"Arial"="Liberation Sans"')
        log = self.game.log()
        self.assertEqual(log.count("] fonts: neither Georgia nor Times New Roman is installed; "
                                   "the built-in face is used\r\n"), 1, log)
        self.assertEqual(log.count("] fonts: neither Segoe UI nor Arial is installed; "
                                   "the built-in face is used\r\n"), 1, log)
        # Text is drawn: the strip's headline and reason, the play button's label.
        strip = (38, 470, 550, 50)
        drawn = rgb(without, strip)
        corner = drawn[0:3]
        self.assertGreater(sum(1 for i in range(0, len(drawn), 3) if drawn[i:i + 3] != corner), 500)
        # In other faces than the stand-ins of a system that has the families.
        self.assertTrue(drawn != rgb(with_families, strip), "the same faces as the system's stand-ins")


if __name__ == "__main__":
    unittest.main()
