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
import socket
import subprocess
import threading

import korvan_harness as h
import nginx_host
import patch_server
import worker_harness as w

OPENSSL = shutil.which("openssl") or "/usr/bin/openssl"
TRUST_TOOL = h.tool("kt_trust_root")


def available():
    return nginx_host.available() and os.path.exists(OPENSSL)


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
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        if r.returncode != 0:
            raise RuntimeError("the prefix refused the test authority (%d)" % r.returncode)

    def distrust_in_prefix(self):
        subprocess.run(["wine", TRUST_TOOL, "remove", w.win_path(self.der)], env=h.wine_env(),
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


# The block docs/publishing.md shows operators, on a loopback port.
SERVER = """
  server {{
    listen 127.0.0.1:{port} ssl;
    server_name localhost;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    ssl_protocols TLSv1.2 TLSv1.3;
    root {www};
{locations}
  }}
"""

# The locations of that block: only the patch is served, each kind of name
# with the Cache-Control the guide gives it.
LOCATIONS = """
    location /patch/ {{
      autoindex off;
      gzip off;
      types {{ }}
      default_type application/octet-stream;
      add_header Cache-Control "no-cache";
      location /patch/objects/ {{
        add_header Cache-Control "public, max-age=31536000, immutable";
      }}
      location = /patch/entry.txt {{
        add_header Cache-Control "public, max-age=5";
      }}
      location = /patch/release.txt {{
        add_header Cache-Control "public, max-age=5";
      }}
    }}
    location / {{
      return 404;
    }}
""".format()


class Nginx:
    """nginx serving www/patch/ over TLS, one server per (certificate, key)."""

    def __init__(self, www, certificates, ports=None):
        self.ports = list(ports) if ports else [patch_server.free_port() for _ in certificates]
        servers = [SERVER.format(port=port, cert=cert, key=key, www=www, locations=LOCATIONS)
                   for port, (cert, key) in zip(self.ports, certificates)]
        self.host = nginx_host.Nginx(servers, self.ports, prefix="korvan_tls_nginx_")

    def url(self, index=0):
        return "https://localhost:%d/patch/" % self.ports[index]

    def access_log(self):
        return self.host.access_log()

    def error_log(self):
        return self.host.error_log()

    def stop(self):
        self.host.stop()


class HangUpFront:
    """A TCP front on a loopback port before a TLS server (nginx) that hangs
    up on chosen connections as soon as the client's first bytes (its hello)
    arrive, and passes every other one through untouched: a handshake that
    fails on the way, as one can on a real network. It hangs up on the
    connections whose numbers are in hang_up (counted from 1 in the order
    accepted), and, with colliding, on every connection that arrives while
    another one's handshake runs (until the client's first application-data
    record), as a TLS stack that cannot make two at once would fail them.
    Until the first such meeting, a connection that comes alone waits up to
    HOLD_SECONDS for another before it goes on, so that handshakes made at
    once do meet, however slowly the machine lets the client make them.
    `accepted` counts connections, `collided` those hung up on for meeting
    another."""

    HOLD_SECONDS = 3

    def __init__(self, backend_port, hang_up=(), colliding=False):
        self.backend_port = backend_port
        self.hang_up = set(hang_up)
        self.colliding = colliding
        self.accepted = 0
        self.collided = 0
        self._shaking = set()  # connections whose handshake runs
        self._met = threading.Event()  # a second connection came while the first shook hands
        self._lock = threading.Lock()
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(64)
        self.port = self._listener.getsockname()[1]
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def url(self):
        return "https://localhost:%d/patch/" % self.port

    def _accept(self):
        while True:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return  # closed by stop()
            with self._lock:
                self.accepted += 1
                number = self.accepted
                hang_up = number in self.hang_up
                if self.colliding and self._shaking:
                    hang_up = True
                    self.collided += 1
                    self._met.set()
                if self.colliding and not hang_up:
                    self._shaking.add(number)
            threading.Thread(target=self._serve, args=(client, number, hang_up), daemon=True).start()

    def _serve(self, client, number, hang_up):
        with client:
            if hang_up:
                client.settimeout(30)
                try:
                    client.recv(1)
                except OSError:
                    pass
                return
            if self.colliding:
                self._met.wait(self.HOLD_SECONDS)
            try:
                backend = socket.create_connection(("127.0.0.1", self.backend_port), timeout=30)
            except OSError:
                self._handshake_over(number)
                return
            with backend:
                ahead = threading.Thread(target=_pipe, args=(client, backend, lambda: self._handshake_over(number)),
                                         daemon=True)
                ahead.start()
                _pipe(backend, client)
                ahead.join(30)
            self._handshake_over(number)

    def _handshake_over(self, number):
        with self._lock:
            self._shaking.discard(number)

    def stop(self):
        self._listener.close()


def _pipe(source, sink, on_application_data=None):
    """Copies until either side ends, then ends the other side's sending.
    on_application_data is called at the first TLS record of application
    data that passes (the end of the sender's handshake)."""
    waiting, skip = b"", 0  # the next record's header so far; bytes left of the record being passed
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if on_application_data:
                view = waiting + data
                at = 0
                while True:
                    if skip:
                        taken = min(skip, len(view) - at)
                        skip -= taken
                        at += taken
                    if skip or len(view) - at < 5:
                        break
                    if view[at] == 23:
                        on_application_data()
                        on_application_data = None
                        break
                    skip = 5 + int.from_bytes(view[at + 3:at + 5], "big")
                waiting = view[at:] if on_application_data and not skip else b""
            sink.sendall(data)
    except OSError:
        pass
    try:
        sink.shutdown(socket.SHUT_WR)
    except OSError:
        pass
