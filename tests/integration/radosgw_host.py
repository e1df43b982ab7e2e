"""Ceph's radosgw on loopback, the S3-compatible object store operators run,
for the tests of releases in a bucket: one monitor, one manager, one OSD
(bluestore on a sparse file) and radosgw with the beast frontend, all in a
temporary folder, in the foreground, stopped and removed afterwards.

Authentication between the daemons is off (nothing but loopback reaches
them); S3 requests are still signed, with a user made for the run. Bring-up
takes about 25 s and 1.4 GB of memory, so a test file brings one up for all
its cases. Starting it fails loudly, naming the daemon's log, when the
machine cannot run Ceph: a test of a bucket never passes without one.

Requests of the tests' own (a bucket, its policy, damage done on purpose)
go through curl's --aws-sigv4, like korvan-patch through libcurl: nothing
is signed by hand.
"""
import hashlib
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.error
import urllib.request
import uuid

import korvan_harness as h
import patch_server

ACCESS_KEY = "KORVANTESTACCESS"
SECRET_KEY = "korvan-test-secret-not-for-use"
REGION = "us-east-1"
EMPTY_SHA256 = hashlib.sha256(b"").hexdigest()

# A bound on each wait for a daemon, against hangs only: bring-up takes
# seconds, far longer on a machine with every core busy.
START_DEADLINE = 600

CONF = """
[global]
fsid = {fsid}
mon host = v2:127.0.0.1:{mon_port}
auth cluster required = none
auth service required = none
auth client required = none
# Without it a client of a monitor with auth none waits 300 s for a mode it
# never gets.
ms mon client mode = crc secure
run dir = {root}/run
admin socket = {root}/run/$name.asok
log file = {root}/log/$name.log
osd pool default size = 1
osd pool default min size = 1
mon allow pool size one = true
mon warn on pool no redundancy = false
osd crush chooseleaf type = 0
osd pool default pg num = 8
osd pool default pgp num = 8
osd pool default pg autoscale mode = off
mon max pg per osd = 1000
# The tests' folders are on whatever disk the machine has.
mon data avail crit = 1
[mon]
mon data = {root}/mon/$cluster-$id
[mgr]
mgr data = {root}/mgr/$cluster-$id
[osd]
osd data = {root}/osd/$cluster-$id
osd objectstore = bluestore
bluestore block path = {root}/osd/block
bluestore block create = true
bluestore block size = 10737418240
osd memory target = 939524096
[client.rgw.korvan]
rgw frontends = beast endpoint=127.0.0.1:{rgw_port}
rgw data = {root}/rgw
"""

DAEMONS = ("ceph-mon", "ceph-mgr", "ceph-osd", "radosgw")


def available():
    """Whether Ceph's packages are installed (scripts/setup.sh installs them)."""
    return all(shutil.which(d) for d in DAEMONS + ("ceph", "monmaptool", "radosgw-admin", "curl"))


