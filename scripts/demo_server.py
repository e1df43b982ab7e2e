#!/usr/bin/env python3
"""A static HTTP server for the demo: serves a folder on 127.0.0.1 and sends
bodies no faster than a given rate, so a download can be watched.

    demo_server.py ROOT PORT [BYTES_PER_SECOND]
"""
import http.server
import os
import sys
import time
from functools import partial


class ThrottledHandler(http.server.SimpleHTTPRequestHandler):
    rate = 4 * 1024 * 1024

    def copyfile(self, source, outputfile):
        block = 64 * 1024
        started = time.monotonic()
        sent = 0
        while True:
            data = source.read(block)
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
