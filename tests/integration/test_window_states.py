"""Interface states that must not outlive what they stand for, driven with
real X input and through the window procedure of kt_window_host: a detail
view of a card the news no longer have, a press or slider drag after the
window lost the mouse, and a SAVE that could not write.
"""
import time
import unittest

import korvan_harness as h
from test_window import HOST_CLASS, WindowHost

WM_CANCELMODE = 0x001F
WM_CAPTURECHANGED = 0x0215

MUSIC_TRACK_Y = 208            # row 2 of the options panel: track (490, 198, 198 x 20)
CLOSE_BUTTON = (681, 94)       # the options panel's close button
SAVE_BUTTON = (644, 467)       # (594, 452, 100 x 30)


def news_file(count):
    lines = ["KORVAN-NEWS 1"]
    for i in range(count):
        lines += ["[card]", "title=Card %d" % i, "text=Text of card %d" % i]
    return ("\n".join(lines) + "\n").encode()


class WindowStates(unittest.TestCase):
    def host(self, *options, files=None):
        host = WindowHost(*options, files=files)
        self.addCleanup(host.close)
        self.assertIsNotNone(host.wid, "host window did not appear")
        return host

    def test_news_read_again_without_the_detail_card_close_its_view(self):
        host = self.host("--news", "--card", "3", "--detail", "3",
                         files={"launcher/news.txt": news_file(5)})
        s = host.state()
        self.assertEqual((s["card"], s["detail"]), (3, 3))
        # The update brings a news file with two cards; code 0 reads it again.
        host.write("launcher/news.txt", news_file(2))
        h.post_message(HOST_CLASS, h.WM_WORKER_DONE, 0, 1)
        s = host.wait_for(lambda s: s["card"] == 0 and s["detail"] == -1,
                          "centre card back to the first and the detail view closed")
        # A card still listed keeps its view open through a reload.
        self.click(host, 336, 200)  # the centre card's body
        host.wait_for(lambda s: s["detail"] == 0, "detail view of card 0")
        h.post_message(HOST_CLASS, h.WM_WORKER_DONE, 0, 0)
        time.sleep(0.5)
        self.assertEqual(host.state()["detail"], 0)

    def click(self, host, x, y):
        host.move(x, y)
        time.sleep(0.2)
        h.xdotool("click", "1")

    def test_losing_the_mouse_ends_a_slider_drag_and_a_press(self):
        for message, lparam in ((WM_CANCELMODE, 0), (WM_CAPTURECHANGED, 0)):
            with self.subTest(message=hex(message)):
                host = WindowHost("--options")
                try:
                    # Press a third of the way along the music track: 0.35.
                    host.move(556, MUSIC_TRACK_Y)
                    time.sleep(0.2)
                    h.xdotool("mousedown", "1")
                    host.wait_for(lambda s: s["drag"] == 74 and s["music"] == 35, "music slider dragged")
                    h.post_message(HOST_CLASS, message, 0, lparam)
                    host.wait_for(lambda s: s["drag"] == -1 and s["pressed"] == -1,
                                  "drag and press ended with the capture")
                    h.xdotool("mouseup", "1")
                    # Moving over the track with no button down changes nothing.
                    host.move(680, MUSIC_TRACK_Y)
                    time.sleep(0.5)
                    s = host.state()
                    self.assertEqual((s["drag"], s["music"]), (-1, 35))
                    # The next click is a click: the close button closes the panel.
                    self.click(host, *CLOSE_BUTTON)
                    host.wait_for(lambda s: s["options"] == 0, "close button closes the panel")

                    # A press on a button that loses the mouse clicks nothing on release.
                    host.close()
                    host = WindowHost("--options")
                    host.move(*CLOSE_BUTTON)
                    time.sleep(0.2)
                    h.xdotool("mousedown", "1")
                    host.wait_for(lambda s: s["pressed"] == 71, "close button pressed")
                    h.post_message(HOST_CLASS, message, 0, lparam)
                    host.wait_for(lambda s: s["pressed"] == -1, "press ended with the capture")
                    h.xdotool("mouseup", "1")
                    time.sleep(0.5)
                    self.assertEqual(host.state()["options"], 1)
                finally:
                    h.xdotool("mouseup", "1")
                    host.close()

    def test_save_that_cannot_write_keeps_the_panel_open_and_says_so(self):
        # A folder where the configuration file should be: it cannot be written.
        host = self.host("--options", files={"config/valdor.cfg/keep": b""})
        self.click(host, *SAVE_BUTTON)
        host.wait_for(lambda s: s["save_failed"] == 1, "the failed save is noticed")
        time.sleep(0.3)
        self.assertEqual(host.state()["options"], 1)
        # The close button still closes without saving.
        self.click(host, *CLOSE_BUTTON)
        host.wait_for(lambda s: s["options"] == 0, "close button closes the panel")


if __name__ == "__main__":
    unittest.main()
