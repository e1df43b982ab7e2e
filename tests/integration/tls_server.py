"""HTTPS for tests: throw-away certificate authorities made with openssl, one
of them trusted inside the tests' own Wine prefix for as long as a test needs
it (never in the machine's trust store), and nginx serving patch folders over
TLS on loopback.

Wine's WinHTTP matches the server name only against DNS names of a
certificate's subjectAltName, so server certificates name DNS:localhost and
the launcher is pointed at https://localhost:PORT/patch/.
"""
import os
import shutil
import subprocess
import tempfile
import ssl
import urllib.error
import urllib.request

import korvan_harness as h
import patch_server
import worker_harness as w

NGINX = shutil.which("nginx") or "/usr/sbin/nginx"
OPENSSL = shutil.which("openssl") or "/usr/bin/openssl"
TRUST_TOOL = h.tool("kt_trust_root")


def available():
    return os.path.exists(NGINX) and os.path.exists(OPENSSL)


def _openssl(*args):
    subprocess.run([OPENSSL, *args], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Authority:
    """A certificate authority of its own in folder/NAME.*"""

    def __init__(self, folder, name):
        self.folder = folder
        self.key = os.path.join(folder, name + ".key")
        self.pem = os.path.join(folder, name + ".pem")
        self.der = os.path.join(folder, name + ".der")
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key,
                 "-out", self.pem, "-days", "2", "-subj", "/CN=Korvan test authority " + name,
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        _openssl("x509", "-in", self.pem, "-outform", "DER", "-out", self.der)

    def issue(self, name, dns):
        """A server certificate for the DNS name; returns (certificate, key) paths."""
        key = os.path.join(self.folder, name + ".key")
        csr = os.path.join(self.folder, name + ".csr")
        pem = os.path.join(self.folder, name + ".pem")
        ext = os.path.join(self.folder, name + ".ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n"
                    "basicConstraints=CA:FALSE\n" % dns)
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                 "-subj", "/CN=" + dns)
        _openssl("x509", "-req", "-in", csr, "-CA", self.pem, "-CAkey", self.key,
                 "-CAcreateserial", "-out", pem, "-days", "2", "-extfile", ext)
        # nginx's workers run unprivileged when started as root.
        os.chmod(key, 0o644)
        return pem, key

    def trust_in_prefix(self):
        r = subprocess.run(["wine", TRUST_TOOL, "add", w.win_path(self.der)], env=h.wine_env(),
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        if r.returncode != 0:
            raise RuntimeError("the prefix refused the test authority (%d)" % r.returncode)

    def distrust_in_prefix(self):
        subprocess.run(["wine", TRUST_TOOL, "remove", w.win_path(self.der)], env=h.wine_env(),
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


CONFIG_HEAD = """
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

# The block docs/publishing.md shows operators, on a loopback port.
SERVER = """
  server {{
    listen 127.0.0.1:{port} ssl;
    server_name localhost;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    ssl_protocols TLSv1.2 TLSv1.3;
    root {www};
    location /patch/ {{
      autoindex off;
      gzip off;
      types {{ }}
      default_type application/octet-stream;
      add_header Cache-Control "no-cache";
    }}
  }}
"""


class Nginx:
    """nginx serving www/patch/ over TLS, one server per (certificate, key)."""

    def __init__(self, www, certificates, ports=None):
        self.root = tempfile.mkdtemp(prefix="korvan_tls_nginx_")
        os.chmod(self.root, 0o755)
        os.makedirs(os.path.join(self.root, "tmp"))
        self.ports = []
        text = CONFIG_HEAD.format(root=self.root)
        for index, (cert, key) in enumerate(certificates):
            port = ports[index] if ports else patch_server.free_port()
            self.ports.append(port)
            text += SERVER.format(port=port, cert=cert, key=key, www=www)
        text += "}\n"
        conf = os.path.join(self.root, "nginx.conf")
        with open(conf, "w") as f:
            f.write(text)
        self.proc = subprocess.Popen([NGINX, "-p", self.root, "-c", conf],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        if not w.wait_for(self._listening, timeout=10):
            self.stop()
            raise RuntimeError("nginx did not start: " + self.error_log())

    def url(self, index=0):
        return "https://localhost:%d/patch/" % self.ports[index]

    def _listening(self):
        if self.proc.poll() is not None:
            return True
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        for port in self.ports:
            try:
                urllib.request.urlopen("https://127.0.0.1:%d/" % port, timeout=1,
                                       context=context).close()
            except urllib.error.HTTPError:
                pass  # a 404 of the bare root: the server is up
            except OSError:
                return False
        return True

    def access_log(self):
        p = os.path.join(self.root, "access.log")
        if not os.path.exists(p):
            return ""
        with open(p) as f:
            return f.read()

    def error_log(self):
        p = os.path.join(self.root, "error.log")
        if not os.path.exists(p):
            return ""
        with open(p) as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)
