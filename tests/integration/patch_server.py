"""A static patch host on 127.0.0.1 that misbehaves on request.

Serves a patch directory below /patch/ on a free port, the way any static
host would (a single "Range: bytes=FIRST-LAST" is answered with 206, as
nginx does), and injects faults per path (the path below /patch/, e.g.
"manifest.sig" or "files/pack/x.pck"):

  status=N       answer with status N and a short body
  body=BYTES     serve these bytes instead of the file
  cut=N          announce the full length but send only N bytes, then close
  extra=N        append N bytes of junk (the announced length includes them)
  drop=N         send N bytes, then reset the connection
  stall=SECONDS  pause before the byte at stall_at (default 0: right after
                 the headers); release_stalls() and stop() end every pause
                 at once, so a test can hold a transfer until it has seen
                 what it waits for
  trickle=BPS    send about BPS bytes per second in small pieces (below 1,
                 one byte every 1/BPS seconds)
  no_length=True close-delimited body without a Content-Length
  no_ranges=True answer a Range request with the whole file (status 200)
  range_off=N    answer a Range request with the range N bytes further on,
                 and a Content-Range that says so
  flip=N         in answers to Range requests, the byte at offset N of the
                 file with its bits inverted (whole answers stay right)
  drop, trickle  apply to the bytes of a Range answer too
  endless_headers=SECONDS  after the status line, a header line every 10 ms
                 and never the end of the headers, for at most SECONDS
  header_flood=BYTES  after the status line, header lines as fast as the
                 client takes them up to BYTES, then nothing more and never
                 the end of the headers (until release_stalls() or stop())
  big_headers=BYTES  a whole answer whose header block is about BYTES long,
                 the file's bytes after it
  chunked=CASE   a chunked answer whose body is the hostile encoding CASE of
                 HOSTILE_CHUNKED below, kept up until the client hangs up,
                 release_stalls() or stop(); as fast as the client takes it,
                 or with chunk_pause=SECONDS after each piece of up to 64 KiB
  times=N        the fault applies to the next N requests only

In-process: PatchServer(root).start(), .set_fault(path, **fault),
.clear_faults(), .release_stalls(), .requests (list of (path, headers)), .tls_hellos, .stop().
Out of process: `python3 patch_server.py ROOT [--port N]` prints
"port N", and POST /_control/faults with a JSON object {path: {fault}}
replaces the faults; GET /_control/requests lists the paths asked for.
"""
import atexit
import fcntl
import http.server
import io
import json
import os
import random
import socket
import struct
import sys
import tempfile
import threading
import time
import urllib.parse

