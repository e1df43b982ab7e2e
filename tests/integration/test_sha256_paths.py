"""The launcher's and the publishing tool's SHA-256 against sha256sum, on
random files of many sizes, under every code path the library's CPU
detection can pick: the SHA instructions, AVX2, AVX, SSSE3 and plain code.
OPENSSL_ia32cap hides CPU features from the detection, so each path runs on
this machine whatever it has (a path the CPU lacks falls through to the next,
and is then covered by the next row)."""
import os
import random
import shutil
import subprocess
import tempfile
import unittest

import korvan_harness as h
import worker_harness as w

HOST_TOOL = os.path.join(h.HOST_BUILD_DIR, "kt_sha256_files")

# Hidden feature bits: leaf 1 ECX in the high half of the first word (AVX bit
# 28, SSSE3 bit 9), leaf 7 EBX in the second (SHA bit 29, AVX2 bit 5).
PATHS = [
    ("as detected", None),
    ("without SHA instructions", ":~0x20000000"),
    ("without SHA, AVX2", ":~0x20000020"),
    ("without SHA, AVX2, AVX", "~0x1000000000000000:~0x20000020"),
    ("without SHA, AVX2, AVX, SSSE3", "~0x1000020000000000:~0x20000020"),
]

# Around the 64-byte block and the 56-byte padding limit, around the
# launcher's 1 MiB read block, and random sizes in between.
_rng = random.Random(20261231)
SIZES = sorted({0, 1, 3, 55, 56, 57, 63, 64, 65, 111, 119, 120, 127, 128, 129, 191, 192, 1000,
                4095, 4096, 4097, 65535, 65536, 65537, (1 << 20) - 1, 1 << 20, (1 << 20) + 1,
                (1 << 21) + 55} | {_rng.randrange(1, 3 << 20) for _ in range(12)})


class Sha256MatchesSha256sum(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="korvan_sha_")
        cls.files = []
        for size in SIZES:
            path = os.path.join(cls.dir, "f%08d.bin" % size)
            with open(path, "wb") as f:
                f.write(_rng.randbytes(size))
            cls.files.append(path)
        out = subprocess.run(["sha256sum", *cls.files], capture_output=True, text=True, check=True).stdout
        cls.expected = {line.split()[1]: line.split()[0] for line in out.splitlines()}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    @staticmethod
    def digests(out, names):
        got = {}
        for line in out.replace("\r\n", "\n").splitlines():
            digest, _, name = line.partition(" ")
            got[names.get(name, name)] = digest
        return got

    def env(self, mask):
        env = dict(os.environ)
        env.pop("OPENSSL_ia32cap", None)
        if mask is not None:
            env["OPENSSL_ia32cap"] = mask
        return env

    def test_publishing_tool_digest_matches_in_blocks_of_any_size(self):
        for label, mask in PATHS:
            for block in (1 << 20, 4097, 64, 1):
                files = self.files if block >= 64 else [f for f in self.files if os.path.getsize(f) < 70000]
                with self.subTest(path=label, block=block):
                    r = subprocess.run([HOST_TOOL, str(block), *files], env=self.env(mask),
                                       capture_output=True, text=True)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(self.digests(r.stdout, {}), {f: self.expected[f] for f in files})

    def test_launcher_digest_matches(self):
        names = {w.win_path(f): f for f in self.files}
        for label, mask in PATHS:
            with self.subTest(path=label):
                r = subprocess.run(["wine", h.tool("kt_hash_files"), *names], env=h.wine_env(self.env(mask)),
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True)
                self.assertEqual(r.returncode, 0)
                self.assertEqual(self.digests(r.stdout, names), self.expected)


if __name__ == "__main__":
    unittest.main()
