"""End to end against the static host operators would really use: a patch
made by the publishing tool, served by nginx on loopback, synchronised by the
worker under Wine."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import urllib.request

import patch_server
import worker_harness as w

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"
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

CONFIG = """
daemon off;
master_process off;
worker_processes 1;
pid {root}/nginx.pid;
error_log {root}/error.log;
events {{ worker_connections 64; }}
http {{
  access_log {root}/access.log;
  client_body_temp_path {root}/tmp/body;
  proxy_temp_path {root}/tmp/proxy;
  fastcgi_temp_path {root}/tmp/fastcgi;
  uwsgi_temp_path {root}/tmp/uwsgi;
  scgi_temp_path {root}/tmp/scgi;
  default_type application/octet-stream;
  sendfile on;
  server {{
    listen 127.0.0.1:{port};
    location /patch/ {{ alias {patch}/; }}
  }}
}}
"""


@unittest.skipUnless(os.path.exists(NGINX), "nginx is not installed")
class NginxEndToEnd(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="korvan_nginx_")
        os.makedirs(os.path.join(self.root, "tmp"))
        self.files = dict(FILES, **{"KorvanLauncher.exe": LAUNCHER})
        self.patch = w.Patch().publish(self.files, version="nginx-1")
        self.port = patch_server.free_port()
        conf = os.path.join(self.root, "nginx.conf")
        with open(conf, "w") as f:
            f.write(CONFIG.format(root=self.root, port=self.port, patch=self.patch.path))
        self.nginx = subprocess.Popen([NGINX, "-p", self.root, "-c", conf], stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base_url = "http://127.0.0.1:%d/patch/" % self.port
        self.assertTrue(w.wait_for(self.serving, timeout=10), "nginx did not start")
        self.game = w.Game(driver_as_launcher=True)

    def serving(self):
        try:
            with urllib.request.urlopen(self.base_url + "manifest.sig", timeout=1) as r:
                return r.status == 200
        except OSError:
            return self.nginx.poll() is not None

    def tearDown(self):
        self.nginx.terminate()
        try:
            self.nginx.wait(10)
        except subprocess.TimeoutExpired:
            self.nginx.kill()
            self.nginx.wait()
        self.game.remove()
        self.patch.remove()
        shutil.rmtree(self.root, ignore_errors=True)

    def access_log(self):
        with open(os.path.join(self.root, "access.log")) as f:
            return f.read()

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
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 2}])
        time.sleep(0.2)  # nginx writes its log line after the response
        new_lines = self.access_log().splitlines()[requests_before:]
        self.assertEqual([line.split('"')[1] for line in new_lines],
                         ["GET /patch/manifest.txt HTTP/1.1", "GET /patch/manifest.sig HTTP/1.1"])

    def test_missing_file_on_nginx_fails_the_run(self):
        os.remove(os.path.join(self.patch.path, "files", "pack", "x.pck"))
        r = w.run_worker(self.base_url, self.game, "--lang", "en")
        self.assertEqual(r.done, [(3, 0)])
        self.assertEqual(r["status"], "Download of pack/x.pck failed (incomplete or changed file).")
        self.assertFalse(self.game.exists("pack/x.pck") or self.game.exists("pack/x.pck.korpart"))


if __name__ == "__main__":
    unittest.main()
