#!/usr/bin/env python3
"""One large download by the worker next to the platform's own limit, over
the same file from nginx on loopback, in the same run (never a test: it
prints numbers and judges nothing).

  download  a 256 MiB file: the worker's whole run (kt_run_worker: manifest,
            check, transfer, digest, flush, move) next to bare_download_bench,
            a bare asynchronous WinHTTP program asking for whole 256 KiB
            blocks, once writing, hashing and flushing as the worker must and
            once only transferring; with the worker's peak memory

Each figure is the median of ROUNDS runs; ratios are worker / peer. With
KORVAN_BEFORE_BUILD_DIR naming another Windows build tree (an older commit),
that tree's worker driver is timed too, interleaved with this one's.

Usage (after a build; starts and stops its own Wine server and display):
  python3 tests/bench/transfer_bench.py [download]
"""
import os
import shutil
import statistics
import subprocess
import sys

import bench_setup  # the import path and the builds, before the imports below
from bench_setup import MIB, publish_dir  # noqa: E402
import worker_bench  # noqa: E402
import worker_harness as w  # noqa: E402

ROUNDS = 3


def worker_seconds(driver, base_url, size):
    """One worker run with the given driver into an empty game folder."""
    w.DRIVER = driver
    game = w.Game()
    try:
        result, rss = worker_bench.run_driver(base_url, game)
        if result.done != [(0, 1)] or os.path.getsize(game.file("big.pck")) != size:
            raise SystemExit("unexpected run: %r" % result.text[-400:])
        return result.run_ms[0] / 1000.0, rss
    finally:
        game.remove()


def bare_seconds(url, out, size):
    exe = os.path.join(os.environ["KORVAN_BUILD_DIR"], "bare_download_bench.exe")
    target = w.win_path(out) if out != "-" else "-"
    r = subprocess.run(["wine", exe, url, target], env=w.h.wine_env(), stdin=subprocess.DEVNULL,
                       capture_output=True, text=True)
    line = next((l for l in r.stdout.splitlines() if l.startswith("bare ")), "")
    fields = dict(f.split("=", 1) for f in line.split()[1:])
    if r.returncode or int(fields.get("bytes", -1)) != size:
        raise SystemExit("bare_download_bench failed: %r" % (r.stdout + r.stderr)[-400:])
    if out != "-":
        os.remove(out)
    return int(fields["ms"]) / 1000.0


def bench_download(work, size=256 * MIB):
    print("== download of one %d MiB file from nginx on loopback, %d rounds, medians" % (size // MIB, ROUNDS))
    tree = os.path.join(work, "tree")
    os.makedirs(tree)
    worker_bench.write_big(os.path.join(tree, "big.pck"), size)
    patch = publish_dir(work, tree)
    shutil.rmtree(tree)
    drivers = [("worker", w.DRIVER)]
    before = os.environ.get("KORVAN_BEFORE_BUILD_DIR")
    if before:
        drivers.append(("worker (before)", os.path.join(before, "kt_run_worker.exe")))
    times = {name: [] for name, _ in drivers}
    peaks = {name: [] for name, _ in drivers}
    times["bare, write+hash+flush"] = []
    times["bare, transfer only"] = []
    with worker_bench.nginx_serving(patch) as server:
        url = server.plain_url() + "files/big.pck"
        for attempt in range(ROUNDS):
            for name, driver in drivers:
                took, rss = worker_seconds(driver, server.plain_url(), size)
                times[name].append(took)
                peaks[name].append(rss)
            times["bare, write+hash+flush"].append(bare_seconds(url, os.path.join(work, "bare.bin"), size))
            times["bare, transfer only"].append(bare_seconds(url, "-", size))
            print("round %d: " % (attempt + 1) + ", ".join("%s %.2f s" % (k, v[-1]) for k, v in times.items()))
    w.DRIVER = drivers[0][1]
    peer = statistics.median(times["bare, write+hash+flush"])
    for name, values in times.items():
        m = statistics.median(values)
        extra = ""
        if name in peaks:
            extra = ", peak RSS %.0f MiB" % (max(peaks[name]) / MIB)
        print("%-24s %.2f s = %4.0f MB/s, / bare write+hash+flush %.2f%s"
              % (name, m, size / m / 1e6, m / peer, extra))
    shutil.rmtree(patch, ignore_errors=True)


def main(argv):
    return bench_setup.run_benches(argv, {"download": bench_download}, __doc__, __file__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
