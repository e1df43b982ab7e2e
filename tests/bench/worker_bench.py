#!/usr/bin/env python3
"""Figures for the update worker, run for real under Wine against a local
patch host (never a test: it prints numbers and judges nothing). Every
figure that has a peer is printed next to it, timed in the same run, with
their ratio (the launcher's time over the peer's).

  download  a 1 GiB file: the worker's rate (hashing, writing, flushing and
            the move included) next to curl's rate for the same file
  install   10,000 files of 4 KiB from nginx into an empty folder: the
            worker's whole run next to one curl process fetching them all
  check     20,000 small files: a cold check (no hash cache) next to
            sha256sum over the same files, then warm checks
  hash      HashFile over 1 GiB (hash_bench) next to openssl dgst -sha256
  publish   korvan-patch publish of 10,000 files / 2 GiB next to openssl
            dgst -sha256 over the same files
  idle      the idle main screen (scripts/measure_idle_cpu.sh)
  memory    peak memory of the worker process while it downloads 256 MiB
            and 2 GiB files

Usage (after a build; starts and stops its own Wine server and display):
  python3 tests/bench/worker_bench.py [download] [install] [check] [hash] [publish] [idle] [memory]
Big files go to a temporary folder below /tmp and are deleted afterwards.
"""
import os
import shutil
import subprocess
import sys
import threading
import time

import bench_setup  # the import path and the builds, before the imports below
from bench_setup import GIB, MIB, ROOT, publish_dir, write_small_tree  # noqa: E402
import patch_server  # noqa: E402
import nginx_host  # noqa: E402
import worker_harness as w  # noqa: E402


def write_big(path, size):
    """A file of `size` bytes made of one random 64 MiB block repeated."""
    block = os.urandom(min(size, 64 * MIB))
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, len(block))
            f.write(block[:n])
            left -= n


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
    proc = w.start_worker(base_url, game, deadline=1800)
    peaks = []
    watcher = threading.Thread(target=peak_rss_of, args=(proc, peaks))
    watcher.start()
    r = w.finish_worker(proc)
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


def nginx_serving(patch):
    """nginx serving a patch folder below /patch/, as an operator would."""
    port = patch_server.free_port()
    return nginx_host.Nginx([nginx_host.plain_server(port, patch)], [port],
                            prefix="korvan_bench_nginx_")


def timed(cmd, **kwargs):
    start = time.time()
    subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
    return time.time() - start


def ratio_line(what, ours, peer_name, peer):
    print("%s: %.2f s; %s %.2f s; ratio %.1f" % (what, ours, peer_name, peer, ours / peer))


def bench_install(work, count=10000, size=4096):
    print("== install of %d files of %d bytes from nginx into an empty folder" % (count, size))
    tree = os.path.join(work, "tree")
    names = write_small_tree(tree, count, 50, lambda i: size)
    patch = publish_dir(work, tree)
    shutil.rmtree(tree)
    with nginx_serving(patch) as server:
        config = os.path.join(work, "curl.cfg")
        out = os.path.join(work, "curl_out")
        with open(config, "w") as f:
            for rel in names:
                f.write('url = "%sfiles/%s"\noutput = "%s/%s"\n' % (server.plain_url(), rel, out, rel))
        for attempt in range(3):
            shutil.rmtree(out, ignore_errors=True)
            curl_s = timed(["curl", "-s", "--create-dirs", "-K", config])
            game = w.Game()
            try:
                result, _ = run_driver(server.plain_url(), game)
                ok = result.done == [(0, count)]
                worker_s = result.run_ms[0] / 1000.0 if result.runs else float("nan")
            finally:
                game.remove()
            ratio_line("run %d (ok=%s): worker run (manifest, check, %d installs, cache saves)" % (attempt + 1, ok, count),
                       worker_s, "curl, one process, same files", curl_s)
    shutil.rmtree(patch, ignore_errors=True)


