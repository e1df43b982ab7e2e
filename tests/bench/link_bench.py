#!/usr/bin/env python3
"""The worker over a real link: two network namespaces of its own joined
through vde_switch and wirefilter with a 40 ms round trip, nginx in one with
the TLS block of docs/publishing.md (with keep-alive, and once without), the
worker driver under Wine in the other. Never a test: it prints numbers and
judges nothing. Needs root (namespaces, tap devices), vde2, nginx and curl.

  small    2,000 small files into an empty folder
  large    3 files of 64 MiB (LINK_BENCH_LARGE_MIB changes the size)
           each: the worker with 1 file at once and with the build's default
           (KORVAN_TRANSFERS of the build tree), curl over one connection,
           curl --parallel --parallel-max 8; and the TLS connections nginx
           saw per worker run
  restart  a 1 GiB file, the run cancelled at 60 % and started again: the
           bytes the restart fetched (nginx's log), with 1 and with the default
  fails    10 runs of the worker at the default, HTTPS without keep-alive,
           2,000 small files, on the 40 ms link and on plain loopback (nginx
           inside the worker's own namespace): the runs that failed, and the
           handshakes the run logs say were tried again

Usage (after a build; starts and stops its own Wine server and display):
  python3 tests/bench/link_bench.py [small] [large] [restart] [fails]
LINK_BENCH_FILES changes the number of small files, LINK_BENCH_ROUNDS the
rounds per figure (medians; default 1), LINK_BENCH_TRANSFERS the default
against which one file at a time is set, LINK_BENCH_RUNS the runs of fails.
Every namespace, device and process it makes is removed at the end, however
it ends.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import bench_setup  # the import path and the builds, before the imports below
from bench_setup import GIB, MIB, publish_dir, write_small_tree  # noqa: E402
import nginx_host  # noqa: E402
import tls_server  # noqa: E402
import worker_bench  # noqa: E402
import worker_harness as w  # noqa: E402

ROUNDS = int(os.environ.get("LINK_BENCH_ROUNDS", "1"))
SMALL_FILES = int(os.environ.get("LINK_BENCH_FILES", "2000"))
FAIL_RUNS = int(os.environ.get("LINK_BENCH_RUNS", "10"))
LARGE_MIB = int(os.environ.get("LINK_BENCH_LARGE_MIB", "64"))
HOST = "korvan-patch.test"
LOCAL_HOST = "korvan-local.test"  # the same server's files on the client's own loopback
CLIENT_NS, SERVER_NS, LINK_NS = "korvan_lb_cli", "korvan_lb_srv", "korvan_lb_link"
# Addresses that exist only inside the namespaces made here.
CLIENT_IP, SERVER_IP = "10.228.0.1", "10.228.0.2"
PORT = 8443
ONE_WAY_MS = 20

# Every request with the TLS connection it came on, to count connections.
CONNECTIONS_LOG = ("server_name localhost;\n    access_log {root}/connections.log connections;")
SERVER = tls_server.SERVER.replace("listen 127.0.0.1:{port} ssl;", "listen {address}:{port} ssl;").replace(
    "server_name localhost;", CONNECTIONS_LOG)
NO_KEEPALIVE = SERVER.replace("server_name localhost;", "server_name localhost;\n    keepalive_timeout 0;")
LOG_FORMAT = "  log_format connections '$connection $connection_requests $ssl_session_reused $request';\n"


def default_transfers():
    """The build's KORVAN_TRANSFERS, unless LINK_BENCH_TRANSFERS says otherwise."""
    if os.environ.get("LINK_BENCH_TRANSFERS"):
        return int(os.environ["LINK_BENCH_TRANSFERS"])
    with open(os.path.join(w.h.BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("KORVAN_TRANSFERS:"):
                return int(line.split("=", 1)[1])
    return 1


def sh(*args, check=True):
    return subprocess.run(list(args), check=check, stdin=subprocess.DEVNULL, capture_output=True, text=True)


def in_ns(ns, *args):
    return ["ip", "netns", "exec", ns, *args]


class Link:
    """client - vde_switch hub - wirefilter - server, inside namespaces of its own."""

    def __init__(self, work):
        self.work = work
        self.procs = []
        for ns in (CLIENT_NS, SERVER_NS, LINK_NS):
            sh("ip", "netns", "add", ns)
        # /etc/hosts of the client namespace names the server (ip netns exec mounts it).
        os.makedirs("/etc/netns/" + CLIENT_NS, exist_ok=True)
        with open("/etc/netns/%s/hosts" % CLIENT_NS, "w") as f:
            f.write("127.0.0.1 localhost %s\n%s %s\n" % (LOCAL_HOST, SERVER_IP, HOST))
        for side, ns, ip in (("c", CLIENT_NS, CLIENT_IP), ("s", SERVER_NS, SERVER_IP)):
            sh("ip", "link", "add", "klb%s0" % side, "netns", ns, "type", "veth", "peer", "name", "klb%s1" % side,
               "netns", LINK_NS)
            sh(*in_ns(ns, "ip", "addr", "add", ip + "/24", "dev", "klb%s0" % side))
            sh(*in_ns(ns, "ip", "link", "set", "klb%s0" % side, "up"))
            sh(*in_ns(ns, "ip", "link", "set", "lo", "up"))
            sh(*in_ns(LINK_NS, "ip", "tuntap", "add", "klbtap%s" % side, "mode", "tap"))
            sh(*in_ns(LINK_NS, "ip", "link", "add", "klbbr%s" % side, "type", "bridge"))
            for dev in ("klb%s1" % side, "klbtap%s" % side):
                sh(*in_ns(LINK_NS, "ip", "link", "set", dev, "master", "klbbr%s" % side))
                sh(*in_ns(LINK_NS, "ip", "link", "set", dev, "up"))
            sh(*in_ns(LINK_NS, "ip", "link", "set", "klbbr%s" % side, "up"))
        sock = os.path.join(work, "vde")
        log = open(os.path.join(work, "vde.log"), "w")
        self.procs.append(subprocess.Popen(in_ns(LINK_NS, "vde_switch", "--hub", "--tap", "klbtapc", "--sock", sock),
                                           stdin=subprocess.PIPE, stdout=log, stderr=log))
        for _ in range(100):
            if os.path.exists(os.path.join(sock, "ctl")):
                break
            time.sleep(0.05)
        self.procs.append(subprocess.Popen(
            in_ns(LINK_NS, "wirefilter", "-v", sock + ":tap://klbtaps", "-d", str(ONE_WAY_MS)),
            stdin=subprocess.PIPE, stdout=log, stderr=log))
        time.sleep(1)

    def close(self):
        for proc in self.procs:
            proc.terminate()
        for proc in self.procs:
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
        for ns in (CLIENT_NS, SERVER_NS, LINK_NS):
            sh("ip", "netns", "delete", ns, check=False)
        shutil.rmtree("/etc/netns/" + CLIENT_NS, ignore_errors=True)


class Server:
    """nginx with the operators' TLS block: in the server namespace across
    the link, or (local) on the client namespace's own loopback."""

    def __init__(self, work, www, cert, key, keepalive, local=False):
        self.local = local
        self.root = os.path.join(work, "nginx_%s%s" % ("ka" if keepalive else "noka", "_local" if local else ""))
        os.makedirs(os.path.join(self.root, "tmp"), exist_ok=True)
        conf = os.path.join(self.root, "nginx.conf")
        block = (SERVER if keepalive else NO_KEEPALIVE).format(
            address="127.0.0.1" if local else SERVER_IP, port=PORT, cert=cert, key=key, www=www,
            locations=tls_server.LOCATIONS, root=self.root)
        with open(conf, "w") as f:
            f.write(nginx_host.HEAD.format(root=self.root) + LOG_FORMAT + block + "}\n")
        command = [nginx_host.NGINX, "-c", conf, "-p", self.root]
        # Started from inside the client namespace (where this runs): the
        # server's own namespace is entered, the local one is this one.
        self.proc = subprocess.Popen(command if local else in_ns(SERVER_NS, *command), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if sh("curl", "-sk", "-o", "/dev/null", "https://%s:%d/" % (self.host(), PORT), check=False).returncode == 0:
                break
            time.sleep(0.1)

    def host(self):
        return LOCAL_HOST if self.local else HOST

    def connections(self):
        """(TLS connections, requests) of the log so far; the log starts anew."""
        path = os.path.join(self.root, "connections.log")
        time.sleep(0.3)
        try:
            with open(path) as f:
                lines = f.read().splitlines()
            os.truncate(path, 0)
        except OSError:
            return 0, 0
        return len({line.split()[0] for line in lines if line}), len(lines)

    def body_bytes(self, name):
        """body_bytes_sent of the log lines for `name`, in order."""
        time.sleep(0.3)
        out = []
        with open(os.path.join(self.root, "access.log")) as f:
            for line in f:
                if name in line:
                    out.append(int(line.split('"')[2].split()[1]))
        return out

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def round_trip_ms(host=HOST):
    """The TCP connect time from client to server: one round trip."""
    r = sh("curl", "-sk", "-o", "/dev/null", "-w", "%{time_connect}", "https://%s:%d/" % (host, PORT), check=False)
    return float(r.stdout or "nan") * 1000.0


def object_name(www, path):
    """The name a file is served under: objects/DIGEST when the patch has
    that layout (the manifest's digest), else files/PATH."""
    patch = os.path.join(www, "patch")
    with open(os.path.join(patch, "manifest.txt")) as f:
        for line in f:
            fields = line.split(" ", 3)
            if fields[0] == "file" and fields[3].strip() == path:
                if os.path.exists(os.path.join(patch, "objects", fields[1])):
                    return "objects/" + fields[1]
    return "files/" + path


def base_url(host=HOST):
    return "https://%s:%d/patch/" % (host, PORT)


def worker_run(transfers, *extra, game=None, host=HOST):
    """One worker run in the client namespace, into `game` or an empty game
    folder: seconds, the result and the folder (the caller removes it)."""
    game = game or w.Game()
    cmd = ["wine", w.DRIVER, "--base", base_url(host), "--game", w.win_path(game.path),
           "--transfers", str(transfers), "--timeout", "1800", *extra]
    # Its report goes through a file: a Wine helper that the run starts (the
    # desktop) inherits its output and would hold a pipe open long after it.
    with tempfile.TemporaryFile() as out:
        subprocess.run(cmd, cwd=game.path, env=w.h.wine_env(), stdin=subprocess.DEVNULL, stdout=out,
                       stderr=subprocess.DEVNULL, timeout=1900)
        out.seek(0)
        result = w.RunResult(out.read().decode("utf-8", "replace").replace("\r\n", "\n"))
    return (result.run_ms[0] / 1000.0 if result.runs else float("nan")), result, game


def curl_seconds(ca, names, parallel):
    config = os.path.join(os.path.dirname(ca), "curl.cfg")
    out = os.path.join(os.path.dirname(ca), "curl_out")
    shutil.rmtree(out, ignore_errors=True)
    with open(config, "w") as f:
        for rel in names:
            f.write('url = "%sfiles/%s"\noutput = "%s/%s"\n' % (base_url(), rel, out, rel))
    args = ["curl", "-s", "--cacert", ca, "--create-dirs", "-K", config]
    if parallel:
        args += ["--parallel", "--parallel-max", "8"]
    start = time.time()
    sh(*args)
    took = time.time() - start
    shutil.rmtree(out, ignore_errors=True)
    return took


def publish_for_tls(work, tree, host=HOST):
    """The tree published below work/www/patch, and a certificate for the
    host from an authority that the Wine prefix trusts until distrusted."""
    patch = publish_dir(work, tree)
    shutil.rmtree(tree)
    www = os.path.join(work, "www")
    os.makedirs(www)
    os.rename(patch, os.path.join(www, "patch"))
    os.chmod(www, 0o755)
    authority = tls_server.Authority(work, "link_ca")
    cert, key = authority.issue("link_server", host)
    authority.trust_in_prefix()
    return www, authority, cert, key


def compare(work, tree, names, label):
    www, authority, cert, key = publish_for_tls(work, tree)
    try:
        for keepalive in (True, False):
            server = Server(work, www, cert, key, keepalive)
            print("round trip: %.1f ms" % round_trip_ms())
            try:
                figures = {}
                connections = {}
                server.connections()  # the checks of its start
                for _ in range(ROUNDS):
                    for n in sorted({1, default_transfers()}):
                        server.connections()  # curl's of the round before
                        took, result, game = worker_run(n)
                        ok = result.done == [(0, len(names))]
                        if not ok:
                            print("  worker N=%d: %s" % (n, result.text.strip().replace("\n", " ")[:300]))
                        game.remove()
                        figures.setdefault("worker N=%d%s" % (n, "" if ok else " (FAILED)"), []).append(took)
                        connections[n] = server.connections()
                    figures.setdefault("curl, one connection", []).append(curl_seconds(authority.pem, names, False))
                    figures.setdefault("curl --parallel-max 8", []).append(curl_seconds(authority.pem, names, True))
                print("%s, %s:" % (label, "keep-alive" if keepalive else "no keep-alive"))
                peer = statistics.median(figures["curl --parallel-max 8"])
                for name, values in figures.items():
                    m = statistics.median(values)
                    print("  %-26s %8.2f s  (%.2f-%.2f; / curl --parallel 8: %.2f)"
                          % (name, m, min(values), max(values), m / peer))
                for n, (count, requests) in sorted(connections.items()):
                    print("  worker N=%d, last round: %d TLS connections for %d requests" % (n, count, requests))
            finally:
                server.stop()
    finally:
        authority.distrust_in_prefix()


def bench_small(work):
    tree = os.path.join(work, "tree")
    names = write_small_tree(tree, SMALL_FILES, 20, lambda i: 1024 + (i * 37) % 8192)
    compare(work, tree, names, "== %d small files over a 40 ms round trip" % SMALL_FILES)


def bench_large(work):
    tree = os.path.join(work, "tree")
    os.makedirs(tree)
    names = ["big%d.pck" % i for i in range(3)]
    for name in names:
        worker_bench.write_big(os.path.join(tree, name), LARGE_MIB * MIB)
    compare(work, tree, names, "== 3 x %d MiB over a 40 ms round trip" % LARGE_MIB)


def bench_restart(work, size=GIB):
    print("== %d MiB file cancelled at 60 %% and started again, over a 40 ms round trip" % (size // MIB))
    tree = os.path.join(work, "tree")
    os.makedirs(tree)
    worker_bench.write_big(os.path.join(tree, "big.pck"), size)
    www, authority, cert, key = publish_for_tls(work, tree)
    server = Server(work, www, cert, key, True)
    served_as = object_name(www, "big.pck")
    try:
        for n in sorted({1, default_transfers()}):
            _, first, game = worker_run(n, "--cancel-at", "2:1:%d" % int(size * 0.6))
            try:
                _, second, _ = worker_run(n, game=game)
                ok = second.done == [(0, 1)] and os.path.getsize(game.file("big.pck")) == size
            finally:
                game.remove()
            sent = server.body_bytes(served_as)
            print("  N=%d: first run silent=%s, restart ok=%s, restart fetched %d bytes = %.0f %% of the file"
                  % (n, first["silent"], ok, sent[-1], 100.0 * sent[-1] / size))
    finally:
        server.stop()
        authority.distrust_in_prefix()


def handshakes_tried_again(game):
    """Run-log lines of handshakes broken off and sent again."""
    return sum(1 for line in game.log().splitlines() if "handshake" in line and "again" in line)


def bench_fails(work):
    n = default_transfers()
    tree = os.path.join(work, "tree")
    names = write_small_tree(tree, SMALL_FILES, 20, lambda i: 1024 + (i * 37) % 8192)
    # The loopback server has a certificate of its own, for its own name.
    www, authority, cert, key = publish_for_tls(work, tree)
    local_cert, local_key = authority.issue("local_server", LOCAL_HOST)
    try:
        for local in (False, True):
            server = Server(work, www, local_cert if local else cert, local_key if local else key, False, local)
            where = "plain loopback" if local else "the 40 ms link"
            print("== %d runs at N=%d, %d small files, HTTPS without keep-alive, on %s (round trip %.1f ms)"
                  % (FAIL_RUNS, n, len(names), where, round_trip_ms(server.host())))
            try:
                failed, seconds, again = 0, [], 0
                for run in range(FAIL_RUNS):
                    took, result, game = worker_run(n, host=server.host())
                    if result.done != [(0, len(names))]:
                        failed += 1
                        print("  run %d failed: %s" % (run + 1, result.text.strip().replace("\n", " ")[:300]))
                    again += handshakes_tried_again(game)
                    seconds.append(took)
                    game.remove()
                print("  failed runs: %d of %d; handshakes tried again: %d; seconds median %.2f (%.2f-%.2f)"
                      % (failed, FAIL_RUNS, again, statistics.median(seconds), min(seconds), max(seconds)))
            finally:
                server.stop()
    finally:
        authority.distrust_in_prefix()


def main(argv):
    benches = {"small": bench_small, "large": bench_large, "restart": bench_restart, "fails": bench_fails}
    if os.environ.get("LINK_BENCH_INSIDE"):
        return bench_setup.run_benches(argv, benches, __doc__, __file__)
    if any(name not in benches for name in argv[1:]):
        raise SystemExit(__doc__)
    # Wine's sockets belong to its server process: the whole Wine set-up
    # (server, display, driver) runs inside the client namespace.
    work = bench_setup.tempfile.mkdtemp(prefix="korvan_link_", dir="/tmp")
    link = Link(work)
    try:
        return subprocess.call(in_ns(CLIENT_NS, sys.executable, os.path.abspath(__file__), *argv[1:]),
                               env=dict(os.environ, LINK_BENCH_INSIDE="1"))
    finally:
        link.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
