"""nginx on loopback, the static host operators really use, for the tests and
the benchmarks: a configuration of its own in a temporary folder, run in the
foreground, stopped and removed afterwards. The server blocks are the
caller's: plain HTTP below /patch/ (plain_server) or the TLS block the
operators' guide shows (tls_server.py)."""
import os
import shutil
import socket
import subprocess
import tempfile

import worker_harness as w

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"

HEAD = """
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
  sendfile on;
"""

PLAIN_SERVER = """
  server {{
    listen 127.0.0.1:{port};
    default_type application/octet-stream;
    location /patch/ {{ alias {patch}/; }}
  }}
"""


def available():
    return os.path.exists(NGINX)


def plain_server(port, patch):
    """A server on `port` that serves the folder `patch` below /patch/."""
    return PLAIN_SERVER.format(port=port, patch=patch)


def _accepts(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


class Nginx:
    """nginx running the given server blocks, listening on `ports`."""

    def __init__(self, servers, ports, prefix="korvan_nginx_"):
        self.root = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.root, 0o755)  # nginx's workers read below it as another user
        os.makedirs(os.path.join(self.root, "tmp"))
        self.ports = list(ports)
        conf = os.path.join(self.root, "nginx.conf")
        with open(conf, "w") as f:
            f.write(HEAD.format(root=self.root) + "".join(servers) + "}\n")
        self.proc = subprocess.Popen([NGINX, "-p", self.root, "-c", conf],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        ready = w.wait_for(lambda: self.proc.poll() is not None or all(map(_accepts, self.ports)),
                           timeout=120)
        if not ready or self.proc.poll() is not None:
            log = self.error_log()
            self.stop()
            raise RuntimeError("nginx did not start: " + log)

    def plain_url(self, index=0):
        """The address of a plain_server's /patch/ on the index-th port."""
        return "http://127.0.0.1:%d/patch/" % self.ports[index]

    def _log(self, name):
        path = os.path.join(self.root, name)
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()

    def access_log(self):
        return self._log("access.log")

    def error_log(self):
        return self._log("error.log")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
