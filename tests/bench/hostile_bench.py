#!/usr/bin/env python3
"""How long a worker run lasts, and how much memory it takes, against each
hostile chunked encoding of tests/integration/patch_server.py, with the
launcher's real bounds (the connect phase's 30 s, the 60 s receive wait);
never a test: it prints numbers and judges nothing.

  connect   entry.txt answered with the hostile body: the run should end
            offline at the connect phase's deadline
  download  the one file to download answered with it: the run should end
            failed within the receive wait

Each run is stopped after LIMIT seconds (KORVAN_HOSTILE_LIMIT, default 150)
if it has not ended by itself. With KORVAN_BEFORE_BUILD_DIR naming another
Windows build tree (an older commit), its worker driver runs each case too,
right after this one's.

Usage (after a build; starts and stops its own Wine server and display):
  python3 tests/bench/hostile_bench.py [connect] [download]
"""
import os
import subprocess
import sys
import threading
import time

import bench_setup  # the import path and the builds, before the imports below
import patch_server  # noqa: E402
import worker_bench  # noqa: E402
import worker_harness as w  # noqa: E402

LIMIT = float(os.environ.get("KORVAN_HOSTILE_LIMIT", "150"))
FILE = os.urandom(1024 * 1024)


def drivers():
    found = [("after", os.path.join(os.environ["KORVAN_BUILD_DIR"], "kt_run_worker.exe"))]
    before = os.environ.get("KORVAN_BEFORE_BUILD_DIR")
    if before:
        found.insert(0, ("before", os.path.join(before, "kt_run_worker.exe")))
    return found


def one_run(driver, base_url):
    """(seconds, peak bytes, outcome) of one run, stopped at LIMIT."""
    game = w.Game()
    try:
        cmd = ["wine", driver, "--game", w.win_path(game.path), "--base", base_url, "--timeout", "100000"]
        proc = subprocess.Popen(cmd, env=w.h.wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        peaks = []
        watcher = threading.Thread(target=worker_bench.peak_rss_of, args=(proc, peaks))
        watcher.start()
        started = time.time()
        timer = threading.Timer(LIMIT, proc.kill)
        timer.start()
        out = proc.communicate()[0].decode("utf-8", "replace").replace("\r\n", "\n")
        timer.cancel()
        watcher.join()
        result = w.RunResult(out)
        if result.done:
            outcome = "code %d" % result.done[0][0]
            seconds = result.run_ms[0] / 1000.0
        else:
            outcome = "stopped at %.0f s" % LIMIT
            seconds = time.time() - started
        return seconds, peaks[0] if peaks else 0, outcome
    finally:
        game.remove()


def bench_phase(work, phase):
    tree = os.path.join(work, "tree")
    w.write_tree(tree, {"a.txt": b"first", "pack/x.pck": FILE})
    patch = bench_setup.publish_dir(work, tree)
    target = "entry.txt" if phase == "connect" else "objects/" + w.sha256(FILE)
    print("== %s phase: %s answered with each hostile chunked body" % (phase, target))
    print("%-24s %-7s %9s %11s  %s" % ("case", "build", "end (s)", "peak (MiB)", "outcome"))
    with patch_server.PatchServer(patch) as server:
        for case in patch_server.HOSTILE_CHUNKED:
            for build, driver in drivers():
                server.clear_faults()
                server.set_fault(target, chunked=case)
                seconds, peak, outcome = one_run(driver, server.base_url)
                server.release_stalls()
                print("%-24s %-7s %9.1f %11.1f  %s" % (case, build, seconds, peak / 1048576.0, outcome), flush=True)


if __name__ == "__main__":
    benches = {"connect": lambda work: bench_phase(work, "connect"),
               "download": lambda work: bench_phase(work, "download")}
    sys.exit(bench_setup.run_benches(sys.argv, benches, __doc__, __file__))
