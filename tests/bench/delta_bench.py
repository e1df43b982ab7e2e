#!/usr/bin/env python3
"""Updates of one large file that changed a little, the launcher next to
zsync and casync (from Debian's packages, installed here when missing),
all against the same nginx, the bytes and requests counted from nginx's
access log. Never a test: it prints figures and judges nothing.

A file of random bytes (what a game's compressed archives look like) is
published as release 1; each change of the issue's table is a release of its
own, published against release 1 as an operator would:
  one place    1 % overwritten in one place
  100 places   1 % in a hundred places of 0.01 % each
  front        1 MiB put in front
For each change, a player with release 1 installed updates with
  before   the worker driver of another build (default: the commit this
           branch was made from, main's merge base, built into a worktree
           of its own below /tmp once and kept there)
  after    this build's worker driver
  cold     this build's, the installed file not yet cut into its chunk list
           (installed by a launcher built before chunk lists)
  zsync    zsync -i INSTALLED URL.zsync (made by zsyncmake)
  casync   casync extract --seed=INSTALLED with the index and store made by
           casync make (its default chunk sizes)
and each launcher installs release 1 into an empty folder (first install).
Times: the launchers' from the start of the run to its end (the driver's own
clock, Wine's start not included), zsync's and casync's the whole process.
Every figure is min/median/max over the rounds.

Usage (after a build; starts and stops its own Wine server and display;
needs root for apt-get when zsync or casync is missing):
  python3 tests/bench/delta_bench.py [--rounds N] [--mib N] [--before REV | --before-build DIR]
About 10 GiB below /tmp while it runs, removed at the end.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import bench_setup  # the import path and the builds, before the imports below
from bench_setup import MIB, ROOT  # noqa: E402
import nginx_host  # noqa: E402
import patch_server  # noqa: E402
import worker_harness as w  # noqa: E402

BIG = "pack/big.pck"
SERVER = """
  server {{
    listen 127.0.0.1:{port};
    default_type application/octet-stream;
    location / {{ root {www}; }}
  }}
