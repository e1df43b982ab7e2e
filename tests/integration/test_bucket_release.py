"""Releases in S3-compatible object storage: Ceph's radosgw on loopback,
brought up once for every case of this file, with the caching nginx of
docs/cdn/nginx_cache.conf in front of it as players meet it. Releases are
published into local folders and switched into a bucket by korvan-patch;
players are the worker driver under Wine.

Without Ceph this file fails (setUpModule raises): it never passes by
skipping."""
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request

import cdn_host
import radosgw_host
import worker_harness as w

PUBLIC_KEY = "46380eeaf67b73d0a8d46ceb1319214543aec9b5590412e9b924834970da0190"  # tests/keys
DEV = "--allow-development"
PLAYER_NAMES = ("patch/release.txt", "patch/entry.txt", "patch/objects/*")

gateway = None


def setUpModule():
    global gateway
    gateway = radosgw_host.RadosGateway()
    print("radosgw up in %.1f s" % gateway.bring_up_seconds, flush=True)


def tearDownModule():
    if gateway is not None:
        print("radosgw memory at the end: %d MiB" % (gateway.memory_kib() // 1024), flush=True)
        gateway.stop()


def client(release):
    """Twenty files of a few sizes, one of them (pack/p19.pck, 5 % of the
    files) different in every release."""
    files = {"Korvan.exe": b"MZ the game",
             "launcher/news.txt": b"KORVAN-NEWS 1\n[card]\ntitle=bucket\n"}
    for i in range(18):
        files["pack/p%02d.pck" % i] = hashlib.sha256(b"%d" % i).digest() * (1000 + 700 * i)
    files["pack/p19.pck"] = os.urandom(40000) + release.encode()
    return files


class Bucket:
    """One bucket (its own name) and the release folders published for it."""

    count = 0

    def __init__(self, public_names=PLAYER_NAMES):
        Bucket.count += 1
        self.name = "korvan-%d-%d" % (os.getpid(), Bucket.count)
        gateway.make_bucket(self.name, public_names)
        self.address = "s3://%s/patch/" % self.name
        self.work = tempfile.mkdtemp(prefix="korvan_bucket_releases_")
        os.chmod(self.work, 0o755)
        self.files = {}

    def folder(self, release):
        return os.path.join(self.work, "releases", release)

    def publish(self, release, files, against=None):
        tree = os.path.join(self.work, "tree")
        shutil.rmtree(tree, ignore_errors=True)
        w.write_tree(tree, files)
        cmd = ["publish", tree, self.folder(release), "--key", w.SECRET_KEY, "--version", release,
               "--release-public", w.RELEASE_PUBLIC, DEV]
        if against:
            cmd += ["--against", self.folder(against)]
        self.tool(*cmd)
        self.files[release] = dict(files)

    def tool(self, *args, check=True, env=None):
        r = subprocess.run([w.PATCH_TOOL, *args], capture_output=True, text=True,
                           env=gateway.env(env), timeout=900)
        if check and r.returncode != 0:
            raise AssertionError("korvan-patch %s failed (%d):\n%s%s" % (" ".join(args[:2]), r.returncode,
                                                                         r.stdout, r.stderr))
        return r

    def switch(self, release, *extra, check=True):
        return self.tool("release", "switch", self.address, self.folder(release), "--public-key",
                         PUBLIC_KEY, "--release-key", w.RELEASE_KEY, DEV, *extra, check=check)

    def rollback(self, *extra):
        return self.tool("release", "rollback", self.address, "--release-key", w.RELEASE_KEY, *extra)

    def start_switch(self, release, *extra):
        return subprocess.Popen([w.PATCH_TOOL, "release", "switch", self.address, self.folder(release),
                                 "--public-key", PUBLIC_KEY, "--release-key", w.RELEASE_KEY, DEV, *extra],
                                env=gateway.env(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def entry(self, release):
        with open(os.path.join(self.folder(release), "entry.txt"), "rb") as f:
            return f.read()

    def names(self, release):
        """Every objects/ name a release needs: its files, manifest, signature."""
        out = {"objects/" + w.sha256(data) for data in self.files[release].values()}
        return out | {"objects/" + h.decode() for h in re.findall(rb"[0-9a-f]{64}", self.entry(release))}

    def object_bytes(self, names):
        total = 0
        for name in names:
            status, _, headers = gateway.s3("HEAD", "%s/patch/%s" % (self.name, name))
            assert status == 200, (name, status)
            total += int(headers["content-length"])
        return total

    def stored(self):
        """{name below the prefix} in the bucket."""
        status, body, _ = gateway.s3("GET", self.name, query="list-type=2&prefix=patch%2F")
        assert status == 200, body
        return {k.decode()[len("patch/"):] for k in re.findall(rb"<Key>([^<]*)</Key>", body)}

    def served(self, name="entry.txt"):
        """The bytes of entry.txt (or release.txt) in the bucket, or the status."""
        status, body, _ = gateway.s3("GET", "%s/patch/%s" % (self.name, name))
        return body if status == 200 else status

    def sequence(self):
        return w.record_field(self.served("release.txt"), "sequence")

    def public_url(self):
        return gateway.public_url(self.name, "patch/")

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)


def uploaded_bytes(run):
    found = re.search(r"uploaded (\d+) object\(s\), (\d+) bytes", run.stderr)
    assert found, run.stderr
    return int(found.group(1)), int(found.group(2))


class BucketCase(unittest.TestCase):
    def setUp(self):
        self.bucket = Bucket()
        self.games = []

    def tearDown(self):
        for game in self.games:
            game.remove()
        self.bucket.remove()

    def new_game(self):
        game = w.Game()
        self.games.append(game)
        return game

    def assertOnRelease(self, result, game, release):
        self.assertEqual((result.done, result["version"]), ([(0, result.done[0][1])], release), result.text)
        digests = lambda tree: {path: w.sha256(data) for path, data in tree.items()}
        self.assertEqual(digests(w.read_tree(game.path)), digests(self.bucket.files[release]), result.text)


class SwitchesInABucket(BucketCase):
    def test_publish_switch_install_through_a_cache_switch_again_and_roll_back(self):
        b = self.bucket
        b.publish("r1", client("r1"))
        first = b.switch("r1")
        self.assertIn('previous: (none)', first.stdout)
        self.assertIn("record: sequence 1, valid until", first.stdout)
        self.assertEqual(uploaded_bytes(first), (len(b.names("r1")), b.object_bytes(b.names("r1"))))
        self.assertEqual(b.tool("verify", b.address, "--public-key", PUBLIC_KEY, DEV).returncode, 0)
        # What players read carries the lifetime the guide gives it.
        for name, want in (("release.txt", "public, max-age=5"), ("entry.txt", "public, max-age=5"),
                           (sorted(b.names("r1"))[0], "public, max-age=31536000, immutable")):
            with urllib.request.urlopen(b.public_url() + name) as r:
                self.assertEqual(r.headers.get("Cache-Control"), want, name)

        cache = cdn_host.NginxCache(b.public_url())
        try:
            player = self.new_game()
            self.assertOnRelease(w.run_worker(cache.url, player), player, "r1")

            # Release 2 changes one file of twenty: only it, the manifest and
            # the signature travel.
            b.publish("r2", client("r2"), against="r1")
            second = b.switch("r2")
            self.assertIn('previous: version "r1"', second.stdout)
            new = b.names("r2") - b.names("r1")
            self.assertEqual(len(new), 3)
            self.assertEqual(uploaded_bytes(second), (3, b.object_bytes(new)))
            self.assertEqual((b.served(), b.sequence()), (b.entry("r2"), 2))

            # A rollback is a new record, numbered above the last: the player
            # on release 2 follows it back.
            for release, files in (("r2", 1), ("r1", 1), ("r1", 0)):
                if (release, files) == ("r1", 1):
                    back = b.rollback()
                    self.assertIn('served: "%s" (version "r1"' % b.address, back.stdout)
                    self.assertEqual((b.served(), b.sequence()), (b.entry("r1"), 3))
                if files == 0:
                    # The daily refresh: the same release, a new number and expiry.
                    fresh = b.tool("release", "refresh", b.address, "--release-key", w.RELEASE_KEY,
                                   "--valid-for", "12h")
                    self.assertIn("record: sequence 4", fresh.stdout)
                    self.assertEqual(b.served(), b.entry("r1"))
                # The cache keeps the record for the 5 s the bucket says.
                record = b.served("release.txt")
                self.assertTrue(w.wait_for(lambda: cdn_host_get(cache.url + "release.txt") == record,
                                           timeout=120, step=0.5))
                result = w.run_worker(cache.url, player)
                self.assertOnRelease(result, player, release)
                self.assertEqual(result.done, [(0, files)], result.text)  # the one changed file, or none
        finally:
            cache.stop()
        listed = b.tool("release", "list", b.address).stdout
        self.assertRegex(listed, r'refresh\s+"r1".*served')
        self.assertRegex(listed, r'rollback\s+"r1".*served before')
        self.assertRegex(listed, r'switch\s+"r2".*rollback')

    def test_large_files_carry_their_chunk_lists_and_a_prune_keeps_them(self):
        b = self.bucket
        big = os.urandom(3 * 1024 * 1024)

        def chunk_objects(release):
            """The chunk index and list names of the release's large file."""
            with open(os.path.join(b.folder(release), "manifest.txt")) as f:
                index = next(l for l in f.read().splitlines() if l.startswith("chunks ")).split()[1]
            with open(os.path.join(b.folder(release), "objects", index), "rb") as f:
                return {"objects/" + index, "objects/" + f.read()[20:52].hex()}

        b.publish("r1", dict(client("r1"), **{"pack/big.pck": big}))
        b.switch("r1")
        self.assertLessEqual(chunk_objects("r1"), b.stored())
        player = self.new_game()
        self.assertOnRelease(w.run_worker(b.public_url(), player), player, "r1")
        # 50 KB of it change: the player fetches those chunks, as ranges of its object in the bucket.
        changed = big[:1024 * 1024] + os.urandom(50000) + big[1024 * 1024 + 50000:]
        b.publish("r2", dict(client("r2"), **{"pack/big.pck": changed}), against="r1")
        b.switch("r2")
        self.assertLessEqual(chunk_objects("r2"), b.stored())
        result = w.run_worker(b.public_url(), player)
        self.assertOnRelease(result, player, "r2")
        self.assertRegex(player.log(), r"chunks of pack/big\.pck: 0 of \d+ in the partial file")
        self.assertNotIn("fetched whole", player.log())
        b.tool("release", "prune", b.address, "--keep", "1")
        self.assertLessEqual(chunk_objects("r2"), b.stored())
        self.assertEqual(b.tool("verify", b.address, "--public-key", PUBLIC_KEY, DEV).returncode, 0)

    def test_a_switch_refuses_a_release_that_does_not_verify_and_changes_nothing(self):
        b = self.bucket
        b.publish("r1", client("r1"))
        b.switch("r1")
        b.publish("r2", client("r2"), against="r1")
        with open(os.path.join(b.folder("r2"), "files", "pack", "p19.pck"), "ab") as f:
            f.write(b"tampered")
        before = b.stored()
        r = b.switch("r2", check=False)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("does not verify", r.stderr)
        self.assertEqual((b.served(), b.stored()), (b.entry("r1"), before))

    def test_two_switches_at_once_exactly_one_wins_and_the_other_is_told(self):
        b = self.bucket
        b.publish("r1", client("r1"))
        b.switch("r1")
        b.publish("a", client("a"), against="r1")
        b.publish("b", client("b"), against="r1")
        procs = {name: b.start_switch(name) for name in ("a", "b")}
        outcomes = {name: (p.wait(900), p.stdout.read(), p.stderr.read()) for name, p in procs.items()}
        for p in procs.values():
            p.stdout.close()
            p.stderr.close()
        winners = [name for name, (code, _, _) in outcomes.items() if code == 0]
        self.assertEqual(len(winners), 1, outcomes)
        loser = "b" if winners == ["a"] else "a"
        self.assertIn("Nothing was switched", outcomes[loser][2])
        self.assertEqual(b.served(), b.entry(winners[0]))
        self.assertEqual(b.tool("verify", b.address, "--public-key", PUBLIC_KEY, DEV).returncode, 0)

    def test_a_record_replaced_behind_a_waiting_switch_is_never_overwritten(self):
        # Another operator's tool (that knows nothing of the lock) replaces
        # the record while this switch waits for the lock held by a command
        # on another machine: the switch gives up and says so.
        b = self.bucket
        b.publish("r1", client("r1"))
        b.publish("r2", client("r2"), against="r1")
        b.switch("r1")
        lock = b"korvan-release-lock 1\ncommand release prune\nhost elsewhere\npid 1\nsince 0\n"
        self.assertEqual(gateway.s3("PUT", "%s/patch/release.lock" % b.name, lock)[0], 200)
        proc = b.start_switch("r2")
        try:
            # It says that it waits once it has read the record.
            line = proc.stderr.readline()
            while line and "waiting for" not in line:
                line = proc.stderr.readline()
            self.assertIn('"release prune" on "elsewhere"', line)
            by_hand = b"KORVAN-RELEASE 1\nwritten by another tool\n"
            gateway.s3("PUT", "%s/patch/release.txt" % b.name, by_hand, {"Cache-Control": "public, max-age=5"})
            gateway.s3("DELETE", "%s/patch/release.lock" % b.name)
            code = proc.wait(900)
            rest = proc.stderr.read()
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()
            proc.stderr.close()
        self.assertEqual(code, 1, rest)
        self.assertIn("changed while release switch waited for its turn", rest)
        self.assertEqual((b.served("release.txt"), b.served()), (by_hand, b.entry("r1")))

    def test_prune_deletes_only_what_no_kept_release_names(self):
        b = self.bucket
        for name, against in (("r1", None), ("r2", "r1"), ("r3", "r2")):
            b.publish(name, client(name), against=against)
            b.switch(name)
        # What a switch that failed left behind, and what no release names.
        stray = os.urandom(12345)
        stray_name = "objects/" + w.sha256(stray)
        self.assertEqual(gateway.s3("PUT", "%s/patch/%s" % (b.name, stray_name), stray)[0], 200)
        before = b.stored()
        pruned = b.tool("release", "prune", b.address, "--keep", "1")
        self.assertEqual(pruned.stdout.count("deleted "), 1, pruned.stdout)
        self.assertIn('deleted "%s" (12345 bytes)' % stray_name, pruned.stdout)
        self.assertIn("12345 bytes freed", pruned.stdout)
        # Every record was served within the margin (a day): all three kept.
        self.assertEqual(b.stored(), before - {stray_name})
        for release in ("r1", "r2", "r3"):
            self.assertLessEqual(b.names(release), b.stored(), release)
        # And what is kept still serves: a rollback, and players.
        b.rollback()
        self.assertEqual(b.tool("verify", b.address, "--public-key", PUBLIC_KEY, DEV).returncode, 0)
        player = self.new_game()
        self.assertOnRelease(w.run_worker(b.public_url(), player), player, "r2")

    def test_verify_finds_a_deleted_object_and_a_name_without_its_header(self):
        b = self.bucket
        b.publish("r1", client("r1"))
        b.switch("r1")
        files = b.files["r1"]
        gone = "objects/" + w.sha256(files["pack/p03.pck"])
        bare = "objects/" + w.sha256(files["pack/p07.pck"])
        self.assertEqual(gateway.s3("DELETE", "%s/patch/%s" % (b.name, gone))[0], 204)
        # The same bytes again without Cache-Control, as a generic tool's
        # later upload or in-place update leaves them.
        self.assertEqual(gateway.s3("PUT", "%s/patch/%s" % (b.name, bare), files["pack/p07.pck"])[0], 200)
        r = b.tool("verify", b.address, "--public-key", PUBLIC_KEY, DEV, check=False)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        problems = [line for line in r.stdout.splitlines() if line.startswith("problem: ")]
        self.assertEqual(len(problems), 2, r.stdout)
        self.assertIn('"%s" is missing from the bucket' % gone, r.stdout)
        self.assertIn('"%s" has no Cache-Control, it needs "public, max-age=31536000, immutable"' % bare,
                      r.stdout)
        self.assertIn("verify: 2 problem(s)", r.stdout)


class CredentialsAndPlainLayout(BucketCase):
    def test_credentials_come_from_the_environment_and_are_never_printed(self):
        b = self.bucket
        b.publish("r1", client("r1"))
        wrong = "not-the-secret-%d" % os.getpid()
        r = b.tool("release", "switch", b.address, b.folder("r1"), "--public-key", PUBLIC_KEY,
                   "--release-key", w.RELEASE_KEY, DEV, check=False, env={"AWS_SECRET_ACCESS_KEY": wrong})
        self.assertEqual(r.returncode, 1)
        self.assertIn("SignatureDoesNotMatch", r.stderr)
        for secret in (wrong, radosgw_host.SECRET_KEY):
            self.assertNotIn(secret, r.stdout + r.stderr)
        r = b.tool("release", "list", b.address, check=False, env={"AWS_ACCESS_KEY_ID": ""})
        self.assertEqual(r.returncode, 1)
        self.assertIn("set AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY", r.stderr)
        r = b.tool("release", "list", "s3://key:secret@%s/patch/" % b.name, check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("credentials never go into the address", r.stderr)
        self.assertEqual((b.served(), b.served("release.txt")), (404, 404))

    def test_a_public_bucket_answers_403_for_a_missing_record_and_the_launcher_reads_the_plain_layout(self):
        b = Bucket(PLAYER_NAMES + ("patch/manifest.txt", "patch/manifest.sig", "patch/files/*"))
        self.addCleanup(b.remove)
        self.bucket = b
        b.publish("r1", client("r1"))
        r = b.switch("r1", "--plain-layout")
        self.assertEqual(r.returncode, 0)
        self.assertTrue({"manifest.txt", "manifest.sig", "files/pack/p19.pck"} <= b.stored())
        self.assertEqual(b.tool("verify", b.address, "--public-key", PUBLIC_KEY, DEV).returncode, 0)
        # A bucket that holds only the plain layout, as one uploaded by hand.
        for name in ("release.txt", "entry.txt"):
            self.assertEqual(gateway.s3("DELETE", "%s/patch/%s" % (b.name, name))[0], 204)
            with self.assertRaises(urllib.error.HTTPError) as refused:
                urllib.request.urlopen(b.public_url() + name)
            self.assertEqual(refused.exception.code, 403)
        player = self.new_game()
        result = w.run_worker(b.public_url(), player)
        self.assertOnRelease(result, player, "r1")
        self.assertIn("release.txt failed: HTTP status 403", player.log())
        self.assertIn("entry.txt failed: HTTP status 403", player.log())


def cdn_host_get(url):
    try:
        with urllib.request.urlopen(url, timeout=30) as r:
            return r.read()
    except (urllib.error.URLError, OSError):
        return None


if __name__ == "__main__":
    unittest.main()
