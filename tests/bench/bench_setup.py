"""What every Python benchmark here starts with: the integration tests'
folder on the import path, the builds to measure (KORVAN_BUILD_DIR and
KORVAN_HOST_BUILD_DIR, defaulting to this checkout's), and a patch folder
published by the real tool; and the run of the benchmarks a command line
names, inside the project's Wine set-up."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
os.environ.setdefault("KORVAN_BUILD_DIR", os.path.join(ROOT, "build", "windows"))
os.environ.setdefault("KORVAN_HOST_BUILD_DIR", os.path.join(ROOT, "build", "host"))
os.environ.setdefault("KORVAN_SOURCE_DIR", ROOT)

import worker_harness as w  # noqa: E402

MIB = 1024 * 1024
GIB = 1024 * MIB


def write_small_tree(tree, count, folders, size_of):
    """`count` files of random bytes spread over `folders` folders below
    `tree`, file i of size_of(i) bytes; returns their relative paths."""
    names = []
    for i in range(count):
        rel = "d%02d/f%05d.dat" % (i % folders, i)
        names.append(rel)
        path = os.path.join(tree, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(os.urandom(size_of(i)))
    return names


def publish_dir(work, tree):
    """korvan-patch publish of `tree` into work/patch with the development
    key (allowed: the benchmarks' launchers point at loopback)."""
    patch = os.path.join(work, "patch")
    r = subprocess.run([w.PATCH_TOOL, "publish", tree, patch, "--key", w.SECRET_KEY, "--replace",
                        "--allow-development"],
                       capture_output=True, text=True)
    if r.returncode:
        raise SystemExit("publish failed: " + r.stderr)
    return patch


def run_benches(argv, benches, usage, script):
    """Runs the benchmarks named in argv[1:] (all of `benches` when none is),
    each in a fresh folder below /tmp that is removed afterwards. The first
    call starts `script` again inside the project's Wine set-up (prefix,
    server, display), which is stopped again however the run ends."""
    wanted = argv[1:] or list(benches)
    if any(name not in benches for name in wanted):
        raise SystemExit(usage)
    if not os.environ.get("KORVAN_BENCH_WINE"):
        wrapper = ('source "$1/scripts/wine_env.sh" && korvan_wine_start "$2" && '
                   'trap korvan_wine_stop EXIT && KORVAN_BENCH_WINE=1 python3 "$3" "${@:4}"')
        return subprocess.call(["bash", "-c", wrapper, "bench", ROOT, os.environ["KORVAN_BUILD_DIR"],
                                os.path.abspath(script), *wanted])
    work = tempfile.mkdtemp(prefix="korvan_bench_", dir="/tmp")
    os.chmod(work, 0o755)  # nginx's workers read the patches below it as another user
    try:
        for name in wanted:
            folder = os.path.join(work, name)
            os.makedirs(folder)
            os.chmod(folder, 0o755)
            benches[name](folder)
            shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0
