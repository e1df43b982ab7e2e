"""Continuing a large file's partial download in the next run, the mode a
build with KORVAN_TRANSFERS above 1 has (the driver's --transfers 8), against
nginx, which answers Range with If-Range as a static host does. The default
mode never keeps a partial file."""
import os
import time
import unittest

import nginx_host
import patch_server
import worker_harness as w

SIZE = 32 * 1024 * 1024
RECORD = "big.pck.korpart.digest"
PARTIAL = "big.pck.korpart"

# nginx at a bounded rate, so that a cancel after the first mebibytes comes
# long before the end on any machine.
SLOW_SERVER = """
  server {{
    listen 127.0.0.1:{port};
    default_type application/octet-stream;
    limit_rate 8m;
    location /patch/ {{ alias {patch}/; }}
  }}
"""


@unittest.skipUnless(nginx_host.available(), "nginx is not installed")
class ResumedDownload(unittest.TestCase):
    def setUp(self):
        self.data = os.urandom(SIZE)
        self.patch = w.Patch().publish({"big.pck": self.data})
        os.chmod(self.patch.work, 0o755)  # nginx's workers read it as another user
        port = patch_server.free_port()
        self.nginx = nginx_host.Nginx([SLOW_SERVER.format(port=port, patch=self.patch.path)], [port])
        self.base_url = self.nginx.plain_url()
        self.game = w.Game()

    def tearDown(self):
        self.nginx.stop()
        self.game.remove()
        self.patch.remove()

    def cancelled_run(self, transfers):
        r = w.run_worker(self.base_url, self.game, "--transfers", transfers, "--cancel-at", "2:1:4000000")
        self.assertEqual((r.done, r["silent"]), ([], "1"), r.text)

    def big_requests(self):
        time.sleep(0.2)  # nginx writes its log line after the response
        return [line for line in self.nginx.access_log().splitlines() if "big.pck" in line]

    def test_cancelled_partial_is_continued_with_a_range_and_verified(self):
        self.cancelled_run("8")
        held = os.path.getsize(self.game.file(PARTIAL))
        self.assertGreater(held, 0)
        self.assertLess(held, SIZE)
        self.assertEqual(self.game.read(RECORD).split(b" ")[0], w.sha256(self.data).encode())

        r = w.run_worker(self.base_url, self.game, "--transfers", "8")
        self.assertEqual(r.done, [(0, 1)], r.text)
        self.assertEqual(self.game.read("big.pck"), self.data)
        self.assertFalse(self.game.exists(PARTIAL) or self.game.exists(RECORD))
        second = self.big_requests()[-1].split('"')
        self.assertEqual(second[2].split()[0], "206")
        self.assertEqual(int(second[2].split()[1]), SIZE - held)  # only the rest was sent

    def test_partial_of_an_older_digest_is_deleted_and_the_file_fetched_whole(self):
        self.cancelled_run("8")
        self.assertTrue(self.game.exists(RECORD))
        self.data = os.urandom(SIZE)
        self.patch.publish({"big.pck": self.data})
        r = w.run_worker(self.base_url, self.game, "--transfers", "8")
        self.assertEqual(r.done, [(0, 1)], r.text)
        self.assertEqual(self.game.read("big.pck"), self.data)
        self.assertFalse(self.game.exists(PARTIAL) or self.game.exists(RECORD))
        self.assertEqual(self.big_requests()[-1].split('"')[2].split()[0], "200")

    def test_a_tampered_partial_fails_its_digest_and_is_deleted(self):
        self.cancelled_run("8")
        with open(self.game.file(PARTIAL), "r+b") as f:
            f.write(b"\0" * 16)
        r = w.run_worker(self.base_url, self.game, "--transfers", "8")
        self.assertEqual(r.done, [(3, 0)], r.text)
        self.assertFalse(self.game.exists("big.pck") or self.game.exists(PARTIAL) or self.game.exists(RECORD))
        self.assertEqual(w.run_worker(self.base_url, self.game, "--transfers", "8").done, [(0, 1)])
        self.assertEqual(self.game.read("big.pck"), self.data)

    def test_one_file_at_a_time_keeps_no_partial_file(self):
        self.cancelled_run("1")
        self.assertFalse(self.game.exists(PARTIAL) or self.game.exists(RECORD))
        # A partial file and record left by a build of the other mode go at the next check.
        self.cancelled_run("8")
        self.assertTrue(self.game.exists(RECORD))
        r = w.run_worker(self.base_url, self.game, "--transfers", "1")
        self.assertEqual(r.done, [(0, 1)], r.text)
        self.assertFalse(self.game.exists(PARTIAL) or self.game.exists(RECORD))
        self.assertEqual(self.big_requests()[-1].split('"')[2].split()[0], "200")


if __name__ == "__main__":
    unittest.main()
