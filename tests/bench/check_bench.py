#!/usr/bin/env python3
"""Figures for the cold check (no hash cache: every file is read and hashed),
run for real under Wine against the local patch server, next to the
standard tools hashing the same files (never a test: it prints numbers and
judges nothing).

  small  20,000 files of 64 B to 4 KiB: seconds of the worker's run with the
         cache removed, next to one `sha256sum` process over the same files
  large  four files of 256 MiB: the worker's hashing rate with the cache
         removed, next to `openssl dgst -sha256` over the same files

Each figure is the median of several runs; the ratio is worker / peer.

Usage (after a build; starts and stops its own Wine server and display):
  python3 tests/bench/check_bench.py [small] [large]
KORVAN_BUILD_DIR and KORVAN_HOST_BUILD_DIR choose the builds to measure.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

import bench_setup  # the import path and the builds, before the imports below
from bench_setup import MIB, publish_dir  # noqa: E402
import patch_server  # noqa: E402
import worker_harness as w  # noqa: E402

ROUNDS = 3


def files_below(tree):
    out = []
    for dirpath, _, names in os.walk(tree):
        out.extend(os.path.join(dirpath, n) for n in names)
    return sorted(out)


def peer_seconds(argv, files):
    """One process of a standard tool over all the files (xargs only splits
    the list when it would not fit one command line)."""
    start = time.time()
    subprocess.run(["xargs", "-0", *argv], input=b"\0".join(f.encode() for f in files),
                   stdout=subprocess.DEVNULL, check=True)
    return time.time() - start


def cold_check_seconds(server, game, expect_hashed):
    """One worker run with the hash cache removed: the run's own duration."""
    cache = game.file("config/launcher_cache.txt")
    if os.path.exists(cache):
        os.remove(cache)
    result = w.run_worker(server.base_url, game, deadline=1800)
    if result.done != [(0, 0)] or result.runs[0]["hashed"] != expect_hashed:
        raise SystemExit("unexpected run: %r" % result.text[-400:])
    return result.run_ms[0] / 1000.0


def compare(label, work, tree, count, peer_argv, unit_bytes=None):
    patch = publish_dir(work, tree)
    files = files_below(tree)
    game = w.Game()
    try:
        shutil.rmtree(game.path)
        shutil.copytree(tree, game.path)  # the files are already there; only the cache is missing
        peer_seconds(peer_argv, files)  # page cache warm for both
        with patch_server.PatchServer(patch) as server:
            ours, peer = [], []
            for attempt in range(ROUNDS):
                ours.append(cold_check_seconds(server, game, count))
                peer.append(peer_seconds(peer_argv, files))
                print("run %d: worker %.3f s, %s %.3f s" % (attempt + 1, ours[-1], peer_argv[0], peer[-1]))
        a, b = statistics.median(ours), statistics.median(peer)
        rate = ""
        if unit_bytes:
            rate = " (%.0f MiB/s vs %.0f MiB/s)" % (unit_bytes / MIB / a, unit_bytes / MIB / b)
        print("%s: worker %.3f s, %s %.3f s, ratio %.2f%s" % (label, a, " ".join(peer_argv), b, a / b, rate))
    finally:
        game.remove()
        shutil.rmtree(patch, ignore_errors=True)


def bench_small(work, count=20000):
    print("== cold check of %d small files (no cache, nothing to download)" % count)
    tree = os.path.join(work, "tree")
    for i in range(count):
        d = os.path.join(tree, "d%03d" % (i % 200))
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "f%05d.dat" % i), "wb") as f:
            f.write(os.urandom(64 + i % 4000))
    compare("cold check, %d small files" % count, work, tree, count, ["sha256sum"])


def bench_large(work, count=4, size=256 * MIB):
    print("== cold check of %d files of %d MiB (no cache, nothing to download)" % (count, size // MIB))
    tree = os.path.join(work, "tree")
    os.makedirs(tree)
    for i in range(count):
        with open(os.path.join(tree, "big%d.pck" % i), "wb") as f:
            for _ in range(size // (16 * MIB)):
                f.write(os.urandom(16 * MIB))
    compare("cold check, %d x %d MiB" % (count, size // MIB), work, tree, count,
            ["openssl", "dgst", "-sha256"], unit_bytes=count * size)


def main(argv):
    benches = {"small": bench_small, "large": bench_large}
    return bench_setup.run_benches(argv, benches, __doc__, __file__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
