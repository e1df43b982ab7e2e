#!/usr/bin/env python3
"""Figures for the update worker, run for real under Wine against the local
patch server (never a test: it prints numbers and judges nothing).

  download  a 1 GiB file: the worker's rate (hashing, writing, flushing and
            the move included) next to curl's rate for the same file
  check     a warm check of 20,000 files with a valid cache: seconds per run
  memory    peak memory of the worker process while it downloads 256 MiB
            and 2 GiB files

Usage (after a build; starts and stops its own Wine server and display):
  python3 tests/bench/worker_bench.py [download] [check] [memory]
Big files go to a temporary folder below /tmp and are deleted afterwards.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
os.environ.setdefault("KORVAN_BUILD_DIR", os.path.join(ROOT, "build", "windows"))
os.environ.setdefault("KORVAN_HOST_BUILD_DIR", os.path.join(ROOT, "build", "host"))
os.environ.setdefault("KORVAN_SOURCE_DIR", ROOT)

import patch_server  # noqa: E402
import worker_harness as w  # noqa: E402

MIB = 1024 * 1024
GIB = 1024 * MIB


def write_big(path, size):
    """A file of `size` bytes made of one random 64 MiB block repeated."""
    block = os.urandom(min(size, 64 * MIB))
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, len(block))
            f.write(block[:n])
            left -= n


def publish_dir(work, tree):
    patch = os.path.join(work, "patch")
    r = subprocess.run([w.PATCH_TOOL, "publish", tree, patch, "--key", w.SECRET_KEY, "--replace",
                        "--allow-development"],
                       capture_output=True, text=True)
    if r.returncode:
        raise SystemExit("publish failed: " + r.stderr)
    return patch


def peak_rss_of(proc, result):
    """Highest VmHWM seen in /proc for the process, in bytes."""
    peak = 0
    while proc.poll() is None:
        try:
            with open("/proc/%d/status" % proc.pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]) * 1024)
        except OSError:
            pass
        time.sleep(0.05)
    result.append(peak)


def run_driver(base_url, game):
    proc = w.start_worker(base_url, game, "--timeout", "1800")
    peaks = []
    watcher = threading.Thread(target=peak_rss_of, args=(proc, peaks))
    watcher.start()
    r = w.finish_worker(proc, timeout=1900)
    watcher.join()
    return r, peaks[0] if peaks else 0


def bench_download(work):
    print("== download of a 1 GiB file (loopback, Python sendfile server)")
    tree = os.path.join(work, "tree")
    os.makedirs(tree)
    write_big(os.path.join(tree, "big.pck"), GIB)
    patch = publish_dir(work, tree)
    shutil.rmtree(tree)
    with patch_server.PatchServer(patch) as server:
        url = server.base_url + "files/big.pck"
        for attempt in range(3):
            out = os.path.join(work, "curl.bin")
            r = subprocess.run(["curl", "-s", "-o", out, "-w", "%{time_total}", url], capture_output=True, text=True)
            curl_s = float(r.stdout)
            os.remove(out)
            game = w.Game()
            try:
                result, _ = run_driver(server.base_url, game)
                ok = result.done == [(0, 1)] and os.path.getsize(game.file("big.pck")) == GIB
                worker_s = result.run_ms[0] / 1000.0 if result.runs else float("nan")
            finally:
                game.remove()
            print("run %d: worker %.2f s = %.0f MB/s (ok=%s); curl to a file %.2f s = %.0f MB/s; ratio %.2f"
                  % (attempt + 1, worker_s, GIB / worker_s / 1e6, ok, curl_s, GIB / curl_s / 1e6,
                     curl_s / worker_s))
        # Where the time goes: the transfer alone, then with the digest.
        for label, extra in (("transfer alone", ["--no-hash", "1"]), ("transfer + SHA-256", [])):
            start = time.time()
            subprocess.run(["wine", w.h.tool("kt_http_get"), url, *extra], env=w.h.wine_env(),
                           stdin=subprocess.DEVNULL, capture_output=True)
            took = time.time() - start
            print("%s (HttpGet in kt_http_get, Wine start included): %.2f s = %.0f MB/s"
                  % (label, took, GIB / took / 1e6))
    shutil.rmtree(patch)


def bench_check(work, count=20000):
    print("== warm check of %d files (valid cache, nothing to download)" % count)
    tree = os.path.join(work, "tree")
    for i in range(count):
        d = os.path.join(tree, "d%03d" % (i % 200))
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "f%05d.dat" % i), "wb") as f:
            f.write(os.urandom(64 + i % 4000))
    patch = publish_dir(work, tree)
    print("manifest: %d bytes" % os.path.getsize(os.path.join(patch, "manifest.txt")))
    game = w.Game()
    try:
        shutil.rmtree(game.path)
        shutil.copytree(tree, game.path)  # the files are already there; only the cache is missing
        with patch_server.PatchServer(patch) as server:
            cold, _ = run_driver(server.base_url, game)
            print("cold check (hashes every file): %.2f s, hashed %d" % (cold.run_ms[0] / 1000.0, cold.runs[0]["hashed"]))
            for attempt in range(5):
                warm, _ = run_driver(server.base_url, game)
                run = warm.runs[0]
                print("warm run %d: %.3f s for the whole run (fetch, verify, parse, check, two cache saves), "
                      "hashed %d, downloaded %d" % (attempt + 1, warm.run_ms[0] / 1000.0, run["hashed"], run["files"]))
    finally:
        game.remove()
        shutil.rmtree(tree, ignore_errors=True)
        shutil.rmtree(patch, ignore_errors=True)


def bench_memory(work):
    print("== peak memory of the worker process while downloading")
    for size in (256 * MIB, 2 * GIB):
        tree = os.path.join(work, "tree")
        os.makedirs(tree)
        write_big(os.path.join(tree, "big.pck"), size)
        patch = publish_dir(work, tree)
        shutil.rmtree(tree)
        game = w.Game()
        try:
            with patch_server.PatchServer(patch) as server:
                # Wine 8's WinHTTP reads a Content-Length of 2^31 or more as
                # 2^31 - 1 and ends the body there; a close-delimited body
                # avoids that (Windows has no such limit).
                server.set_fault("files/big.pck", no_length=True)
                result, rss = run_driver(server.base_url, game)
            print("%5d MiB file: done=%s, peak working set %.1f MiB, peak private bytes %.1f MiB, "
                  "peak RSS of the Wine process %.1f MiB"
                  % (size // MIB, result.done, int(result["peak_working_set"]) / MIB,
                     int(result["peak_pagefile"]) / MIB, rss / MIB))
        finally:
            game.remove()
            shutil.rmtree(patch, ignore_errors=True)


def main(argv):
    wanted = argv[1:] or ["download", "check", "memory"]
    benches = {"download": bench_download, "check": bench_check, "memory": bench_memory}
    if any(name not in benches for name in wanted):
        raise SystemExit(__doc__)
    if not os.environ.get("KORVAN_BENCH_WINE"):
        # Run again inside the project's Wine set-up (prefix, server, display),
        # which is stopped again however this ends.
        script = ('source "$1/scripts/wine_env.sh" && korvan_wine_start "$2" && trap korvan_wine_stop EXIT && '
                  'KORVAN_BENCH_WINE=1 python3 "$3" "${@:4}"')
        return subprocess.call(["bash", "-c", script, "bench", ROOT, os.environ["KORVAN_BUILD_DIR"],
                                os.path.abspath(__file__), *wanted])
    work = tempfile.mkdtemp(prefix="korvan_bench_", dir="/tmp")
    try:
        for name in wanted:
            folder = os.path.join(work, name)
            os.makedirs(folder)
            benches[name](folder)
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
