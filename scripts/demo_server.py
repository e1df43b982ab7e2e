#!/usr/bin/env python3
"""A static HTTP server for the demo: serves a folder on 127.0.0.1 and sends
bodies no faster than a given rate, so a download can be watched. A single
byte range ("Range: bytes=FIRST-LAST") is answered with 206, as nginx and
every static host answer it, so the launcher fetches only the changed
chunks of a large file.

    demo_server.py ROOT PORT [BYTES_PER_SECOND]
"""
import http.server
import os
import re
import sys
import time
from functools import partial


class ThrottledHandler(http.server.SimpleHTTPRequestHandler):
    rate = 4 * 1024 * 1024

    def do_GET(self):
        asked = re.fullmatch(r"bytes=(\d+)-(\d+)", self.headers.get("Range", ""))
        path = self.translate_path(self.path)
        if not asked or not os.path.isfile(path):
            return super().do_GET()
        with open(path, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            first, last = int(asked.group(1)), min(int(asked.group(2)), size - 1)
            if first > last:
                self.send_error(416)
                return
            self.send_response(206)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(last - first + 1))
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
            self.end_headers()
            f.seek(first)
            self.copyfile(f, self.wfile, last - first + 1)

    def copyfile(self, source, outputfile, length=None):
        block = 64 * 1024
        started = time.monotonic()
        sent = 0
        while length is None or sent < length:
            data = source.read(block if length is None else min(block, length - sent))
            if not data:
                break
            outputfile.write(data)
            sent += len(data)
            ahead = sent / self.rate - (time.monotonic() - started)
            if ahead > 0:
                time.sleep(ahead)

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (time.strftime("%H:%M:%S"), fmt % args))


def main():
    root, port = sys.argv[1], int(sys.argv[2])
    if len(sys.argv) > 3:
        ThrottledHandler.rate = max(1, int(sys.argv[3]))
    handler = partial(ThrottledHandler, directory=os.path.abspath(root))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
