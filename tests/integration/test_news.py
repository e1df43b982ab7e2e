"""The news carousel and its detail view under Xvfb with real X input.

kt_window_host runs the launcher's own window procedure, painters and click
actions with the news of its folder (none there, so the three built-in
cards) and reports the interface state after every message.
"""
import time
import unittest

import korvan_harness as h
from test_window import WindowHost


class NewsCarouselInput(unittest.TestCase):
    def host(self):
        host = WindowHost("--news")
        self.addCleanup(host.close)
        self.assertIsNotNone(host.wid, "host window did not appear")
        return host

    def click(self, host, x, y):
        host.move(x, y)
        time.sleep(0.2)
        h.xdotool("click", "1")

    def settle(self, host, card):
        """Waits for the carousel to rest on `card`, then for a frame of it."""
        host.wait_for(lambda s: s["card"] == card and s["slide"] == 0, "carousel resting on card %d" % card)
        painted = host.state()["paints"]
        host.wait_for(lambda s: s["paints"] >= painted + 2, "frames after the slide")

    def test_keys_and_clicks_move_one_card_and_open_the_detail_view(self):
        host = self.host()
        s = host.state()
        self.assertEqual((s["card"], s["slide"], s["detail"]), (0, 0, -1))

        h.press_key(host.wid, "Right")
        self.settle(host, 1)

        # The card left of the centre (66, 140, 150 x 246), then the one right of it.
        self.click(host, 141, 300)
        self.settle(host, 0)
        self.click(host, 533, 300)
        self.settle(host, 1)
        h.press_key(host.wid, "Left")
        self.settle(host, 0)
        h.press_key(host.wid, "Left")  # wraps round to the last of the three
        self.settle(host, 2)

        # The centre card's body opens the detail view of that card.
        self.click(host, 336, 200)
        host.wait_for(lambda s: s["detail"] == 2, "detail view of card 2")
        # Under the view, a click where a side card was does nothing.
        self.click(host, 141, 300)
        time.sleep(0.5)
        s = host.state()
        self.assertEqual((s["card"], s["detail"]), (2, 2))

        h.press_key(host.wid, "Escape")
        host.wait_for(lambda s: s["detail"] == -1, "Escape closes the detail view")
        self.assertEqual(host.state()["card"], 2)

    def test_read_more_opens_and_close_button_closes(self):
        host = self.host()
        self.click(host, 336, 382)  # read-more button (242, 366, 188 x 32)
        host.wait_for(lambda s: s["detail"] == 0, "read more opens the detail view")
        self.click(host, 700, 419)  # close button (650, 404, 100 x 30)
        host.wait_for(lambda s: s["detail"] == -1, "close button closes it")


if __name__ == "__main__":
    unittest.main()
