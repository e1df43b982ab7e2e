"""Releases in a bucket and the caches in front of it.

  python3 tests/bench/bucket_bench.py [upload] [origin] [bringup]

  upload   bytes sent to Ceph's radosgw for a first release of 200 files
           (80 MiB) and for a release that changes 10 of them (5 %):
           release switch into the bucket, against what a generic sync of
           the release folder sends (every regular file under it, the
           objects/ hard links counted as the files they are)
  origin   ten players with empty folders updating at once through a cache
           in front of an origin that sends at 40 MB/s, the patch holding a
           55 MiB file: requests and bytes the origin served per object,
           behind nginx with its defaults (a proxy_cache and nothing else),
           nginx as docs/cdn/nginx_cache.conf sets it up, and Varnish as
           docs/cdn/varnish.vcl does
  bringup  seconds and memory of bringing up radosgw as the tests do

Figures only, never a verdict."""
import collections
import os
import re
import subprocess
import sys
import time

import bench_setup as b

import cdn_host  # noqa: E402
import radosgw_host  # noqa: E402
import worker_harness as w  # noqa: E402

MIB = b.MIB
PUBLIC_KEY = "46380eeaf67b73d0a8d46ceb1319214543aec9b5590412e9b924834970da0190"


def folder_bytes(path):
    total = 0
    for dirpath, _, filenames in os.walk(path):
        for name in filenames:
            full = os.path.join(dirpath, name)
            if os.path.isfile(full) and not os.path.islink(full):
                total += os.path.getsize(full)
    return total


def bench_upload(folder):
    gateway = radosgw_host.RadosGateway()
    try:
        gateway.make_bucket("korvan-bench")
        files = {"pack/f%03d.pck" % i: os.urandom(200 * 1024 + 1700 * i) for i in range(200)}
        changed = dict(files)
        for i in range(0, 200, 20):
            changed["pack/f%03d.pck" % i] = os.urandom(len(files["pack/f%03d.pck" % i]))
        client = sum(len(d) for d in files.values())
        print("client: %d files, %d bytes (%.1f MiB)" % (len(files), client, client / MIB))
        previous = None
        for name, content in (("first", files), ("5 % changed", changed)):
            tree = os.path.join(folder, "tree")
            release = os.path.join(folder, "releases", name.replace(" ", "_").replace("%", "pc"))
            subprocess.run(["rm", "-rf", tree], check=True)
            w.write_tree(tree, content)
            cmd = [w.PATCH_TOOL, "publish", tree, release, "--key", w.SECRET_KEY,
                   "--release-public", w.RELEASE_PUBLIC, "--allow-development"]
            if previous:
                cmd += ["--against", previous]
            subprocess.run(cmd, capture_output=True, check=True)
            r = subprocess.run([w.PATCH_TOOL, "release", "switch", "s3://korvan-bench/patch/", release,
                                "--public-key", PUBLIC_KEY, "--release-key", w.RELEASE_KEY,
                                "--allow-development"],
                               capture_output=True, text=True, env=gateway.env())
            if r.returncode != 0:
                raise SystemExit(r.stderr)
            count, sent = re.search(r"uploaded (\d+) object\(s\), (\d+) bytes", r.stderr).groups()
            generic = folder_bytes(release)
            print("%s release: generic sync of the release folder %d bytes (%.2f x the client); "
                  "release switch %s bytes in %s objects (%.2f x the client)"
                  % (name, generic, generic / client, sent, count, int(sent) / client))
            previous = release
    finally:
        gateway.stop()


def run_players(url, count=10):
    games = [w.Game() for _ in range(count)]
    try:
        procs = [w.start_worker(url, game) for game in games]
        results = [w.finish_worker(proc) for proc in procs]
        return [r.done for r in results]
    finally:
        for game in games:
            game.remove()


def bench_origin(folder):
    files = {"pack/world.pck": os.urandom(55 * MIB), "Korvan.exe": b"MZ bench"}
    for i in range(8):
        files["pack/p%d.pck" % i] = os.urandom(MIB + 100000 * i)
    patch = w.Patch()
    patch.publish(files, version="bench", entry=True)
    os.chmod(patch.work, 0o755)
    big = "/patch/objects/" + w.sha256(files["pack/world.pck"])
    total = sum(len(d) for d in files.values())
    try:
        for label, make in (("nginx defaults", lambda o: cdn_host.NginxCache(o.url, defaults=True)),
                            ("nginx as the guide", lambda o: cdn_host.NginxCache(o.url)),
                            ("Varnish as the guide", lambda o: cdn_host.VarnishCache(o.port))):
            origin = cdn_host.Origin(patch.path, rate=40000000)
            cache = make(origin)
            try:
                done = run_players(cache.url)
            finally:
                cache.stop()
            requests = collections.Counter(uri for m, uri, s, _, _ in origin.requests()
                                           if m == "GET" and s in (200, 206) and uri.startswith("/patch/objects/"))
            pieces = collections.Counter((uri, rng) for m, uri, s, _, rng in origin.requests()
                                         if m == "GET" and s in (200, 206) and uri.startswith("/patch/objects/"))
            sent = origin.bytes_by_uri()
            objects = sum(v for k, v in sent.items() if k.startswith("/patch/objects/"))
            per_object = sorted(pieces.values())
            print("%s: players ready %d/10; origin fetches of each object (or 8 MiB slice) min %d median %d max %d; "
                  "the 55 MiB object: %d requests, %.2f x its size; all objects: %.2f x the patch"
                  % (label, sum(1 for d in done if d and d[0][0] == 0), per_object[0],
                     per_object[len(per_object) // 2], per_object[-1], requests[big],
                     sent[big] / len(files["pack/world.pck"]), objects / total))
            origin.stop()
    finally:
        patch.remove()


def bench_bringup(folder):
    for _ in range(3):
        start = time.monotonic()
        gateway = radosgw_host.RadosGateway()
        up = time.monotonic() - start
        memory = gateway.memory_kib()
        start = time.monotonic()
        gateway.stop()
        print("radosgw bring-up %.1f s, %d MiB resident, stop %.1f s"
              % (up, memory // 1024, time.monotonic() - start))


BENCHES = {"upload": bench_upload, "origin": bench_origin, "bringup": bench_bringup}

if __name__ == "__main__":
    sys.exit(b.run_benches(sys.argv, BENCHES, __doc__, __file__))
