"""Helpers for tests that drive the real Windows programs under Wine and Xvfb.

The test script sets WINEPREFIX, WINEDEBUG and DISPLAY and keeps a Wine
server alive; these helpers only start programs, find their windows and give
them real input through xdotool.
"""
import contextlib
import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

BUILD_DIR = os.environ.get("KORVAN_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "windows"))
SOURCE_DIR = os.environ.get("KORVAN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
HOST_BUILD_DIR = os.environ.get("KORVAN_HOST_BUILD_DIR", os.path.join(SOURCE_DIR, "build", "host"))
LAUNCHER = os.path.join(BUILD_DIR, "KorvanLauncher.exe")
WINDOW_TITLE = "Korvan - Resurgent 2026"
WINDOW_CLASS = "KorvanLauncher2"
WM_CLOSE = 0x0010
WM_WORKER_DONE = 0x8002  # WM_APP + 2
# Bounds a wait for something that normally takes seconds (a Wine program
# starting, a window appearing, a process ending): long enough for a machine
# with every core busy, so that reaching it means a hang, not a slow machine.
HANG_DEADLINE = 300


def end_with_parent():
    """preexec_fn of a server a test starts: it ends when the test process
    does, also when that one is killed (a time-out of the suite)."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGTERM)


def tool(name):
    return os.path.join(BUILD_DIR, name + ".exe")


def wine_env(extra=None):
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    if extra:
        env.update(extra)
    return env


def http_get(url, *args, timeout=600):
    """One request by kt_http_get (the launcher's HTTP client) and the facts
    it prints: sha256 as text, every other field a number."""
    r = subprocess.run(["wine", tool("kt_http_get"), url, *args], env=wine_env(),
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    fields = dict(kv.split("=", 1) for kv in r.stdout.decode().split())
    return {k: (v if k == "sha256" else int(v)) for k, v in fields.items()}


def start(exe, args=(), cwd=None, env=None):
    """Starts a Windows program under Wine; its output goes to pipes."""
    return subprocess.Popen(["wine", exe, *args], cwd=cwd, env=wine_env(env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)


@contextlib.contextmanager
def running(exe, args=(), cwd=None, env=None):
    """Starts a program for the length of a with-block and never leaves it behind."""
    proc = start(exe, args, cwd, env)
    try:
        yield proc
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        proc.stdout.close()


def run(exe, args=(), cwd=None, env=None, timeout=HANG_DEADLINE):
    proc = start(exe, args, cwd, env)
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise
    return proc.returncode, out


def post_message(window_class, message, wparam=0, lparam=0):
    """Posts a message to the first window of the class (waits up to 120 s for it)."""
    code, _ = run(tool("kt_post_message"), [window_class, str(message), str(wparam), str(lparam)])
    return code == 0


def run_and_close(exe, args=(), cwd=None, env=None, timeout=HANG_DEADLINE):
    """Runs the launcher until its window is up, then closes it the way the
    system's close command does; returns the exit code (None if it hung)."""
    proc = start(exe, args, cwd, env)
    try:
        post_message(WINDOW_CLASS, WM_CLOSE)
        proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return None
    return proc.returncode


class GameFolder:
    """A temporary game folder holding a copy of the launcher."""

    def __init__(self, exe_name="KorvanLauncher.exe"):
        self.path = tempfile.mkdtemp(prefix="korvan_game_")
        self.exe = os.path.join(self.path, exe_name)
        shutil.copy(LAUNCHER, self.exe)

    def file(self, *parts):
        return os.path.join(self.path, *parts)

    def read(self, *parts, mode="rb"):
        with open(self.file(*parts), mode) as f:
            return f.read()

    def write(self, rel, data):
        p = self.file(*rel.split("/"))
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    def log(self):
        p = self.file("config", "launcher_log.txt")
        return open(p, "rb").read().decode("latin-1") if os.path.exists(p) else ""

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True)


def wait_for_window(name=WINDOW_TITLE, timeout=HANG_DEADLINE, only_visible=True):
    """Returns the X window id of the first window with this name, or None."""
    end = time.time() + timeout
    while time.time() < end:
        args = ["search"] + (["--onlyvisible"] if only_visible else []) + ["--name", "^" + name + "$"]
        r = xdotool(*args)
        ids = r.stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.1)
    return None


def press_key(wid, key):
    """Real keyboard input; there is no window manager, so focus, not activate."""
    xdotool("windowfocus", "--sync", wid)
    time.sleep(0.2)
    xdotool("key", key)


def wait_exit(proc, timeout=HANG_DEADLINE):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None
