"""HTTPS end to end: a patch made by the publishing tool, served by nginx with
TLS on loopback, synchronised by the worker under Wine with the system's own
certificate checks. The test authority is trusted only inside the tests' Wine
prefix and only while these tests run; a certificate from another authority,
or one for another name, must leave the player offline with nothing written."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import korvan_harness as h
import tls_server
import worker_harness as w

with open(w.DRIVER, "rb") as _f:
    LAUNCHER = _f.read()  # the running launcher is already the published one
FILES = {
    "Korvan.exe": os.urandom(200000),
    "pack/x.pck": os.urandom(3 * 1024 * 1024 + 7),
    "data/my file.txt": b"a name with a space, escaped on the way",
    "launcher/news.txt": b"title=news\n",
    "launcher/links.txt": b"site=https://example.invalid/\n",
}


@unittest.skipUnless(tls_server.available(), "nginx or openssl is not installed")
class HttpsEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.certs = tempfile.mkdtemp(prefix="korvan_tls_certs_")
        os.chmod(cls.certs, 0o755)
        trusted = tls_server.Authority(cls.certs, "trusted")
        stranger = tls_server.Authority(cls.certs, "stranger")
        cls.good = trusted.issue("good", "localhost")
        cls.wrong_name = trusted.issue("wrong-name", "patch.example.invalid")
        cls.unknown_ca = stranger.issue("unknown-ca", "localhost")
        cls.trusted = trusted
        trusted.trust_in_prefix()

    @classmethod
    def tearDownClass(cls):
        cls.trusted.distrust_in_prefix()
        shutil.rmtree(cls.certs, ignore_errors=True)

    def setUp(self):
        self.files = dict(FILES, **{"KorvanLauncher.exe": LAUNCHER})
        self.patch = w.Patch().publish(self.files, version="https-1", entry=True)
        os.chmod(self.patch.work, 0o755)
        self.nginx = tls_server.Nginx(self.patch.work,
                                      [self.good, self.unknown_ca, self.wrong_name])
        self.game = w.Game(driver_as_launcher=True)

    def tearDown(self):
        self.nginx.stop()
        self.game.remove()
        self.patch.remove()

    def test_install_over_https_then_a_second_run_downloads_nothing(self):
        url = self.nginx.url(0)
        r = w.run_worker(url, self.game)
        self.assertEqual(r.done, [(0, len(FILES))], r.text + self.nginx.error_log())
        self.assertEqual(r["version"], "https-1")
        self.assertEqual(w.read_tree(self.game.path), self.files)

        requests_before = self.nginx.access_log().count("\n")
        r = w.run_worker(url, self.game)
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 0}], r.text)
        time.sleep(0.2)  # nginx writes its log line after the response
        new_lines = self.nginx.access_log().splitlines()[requests_before:]
        # Nothing new published: entry.txt names the manifest it verified last
        # time (after the 404 of release.txt: this patch was never switched).
        self.assertEqual([line.split('"')[1] for line in new_lines],
                         ["GET /patch/release.txt HTTP/1.1", "GET /patch/entry.txt HTTP/1.1"])

    def test_certificates_the_player_cannot_trust_end_offline_with_nothing_written(self):
        for index, what in [(1, "an authority the prefix does not trust"),
                            (2, "a certificate for another name")]:
            with self.subTest(what):
                before = w.read_tree(self.game.path, skip=())
                log_before = len(self.game.log())
                r = w.run_worker(self.nginx.url(index), self.game, "--lang", "en")
                self.assertEqual(r.done, [(1, 0)], r.text)
                # The run log says what the system said, for support: a
                # refused certificate with what was wrong with it (Windows),
                # or, where the system gave no reasons (Wine: 12157, no
                # flags), a failed handshake, never a refusal without reasons.
                self.assertRegex(self.game.log()[log_before:],
                                 r"\] http GET %srelease\.txt failed: (certificate refused \(WinHTTP error \d+, "
                                 r"flags 0x[0-9a-f]+: [a-z ,]+\)|TLS handshake failed \(WinHTTP error 12157, "
                                 r"flags 0x0\))\r\n" % re.escape(self.nginx.url(index)))
                self.assertEqual(r.num("phase"), 4, r.text)  # offline
                # Only the run log may have changed: no game file, no partial
                # file, no hash cache.
                after = w.read_tree(self.game.path, skip=())
                after.pop("config/launcher_log.txt", None)
                before.pop("config/launcher_log.txt", None)
                self.assertEqual(after, before)
                self.assertFalse(self.game.exists("config/launcher_cache.txt"))
        # The handshakes failed before the launcher made any request.
        self.assertNotIn("KorvanLauncher", self.nginx.access_log())


@unittest.skipUnless(tls_server.available(), "nginx or openssl is not installed")
class BrokenHandshakes(unittest.TestCase):
    """TLS handshakes that break off on the way (a front that hangs up on
    chosen connections before nginx). A call over a kept session, as a run
    with several files at once makes, sends again a request whose handshake
    broke, a bounded number of times, and its session's handshakes then go
    one at a time; a call of its own, as in the one-file-at-a-time mode,
    does not retry. Either way the run log says the handshake broke off,
    never that the certificate was refused."""

    @classmethod
    def setUpClass(cls):
        cls.certs = tempfile.mkdtemp(prefix="korvan_tls_certs_")
        os.chmod(cls.certs, 0o755)
        cls.authority = tls_server.Authority(cls.certs, "trusted")
        cls.authority.trust_in_prefix()
        cls.body = os.urandom(300 * 1024 + 5)
        cls.files = {"pack/x.pck": cls.body}
        cls.files.update({"small/f%02d.dat" % i: os.urandom(1000 + i) for i in range(24)})
        cls.patch = w.Patch().publish(cls.files, version="hs-1")
        os.chmod(cls.patch.work, 0o755)
        cls.nginx = tls_server.Nginx(cls.patch.work, [cls.authority.issue("good", "localhost")])

    @classmethod
    def tearDownClass(cls):
        cls.nginx.stop()
        cls.patch.remove()
        cls.authority.distrust_in_prefix()
        shutil.rmtree(cls.certs, ignore_errors=True)

    def test_a_kept_session_sends_again_after_broken_handshakes_a_bounded_number_of_times(self):
        cases = [  # connections hung up on, kept session, fetched, connections made
            ({1}, True, True, 2),
            ({1, 2, 3}, True, True, 4),
            ({1, 2, 3, 4, 5}, True, False, 4),  # three times more, not for ever
            ({1}, False, False, 1),             # a call of its own has no retries
        ]
        for hang_up, kept, fetched, connections in cases:
            with self.subTest(hang_up=hang_up, kept=kept):
                front = tls_server.HangUpFront(self.nginx.ports[0], hang_up)
                try:
                    url = front.url() + "files/pack/x.pck"
                    args = ["--size", str(len(self.body)), "--piece", "0"] + (["--kept-session", "1"] if kept else [])
                    r = subprocess.run(["wine", h.tool("kt_http_get"), url, *args], env=h.wine_env(),
                                       stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
                    fields = dict(kv.split("=", 1) for kv in r.stdout.decode().split())
                    self.assertEqual(fields.get("ok"), "1" if fetched else "0", r.stdout)
                    if fetched:
                        self.assertEqual(fields["sha256"], w.sha256(self.body))
                    self.assertEqual(front.accepted, connections)
                finally:
                    front.stop()

    def test_handshakes_that_cannot_meet_go_one_at_a_time_and_every_file_comes(self):
        # A stack that breaks every handshake made while another runs: the
        # first ones of a run with eight files at once always meet.
        front = tls_server.HangUpFront(self.nginx.ports[0], colliding=True)
        game = w.Game()
        try:
            r = w.run_worker(front.url(), game, "--transfers", "8")
            self.assertEqual(r.done, [(0, len(self.files))], r.text + game.log())
            self.assertEqual(w.read_tree(game.path), self.files)
            self.assertGreater(front.collided, 0)
            log = game.log()
            self.assertRegex(log, r"http GET \S+: TLS handshake failed \(WinHTTP error \d+\), sending again; "
                                  r"new handshakes one at a time, later up to \d+ at once\r\n")
            self.assertNotIn("certificate", log)
        finally:
            front.stop()
            game.remove()

    def test_a_server_that_breaks_every_handshake_leaves_the_player_offline_with_a_true_line(self):
        front = tls_server.HangUpFront(self.nginx.ports[0], range(1, 1000))
        game = w.Game()
        try:
            r = w.run_worker(front.url(), game, "--lang", "en")
            self.assertEqual(r.done, [(1, 0)], r.text)
            self.assertRegex(game.log(), r"\] http GET %srelease\.txt failed: TLS handshake failed "
                                         r"\(WinHTTP error \d+, flags 0x[0-9a-f]+\)\r\n" % re.escape(front.url()))
            self.assertNotIn("certificate refused", game.log())
        finally:
            front.stop()
            game.remove()


if __name__ == "__main__":
    unittest.main()
