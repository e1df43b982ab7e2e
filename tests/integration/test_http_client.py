"""The launcher's HTTP transfer (kt_http_get.exe) under Wine against the
fault-injecting patch server."""
import os
import shutil
import tempfile
import time
import unittest

import korvan_harness as h
import patch_server
import worker_harness as w

BIG = os.urandom(5 * 1024 * 1024 + 123)


class HttpTransfer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="korvan_http_")
        w.write_tree(cls.root, {"big.bin": BIG, "empty.bin": b"", "1024.bin": b"s" * 1024,
                                "1025.bin": b"s" * 1025, "dir with space/a b.txt": b"spaced"})
        cls.server = patch_server.PatchServer(cls.root).start()
        cls.url = cls.server.base_url

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.server.clear_faults()

    def test_body_arrives_whole_in_blocks_of_at_most_256_kib(self):
        r = h.http_get(self.url + "big.bin")
        self.assertEqual(r["ok"], 1)
        self.assertEqual((r["bytes"], r["sha256"]), (len(BIG), w.sha256(BIG)))
        self.assertLessEqual(r["max_block"], 262144)
        self.assertGreater(r["blocks"], 1)
        headers = self.server.requests[-1][1]
        self.assertEqual(headers.get("User-Agent"), "KorvanLauncher/2.0")

    def test_only_status_200_is_accepted(self):
        for status in (201, 204, 206, 304, 404, 500, 503):
            with self.subTest(status=status):
                self.server.set_fault("big.bin", status=status)
                self.assertEqual(h.http_get(self.url + "big.bin")["ok"], 0)
                self.assertEqual(h.http_get(self.url + "big.bin", "--cap", "4194304")["ok"], 0)
        self.assertEqual(h.http_get(self.url + "missing.txt", "--cap", "4194304")["ok"], 0)

    def test_empty_body_succeeds_without_a_callback(self):
        r = h.http_get(self.url + "empty.bin")
        self.assertEqual((r["ok"], r["blocks"], r["bytes"]), (1, 0, 0))
        r = h.http_get(self.url + "empty.bin", "--cap", "0")
        self.assertEqual((r["ok"], r["bytes"]), (1, 0))

    def test_cap_accepts_exactly_the_maximum_and_refuses_one_byte_more(self):
        for name, cap, ok in (("1024.bin", 1024, 1), ("1025.bin", 1024, 0), ("1025.bin", 1025, 1)):
            with self.subTest(name=name, cap=cap):
                self.assertEqual(h.http_get(self.url + name, "--cap", str(cap))["ok"], ok)
        # A close-delimited body is held to the cap just the same.
        self.server.set_fault("1025.bin", no_length=True)
        self.assertEqual(h.http_get(self.url + "1025.bin", "--cap", "1024")["ok"], 0)

    def test_cancel_stops_before_the_next_block(self):
        r = h.http_get(self.url + "big.bin", "--cancel-after", "2")
        self.assertEqual((r["ok"], r["blocks"]), (0, 2))
        self.assertLess(r["bytes"], len(BIG))

    def test_a_refusing_callback_fails_the_call(self):
        r = h.http_get(self.url + "big.bin", "--refuse-after", "1")
        self.assertEqual((r["ok"], r["blocks"]), (0, 1))

    def test_short_or_broken_bodies_never_pass_as_the_whole_file(self):
        # Windows reports a body that ends before its Content-Length as an
        # error; Wine's WinHTTP hands over the short body and succeeds. Either
        # way the caller never sees the whole file, which is what it checks.
        for fault in ({"cut": 100000}, {"drop": 300000}):
            with self.subTest(fault=fault):
                self.server.set_fault("big.bin", **fault)
                r = h.http_get(self.url + "big.bin")
                self.assertFalse(r["ok"] == 1 and r["bytes"] == len(BIG), r)
                self.assertLess(r["bytes"], len(BIG))

    def test_slow_and_pausing_servers_are_waited_for(self):
        for fault in ({"trickle": 2 * 1024 * 1024}, {"stall": 3, "stall_at": 1000000}):
            with self.subTest(fault=fault):
                self.server.set_fault("big.bin", **fault)
                r = h.http_get(self.url + "big.bin")
                self.assertEqual((r["ok"], r["sha256"]), (1, w.sha256(BIG)))

    def test_a_body_fetched_in_pieces_arrives_whole_over_range_requests(self):
        piece = 1024 * 1024
        before = len(self.server.requests)
        r = h.http_get(self.url + "big.bin", "--size", str(len(BIG)), "--piece", str(piece))
        self.assertEqual((r["ok"], r["bytes"], r["sha256"]), (1, len(BIG), w.sha256(BIG)))
        ranges = [headers.get("Range") for _, headers in self.server.requests[before:]]
        self.assertEqual(ranges, ["bytes=%d-%d" % (at, min(at + piece, len(BIG)) - 1)
                                  for at in range(0, len(BIG), piece)])

    def test_pieces_that_are_not_the_range_asked_for_fail(self):
        piece = str(1024 * 1024)
        for size, fault, ok in (
                (len(BIG), {"range_off": 1}, 0),     # the wrong bytes, honestly labelled
                (len(BIG) + 1, {}, 0),               # the file on the host is shorter
                (len(BIG) - 1, {}, 0),               # or longer than the caller knows
                (len(BIG), {"no_ranges": True}, 1)):  # a host without ranges sends it whole
            with self.subTest(size=size, fault=fault):
                self.server.clear_faults()
                if fault:
                    self.server.set_fault("big.bin", **fault)
                r = h.http_get(self.url + "big.bin", "--size", str(size), "--piece", piece)
                self.assertEqual(r["ok"], ok, r)
                if ok:
                    self.assertEqual((r["bytes"], r["sha256"]), (len(BIG), w.sha256(BIG)))

    def test_endless_response_headers_end_at_the_header_deadline(self):
        # Each header line comes well within the receive wait, so only an
        # overall deadline ends this; the server would go on for 15 minutes,
        # the 2 s deadline ends it within seconds.
        self.server.set_fault("big.bin", endless_headers=900)
        for extra in ((), ("--size", str(len(BIG)), "--piece", "1048576")):
            with self.subTest(extra=extra):
                start = time.time()
                r = h.http_get(self.url + "big.bin", "--header-deadline", "2000", *extra)
                elapsed = time.time() - start
                self.assertEqual((r["ok"], r["blocks"]), (0, 0))
                self.assertLess(elapsed, 120)

    def test_https_url_asks_for_tls_and_the_port_comes_from_the_url(self):
        before = self.server.tls_hellos
        r = h.http_get(self.url.replace("http://", "https://") + "big.bin")
        self.assertEqual(r["ok"], 0)  # a plain server cannot answer a TLS hello
        self.assertEqual(self.server.tls_hellos, before + 1)
        closed = "http://127.0.0.1:%d/patch/big.bin" % patch_server.free_port()
        self.assertEqual(h.http_get(closed)["ok"], 0)

    def test_path_is_escaped_by_the_platform(self):
        r = h.http_get(self.url + "dir with space/a b.txt")
        self.assertEqual((r["ok"], r["bytes"]), (1, 6))

    def test_unusable_urls_fail(self):
        for url in ("", "not a url", "ftp://127.0.0.1/patch/x", "http://"):
            with self.subTest(url=url):
                self.assertEqual(h.http_get(url)["ok"], 0)

    def test_a_server_that_stops_sending_times_out_after_the_receive_wait(self):
        # The receive time-out (60 s) bounds each wait for data: a server that
        # goes silent mid-body for 15 minutes ends the transfer long before.
        self.server.set_fault("big.bin", stall=900, stall_at=500000)
        start = time.time()
        r = h.http_get(self.url + "big.bin", timeout=850)
        elapsed = time.time() - start
        self.assertFalse(r["ok"] == 1 and r["bytes"] == len(BIG), r)
        self.assertLess(elapsed, 600)


if __name__ == "__main__":
    unittest.main()
