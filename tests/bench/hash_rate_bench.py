#!/usr/bin/env python3
"""The launcher's SHA-256 rate next to `openssl dgst -sha256` over the same
file in the same run (never a test: it prints numbers and judges nothing).

A random file of 1 GiB in /tmp, warm in the page cache, is hashed by
HashFile (hash_bench.exe under Wine, best of five passes) and by openssl
(best of five processes); the ratio is launcher rate / openssl rate, and the
two digests must agree.

Usage (after a build; starts and stops its own Wine server and display):
  python3 tests/bench/hash_rate_bench.py [MIB]
"""
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("KORVAN_BUILD_DIR", os.path.join(ROOT, "build", "windows"))
MIB = 1024 * 1024


def openssl_best(path, rounds=5):
    best, digest = None, None
    for _ in range(rounds):
        start = time.time()
        out = subprocess.run(["openssl", "dgst", "-sha256", "-r", path], capture_output=True,
                             text=True, check=True).stdout
        took = time.time() - start
        best = took if best is None else min(best, took)
        digest = out.split()[0]
    return best, digest


def main(argv):
    mib = int(argv[1]) if len(argv) > 1 else 1024
    if not os.environ.get("KORVAN_BENCH_WINE"):
        script = ('source "$1/scripts/wine_env.sh" && korvan_wine_start "$2" && trap korvan_wine_stop EXIT && '
                  'KORVAN_BENCH_WINE=1 python3 "$3" "${@:4}"')
        return subprocess.call(["bash", "-c", script, "bench", ROOT, BUILD, os.path.abspath(__file__),
                                *argv[1:]])
    fd, path = tempfile.mkstemp(prefix="korvan_hash_rate_", dir="/tmp")
    try:
        with os.fdopen(fd, "wb") as f:
            for _ in range(mib // 16):
                f.write(os.urandom(16 * MIB))
        size = os.path.getsize(path)
        ssl_s, ssl_hex = openssl_best(path)
        out = subprocess.run(["wine", os.path.join(BUILD, "hash_bench.exe"), "Z:" + path.replace("/", "\\")],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True).stdout
        m = re.search(r"HashFile: [\d.]+ MiB/s, ([\d.]+) s", out)
        ours_hex = re.search(r"sha256 ([0-9a-f]{64})", out)
        if not m or not ours_hex:
            raise SystemExit("hash_bench failed: " + out)
        ours_s = float(m.group(1))
        print("file of %d MiB, page cache warm, best of 5 each" % (size // MIB))
        print("HashFile (launcher, under Wine): %7.0f MiB/s" % (size / MIB / ours_s))
        print("openssl dgst -sha256:            %7.0f MiB/s (process start included)" % (size / MIB / ssl_s))
        print("ratio launcher / openssl: %.2f" % (ssl_s / ours_s))
        print("digests %s" % ("equal" if ours_hex.group(1) == ssl_hex else "DIFFER"))
        return 0 if ours_hex.group(1) == ssl_hex else 1
    finally:
        os.remove(path)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
