#!/usr/bin/env python3
"""Start-up to the first frame: the launcher beside a bare Win32 window of
its size and kind (tests/bench/bare_window.cpp) under the same Wine. Each
start is a fresh process, timed by build/host/first_frame_watch from the
moment it is started to its first frame on the display; the programs take
turns (launcher, bare window, launcher, ...) and each pair gives a ratio.
Never a test: it prints numbers and judges nothing.

  warm   Wine's desktop is already running (a hidden window is kept open
         the whole time), as the desktop always is on Windows
  cold   nothing else runs, so every start also starts Wine's desktop
         (about 150 ms here), the bare window's as much as the launcher's

Each launcher runs in a game folder of its own, with no patch server
listening: its first frame is the main screen. The first frame of the last
launcher start of each kind is written as PNG to the folder named by
STARTUP_BENCH_SHOTS, to be looked at. STARTUP_BENCH_ROUNDS sets the pairs
per figure (default 10; one more round before them is not counted).
STARTUP_BENCH_OTHER=path/to/KorvanLauncher.exe times another build of the
launcher in the same turns (an earlier commit's, say), with its ratios.

Usage (after a build; starts and stops its own Wine server and display):
  python3 tests/bench/startup_bench.py [warm] [cold]
Needs the host tree's first_frame_watch (built when libx11-dev and
libxdamage-dev are installed; scripts/setup.sh installs them) and
ImageMagick's convert for the pictures.
"""
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import time

import bench_setup  # the import path and the builds, before the imports below
import korvan_harness as h  # noqa: E402

ROUNDS = int(os.environ.get("STARTUP_BENCH_ROUNDS", "10"))
SHOTS = os.environ.get("STARTUP_BENCH_SHOTS", "")
OTHER = os.environ.get("STARTUP_BENCH_OTHER", "")
WATCH = os.path.join(h.HOST_BUILD_DIR, "first_frame_watch")
BARE = h.tool("bare_window")
FIGURE = re.compile(r"mapped (-?[\d.]+) ms, first frame ([\d.]+) ms")
DEV_SERVER_PORT = 8477  # the development launcher's built-in patch server


def first_frame(exe, cwd, shot=None, pause=0):
    """Milliseconds from the start of `exe` to its first frame, or None.
    `pause` seconds go by first, long enough for Wine's desktop to end
    when nothing holds it."""
    time.sleep(pause)
    args = [WATCH]
    if shot:
        args += ["--shot", shot]
    r = subprocess.run(args + ["--", "wine", exe], cwd=cwd, env=h.wine_env(), stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=h.HANG_DEADLINE)
    m = FIGURE.search(r.stdout)
    if not m:
        print("  %s: no figure (%s)" % (os.path.basename(exe), (r.stderr or r.stdout).strip()[:200]))
        return None
    return float(m.group(2))


def game_folder(work, name, exe):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    shutil.copy(exe, os.path.join(folder, "KorvanLauncher.exe"))
    return folder


def line(name, values):
    if not values:
        return "  %-30s no figures" % name
    return "  %-30s median %7.1f  (min %.1f, max %.1f; %d)" % (
        name, statistics.median(values), min(values), max(values), len(values))


def compare(work, kind, pause=0):
    programs = [("launcher", game_folder(work, "launcher", h.LAUNCHER))]
    if OTHER:
        programs.append(("other launcher", game_folder(work, "other", OTHER)))
    times = {name: [] for name, _ in programs}
    times["bare window"] = []
    ratios = {name: [] for name, _ in programs}
    if OTHER:
        ratios["launcher / other launcher"] = []
    for round_number in range(ROUNDS + 1):
        got = {}
        last = round_number == ROUNDS
        for name, folder in programs:
            shot = os.path.join(work, name.replace(" ", "_") + ".ppm") if last and SHOTS else None
            got[name] = first_frame(os.path.join(folder, "KorvanLauncher.exe"), folder, shot, pause)
        got["bare window"] = first_frame(BARE, work, pause=pause)
        if round_number == 0:
            continue  # the warm-up: Wine's caches, the prefix's first use
        for name, value in got.items():
            if value is not None:
                times[name].append(value)
        for name, _ in programs:
            if got[name] is not None and got["bare window"]:
                ratios[name].append(got[name] / got["bare window"])
        if OTHER and got["launcher"] is not None and got["other launcher"]:
            ratios["launcher / other launcher"].append(got["launcher"] / got["other launcher"])
    print("== start to the first frame, ms (%s desktop)" % kind)
    for name, values in times.items():
        print(line(name, values))
    print("== ratios, pair by pair")
    for name, values in ratios.items():
        label = name if "/" in name else name + " / bare window"
        if values:
            print("  %-30s median %7.3f  (min %.3f, max %.3f)" % (label, statistics.median(values), min(values),
                                                               max(values)))
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        for name, _ in programs:
            ppm = os.path.join(work, name.replace(" ", "_") + ".ppm")
            if os.path.exists(ppm):
                png = os.path.join(SHOTS, "first_frame_%s_%s.png" % (kind, name.replace(" ", "_")))
                subprocess.run(["convert", ppm, png], check=False)
                print("  first frame of the %s: %s" % (name, png))


def bench_warm(work):
    # A window that is never shown keeps Wine's desktop running.
    keeper = subprocess.Popen(["wine", BARE, "--hidden"], env=h.wine_env(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(2)
        compare(work, "warm")
    finally:
        keeper.kill()
        keeper.wait()


def bench_cold(work):
    compare(work, "cold", pause=2)


def port_in_use(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def main(argv):
    benches = {"warm": bench_warm, "cold": bench_cold}
    if not os.path.exists(WATCH):
        raise SystemExit("startup_bench: %s is missing: install libx11-dev and libxdamage-dev "
                         "(scripts/setup.sh does), then bash scripts/build.sh" % WATCH)
    if port_in_use(DEV_SERVER_PORT):
        print("startup_bench: something listens on 127.0.0.1:%d, the launcher's built-in server: "
              "its updates would be timed too" % DEV_SERVER_PORT)
    return bench_setup.run_benches(argv, benches, __doc__, __file__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