_CHUNK = 256 * 1024


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "patch-test"

    def log_message(self, fmt, *args):  # quiet: the tests read their own records
        pass

    def handle(self):
        # A TLS client hello on this plain port shows that a client asked for
        # https; record it and hang up instead of waiting for a request line.
        try:
            first = self.connection.recv(1, socket.MSG_PEEK)
        except OSError:
            return
        if first[:1] == b"\x16":
            self.server.owner._record_tls()
            return
        super().handle()

    def do_POST(self):
        owner = self.server.owner
        if self.path != "/_control/faults":
            return self._simple(404)
        length = int(self.headers.get("Content-Length", "0"))
        faults = json.loads(self.rfile.read(length) or b"{}")
        owner.clear_faults()
        for path, fault in faults.items():
            owner.set_fault(path, **fault)
        self._simple(200)

    def do_GET(self):
        owner = self.server.owner
        if self.path == "/_control/requests":
            body = json.dumps(owner.paths_requested()).encode()
            self._send_headers(200, len(body))
            self.wfile.write(body)
            return
        raw = urllib.parse.urlsplit(self.path).path
        if not raw.startswith("/patch/"):
            return self._simple(404)
        rel = urllib.parse.unquote(raw[len("/patch/"):])
        owner._record(rel, dict(self.headers.items()))
        fault = owner._take_fault(rel)
        if "status" in fault:
            return self._simple(int(fault["status"]))
        if "endless_headers" in fault:
            return self._endless_headers(float(fault["endless_headers"]))
        if "header_flood" in fault:
            return self._header_flood(int(fault["header_flood"]))
        if "chunked" in fault:
            return self._serve_chunked(fault["chunked"], float(fault.get("chunk_pause", 0)))
        if "body" in fault:
            data = fault["body"]
            return self._serve_bytes(data if isinstance(data, bytes) else data.encode("latin-1"), fault)
        file_path = owner._resolve(rel)
        if file_path is None:
            return self._simple(404)
        with open(file_path, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            asked = self.headers.get("Range")
            if asked and not fault.get("no_ranges"):
                return self._serve_range(f, size, asked, int(fault.get("range_off", 0)), fault)
            fault = {k: v for k, v in fault.items() if k not in ("no_ranges", "range_off", "flip")}
            if set(fault) <= {"big_headers"}:
                self._send_headers(200, size, int(fault.get("big_headers", 0)))
                if size:
                    self.connection.sendfile(f)
                return
            self._serve_stream(f, size, fault)

    def _serve_range(self, f, size, asked, shift, fault):
        unit, _, bounds = asked.partition("=")
        first, _, last = bounds.partition("-")
        if unit.strip() != "bytes" or not first.isdigit() or not last.isdigit():
            return self._simple(416)
        first, last = int(first) + shift, min(int(last) + shift, size - 1)
        if first > last:
            return self._simple(416)
        self.send_response(206)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(last - first + 1))
        self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        self.end_headers()  # kept alive: the next piece comes on the same connection
        self.wfile.flush()
        if not any(k in fault for k in ("flip", "drop", "trickle")):
            try:
                self.connection.sendfile(f, first, last - first + 1)
            except OSError:
                self.close_connection = True
            return
        self._serve_range_faulty(f, first, last, fault)

    def _serve_range_faulty(self, f, first, last, fault):
        owner = self.server.owner
        flip = int(fault.get("flip", -1))
        drop = fault.get("drop")
        trickle = fault.get("trickle")
        limit = last - first + 1 if drop is None else min(last - first + 1, int(drop))
        piece = max(1, min(_CHUNK, int(trickle) // 20)) if trickle else _CHUNK
        f.seek(first)
        sent = 0
        try:
            while sent < limit:
                data = bytearray(f.read(min(piece, limit - sent)))
                if not data:
                    break
                if first + sent <= flip < first + sent + len(data):
                    data[flip - first - sent] ^= 0xFF
                self.wfile.write(data)
                sent += len(data)
                if trickle:
                    owner._release.wait(len(data) / float(trickle))
        except OSError:
            self.close_connection = True
            return
        if drop is not None:
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True

    def _endless_headers(self, seconds):
        owner = self.server.owner
        self.wfile.write(b"HTTP/1.1 200 OK\r\n")
        end = time.time() + seconds
        n = 0
        try:
            while time.time() < end and not owner._release.is_set():
                self.wfile.write(b"X-Filler-%d: %s\r\n" % (n, b"f" * 200))
                self.wfile.flush()
                n += 1
                owner._release.wait(0.01)
        except OSError:
            pass
        self.close_connection = True

    def _header_flood(self, limit):
        owner = self.server.owner
        release = owner._release
        line = b"X-Flood: " + b"f" * 246 + b"\r\n"
        block = line * 256
        sent = 0
        try:
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            while sent < limit and not release.is_set():
                self.wfile.write(block)
                sent += len(block)
            self.wfile.flush()
            release.wait()
        except OSError:
            pass
        self.close_connection = True

    def _serve_chunked(self, case, pause):
        owner = self.server.owner
        release = owner._release
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                         b"Transfer-Encoding: chunked\r\n\r\n")
        try:
            for piece in HOSTILE_CHUNKED[case][1]():
                if release.is_set():
                    break
                if piece is None:  # a pause, which a release ends
                    self.wfile.flush()
                    release.wait(0.5)
                    continue
                self.wfile.write(piece)
                if pause:
                    self.wfile.flush()
                    release.wait(pause)
            self.wfile.flush()
        except OSError:
            pass
        self.close_connection = True

    def _simple(self, status):
        body = ("%d\n" % status).encode()
        self._send_headers(status, len(body))
        self.wfile.write(body)

    def _send_headers(self, status, length, filler=0):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        for n in range(filler // 100):
            self.send_header("X-Filler-%d" % n, "f" * 84)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def _serve_bytes(self, data, fault):
        self._serve_stream(io.BytesIO(data), len(data), fault)

    def _serve_stream(self, f, size, fault):
        owner = self.server.owner
        extra = int(fault.get("extra", 0))
        announced = None if fault.get("no_length") else size + extra
        self._send_headers(200, announced)
        limit = size + extra
        if "cut" in fault:
            limit = min(limit, int(fault["cut"]))
        drop = fault.get("drop")
        if drop is not None:
            limit = min(limit, int(drop))
        stall = float(fault.get("stall", 0))
        stall_at = int(fault.get("stall_at", 0))
        trickle = fault.get("trickle")
        piece = _CHUNK
        if trickle:
            piece = max(1, min(_CHUNK, int(trickle) // 20))
        sent = 0
        try:
            while sent < limit:
                if stall and sent >= stall_at:
                    owner.stall_reached.set()
                    owner._release.wait(stall)
                    stall = 0
                want = min(piece, limit - sent)
                if stall:  # stop exactly at the stall point
                    want = min(want, stall_at - sent)
                if sent < size:
                    data = f.read(min(want, size - sent))
                else:
                    data = b"\xa5" * want
                if not data:
                    break
                self.wfile.write(data)
                sent += len(data)
                if trickle:  # stop() ends the wait, as it ends a stall
                    owner._release.wait(len(data) / float(trickle))
            if stall and sent >= stall_at:
                owner.stall_reached.set()
                owner._release.wait(stall)
        except OSError:
            return
        if drop is not None:
            # SO_LINGER 0 and a close without shutdown: a reset, not an orderly end.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        self.close_connection = True


def _endless(*pieces):
    def pieces_forever():
        while True:
            yield from pieces
    return pieces_forever


def _then(first, rest):
    def pieces():
        yield first
        yield from rest()
    return pieces


_FILL = b"Z" * 65536  # neither a hex digit nor a line end

# Chunked bodies a hostile or broken server may send, each kept up for as
# long as the client reads: (what it is, a function giving its pieces after
# the headers; None is a short pause).
HOSTILE_CHUNKED = {
    "size_64_bits_all_ones": ("a chunk size of ffffffffffffffff, then endless data",
                              _then(b"ffffffffffffffff\r\n", _endless(_FILL))),
    "size_2_64": ("a chunk size of 2^64, which wraps to 0 in 64 bits", _then(b"10000000000000000\r\n", _endless(_FILL))),
    "size_2_32": ("a chunk size of 2^32, which wraps to 0 in 32 bits", _then(b"100000000\r\n", _endless(_FILL))),
    "size_7fffffff": ("a chunk size of 7fffffff, then endless data", _then(b"7fffffff\r\n", _endless(_FILL))),
    "size_negative": ("a chunk size of -1, then endless data", _then(b"-1\r\n", _endless(_FILL))),
    "size_line_endless": ("a chunk-size line of hex digits that never ends", _endless(b"f" * 65536)),
    "extension_endless": ("a chunk extension that never ends", _then(b"10;name=", _endless(_FILL))),
    "chunk_overruns": ("a 16-byte chunk whose data never ends", _then(b"10\r\n", _endless(_FILL))),
    "chunks_endless": ("valid 16 KiB chunks for ever", _endless(b"4000\r\n" + b"c" * 16384 + b"\r\n")),
    "trailers_endless": ("the last chunk, then trailer lines for ever",
                         _then(b"0\r\n", _endless(b"X-Trailer: " + b"t" * 245 + b"\r\n"))),
    "chunks_trickle": ("one-byte chunks, one every half second, for ever", _endless(b"1\r\nc\r\n", None)),
}


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that hangs up mid-body (a refused or cancelled transfer) is
        # routine here; anything else is a bug in this server worth seeing.
        if not isinstance(sys.exc_info()[1], OSError):
            super().handle_error(request, client_address)


class PatchServer:
    def __init__(self, root, port=0):
        # Resolved at every request, as a static host resolves its root: a
        # root that is a served link follows every switch of it.
        self._root = root
        self._lock = threading.Lock()
        self._faults = {}
        self._release = threading.Event()
        # Set once a transfer has reached its stall point: a test can wait for
        # that, however long the client takes to get there.
        self.stall_reached = threading.Event()
        self.requests = []
        self.tls_hellos = 0
        self._httpd = _Server(("127.0.0.1", port), _Handler)
        self._httpd.owner = self
        self.port = self._httpd.server_address[1]
        self._thread = None

    @property
    def base_url(self):
        return "http://127.0.0.1:%d/patch/" % self.port

    def start(self):
        self._thread = threading.Thread(target=self._httpd.serve_forever, kwargs={"poll_interval": 0.05},
                                        daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._release.set()
        self._httpd.shutdown()
        self._httpd.server_close()
        if self._thread:
            self._thread.join(5)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def release_stalls(self):
        """Ends the pauses in progress; later ones wait again."""
        with self._lock:
            released, self._release = self._release, threading.Event()
        released.set()

    def set_fault(self, path, **fault):
        with self._lock:
            self._faults[path] = dict(fault)

    def clear_faults(self):
        with self._lock:
            self._faults.clear()

    def paths_requested(self):
        with self._lock:
            return [p for p, _ in self.requests]

    def _take_fault(self, rel):
        with self._lock:
            fault = self._faults.get(rel)
            if fault is None:
                return {}
            if "times" in fault:
                fault["times"] = int(fault["times"]) - 1
                if fault["times"] <= 0:
                    del self._faults[rel]
            return {k: v for k, v in fault.items() if k != "times"}

    def _record(self, rel, headers):
        with self._lock:
            self.requests.append((rel, headers))

    def _record_tls(self):
        with self._lock:
            self.tls_hellos += 1

    @property
    def root(self):
        return os.path.realpath(self._root)

    def _resolve(self, rel):
        root = self.root
        full = os.path.realpath(os.path.join(root, rel))
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            return None
        return full


# Ports for servers that cannot take port 0 (nginx, a launcher built for its
# server) and for "server down" cases. Tests run side by side, and a port
# picked now is bound later, so it is taken below the range the system hands
# out for port 0 and for outgoing connections, and held by a lock file for as
# long as this test process lives: no other test picks it meanwhile. The
# file goes with the process: it is removed while still locked, and a taker
# checks that the file it locked is still the one of that name, so one that
# locked a file just removed tries again instead of sharing the port.
_PORT_LOCKS = os.path.join(tempfile.gettempdir(), "korvan_test_ports_%d" % os.getuid())
_held_ports = {}


def _release_ports():
    for port, lock in list(_held_ports.items()):
        try:
            os.unlink(os.path.join(_PORT_LOCKS, "%d.lock" % port))
        except OSError:
            pass
        lock.close()
    _held_ports.clear()


atexit.register(_release_ports)
_swept = False


def _sweep_stale_locks():
    """Removes the lock files nobody holds (left by a test process that was
    killed), the same way a holder removes its own: locked first."""
    for name in os.listdir(_PORT_LOCKS):
        path = os.path.join(_PORT_LOCKS, name)
        try:
            with open(path, "a") as stale:
                fcntl.flock(stale, fcntl.LOCK_EX | fcntl.LOCK_NB)
                if os.fstat(stale.fileno()).st_ino == os.stat(path).st_ino:
                    os.unlink(path)
        except OSError:
            pass  # held by a running test, or gone already


def _handed_out_from():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def reserve_port(port):
    """Takes the port for this process if no other test holds it and it can
    be bound now; True when it is this process's."""
    global _swept
    if port in _held_ports:
        return False
    os.makedirs(_PORT_LOCKS, exist_ok=True)
    if not _swept:
        _swept = True
        _sweep_stale_locks()
    path = os.path.join(_PORT_LOCKS, "%d.lock" % port)
    lock = open(path, "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        # Removed by its last holder between our open and our lock: not the port's file any more.
        if os.fstat(lock.fileno()).st_ino != os.stat(path).st_ino:
            raise OSError("lock file replaced")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", port))
    except OSError:
        lock.close()
        return False
    _held_ports[port] = lock
    return True


def free_port():
    """A port nothing listens on, this test's alone."""
    high = _handed_out_from() - 1
    low = min(20000, high - 1000)
    for _ in range(1000):
        port = random.randint(low, high)
        if reserve_port(port):
            return port
    raise RuntimeError("no free port between %d and %d" % (low, high))


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: patch_server.py ROOT [--port N]\n")
        return 2
    port = int(argv[argv.index("--port") + 1]) if "--port" in argv else 0
    server = PatchServer(argv[1], port)
    print("port %d" % server.port, flush=True)
    try:
        server._httpd.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server._httpd.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
