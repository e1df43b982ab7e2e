"""The release build: refusals, the read-back of what the launcher trusts,
signing, and that a signed release is still the same build underneath."""
import hashlib
import os
import re
import shutil
import tempfile
import unittest

from build_support import JOBS, SOURCE_DIR, describe_differences, run

SCRIPT = os.path.join(SOURCE_DIR, "scripts", "build_release.sh")


def read_or_none(path, mode="rb"):
    if not os.path.exists(path):
        return None
    with open(path, mode) as f:
        return f.read()


# A libsodium secret key is the seed followed by the public key.
DEV_PUBLIC_KEY = read_or_none(os.path.join(SOURCE_DIR, "tests", "keys", "test_patch_key.secret"), "r").strip()[64:]
OTHER_KEY = hashlib.sha256(b"an operator's own key").hexdigest()
URL = "https://patch.example.com/korvan/patch/"
PUBLISHER = "Valdor Games Ltda."


def release_build(*args):
    return run(["bash", SCRIPT, *args], cwd=SOURCE_DIR, env=dict(os.environ, KORVAN_JOBS=JOBS))


def output_fields(stdout):
    """The "name: value" lines of the release build's report."""
    return dict(line.split(": ", 1) for line in stdout.splitlines() if ": " in line)


class ReleaseBuildRefusalTest(unittest.TestCase):
    """Settings that would hand players a launcher nobody should ship are
    refused before anything is built or written."""

    CASES = [
        # (what, arguments, exit code, words the message must contain)
        ("development key", ["--key", DEV_PUBLIC_KEY, "--url", URL], 1, "development key"),
        ("development key in capitals", ["--key", DEV_PUBLIC_KEY.upper(), "--url", URL], 1, "development key"),
        ("malformed key", ["--key", "abc123", "--url", URL], 1, "64 hexadecimal digits"),
        ("development server", ["--key", OTHER_KEY, "--url", "http://127.0.0.1:8477/patch/"], 1, "loopback"),
        ("localhost", ["--key", OTHER_KEY, "--url", "https://localhost/patch/"], 1, "local name"),
        ("IPv6 loopback", ["--key", OTHER_KEY, "--url", "https://[::1]:8443/patch/"], 1, "loopback"),
        ("private network", ["--key", OTHER_KEY, "--url", "https://192.168.1.20/patch/"], 1, "private"),
        ("short loopback form", ["--key", OTHER_KEY, "--url", "http://127.1/patch/"], 1, "numeric form"),
        ("intranet name", ["--key", OTHER_KEY, "--url", "https://patchhost/patch/"], 1, "local name"),
        ("not a patch URL", ["--key", OTHER_KEY, "--url", "https://patch.example.com/files/"], 1, "ending in /patch/"),
        ("certificate without key", ["--key", OTHER_KEY, "--url", URL, "--sign-cert", "/nonexistent.pem"], 2,
         "both --sign-cert and --sign-key"),
        ("no URL", ["--key", OTHER_KEY], 2, "--url is required"),
        # A server players cannot reach is the staging switch's business,
        # and the refusal says so; the switch lets nothing else through.
        ("development server without --staging", ["--key", OTHER_KEY, "--url", "http://127.0.0.1:8477/patch/"], 1,
         "takes --staging"),
        ("staging with the development key", ["--staging", "--key", DEV_PUBLIC_KEY, "--url", "http://127.0.0.1:8477/patch/"],
         1, "development key"),
        ("staging without a patch URL", ["--staging", "--key", OTHER_KEY, "--url", "http://127.0.0.1:8477/files/"], 1,
         "ending in /patch/"),
    ]

    def test_refusals_write_nothing(self):
        work = tempfile.mkdtemp(prefix="korvan-release-refusal-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        for what, args, code, words in self.CASES:
            with self.subTest(what):
                out = os.path.join(work, "out")
                result = release_build(*args, "--out", out)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(words, result.stderr)
                self.assertFalse(os.path.exists(out), "the refused build made its output folder")

    def test_output_never_goes_into_the_test_tree(self):
        out = os.path.join(SOURCE_DIR, "build", "windows", "release")
        existed = os.path.exists(out)
        result = release_build("--key", OTHER_KEY, "--url", URL, "--out", out)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("build/windows", result.stderr)
        self.assertEqual(os.path.exists(out), existed)


class ReleaseBuildTest(unittest.TestCase):
    """One unsigned and one signed release build with the same settings, each
    in its own fresh folder."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="korvan-release-")
        cert, key = os.path.join(cls.work, "cert.pem"), os.path.join(cls.work, "key.pem")
        # A throw-away code-signing certificate: the signature then verifies
        # against this certificate as its only trusted root.
        made = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-keyout", key, "-out", cert, "-subj", "/CN=Korvan release test",
                    "-addext", "extendedKeyUsage=codeSigning", "-addext", "keyUsage=digitalSignature"])
        if made.returncode != 0:
            raise AssertionError("openssl could not make the test certificate:\n" + made.stderr)
        cls.cert = cert
        windows_cache = os.path.join(SOURCE_DIR, "build", "windows", "CMakeCache.txt")
        cls.cache_before = read_or_none(windows_cache)
        settings = ["--key", OTHER_KEY, "--url", URL, "--publisher", PUBLISHER, "--file-version", "2.3.4"]
        cls.unsigned = release_build(*settings, "--out", os.path.join(cls.work, "unsigned"))
        cls.signed = release_build(*settings, "--out", os.path.join(cls.work, "signed"),
                                   "--sign-cert", cert, "--sign-key", key)
        cls.cache_after = read_or_none(windows_cache)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def launcher(self, kind):
        return os.path.join(self.work, kind, "KorvanLauncher.exe")

    def test_builds_succeed_and_end_with_what_the_launcher_trusts(self):
        for kind, result in (("unsigned", self.unsigned), ("signed", self.signed)):
            with self.subTest(kind):
                self.assertEqual(result.returncode, 0, result.stderr)
                last = result.stdout.splitlines()[-2:]
                self.assertEqual(last, ["key: " + OTHER_KEY, "url: " + URL])
                fields = output_fields(result.stdout)
                self.assertEqual(fields["launcher"], self.launcher(kind))
                with open(self.launcher(kind), "rb") as f:
                    self.assertEqual(fields["sha256"], hashlib.sha256(f.read()).hexdigest())

    def test_signature_verifies_and_covers_the_unsigned_build(self):
        self.assertEqual(self.signed.returncode, 0, self.signed.stderr)
        verify = run(["osslsigncode", "verify", "-CAfile", self.cert, "-in", self.launcher("signed")])
        self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
        self.assertNotEqual(run(["osslsigncode", "verify", "-CAfile", self.cert, "-in",
                                 self.launcher("unsigned")]).returncode, 0)
        # What a rebuild reproduces is the unsigned launcher: removing the
        # signature must give exactly its bytes, and the report names them.
        stripped = os.path.join(self.work, "stripped.exe")
        removed = run(["osslsigncode", "remove-signature", "-in", self.launcher("signed"), "-out", stripped])
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        with open(stripped, "rb") as f:
            stripped_bytes = f.read()
        with open(self.launcher("unsigned"), "rb") as f:
            unsigned_bytes = f.read()
        if stripped_bytes != unsigned_bytes:
            self.fail("the signed launcher without its signature differs from the unsigned build:\n"
                      + describe_differences(unsigned_bytes, stripped_bytes))
        self.assertEqual(output_fields(self.signed.stdout)["sha256 unsigned"],
                         hashlib.sha256(unsigned_bytes).hexdigest())

    def test_version_resource_carries_the_settings(self):
        self.assertEqual(self.unsigned.returncode, 0, self.unsigned.stderr)
        rc = run(["x86_64-w64-mingw32-windres", "-i", self.launcher("unsigned"), "-O", "rc"])
        self.assertEqual(rc.returncode, 0, rc.stderr)
        values = dict(re.findall(r'VALUE "(\w+)", L?"([^"]*)"', rc.stdout))
        self.assertEqual(values.get("CompanyName"), PUBLISHER)
        self.assertEqual(values.get("FileVersion"), "2.3.4.0")
        self.assertEqual(values.get("OriginalFilename"), "KorvanLauncher.exe")
        self.assertIn("FILEVERSION 2, 3, 4, 0", rc.stdout)

    def test_development_tree_is_left_alone(self):
        self.assertEqual(self.cache_before, self.cache_after)


if __name__ == "__main__":
    unittest.main()