def bench_hash(work):
    print("== SHA-256 of the same 1 GiB file: HashFile (hash_bench) next to openssl dgst -sha256")
    big = os.path.join(work, "big.bin")
    write_big(big, GIB)
    r = subprocess.run(["wine", os.path.join(os.environ["KORVAN_BUILD_DIR"], "hash_bench.exe"), w.win_path(big)],
                       env=w.h.wine_env(), stdin=subprocess.DEVNULL, capture_output=True, text=True)
    line = next((l for l in r.stdout.splitlines() if l.startswith("HashFile:")), "")
    print(line.strip() or "hash_bench printed no HashFile line: " + (r.stdout + r.stderr).strip()[-200:])
    timed(["openssl", "dgst", "-sha256", big])  # into the page cache
    openssl_s = min(timed(["openssl", "dgst", "-sha256", big]) for _ in range(3))
    openssl_rate = GIB / MIB / openssl_s
    print("openssl dgst -sha256: %.1f MiB/s (%.3f s, best of 3, process start included)" % (openssl_rate, openssl_s))
    if line:
        print("ratio (openssl rate / HashFile rate): %.2f" % (openssl_rate / float(line.split()[1])))
    os.remove(big)


def bench_publish(work, count=10000, total=2 * GIB):
    print("== korvan-patch publish of %d files / %d MiB next to openssl over the same files" % (count, total // MIB))
    tree = os.path.join(work, "tree")
    block = os.urandom(8 * MIB)
    each = total // count
    files = []
    for i in range(count):
        path = os.path.join(tree, "d%02d" % (i % 100), "f%05d.bin" % i)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            at = (i * 4099) % (len(block) - each)
            f.write(block[at:at + each])
        files.append(path)
    list_file = os.path.join(work, "files.txt")
    with open(list_file, "w") as f:
        f.write("\n".join(files))
    subprocess.run("xargs -a %s cat > /dev/null" % list_file, shell=True)  # into the page cache
    patch = os.path.join(work, "patch")
    for attempt in range(2):
        publish_s = timed([w.PATCH_TOOL, "publish", tree, patch, "--key", w.SECRET_KEY, "--replace"])
        openssl_s = timed("xargs -a %s openssl dgst -sha256 > /dev/null" % list_file, shell=True)
        ratio_line("run %d: publish" % (attempt + 1), publish_s, "openssl dgst -sha256 (xargs)", openssl_s)
    shutil.rmtree(tree, ignore_errors=True)
    shutil.rmtree(patch, ignore_errors=True)


def bench_idle(work):
    print("== idle main screen")
    r = subprocess.run(["bash", os.path.join(ROOT, "scripts", "measure_idle_cpu.sh"), "10"],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True)
    print((r.stdout.strip() or r.stderr.strip()).splitlines()[-1])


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
        listing = os.path.join(work, "files.txt")
        with open(listing, "w") as f:
            for dirpath, _, names in os.walk(tree):
                for name in names:
                    f.write(os.path.join(dirpath, name) + "\n")
        with patch_server.PatchServer(patch) as server:
            for attempt in range(3):
                shutil.rmtree(game.file("config"), ignore_errors=True)  # no hash cache: every file is hashed
                cold, _ = run_driver(server.base_url, game)
                sha_s = timed("xargs -a %s sha256sum > /dev/null" % listing, shell=True)
                ratio_line("cold check run %d (whole run, hashed %d)" % (attempt + 1, cold.runs[0]["hashed"]),
                           cold.run_ms[0] / 1000.0, "sha256sum (xargs) over the same files", sha_s)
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
            with nginx_serving(patch) as server:
                result, rss = run_driver(server.plain_url(), game)
            print("%5d MiB file: done=%s, peak working set %.1f MiB, peak private bytes %.1f MiB, "
                  "peak RSS of the Wine process %.1f MiB"
                  % (size // MIB, result.done, int(result["peak_working_set"]) / MIB,
                     int(result["peak_pagefile"]) / MIB, rss / MIB))
        finally:
            game.remove()
            shutil.rmtree(patch, ignore_errors=True)


def main(argv):
    benches = {"download": bench_download, "install": bench_install, "check": bench_check, "hash": bench_hash,
               "publish": bench_publish, "idle": bench_idle, "memory": bench_memory}
    return bench_setup.run_benches(argv, benches, __doc__, __file__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
