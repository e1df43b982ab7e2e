#!/usr/bin/env python3
"""Prints how far the demo's download has come, read from what the launcher
writes into the game folder: finished files (listed size reached, no partial
left) and the bytes of finished and partial files, against the manifest.

    demo_progress.py MANIFEST GAME_DIR

Runs until it is stopped. On a terminal it rewrites one line; into a file or
pipe it writes a line every few seconds, so a log stays readable.
"""
import os
import signal
import sys
import time

PARTIAL_SUFFIX = ".korpart"


def read_manifest(path):
    entries = []
    with open(path, "rb") as f:
        for raw in f.read().decode("utf-8", "replace").split("\n"):
            parts = raw.rstrip("\r").split(" ", 3)
            if len(parts) == 4 and parts[0] == "file" and parts[2].isdigit():
                entries.append((parts[3], int(parts[2])))
    return entries


def size_of(path):
    try:
        return os.stat(path).st_size
    except OSError:
        return None


def measure(entries, game):
    files = 0
    done = 0
    for rel, size in entries:
        target = os.path.join(game, *rel.split("/"))
        partial = size_of(target + PARTIAL_SUFFIX)
        final = size_of(target)
        if partial is None and final == size:
            files += 1
            done += size
        elif partial is not None:
            done += min(partial, size)
    return files, done


def megabytes(n):
    return "%.1f MB" % (n / 1e6)


def main():
    # The demo stops this with TERM; leave the terminal on a fresh line.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    entries = read_manifest(sys.argv[1])
    game = sys.argv[2]
    total_bytes = sum(size for _, size in entries)
    on_terminal = sys.stdout.isatty()
    history = []
    last_print = 0.0
    try:
        while True:
            now = time.monotonic()
            files, done = measure(entries, game)
            history.append((now, done))
            history = [h for h in history if now - h[0] <= 3.0]
            span = history[-1][0] - history[0][0]
            rate = (history[-1][1] - history[0][1]) / span if span > 0 else 0.0
            line = "demo:   %d of %d files, %s of %s, %s/s" % (
                files, len(entries), megabytes(done), megabytes(total_bytes), megabytes(rate))
            if on_terminal:
                sys.stdout.write("\r" + line.ljust(72))
                sys.stdout.flush()
            elif now - last_print >= 3.0:
                print(line, flush=True)
                last_print = now
            time.sleep(0.5)
    except KeyboardInterrupt:
        pass
    finally:
        if on_terminal:
            sys.stdout.write("\n")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
