"""What every Python benchmark here starts with: the integration tests'
folder on the import path, the builds to measure (KORVAN_BUILD_DIR and
KORVAN_HOST_BUILD_DIR, defaulting to this checkout's), and a patch folder
published by the real tool."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
os.environ.setdefault("KORVAN_BUILD_DIR", os.path.join(ROOT, "build", "windows"))
os.environ.setdefault("KORVAN_HOST_BUILD_DIR", os.path.join(ROOT, "build", "host"))
os.environ.setdefault("KORVAN_SOURCE_DIR", ROOT)

import worker_harness as w  # noqa: E402

MIB = 1024 * 1024
GIB = 1024 * MIB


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