"""


def sh(*args, **kwargs):
    return subprocess.run(list(args), stdin=subprocess.DEVNULL, capture_output=True, text=True, **kwargs)


def ensure_tools():
    missing = [p for p, tool in (("zsync", "zsyncmake"), ("casync", "casync")) if not shutil.which(tool)]
    if missing:
        print("installing %s from Debian's packages" % " ".join(missing), flush=True)
        r = sh("apt-get", "install", "-y", "--no-install-recommends", *missing)
        if r.returncode:
            raise SystemExit("apt-get install %s failed:\n%s" % (" ".join(missing), r.stderr))


def before_driver(args):
    """The worker driver of the build measured as "before"."""
    if args.before_build:
        return os.path.join(args.before_build, "kt_run_worker.exe")
    rev = args.before or sh("git", "-C", ROOT, "merge-base", "HEAD", "main").stdout.strip()
    rev = sh("git", "-C", ROOT, "rev-parse", "--short", rev).stdout.strip()
    tree = "/tmp/korvan_delta_before_" + rev
    driver = os.path.join(tree, "build", "windows", "kt_run_worker.exe")
    if not os.path.exists(driver):
        print("building the worker driver of %s in %s" % (rev, tree), flush=True)
        if not os.path.isdir(tree):
            r = sh("git", "-C", ROOT, "worktree", "add", "--detach", tree, rev)
            if r.returncode:
                raise SystemExit("git worktree add failed: " + r.stderr)
        jobs = os.environ.get("KORVAN_JOBS", str(os.cpu_count()))
        for step in (["cmake", "-S", tree, "-B", tree + "/build/windows", "--toolchain",
                      tree + "/cmake/mingw-w64-x86_64.cmake", "-DCMAKE_BUILD_TYPE=Release"],
                     ["cmake", "--build", tree + "/build/windows", "-j" + jobs, "--target", "kt_run_worker"]):
            r = sh(*step)
            if r.returncode:
                raise SystemExit("building the driver failed:\n" + r.stdout[-3000:] + r.stderr[-3000:])
    return driver


def random_file(path, size):
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, 64 * MIB)
            f.write(os.urandom(n))
            left -= n


def make_change(name, source, target, size):
    """The release's file: `source` changed as the issue's table says."""
    one_percent = size // 100
    shutil.copyfile(source, target)
    with open(target, "r+b") as f:
        if name == "one place":
            f.seek(size * 37 // 100)
            f.write(os.urandom(one_percent))
        elif name == "100 places":
            piece, slot = one_percent // 100, size // 100
            for k in range(100):
                f.seek(k * slot + int.from_bytes(os.urandom(4), "little") % (slot - piece))
                f.write(os.urandom(piece))
    if name == "front":
        with open(target, "wb") as out, open(source, "rb") as old:
            out.write(os.urandom(MIB))
            shutil.copyfileobj(old, out, 64 * MIB)


class LogWindow:
    """The access-log lines of one run: bytes sent (the body) and requests."""

    def __init__(self, nginx):
        self.nginx = nginx
        self.start = len(nginx.access_log())

    def read(self):
        time.sleep(0.3)  # nginx writes its line after the response
        lines = self.nginx.access_log()[self.start:].splitlines()
        sent = 0
        for line in lines:
            after = line.split('"')[2].split()  # status, body bytes
            sent += int(after[1])
        return sent, len(lines)


def run_launcher(driver, base_url, game):
    args = ["wine", driver, "--game", w.win_path(game.path), "--base", base_url, "--timeout", "1800"]
    started = time.time()
    r = sh(*args, cwd=game.path, env=w.h.wine_env(), timeout=2400)
    wall = time.time() - started
    result = w.RunResult(r.stdout.replace("\r\n", "\n"), r.returncode)
    if not result.done or result.done[0][0] != 0:
        raise SystemExit("a launcher run failed: %s\n%s" % (result.done, r.stdout[-2000:]))
    return result.run_ms[0] / 1000.0, wall, int(result.values.get("peak_working_set", "0"))


def timed(*args, cwd=None):
    started = time.time()
    r = sh(*args, cwd=cwd)
    if r.returncode:
        raise SystemExit("%s failed:\n%s%s" % (args[0], r.stdout[-2000:], r.stderr[-2000:]))
    return time.time() - started


def spread(values, fmt):
    values = sorted(values)
    return "/".join(fmt % v for v in (values[0], statistics.median(values), values[-1]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--mib", type=int, default=1024)
    parser.add_argument("--before", help="the commit measured as before (default: the merge base with main)")
    parser.add_argument("--before-build", help="a built Windows tree to measure as before instead")
    args = parser.parse_args()
    if not os.environ.get("KORVAN_BENCH_WINE"):
        ensure_tools()
        before_driver(args)  # built outside the Wine set-up, once
        wrapper = ('source "$1/scripts/wine_env.sh" && korvan_wine_start "$2" && '
                   'trap korvan_wine_stop EXIT && KORVAN_BENCH_WINE=1 python3 "$3" "${@:4}"')
        return subprocess.call(["bash", "-c", wrapper, "bench", ROOT, os.environ["KORVAN_BUILD_DIR"],
                                os.path.abspath(__file__), *sys.argv[1:]])
    size = args.mib * MIB
    drivers = {"before": before_driver(args), "after": w.DRIVER}
    work = tempfile.mkdtemp(prefix="korvan_delta_", dir="/tmp")
    os.chmod(work, 0o755)  # nginx's workers read below it as another user
    try:
        return measure(work, size, drivers, args.rounds)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def measure(work, size, drivers, rounds):
    www = os.path.join(work, "www")
    os.makedirs(www)
    trees = os.path.join(work, "trees")
    changes = ["one place", "100 places", "front"]
    names = {"one place": "one", "100 places": "scattered", "front": "front"}
    print("making the files (%d MiB) and publishing them" % (size // MIB), flush=True)
    os.makedirs(os.path.join(trees, "r1", "pack"))
    v1 = os.path.join(trees, "r1", BIG)
    random_file(v1, size)
    releases = os.path.join(work, "releases")

    def publish(name, against=None):
        extra = ["--against", os.path.join(releases, "r1")] if against else []
        started = time.time()
        r = sh(w.PATCH_TOOL, "publish", os.path.join(trees, name), os.path.join(releases, name), "--key", w.SECRET_KEY,
               "--version", name, "--allow-development", *extra)
        if r.returncode:
            raise SystemExit("publish failed: " + r.stderr)
        took = time.time() - started
        os.makedirs(os.path.join(www, name))
        os.symlink(os.path.join(releases, name), os.path.join(www, name, "patch"))
        return took

    publish_s = {"r1": publish("r1")}
    for change in changes:
        name = names[change]
        os.makedirs(os.path.join(trees, name, "pack"))
        make_change(change, v1, os.path.join(trees, name, BIG), size)
        publish_s[name] = publish(name, against=True)
        # zsync's and casync's own files for the same bytes, beside it.
        side = os.path.join(www, name, "side")
        os.makedirs(side)
        target = os.path.join(trees, name, BIG)
        os.link(target, os.path.join(side, "big.pck"))
        timed("zsyncmake", "-u", "big.pck", "-o", os.path.join(side, "big.pck.zsync"), target)
        timed("casync", "make", "--store=" + os.path.join(side, "store.castr"), os.path.join(side, "big.caibx"), target)
    sh("chmod", "-R", "a+rX", work)
    print("publish: release 1 %.1f s; changed releases (against release 1) %s s" % (
        publish_s["r1"], ", ".join("%.1f" % publish_s[names[c]] for c in changes)), flush=True)
    disk = sh("du", "-sb", os.path.join(releases, "r1")).stdout.split()[0]
    print("release 1 on disk: %s bytes for a %d-byte file (%.4f x)" % (disk, size, int(disk) / size), flush=True)

    port = patch_server.free_port()
    nginx = nginx_host.Nginx([SERVER.format(port=port, www=www)], [port], prefix="korvan_delta_nginx_")
    base = "http://127.0.0.1:%d/" % port
    rows = {}  # (what, who) -> list of (seconds, bytes, requests)

    def note(what, who, seconds, window, peak=0):
        sent, requests = window.read()
        rows.setdefault((what, who), []).append((seconds, sent, requests, peak))

    try:
        for round_number in range(rounds):
            print("round %d" % (round_number + 1), flush=True)
            installed = {}
            for who in ("before", "after"):
                game = w.Game()
                window = LogWindow(nginx)
                seconds, wall, peak = run_launcher(drivers[who], base + "r1/patch/", game)
                note("first install", who, seconds, window, peak)
                installed[who] = game
            for change in changes:
                name = names[change]
                url = base + name + "/patch/"
                for who in ("before", "after", "cold"):
                    game = w.Game()
                    shutil.rmtree(game.path)
                    shutil.copytree(installed["after" if who == "cold" else who].path, game.path)
                    if who == "cold":
                        shutil.rmtree(game.file("config/launcher_chunks"), ignore_errors=True)
                    window = LogWindow(nginx)
                    seconds, wall, peak = run_launcher(drivers["after" if who == "cold" else who], url, game)
                    note(change, who, seconds, window, peak)
                    game.remove()
                seed = installed["after"].file(BIG)
                out = os.path.join(work, "out.bin")
                window = LogWindow(nginx)
                seconds = timed("zsync", "-q", "-i", seed, "-o", out, url.replace("/patch/", "/side/") + "big.pck.zsync",
                                cwd=work)
                note(change, "zsync", seconds, window)
                os.remove(out)
                window = LogWindow(nginx)
                side = url.replace("/patch/", "/side/")
                seconds = timed("casync", "extract", "--seed=" + seed, "--store=" + side + "store.castr",
                                side + "big.caibx", out)
                note(change, "casync", seconds, window)
                os.remove(out)
            for game in installed.values():
                game.remove()
    finally:
        nginx.stop()

    print("\n%d rounds, min/median/max; bytes as %% of the file; a %d MiB file\n" % (rounds, size // MIB))
    print("| change | who | bytes fetched | % of the file | requests | seconds | peak memory MiB |")
    print("|---|---|---|---|---|---|---|")
    file_size = {"first install": size, "one place": size, "100 places": size, "front": size + MIB}
    for what in ["first install"] + changes:
        for who in ("before", "after", "cold", "zsync", "casync"):
            samples = rows.get((what, who))
            if not samples:
                continue
            seconds = [s[0] for s in samples]
            sent = [s[1] for s in samples]
            requests = [s[2] for s in samples]
            peaks = [s[3] / MIB for s in samples]
            print("| %s | %s | %s | %s | %s | %s | %s |" % (
                what, who, spread(sent, "%d"), spread([100.0 * b / file_size[what] for b in sent], "%.3f"),
                spread(requests, "%d"), spread(seconds, "%.2f"), spread(peaks, "%.0f") if any(peaks) else "-"))
    print("\nratios, median of the rounds' pairs:")
    for what in changes:
        pairs = [a[0] / z[0] for a, z in zip(rows[(what, "after")], rows[(what, "zsync")])]
        print("  %s: after / zsync time %.2f; after / casync requests %.2f" % (
            what, statistics.median(pairs),
            statistics.median([a[2] / c[2] for a, c in zip(rows[(what, "after")], rows[(what, "casync")])])))
    pairs = [a[0] / b[0] for a, b in zip(rows[("first install", "after")], rows[("first install", "before")])]
    print("  first install: after / before time %.2f" % statistics.median(pairs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
