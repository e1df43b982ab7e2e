"""Launchers already in the field, for the tests that prove they keep
updating from what today's korvan-patch publishes: KorvanLauncher.exe of an
earlier commit of this repository, bound to the development key and to a
test server's address.

Each commit is built once from the repository's own history (git archive)
into build/earlier-launchers/, and kept there: later runs compile only the
few files that depend on the test server's address.
"""
import fcntl
import os
import shutil
import subprocess
import tempfile

import korvan_harness as h
import patch_server

TREE = os.path.join(h.SOURCE_DIR, "build", "earlier-launchers")


def _run(args, **kwargs):
    r = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, **kwargs)
    if r.returncode != 0:
        raise AssertionError("%s failed:\n%s" % (" ".join(args[:3]),
                                                 (r.stdout + r.stderr)[-4000:].decode("utf-8", "replace")))
    return r


def build_launcher_of(commit, url, what):
    """KorvanLauncher.exe of `commit`, bound to the development key and to
    url; `what` says what the commit comes before, for the message when the
    clone lacks it."""
    os.makedirs(TREE, exist_ok=True)
    with open(os.path.join(TREE, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # one build at a time in the tree
        source = os.path.join(TREE, "src-" + commit)
        if not os.path.isdir(source):
            unpack = tempfile.mkdtemp(prefix="unpack-", dir=TREE)
            archive = subprocess.run(["git", "-C", h.SOURCE_DIR, "archive", commit],
                                     stdin=subprocess.DEVNULL, capture_output=True)
            if archive.returncode != 0:
                raise AssertionError("the commit before %s (%s) is not in this clone's history (a shallow "
                                     "clone?): %s" % (what, commit, archive.stderr.decode()))
            subprocess.run(["tar", "-x", "-C", unpack], input=archive.stdout, check=True)
            os.rename(unpack, source)
        build = os.path.join(TREE, "build-" + commit)
        _run(["cmake", "-S", source, "-B", build, "--toolchain",
              os.path.join(source, "cmake", "mingw-w64-x86_64.cmake"), "-DCMAKE_BUILD_TYPE=Release",
              "-DKORVAN_PATCH_BASE_URL=" + url])
        _run(["cmake", "--build", build, "--target", "KorvanLauncher", "-j", os.environ.get("KORVAN_JOBS", "2")])
        return os.path.join(build, "KorvanLauncher.exe")


def serve_to_a_player(commit, what, served, game, add_cleanup):
    """The launcher of `commit` in the empty folder `game`, as a player who
    downloaded only it has it, and a test server on its port serving the
    folder `served` (stopped by add_cleanup). Returns the server and the
    launcher's bytes."""
    port = patch_server.free_port()
    launcher = build_launcher_of(commit, "http://127.0.0.1:%d/patch/" % port, what)
    shutil.copy(launcher, game)
    with open(launcher, "rb") as f:
        launcher_bytes = f.read()
    server = patch_server.PatchServer(served, port=port).start()
    add_cleanup(server.stop)
    return server, launcher_bytes
