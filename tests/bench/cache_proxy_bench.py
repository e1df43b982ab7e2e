"""Releases behind caching proxies, before and after the layout for caches:
the launcher of the commit before entry.txt existed against this tree's.

  python3 tests/bench/cache_proxy_bench.py [timeline] [origin] [disk]

  timeline  a switch from release 1 to 2 seen through nginx caches that keep
            every answer for a fixed time whatever the origin says, cached at
            the ages of four cases (one per proxy): what each player ends with
  origin    20 players installing through a cache that honours the origin's
            headers: bytes the origin sent, against the patch's size, with
            the old advice (no-cache on everything) and with the guide's headers
  disk      du of a releases folder holding two releases that differ in one file

"Before" is built from the commit before src/update/entry_object.h was added
(KORVAN_BEFORE_COMMIT overrides it), once, into /tmp/korvan_before_<commit>:
its worker driver and its publishing tool. Figures only, never a verdict."""
import os
import shutil
import subprocess
import sys
import time

import bench_setup as b

import cache_proxy  # noqa: E402
import nginx_host  # noqa: E402
import patch_server  # noqa: E402
import worker_harness as w  # noqa: E402

MIB = b.MIB


def before_commit():
    commit = os.environ.get("KORVAN_BEFORE_COMMIT")
    if commit:
        return commit
    added = subprocess.run(["git", "-C", b.ROOT, "log", "--diff-filter=A", "--format=%H", "--",
                            "src/update/entry_object.h"], capture_output=True, text=True).stdout.split()
    return added[-1] + "^"


def before_build():
    """(worker driver, publishing tool) of the commit before, built once."""
    commit = subprocess.run(["git", "-C", b.ROOT, "rev-parse", "--short", before_commit()],
                            capture_output=True, text=True, check=True).stdout.strip()
    root = "/tmp/korvan_before_" + commit
    driver = os.path.join(root, "windows", "kt_run_worker.exe")
    tool = os.path.join(root, "host", "korvan-patch")
    if not (os.path.exists(driver) and os.path.exists(tool)):
        src = os.path.join(root, "src")
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(src)
        subprocess.run("git -C '%s' archive %s | tar -x -C '%s'" % (b.ROOT, commit, src), shell=True, check=True)
        print("building the launcher of %s into %s (about a minute)" % (commit, root), flush=True)
        log = open(os.path.join(root, "build.log"), "w")
        for tree, extra, target in (("windows", ["--toolchain", "cmake/mingw-w64-x86_64.cmake"], "kt_run_worker"),
                                    ("host", [], "korvan-patch")):
            subprocess.run(["cmake", "-S", src, "-B", os.path.join(root, tree), "-DCMAKE_BUILD_TYPE=Release", *extra],
                           cwd=src, stdout=log, stderr=log, check=True)
            subprocess.run(["cmake", "--build", os.path.join(root, tree), "-j8", "--target", target],
                           stdout=log, stderr=log, check=True)
    return driver, tool


