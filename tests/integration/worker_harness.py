"""Helpers for tests of the update worker: signed patches, game folders, and
runs of the worker driver (kt_run_worker.exe) under Wine.

A patch is published from a plain folder tree with the real publishing tool
(korvan-patch), signed with the test key that the build trusts; hand-made
manifests that the tool would refuse are signed with kt_sign_manifest.
"""
import hashlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import korvan_harness as h
import patch_server

SECRET_KEY = os.path.join(h.SOURCE_DIR, "tests", "keys", "test_patch_key.secret")
TEST_PUBLIC_KEY = "46380eeaf67b73d0a8d46ceb1319214543aec9b5590412e9b924834970da0190"
# The development release key: it signs the release records of the tests' servers.
RELEASE_KEY = os.path.join(h.SOURCE_DIR, "tests", "keys", "test_release_key.secret")
RELEASE_PUBLIC = os.path.join(h.SOURCE_DIR, "tests", "keys", "test_release_key.public")
PATCH_TOOL = os.path.join(h.HOST_BUILD_DIR, "korvan-patch")
SIGN_TOOL = os.path.join(h.HOST_BUILD_DIR, "kt_sign_manifest")
RECORD_TOOL = os.path.join(h.HOST_BUILD_DIR, "kt_sign_release")
DRIVER = h.tool("kt_run_worker")
# Files the driver fetches at once, when a run of the tests asks for another
# number than the build's setting (KORVAN_TEST_TRANSFERS=8).
TRANSFERS = os.environ.get("KORVAN_TEST_TRANSFERS", "")



def win_path(path):
    """The Windows name Wine gives a Unix path (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def write_tree(root, files):
    """files: {manifest path: bytes}."""
    for rel, data in files.items():
        p = os.path.join(root, *rel.split("/"))
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)


def read_tree(root, skip=("config",)):
    """{relative path with "/": bytes} of every file below root."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        if rel_dir == ".":
            dirnames[:] = [d for d in dirnames if d not in skip]
        for name in filenames:
            rel = name if rel_dir == "." else rel_dir.replace(os.sep, "/") + "/" + name
            with open(os.path.join(dirpath, name), "rb") as f:
                out[rel] = f.read()
    return out


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def write_zeros(path, size):
    """A file of `size` zero bytes, written at once: a sparse file, which
    readers (the launcher, nginx) still read byte by byte."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.truncate(size)


def zeros_sha256(size):
    """The digest of `size` zero bytes, computed once per size and kept in
    the build tree: gigabytes of zeros take seconds to hash every time."""
    cache = os.path.join(h.BUILD_DIR, "test_digests", "zeros_%d.sha256" % size)
    try:
        with open(cache) as f:
            digest = f.read().strip()
        if len(digest) == 64:
            return digest
    except OSError:
        pass
    digest = hashlib.sha256()
    block = memoryview(bytes(64 * 1024 * 1024))
    left = size
    while left:
        n = min(left, len(block))
        digest.update(block[:n])
        left -= n
    digest = digest.hexdigest()
    # Written whole under a name of its own, then renamed: tests running side
    # by side never read half a digest.
    os.makedirs(os.path.dirname(cache), exist_ok=True)
    part = "%s.%d" % (cache, os.getpid())
    with open(part, "w") as f:
        f.write(digest + "\n")
    os.replace(part, cache)
    return digest


class Patch:
    """A patch folder (manifest.txt, manifest.sig, files/) in a temp folder."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="korvan_patch_")
        self.path = os.path.join(self.work, "patch")

    def publish(self, files, version="test-1", entry=False):
        """Publishes {path: bytes} with the publishing tool. Without entry the
        patch is served as a host without entry.txt (the plain layout that
        the worker's failure tests inject their faults into: manifest.txt,
        manifest.sig, files/PATH); with it, as publish wrote it."""
        tree = os.path.join(self.work, "tree")
        shutil.rmtree(tree, ignore_errors=True)
        os.makedirs(tree)
        write_tree(tree, files)
        r = subprocess.run([PATCH_TOOL, "publish", tree, self.path, "--key", SECRET_KEY,
                            "--version", version, "--replace", "--allow-development"],
                           capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("publish failed: " + r.stderr)
        if not entry:
            os.remove(os.path.join(self.path, "entry.txt"))
        return self

    def publish_manifest(self, text, files=None):
        """A hand-made manifest (bytes), signed, with the given served files."""
        os.makedirs(self.path, exist_ok=True)
        if files:
            write_tree(os.path.join(self.path, "files"), files)
        self.write("manifest.txt", text)
        r = subprocess.run([SIGN_TOOL, os.path.join(self.path, "manifest.txt"), SECRET_KEY],
                           capture_output=True)
        if r.returncode != 0:
            raise RuntimeError("signing failed")
        self.write("manifest.sig", r.stdout)
        return self

    def write(self, rel, data):
        p = os.path.join(self.path, *rel.split("/"))
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data)

    def read(self, rel):
        with open(os.path.join(self.path, *rel.split("/")), "rb") as f:
            return f.read()

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)


