"""End to end against the static host operators would really use: a patch
made by the publishing tool, served by nginx on loopback, synchronised by the
worker under Wine."""
import os
import time
import unittest

import nginx_host
import patch_server
import worker_harness as w

with open(w.DRIVER, "rb") as _f:
    LAUNCHER = _f.read()  # the running launcher is already the published one
FILES = {
    "Korvan.exe": os.urandom(300000),
    "pack/x.pck": os.urandom(5 * 1024 * 1024 + 1),
    "data/my file.txt": b"a name with a space, escaped on the way",
    "launcher/news.txt": b"title=news\n",
    "launcher/links.txt": b"site=https://example.invalid/\n",
    "empty.dat": b"",
}

@unittest.skipUnless(nginx_host.available(), "nginx is not installed")
class NginxEndToEnd(unittest.TestCase):
    def setUp(self):
        self.files = dict(FILES, **{"KorvanLauncher.exe": LAUNCHER})
        self.patch = w.Patch().publish(self.files, version="nginx-1")
        os.chmod(self.patch.work, 0o755)  # nginx's workers read it as another user
        port = patch_server.free_port()
        self.nginx = nginx_host.Nginx([nginx_host.plain_server(port, self.patch.path)], [port])
        self.base_url = self.nginx.plain_url()
        self.game = w.Game(driver_as_launcher=True)

    def tearDown(self):
        self.nginx.stop()
        self.game.remove()
        self.patch.remove()

    def access_log(self):
        return self.nginx.access_log()

    def test_published_patch_served_by_nginx_is_installed_byte_for_byte(self):
        self.game.write("pack/x.pck", b"an old pack")
        r = w.run_worker(self.base_url, self.game)
        self.assertEqual(r.done, [(0, len(FILES))], r.text)
        self.assertEqual(r["version"], "nginx-1")
        self.assertEqual(w.read_tree(self.game.path), self.files)
        self.assertIn("GET /patch/files/data/my%20file.txt ", self.access_log())
        self.assertIn('"KorvanLauncher/2.0"', self.access_log())

        requests_before = self.access_log().count("\n")
        r = w.run_worker(self.base_url, self.game)
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 0}])
        time.sleep(0.2)  # nginx writes its log line after the response
        new_lines = self.access_log().splitlines()[requests_before:]
        # A host without release.txt and entry.txt: their 404, then the plain names.
        self.assertEqual([line.split('"')[1] for line in new_lines],
                         ["GET /patch/release.txt HTTP/1.1", "GET /patch/entry.txt HTTP/1.1",
                          "GET /patch/manifest.txt HTTP/1.1",
                          "GET /patch/manifest.sig HTTP/1.1"])

    def test_missing_file_on_nginx_fails_the_run(self):
        os.remove(os.path.join(self.patch.path, "files", "pack", "x.pck"))
        r = w.run_worker(self.base_url, self.game, "--lang", "en")
        self.assertEqual(r.done, [(3, 0)])
        self.assertEqual(r["status"], "Download of pack/x.pck failed (incomplete or changed file).")
        self.assertFalse(self.game.exists("pack/x.pck") or self.game.exists("pack/x.pck.korpart"))


class NginxObjectLayout(NginxEndToEnd):
    """The patch as publish writes it, entry.txt included."""

    def setUp(self):
        super().setUp()
        self.nginx.stop()
        self.patch.remove()
        self.patch = w.Patch().publish(self.files, version="nginx-1", entry=True)
        os.chmod(self.patch.work, 0o755)
        port = patch_server.free_port()
        self.nginx = nginx_host.Nginx([nginx_host.plain_server(port, self.patch.path)], [port])
        self.base_url = self.nginx.plain_url()

    def test_published_patch_served_by_nginx_is_installed_byte_for_byte(self):
        r = w.run_worker(self.base_url, self.game)
        self.assertEqual(r.done, [(0, len(FILES))], r.text)
        self.assertEqual(w.read_tree(self.game.path), self.files)
        log = self.access_log()
        self.assertIn("GET /patch/objects/%s " % w.sha256(FILES["data/my file.txt"]), log)
        self.assertNotIn("/patch/files/", log)
        self.assertNotIn("/patch/manifest.txt", log)

        requests_before = self.access_log().count("\n")
        r = w.run_worker(self.base_url, self.game)
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 0}])
        time.sleep(0.2)  # nginx writes its log line after the response
        new_lines = self.access_log().splitlines()[requests_before:]
        self.assertEqual([line.split('"')[1] for line in new_lines],
                         ["GET /patch/release.txt HTTP/1.1", "GET /patch/entry.txt HTTP/1.1"])

    def test_missing_file_on_nginx_fails_the_run(self):
        os.remove(os.path.join(self.patch.path, "objects", w.sha256(FILES["pack/x.pck"])))
        r = w.run_worker(self.base_url, self.game, "--lang", "en")
        self.assertEqual(r.done, [(3, 0)])
        self.assertEqual(r["status"], "Download of pack/x.pck failed (incomplete or changed file).")
        self.assertFalse(self.game.exists("pack/x.pck") or self.game.exists("pack/x.pck.korpart"))


@unittest.skipUnless(nginx_host.available(), "nginx is not installed")
class NginxBigFiles(unittest.TestCase):
    """Files past the sizes where 32-bit counts stop (2^31 and 2^32 bytes),
    served by nginx as they are. They are sparse files of zeros with digests
    kept in the build tree, so what costs time is the launcher's own work:
    every byte downloaded, written and hashed (about 20 and 35 s here)."""

    def setUp(self):
        self.patch = w.Patch()
        os.chmod(self.patch.work, 0o755)  # nginx's workers read it as another user
        self.port = patch_server.free_port()
        self.base_url = "http://127.0.0.1:%d/patch/" % self.port
        self.game = w.Game()
        self.nginx = None

    def tearDown(self):
        if self.nginx:
            self.nginx.stop()
        self.game.remove()
        self.patch.remove()

    def install(self, size):
        w.write_zeros(os.path.join(self.patch.path, "files", "big2.pck"), size)
        text = "KORVAN-PATCH 1\nversion big-1\nfile %s %d big2.pck\n" % (w.zeros_sha256(size), size)
        self.patch.publish_manifest(text.encode())
        self.nginx = nginx_host.Nginx([nginx_host.plain_server(self.port, self.patch.path)],
                                      [self.port], prefix="korvan_nginx_big_")
        # A deadline for 2 MB/s where an idle machine here moves about
        # 175 MB/s: only a transfer that has stopped runs into it.
        r = w.run_worker(self.base_url, self.game, "--lang", "en", deadline=600 + size // 2000000)
        self.assertEqual(r.done, [(0, 1)], r.text)
        self.assertEqual(os.path.getsize(self.game.file("big2.pck")), size)
        self.assertFalse(self.game.exists("big2.pck.korpart"))
        time.sleep(0.2)  # nginx writes its log line after the response
        statuses = [line.split('"')[2].split()[0]
                    for line in self.nginx.access_log().splitlines() if "big2.pck" in line]
        pieces = (size + (1 << 30) - 1) >> 30
        self.assertEqual(statuses, ["206"] * pieces)  # never a whole body past 2^31 bytes

    def test_file_over_2_gib_installs(self):
        self.install((1 << 31) + 12345)

    def test_file_over_4_gib_installs(self):
        self.install((1 << 32) + 12345)


if __name__ == "__main__":
    unittest.main()