def start(driver, url, game):
    return subprocess.Popen(["wine", driver, "--base", url, "--game", w.win_path(game.path), "--lang", "en",
                             "--timeout", "300"], cwd=game.path, env=w.h.wine_env(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def finish(proc):
    return w.finish_worker(proc, timeout=400)


def which_release(game, releases):
    tree = w.read_tree(game.path)
    for name, files in releases.files.items():
        if tree == files:
            return name
    return "a mixture" if tree else "nothing"


def seen(result, game, releases):
    code = result.done[0][0] if result.done else None
    phase = {0: "READY", 1: "OFFLINE", 2: "INVALID SIGNATURE", 3: "FAILED", 4: "READY"}.get(code, "no end")
    text = phase
    if code == 3:
        text += ': "%s"' % result["status"]
    if code in (0, 4):
        text += " on %s" % result["version"]
    return text + "; folder holds " + which_release(game, releases)


GAME = os.urandom(300000)  # the game itself does not change between the two releases


def client(version):
    return {
        "Korvan.exe": GAME,
        "launcher/news.txt": ("KORVAN-NEWS 1\n[card]\ntitle=%s\n" % version).encode(),
        "pack/common.pck": bytes(range(256)) * 4096,
        "pack/world.pck": os.urandom(2 * MIB),
    }


# Per case, the names a proxy keeps only for a second (as if their cached
# copies had just expired); it keeps everything else for a year. release.txt
# and entry.txt are fresh exactly when manifest.txt is: they are what a
# player reads first.
CASES = [
    ("player on release 1, everything still cached", "old", []),
    ("new player, manifest and signature fresh, files cached", "new",
     ["manifest.txt", "manifest.sig", "release.txt", "entry.txt"]),
    ("player on release 1, fresh manifest.txt, cached manifest.sig", "old",
     ["manifest.txt", "release.txt", "entry.txt"]),
    ("player on release 1, both fresh, news fresh, pack/world.pck cached", "old",
     ["manifest.txt", "manifest.sig", "release.txt", "entry.txt", "files/launcher/news.txt"]),
]


def bench_timeline(folder):
    before_driver, _ = before_build()
    for label, driver in (("before", before_driver), ("after", w.DRIVER)):
        releases = cache_proxy.Releases()
        releases.publish("release-1", client("release-1"))
        releases.publish("release-2", client("release-2"))
        releases.switch("release-1")
        proxies = [{name: "1s" for name in fresh} for _, _, fresh in CASES]
        cdn = cache_proxy.ProxiedOrigin(releases, proxies)
        games = []
        try:
            # Every proxy has cached release 1 by a player installing it.
            old = []
            for i in range(len(CASES)):
                game = w.Game()
                games.append(game)
                finish(start(driver, cdn.proxy_urls[i], game))
                old.append(game)
            releases.switch("release-2")
            time.sleep(1.5)  # the one-second names expire; the year-long ones stay
            print("%s (%s launcher):" % (label, "old" if label == "before" else "new"))
            for i, (case, who, _) in enumerate(CASES):
                game = old[i]
                if who == "new":
                    game = w.Game()
                    games.append(game)
                result = finish(start(driver, cdn.proxy_urls[i], game))
                print("  %-68s %s" % (case + ":", seen(result, game, releases)))
        finally:
            cdn.stop()
            for game in games:
                game.remove()
            releases.remove()


# An origin that sends the old advice's header on everything, and a cache
# that honours what the origin says (nginx's default).
OLD_LOCATIONS = """
    location /patch/ {
      types { }
      default_type application/octet-stream;
      add_header Cache-Control "no-cache";
    }
"""

HONOURING_PROXY = """
  proxy_cache_path {cache} levels=1:2 keys_zone={zone}:1m max_size=500m inactive=1y use_temp_path=off;
  server {{
    listen 127.0.0.1:{port};
    location /patch/ {{
      proxy_pass http://127.0.0.1:{origin};
      proxy_cache {zone};
      proxy_cache_lock on;
      proxy_cache_lock_timeout 10m;
      proxy_cache_lock_age 10m;
    }}
  }}
"""


def bench_origin(folder):
    before_driver, _ = before_build()
    players = 20
    files = {"Korvan.exe": os.urandom(MIB), "pack/world.pck": os.urandom(6 * MIB),
             "pack/common.pck": os.urandom(MIB), "launcher/news.txt": b"KORVAN-NEWS 1\n"}
    size = sum(len(data) for data in files.values())
    for label, driver, locations in (("before: old launcher, no-cache on everything", before_driver, OLD_LOCATIONS),
                                     ("after: new launcher, the guide's headers", w.DRIVER, None)):
        import tls_server
        releases = cache_proxy.Releases()
        releases.publish("r1", files)
        releases.switch("r1")
        root = os.path.join(folder, "cdn")
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
        os.chmod(root, 0o755)
        origin_port, proxy_port = patch_server.free_port(), patch_server.free_port()
        log = os.path.join(root, "origin.log")
        servers = [cache_proxy.LOG_FORMAT,
                   cache_proxy.ORIGIN.format(port=origin_port, log=log, www=releases.www,
                                             locations=locations or tls_server.LOCATIONS),
                   HONOURING_PROXY.format(cache=os.path.join(root, "cache"), zone="honour", port=proxy_port,
                                          origin=origin_port)]
        nginx = nginx_host.Nginx(servers, [origin_port, proxy_port], prefix="korvan_bench_cdn_")
        games = [w.Game() for _ in range(players)]
        try:
            url = "http://127.0.0.1:%d/patch/" % proxy_port
            ok = 0
            for batch in range(0, players, 5):
                procs = [start(driver, url, game) for game in games[batch:batch + 5]]
                ok += sum(1 for proc in procs if finish(proc).done[:1] == [(0, len(files))])
            time.sleep(0.3)  # nginx logs after the response
            sent = 0
            with open(log) as f:
                for line in f:
                    sent += int(line.split()[3])
            print("%s: %d players installed (%d ready), origin sent %d bytes = %.2f x the patch (%d bytes)"
                  % (label, players, ok, sent, sent / size, size))
        finally:
            nginx.stop()
            for game in games:
                game.remove()
            releases.remove()


def du_kib(path):
    return int(subprocess.run(["du", "-sk", path], capture_output=True, text=True, check=True).stdout.split()[0])


def bench_disk(folder):
    _, before_tool = before_build()
    files = {"pack/%d.pck" % i: os.urandom(4 * MIB) for i in range(5)}
    changed = dict(files, **{"pack/0.pck": os.urandom(4 * MIB)})
    for label, tool in (("before", before_tool), ("after", w.PATCH_TOOL)):
        work = os.path.join(folder, label)
        tree = os.path.join(work, "tree")
        for name, content, against in (("1", files, []), ("2", changed, ["--against", os.path.join(work, "releases", "1")])):
            shutil.rmtree(tree, ignore_errors=True)
            w.write_tree(tree, content)
            subprocess.run([tool, "publish", tree, os.path.join(work, "releases", name), "--key", w.SECRET_KEY,
                            "--allow-development", *against], capture_output=True, check=True)
        print("%s: du of releases/ with two releases of %d MiB differing in one 4 MiB file: %d KiB"
              % (label, sum(len(d) for d in files.values()) // MIB, du_kib(os.path.join(work, "releases"))))


BENCHES = {"timeline": bench_timeline, "origin": bench_origin, "disk": bench_disk}

if __name__ == "__main__":
    sys.exit(b.run_benches(sys.argv, BENCHES, __doc__, __file__))
