"""The operator's whole path as the README describes it, end to end: a patch
key from keygen and a release key from keygen --release, a launcher built
for the patch key and an HTTPS patch server, a release published (trusting
the release key), verified and switched live behind nginx with TLS, a
player's launcher installing it, a second release compared with the first,
switched, rolled back and refreshed, with the same player's launcher
following along and never taking a release older than the last one.

The launcher is built as an operator builds one for a staging server:
scripts/build_release.sh --staging, since the server is on this machine.
"""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import korvan_harness as h
import patch_server
import tls_server
import worker_harness as w

TOOL = w.PATCH_TOOL
# The launcher is bound to a server on this machine, which only a test setup
# may ship.
DEV = "--allow-development"


def tool(*args, check=True):
    r = subprocess.run([TOOL, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if check and r.returncode != 0:
        raise AssertionError("korvan-patch %s failed (%d):\n%s%s" % (args[0], r.returncode,
                                                                    r.stdout, r.stderr))
    return r


def build_launcher(public_key, url, out):
    """A launcher bound to this key and patch server, built as the operator
    builds one for a staging server: the release build with --staging, since
    this server is on the loopback address."""
    env = dict(os.environ, KORVAN_JOBS=os.environ.get("KORVAN_JOBS", "2"))
    r = subprocess.run(["bash", os.path.join(h.SOURCE_DIR, "scripts", "build_release.sh"), "--staging",
                        "--key", public_key, "--url", url, "--out", out],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env)
    if r.returncode != 0:
        raise AssertionError("build_release.sh --staging failed (%d):\n%s" % (r.returncode, r.stderr[-4000:]))
    if "NOT FOR PLAYERS" not in r.stderr or "staging: yes" not in r.stdout.splitlines():
        raise AssertionError("a staging build must say it is not for players:\n" + r.stdout + r.stderr)
    return os.path.join(out, "KorvanLauncher.exe")


def player_run(game_dir, timeout=600):
    """Starts the player's launcher, waits for its update to end, closes it;
    returns the log line of the worker's end."""
    log = os.path.join(game_dir, "config", "launcher_log.txt")
    start = os.path.getsize(log) if os.path.exists(log) else 0
    found = []

    def worker_done():
        if not os.path.exists(log):
            return False
        with open(log, "rb") as f:
            f.seek(start)
            text = f.read().decode("latin-1")
        found[:] = re.findall(r"worker done: code \d+ phase \d+ files \d+", text)
        return bool(found)

    with h.running(os.path.join(game_dir, "KorvanLauncher.exe"), cwd=game_dir) as proc:
        if not w.wait_for(worker_done, timeout=timeout, step=0.1):
            raise AssertionError("the launcher's update did not end")
        h.post_message(h.WINDOW_CLASS, h.WM_CLOSE)
        h.wait_exit(proc)
    return found[0]


def downloads(summary):
    m = re.search(r"downloads (\d+) file\(s\), (\d+) bytes", summary)
    return int(m.group(1)), int(m.group(2))


@unittest.skipUnless(tls_server.available(), "nginx or openssl is not installed")
class OperatorPath(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="korvan_operator_")
        os.chmod(self.work, 0o755)  # nginx's workers read below it
        self.nginx = None
        self.authority = None
        self.game = tempfile.mkdtemp(prefix="korvan_player_")

    def tearDown(self):
        if self.nginx:
            self.nginx.stop()
        if self.authority:
            self.authority.distrust_in_prefix()
        shutil.rmtree(self.work, ignore_errors=True)
        shutil.rmtree(self.game, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def publish(self, client, name, *extra):
        return tool("publish", client, self.path("releases", name), "--key",
                    self.path("keys", "patch_key.secret"), "--version", name,
                    "--release-public", self.path("server-keys", "release_key.public"), DEV, *extra)

    def release(self, command, *args):
        """A release command as the patch server runs it, with its release key."""
        return tool("release", command, *args, "--release-key",
                    self.path("server-keys", "release_key.secret"))

    def status_of(self, port, path):
        """The HTTP status nginx answers for `path`, over its TLS block."""
        r = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                            "--path-as-is", "--cacert", self.authority.pem,
                            "https://localhost:%d%s" % (port, path)],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        return int(r.stdout or 0)

    def test_from_keygen_to_rollback(self):
        # The key, and a launcher built for it and for the HTTPS patch server.
        public = tool("keygen", "--out", self.path("keys")).stdout.strip()
        self.assertRegex(public, "^[0-9a-f]{64}$")
        # The release key lives on the patch server; the patch key never does.
        release_public = tool("keygen", "--release", "--out", self.path("server-keys")).stdout.strip()
        self.assertNotEqual(release_public, public)
        port = patch_server.free_port()
        url = "https://localhost:%d/patch/" % port
        launcher = build_launcher(public, url, self.path("launcher"))
        self.assertEqual(tool("launcher-info", launcher).stdout,
                         "key: %s\nurl: %s\n" % (public, url))

        # Release 1: the client as players should have it, the launcher included.
        client = self.path("client")
        files = {
            "Korvan.exe": os.urandom(150000),
            "pack/world.pck": os.urandom(2 * 1024 * 1024),
            "pack/old.pck": b"an old pack that release 2 no longer lists",
            "launcher/news.txt": "KORVAN-NEWS 1\n[card]\ntitle=Olá\ntitle.en=Hello\n".encode(),
            "launcher/links.txt": b"shop=https://korvan.example.com/shop\n",
        }
        w.write_tree(client, files)
        with open(launcher, "rb") as f:
            files["KorvanLauncher.exe"] = f.read()
        shutil.copy(launcher, os.path.join(client, "KorvanLauncher.exe"))
        self.publish(client, "r1")
        self.assertIn("verify: OK", tool("verify", self.path("releases", "r1"),
                                         "--public-key", public, DEV).stdout)
        os.makedirs(self.path("www"))
        link = self.path("www", "patch")
        switched = self.release("switch", link, self.path("releases", "r1"), "--public-key", public, DEV)
        self.assertIn("previous: (none)", switched.stdout)
        self.assertIn("record: sequence 1, valid until ", switched.stdout)

        # nginx with TLS in front of www/, its certificate from an authority the
        # player's (Wine) system trusts.
        os.makedirs(self.path("tls"))
        self.authority = tls_server.Authority(self.path("tls"), "authority")
        certificate = self.authority.issue("localhost", "localhost")
        self.authority.trust_in_prefix()
        self.nginx = tls_server.Nginx(self.path("www"), [certificate], ports=[port])

        # A player who downloaded only the launcher installs the whole game.
        shutil.copy(launcher, self.game)
        self.assertEqual(player_run(self.game), "worker done: code 0 phase 3 files %d"
                         % (len(files) - 1))
        self.assertEqual(w.read_tree(self.game), files)

        # Release 2: one pack changed, one new file, one no longer listed.
        files2 = dict(files)
        files2["pack/world.pck"] = os.urandom(2 * 1024 * 1024 + 5)
        files2["pack/new.pck"] = b"a new pack"
        del files2["pack/old.pck"]
        os.remove(os.path.join(client, "pack", "old.pck"))
        w.write_tree(client, {"pack/world.pck": files2["pack/world.pck"],
                              "pack/new.pck": files2["pack/new.pck"]})
        published = self.publish(client, "r2", "--against", link)
        diff = tool("diff", link, self.path("releases", "r2"))
        self.assertEqual(published.stdout, diff.stdout)
        self.assertEqual(downloads(diff.stdout), (2, 2 * 1024 * 1024 + 5 + len(b"a new pack")))
        self.assertRegex(diff.stdout, r"no longer listed: 1,.*stay on players' disks.*\n"
                                      r"  \"pack/old\.pck\"")
        switched = self.release("switch", link, self.path("releases", "r2"), "--public-key", public, DEV)
        self.assertIn('previous: "../releases/r1"', switched.stdout)
        # What the switch keeps beside the link, and the rest of the root,
        # are not served: only the patch is.
        self.assertTrue(os.path.exists(self.path("www", "patch.previous")))
        for path in ("/patch.previous", "/patch.records", "/patch", "/", "/patch/../patch.previous"):
            self.assertEqual(self.status_of(port, path), 404, path)
        self.assertEqual(self.status_of(port, "/patch/manifest.sig"), 200)

        # The player's launcher fetches exactly what diff said, and keeps the
        # file that is no longer listed.
        log_before = self.nginx.access_log().count("\n")
        self.assertEqual(player_run(self.game), "worker done: code 0 phase 3 files 2")
        self.assertEqual(w.read_tree(self.game),
                         dict(files2, **{"pack/old.pck": files["pack/old.pck"]}))
        time.sleep(0.2)  # nginx writes its log line after the response
        fetched = sorted(line.split('"')[1].split()[1]
                         for line in self.nginx.access_log().splitlines()[log_before:])
        # The release record, then only immutable names: the manifest and
        # signature it names, and the two files, the changed pack by way of
        # its chunk index and list (it has a copy to compare with).
        with open(self.path("releases", "r2", "release.txt")) as f:
            record = f.read().split()
        with open(self.path("releases", "r2", "manifest.txt")) as f:
            lines = f.read().splitlines()
        index = lines[lines.index(next(l for l in lines if l.endswith(" pack/world.pck"))) + 1].split()[1]
        with open(self.path("releases", "r2", "objects", index), "rb") as f:
            chunk_list = f.read()[20:52].hex()
        objects = [record[7], record[10], w.sha256(files2["pack/new.pck"]), w.sha256(files2["pack/world.pck"]),
                   index, chunk_list]
        self.assertEqual(fetched, sorted(["/patch/release.txt"] + ["/patch/objects/" + h for h in objects]))

        listing = tool("release", "list", self.path("releases"), link, DEV).stdout
        self.assertRegex(listing, r'"r1" .* yes +rollback\n')
        self.assertRegex(listing, r'"r2" .* yes +served\n')

        # Back to release 1: the player gets the old pack again, from a
        # record numbered above release 2's.
        rolled = self.release("rollback", link, DEV)
        self.assertIn('served: "../releases/r1"', rolled.stdout)
        self.assertIn("record: sequence 3,", rolled.stdout)
        self.assertEqual(player_run(self.game), "worker done: code 0 phase 3 files 1")
        self.assertEqual(w.read_tree(self.game)["pack/world.pck"], files["pack/world.pck"])

        # The daily refresh keeps the record from expiring. A copy of release
        # 2's record, still inside its lifetime, is refused from then on: it
        # is older than what the player took.
        with open(self.path("releases", "r2", "release.txt"), "rb") as f:
            record2 = f.read()
        self.assertIn("record: sequence 4,", self.release("refresh", link).stdout)
        self.assertEqual(player_run(self.game), "worker done: code 0 phase 3 files 0")
        with open(self.path("releases", "r1", "release.txt"), "wb") as f:
            f.write(record2)
        self.assertEqual(player_run(self.game), "worker done: code 5 phase 7 files 0")
        with open(os.path.join(self.game, "config", "launcher_log.txt"), "rb") as f:
            self.assertIn(b"release refused: release record 2 is older than release record 4 already accepted",
                          f.read())
        self.assertEqual(w.read_tree(self.game)["pack/world.pck"], files["pack/world.pck"])


if __name__ == "__main__":
    unittest.main()