class RadosGateway:
    """A one-node Ceph cluster with radosgw. `endpoint` is what
    AWS_ENDPOINT_URL gets; `env()` the environment korvan-patch reads."""

    def __init__(self):
        if not available():
            raise RuntimeError("Ceph is not installed (ceph-mon ceph-mgr ceph-osd radosgw "
                               "ceph-common: scripts/setup.sh installs them); the bucket tests "
                               "cannot run without it")
        self.root = tempfile.mkdtemp(prefix="korvan_ceph_")
        for sub in ("run", "log", "mon", "mgr/ceph-x", "osd/ceph-0", "rgw"):
            os.makedirs(os.path.join(self.root, sub))
        self.conf = os.path.join(self.root, "ceph.conf")
        self.mon_port = patch_server.free_port()
        self.port = patch_server.free_port()
        self.endpoint = "http://127.0.0.1:%d" % self.port
        fsid = str(uuid.uuid4())
        with open(self.conf, "w") as f:
            f.write(CONF.format(fsid=fsid, root=self.root, mon_port=self.mon_port, rgw_port=self.port))
        self.procs = []
        self.started = time.monotonic()
        try:
            self._bring_up(fsid)
        except Exception:
            self.stop()
            raise
        self.bring_up_seconds = time.monotonic() - self.started

    def _run(self, *cmd, timeout=START_DEADLINE):
        r = subprocess.run(list(cmd), capture_output=True, text=True, timeout=timeout,
                           stdin=subprocess.DEVNULL)
        if r.returncode != 0:
            raise RuntimeError("%s failed (%d): %s%s\n%s" % (" ".join(cmd[:3]), r.returncode,
                                                              r.stdout[-2000:], r.stderr[-2000:],
                                                              self.logs()))
        return r.stdout

    def _daemon(self, *cmd):
        # In the foreground (-f), so that stopping it is ending this process.
        proc = subprocess.Popen(list(cmd) + ["-f", "-c", self.conf], stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=h.end_with_parent)
        self.procs.append(proc)
        return proc

    def _ceph(self, *args):
        return self._run("ceph", "-c", self.conf, "--connect-timeout", "120", *args)

    def _wait(self, what, predicate):
        end = time.monotonic() + START_DEADLINE
        while time.monotonic() < end:
            for proc in self.procs:
                if proc.poll() is not None:
                    raise RuntimeError("%s ended (exit %s) while waiting for %s\n%s"
                                       % (proc.args[0], proc.returncode, what, self.logs()))
            if predicate():
                return
            time.sleep(0.2)
        raise RuntimeError("Ceph never got to %s within %d s\n%s" % (what, START_DEADLINE, self.logs()))

    def _bring_up(self, fsid):
        monmap = os.path.join(self.root, "monmap")
        self._run("monmaptool", "--create", "--add", "a", "v2:127.0.0.1:%d" % self.mon_port,
                  "--fsid", fsid, monmap)
        self._run("ceph-mon", "-c", self.conf, "--mkfs", "-i", "a", "--monmap", monmap)
        self._daemon("ceph-mon", "-i", "a")
        self._daemon("ceph-mgr", "-i", "x")
        osd_uuid = str(uuid.uuid4())
        osd_id = self._ceph("osd", "new", osd_uuid).strip()
        self._run("ceph-osd", "-c", self.conf, "-i", osd_id, "--mkfs", "--osd-uuid", osd_uuid)
        self._ceph("osd", "crush", "add", "osd." + osd_id, "1.0", "host=localhost", "root=default")
        self._daemon("ceph-osd", "-i", osd_id)
        self._wait("an OSD that is up", lambda: '"num_up_osds":1' in
                   self._ceph("osd", "stat", "--format", "json").replace(" ", ""))
        self._daemon("radosgw", "-n", "client.rgw.korvan")
        self._wait("radosgw answering on port %d" % self.port, self._answers)
        self._run("radosgw-admin", "-c", self.conf, "-n", "client.rgw.korvan", "user", "create",
                  "--uid=korvan", "--display-name=korvan", "--access-key=" + ACCESS_KEY,
                  "--secret-key=" + SECRET_KEY)

    def _answers(self):
        try:
            with urllib.request.urlopen(self.endpoint + "/", timeout=5) as r:
                return r.status == 200
        except (urllib.error.URLError, OSError):
            return False

    def logs(self):
        out = []
        folder = os.path.join(self.root, "log")
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), errors="replace") as f:
                out.append("--- %s (end)\n%s" % (name, f.read()[-3000:]))
        return "\n".join(out)

    def memory_kib(self):
        """The daemons' resident memory together."""
        total = 0
        for proc in self.procs:
            try:
                with open("/proc/%d/status" % proc.pid) as f:
                    for line in f:
                        if line.startswith("VmRSS:"):
                            total += int(line.split()[1])
            except OSError:
                pass
        return total

    def env(self, extra=None):
        """The environment korvan-patch reads its bucket's credentials from."""
        env = dict(os.environ)
        for name in ("AWS_SESSION_TOKEN", "AWS_PROFILE"):
            env.pop(name, None)
        env.update(AWS_ACCESS_KEY_ID=ACCESS_KEY, AWS_SECRET_ACCESS_KEY=SECRET_KEY,
                   AWS_REGION=REGION, AWS_ENDPOINT_URL=self.endpoint)
        env.update(extra or {})
        return env

    def s3(self, method, path, data=None, headers=None, query=""):
        """One signed request of the test's own through curl: (status, body,
        headers). path is "BUCKET/KEY"; query is already in canonical order."""
        body_file = None
        # curl asks HEAD with -I: "-X HEAD" waits for a body that never comes.
        verb = ["-I"] if method == "HEAD" else ["-X", method]
        cmd = ["curl", "-s", "-S", "-o", "-", "-D", "-", *verb,
               "--aws-sigv4", "aws:amz:%s:s3" % REGION, "--user", ACCESS_KEY + ":" + SECRET_KEY,
               "-H", "x-amz-content-sha256: " + hashlib.sha256(data or b"").hexdigest()]
        if data is not None:
            body_file = tempfile.NamedTemporaryFile(delete=False)
            body_file.write(data)
            body_file.close()
            cmd += ["--data-binary", "@" + body_file.name, "-H", "Content-Type: application/octet-stream"]
        for name, value in (headers or {}).items():
            cmd += ["-H", "%s: %s" % (name, value)]
        cmd.append("%s/%s%s" % (self.endpoint, path, "?" + query if query else ""))
        try:
            r = subprocess.run(cmd, capture_output=True, timeout=300)
        finally:
            if body_file:
                os.unlink(body_file.name)
        head, _, body = r.stdout.partition(b"\r\n\r\n")
        while head.startswith(b"HTTP/1.1 100"):
            head, _, body = body.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1]) if lines and lines[0].startswith("HTTP/") else 0
        found = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            found[name.strip().lower()] = value.strip()
        return status, body, found

    def make_bucket(self, bucket, public_names=()):
        """A bucket whose public may read exactly the given key patterns
        ("PREFIX/entry.txt", "PREFIX/objects/*") and nothing else: no listing,
        so a missing name answers 403."""
        status, body, _ = self.s3("PUT", bucket)
        if status != 200:
            raise RuntimeError("cannot make bucket %s: %d %s" % (bucket, status, body[:300]))
        if public_names:
            policy = {"Version": "2012-10-17", "Statement": [{
                "Sid": "PlayersRead", "Effect": "Allow", "Principal": "*", "Action": ["s3:GetObject"],
                "Resource": ["arn:aws:s3:::%s/%s" % (bucket, name) for name in public_names]}]}
            status, body, _ = self.s3("PUT", bucket, json.dumps(policy).encode(), query="policy=")
            if status not in (200, 204):
                raise RuntimeError("cannot set the policy of %s: %d %s" % (bucket, status, body[:300]))

    def public_url(self, bucket, prefix):
        """The address a player's launcher would be built with, were it
        pointed at the bucket itself."""
        return "%s/%s/%s" % (self.endpoint, bucket, prefix)

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
        for proc in reversed(self.procs):
            try:
                proc.wait(60)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.procs = []
        shutil.rmtree(self.root, ignore_errors=True)
