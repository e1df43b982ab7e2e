"""News far too long for their boxes, in all six languages, as the launcher's
own screenshot mode draws them: every text stays inside its box (the column
and the row just outside each box hold nothing but the parchment beneath),
and the detail view's title ends before the date begins.

The boxes are those of the carousel at rest and of the detail view; which
texts were cut and that each cut ends in an ellipsis is checked on the
painters themselves (render_text_fitting_test.cpp).
"""
import os
import subprocess
import unittest

import korvan_harness as h

PARCHMENT = (236, 222, 196)
LANGUAGES = ("pt", "en", "es", "fr", "de", "tr")
FIXTURE = os.path.join(os.environ.get("KORVAN_SOURCE_DIR", "../.."), "tests", "fixtures", "news_overlong.txt")


class Picture:
    def __init__(self, path):
        self.data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                                   check=True).stdout
        assert len(self.data) == 1000 * 560 * 3

    def at(self, x, y):
        i = (y * 1000 + x) * 3
        return tuple(self.data[i:i + 3])

    def foreign(self, xs, ys):
        """Pixels of the columns xs and rows ys that are not parchment."""
        return [(x, y) for x in xs for y in ys if self.at(x, y) != PARCHMENT]


def small_card_edges(x):
    """Column or row just outside each text box of a side card at rest at x."""
    return {
        "tag left": ([x + 11], range(148, 165)),
        "tag right": ([x + 138], range(148, 165)),
        "title right": ([x + 136], range(250, 269)),
        "text left": ([x + 11], range(269, 339)),
        "text right": ([x + 138], range(269, 339)),
        "text bottom": (range(x + 12, x + 138), [339]),
        "date right": ([x + 120], range(360, 377)),
    }


FEATURED_EDGES = {
    "title right": ([430], range(240, 269)),
    "text left": ([239], range(270, 334)),
    "text right": ([432], range(270, 334)),
    "text bottom": (range(240, 432), [334]),
}

DETAIL_EDGES = {
    "text left": ([245], range(274, 394)),
    "text right": ([754], range(274, 394)),
    "text bottom": (range(246, 754), [394]),
}


class OverlongNews(unittest.TestCase):
    def setUp(self):
        self.game = h.GameFolder()
        with open(FIXTURE, "rb") as f:
            self.game.write("launcher/news.txt", f.read())

    def tearDown(self):
        self.game.remove()

    def shot(self, state, language):
        name = "%s_%s.png" % (state, language)
        code, _ = h.run(self.game.exe, ["--shot", name, state, language], cwd=self.game.path)
        self.assertEqual(code, 0)
        return Picture(self.game.file(name))

    def check_edges(self, picture, edges, where):
        for name, (xs, ys) in edges.items():
            foreign = picture.foreign(xs, ys)
            self.assertEqual(foreign, [], "%s, %s: ink outside the box" % (where, name))

    def test_no_text_leaves_its_box_in_any_language(self):
        for language in LANGUAGES:
            with self.subTest(language=language):
                ready = self.shot("ready", language)
                self.check_edges(ready, FEATURED_EDGES, "featured card")
                for x in (66, 458):
                    self.check_edges(ready, small_card_edges(x), "side card at %d" % x)

                detail = self.shot("detail", language)
                self.check_edges(detail, DETAIL_EDGES, "detail view")
                # Title and date share the row at y 256: the widest blank
                # between ink columns is the gap between them.
                ink = [x for x in range(248, 753)
                       if any(detail.at(x, y) != PARCHMENT for y in range(246, 267))]
                self.assertTrue(ink, "no title or date drawn")
                gap = max(b - a for a, b in zip(ink, ink[1:]))
                self.assertGreaterEqual(gap, 12, "title runs into the date")


if __name__ == "__main__":
    unittest.main()
