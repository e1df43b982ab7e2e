"""Helpers for the tests that build the launcher itself in fresh folders."""
import os
import struct
import subprocess

SOURCE_DIR = os.path.abspath(os.environ.get("KORVAN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")))
HOST_BUILD_DIR = os.environ.get("KORVAN_HOST_BUILD_DIR", os.path.join(SOURCE_DIR, "build", "host"))
TOOLCHAIN = os.path.join(SOURCE_DIR, "cmake", "mingw-w64-x86_64.cmake")
# The test command passes its job count; alone, two.
JOBS = os.environ.get("KORVAN_JOBS", "2")


def run(args, **kwargs):
    """Runs a command; its output is kept for the failure message."""
    return subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, **kwargs)


def build_launcher(tree, settings=()):
    """Configures a fresh tree and builds only the launcher; returns its bytes."""
    configure = run(["cmake", "-S", SOURCE_DIR, "-B", tree, "--toolchain", TOOLCHAIN,
                     "-DCMAKE_BUILD_TYPE=Release", *settings])
    if configure.returncode != 0:
        raise AssertionError("configure failed in %s:\n%s%s" % (tree, configure.stdout, configure.stderr))
    build = run(["cmake", "--build", tree, "--target", "KorvanLauncher", "-j" + JOBS])
    if build.returncode != 0:
        raise AssertionError("build failed in %s:\n%s" % (tree, (build.stdout + build.stderr)[-4000:]))
    with open(os.path.join(tree, "KorvanLauncher.exe"), "rb") as f:
        return f.read()


def pe_regions(data):
    """(start, end, name) of the PE header fields and sections a difference can fall in."""
    regions = []
    if len(data) < 0x40 or data[:2] != b"MZ":
        return regions
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return regions
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    regions += [(pe + 8, pe + 12, "COFF header TimeDateStamp"),
                (optional + 64, optional + 68, "optional header CheckSum"),
                (0, optional + optional_size, "PE headers")]
    table = optional + optional_size
    for i in range(sections):
        entry = table + 40 * i
        name = data[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
        size, start = struct.unpack_from("<II", data, entry + 16)
        regions.append((start, start + size, "section " + name))
    return regions


def describe_differences(a, b, limit=20):
    """A readable list of where two executables differ, for a failing test."""
    lines = []
    if len(a) != len(b):
        lines.append("sizes differ: %d and %d bytes" % (len(a), len(b)))
    differing = [i for i in range(min(len(a), len(b))) if a[i] != b[i]]
    lines.append("%d differing bytes in the common length" % len(differing))
    regions = pe_regions(a)
    for offset in differing[:limit]:
        where = next((name for start, end, name in regions if start <= offset < end), "outside any section")
        lines.append("  offset 0x%08x: %02x vs %02x  (%s)" % (offset, a[offset], b[offset], where))
    if len(differing) > limit:
        lines.append("  ... and %d more" % (len(differing) - limit))
    return "\n".join(lines)