class Releases:
    """Releases as an operator serves them: each published with the release
    key into releases/NAME, and www/patch a link to the one switched to,
    with the release record that switch (or a rollback or refresh) signed.
    Serve self.link: the test server follows the link at every request."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="korvan_releases_")
        self.link = os.path.join(self.work, "www", "patch")
        os.makedirs(os.path.dirname(self.link))

    def folder(self, name):
        return os.path.join(self.work, "releases", name)

    def read(self, name, rel):
        with open(os.path.join(self.folder(name), *rel.split("/")), "rb") as f:
            return f.read()

    def tool(self, *args):
        r = subprocess.run([PATCH_TOOL, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("korvan-patch %s failed:\n%s%s" % (" ".join(args[:2]), r.stdout, r.stderr))
        return r

    def publish(self, name, files, *extra):
        tree = os.path.join(self.work, "tree-" + name)
        write_tree(tree, files)
        return self.tool("publish", tree, self.folder(name), "--key", SECRET_KEY, "--version", name,
                         "--release-public", RELEASE_PUBLIC, "--allow-development", *extra)

    def switch(self, name, *extra):
        return self.tool("release", "switch", self.link, self.folder(name), "--release-key", RELEASE_KEY,
                         "--public-key", TEST_PUBLIC_KEY, "--allow-development", *extra)

    def rollback(self, *extra):
        return self.tool("release", "rollback", self.link, "--release-key", RELEASE_KEY,
                         "--allow-development", *extra)

    def refresh(self, *extra):
        return self.tool("release", "refresh", self.link, "--release-key", RELEASE_KEY, *extra)

    def record(self, name, sequence, expires, key=RELEASE_KEY):
        """A record for release NAME that the tool would never issue."""
        r = subprocess.run([RECORD_TOOL, self.folder(name), key, str(sequence), str(int(expires))],
                           stdin=subprocess.DEVNULL, capture_output=True)
        if r.returncode != 0:
            raise RuntimeError("kt_sign_release failed")
        return r.stdout

    def served_record(self):
        with open(os.path.join(self.link, "release.txt"), "rb") as f:
            return f.read()

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)


def record_field(record, key):
    """A number of a release record or of the launcher's release state."""
    for line in record.decode().splitlines():
        if line.startswith(key + " "):
            return int(line.split()[1])
    return None


def manifest_line(path, data, size=None, digest=None):
    return "file %s %d %s\n" % (digest or sha256(data), len(data) if size is None else size, path)


class Game:
    """A temporary game folder. With driver_as_launcher the worker driver is
    copied in as KorvanLauncher.exe and run from there, so the launcher's
    own path is a real running executable."""

    def __init__(self, driver_as_launcher=False):
        self.path = tempfile.mkdtemp(prefix="korvan_game_")
        self.as_launcher = driver_as_launcher
        self.exe = os.path.join(self.path, "KorvanLauncher.exe")
        if driver_as_launcher:
            shutil.copy(DRIVER, self.exe)

    def file(self, rel):
        return os.path.join(self.path, *rel.split("/"))

    def exists(self, rel):
        return os.path.lexists(self.file(rel))

    def read(self, rel):
        with open(self.file(rel), "rb") as f:
            return f.read()

    def write(self, rel, data):
        write_tree(self.path, {rel: data})

    def cache_text(self):
        p = self.file("config/launcher_cache.txt")
        if not os.path.exists(p):
            return None
        with open(p, "rb") as f:
            return f.read()

    def cache_paths(self):
        text = self.cache_text() or b""
        return [line.split(b" ", 3)[3].decode() for line in text.split(b"\r\n") if line]

    def log(self):
        p = self.file("config/launcher_log.txt")
        if not os.path.exists(p):
            return ""
        with open(p, "rb") as f:
            return f.read().decode("latin-1")

    def tree(self):
        return read_tree(self.path)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class RunResult:
    def __init__(self, out, exit_code=None, errors=b""):
        self.text = out
        self.exit_code = exit_code
        self.errors = errors.decode("utf-8", "replace")
        self.done = []        # (code, files) per WM_WORKER_DONE
        self.runs = []        # {"done", "files", "hashed", "saves"} per WM_WORKER_DONE
        self.run_ms = []      # how long each of those runs took
        self.values = {}
        self.hashed_files = []
        for line in out.splitlines():
            if line.startswith("done="):
                fields = dict(kv.split("=", 1) for kv in line.split())
                self.done.append((int(fields["done"]), int(fields["files"])))
                self.run_ms.append(int(fields.pop("ms")))
                self.runs.append({k: int(v) for k, v in fields.items()})
            elif line.startswith("hashed_file="):
                self.hashed_files.append(line[len("hashed_file="):])
            elif "=" in line:
                key, _, value = line.partition("=")
                self.values[key] = value

    def __getitem__(self, key):
        if key not in self.values:
            # A driver that printed no facts at all did not get to its end.
            raise AssertionError("the driver printed no %r (exit code %s); its output:\n%s\n%s"
                                 % (key, self.exit_code, self.text, self.errors[-2000:]))
        return self.values[key]

    def num(self, key):
        return int(self[key])


# How long a worker run may take before it counts as hung. Runs here take
# seconds; a machine with every core busy may make them many times slower,
# and a deadline is only there to end a run that would never end. Runs that
# move gigabytes pass a deadline that fits their transfer.
RUN_DEADLINE = 600
# What the driver may need after its own deadline: the wait for the run's
# thread, its report, and Wine ending the process.
DRIVER_GRACE = 180


def worker_command(base_url, game, args, deadline):
    """The driver's command line; its own deadline ends the wait for the run."""
    exe = [game.exe] if game.as_launcher else [DRIVER, "--game", win_path(game.path)]
    if TRANSFERS and not game.as_launcher:
        exe += ["--transfers", TRANSFERS]
    return ["wine", *exe, "--base", base_url, "--timeout", str(deadline), *args]


def run_worker(base_url, game, *args, deadline=RUN_DEADLINE):
    """Runs one worker driver to its end and returns its RunResult."""
    r = subprocess.run(worker_command(base_url, game, args, deadline), cwd=game.path,
                       env=h.wine_env(), stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=deadline + DRIVER_GRACE)
    return RunResult(r.stdout.decode("utf-8", "replace").replace("\r\n", "\n"), r.returncode, r.stderr)


def start_worker(base_url, game, *args, deadline=RUN_DEADLINE):
    """The same, started in the background; finish with finish_worker."""
    proc = subprocess.Popen(worker_command(base_url, game, args, deadline), cwd=game.path,
                            env=h.wine_env(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    proc.deadline = deadline
    return proc


def finish_worker(proc):
    out, _ = proc.communicate(timeout=proc.deadline + DRIVER_GRACE)
    return RunResult(out.decode("utf-8", "replace").replace("\r\n", "\n"), proc.returncode)


def wait_for(predicate, timeout=120.0, step=0.02):
    """True once predicate() holds; False if it never did within the timeout,
    which only bounds a hang (the condition normally holds within seconds)."""
    end = time.time() + timeout
    while time.time() < end:
        if predicate():
            return True
        time.sleep(step)
    return False


class HeldFiles:
    """Files kept open by another Windows process (kt_hold_files)."""

    def __init__(self, game, rels, share="none", millis=60000):
        self.ready = os.path.join(tempfile.mkdtemp(prefix="korvan_hold_"), "held.ready")
        self.proc = subprocess.Popen(["wine", h.tool("kt_hold_files"), win_path(self.ready), share,
                                      str(millis)] + [win_path(game.file(r)) for r in rels],
                                     env=h.wine_env(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists(self.ready) or self.proc.poll() is not None):
            raise RuntimeError("files not held")
        if self.proc.poll() is not None:
            raise RuntimeError("kt_hold_files could not open the files")

    def release(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        shutil.rmtree(os.path.dirname(self.ready), ignore_errors=True)


class PatchRunCase(unittest.TestCase):
    """A published patch of `files`, served on a fresh port, and an empty game folder."""
    files = {}
    version = "test-1"
    entry = False  # served without entry.txt unless a case says otherwise

    def setUp(self):
        self.patch = Patch().publish(self.files, version=self.version, entry=self.entry)
        self.server = patch_server.PatchServer(self.patch.path).start()
        self.game = Game()

    def tearDown(self):
        self.server.stop()
        self.game.remove()
        self.patch.remove()

    def run_worker(self, *args):
        self.server.requests.clear()
        return run_worker(self.server.base_url, self.game, *args)
