"""A server that answers with what no static host sends: chunked encodings
that never end or lie about their sizes, and response headers that never
end. Every request still ends within its bound, memory stays flat, and the
run log names the request that was really made. The bounds are lowered
here (2 s); the time limits below only catch a hang."""
import os
import shutil
import tempfile
import unittest

import korvan_harness as h
import patch_server
import worker_harness as w

BOUND_MS = "2000"
# The hostile bodies come at up to 64 MiB/s here, not as fast as loopback
# goes: the bounds are the same, and the test leaves the machine's cores to
# the tests beside it.
PAUSE = 0.001
HANG_SECONDS = 120
# Far above what a run needs (about 20 MiB under Wine), far below what a
# body read into memory or a header flood kept whole would take.
FLAT_MEMORY = 256 * 1024 * 1024
FILE = os.urandom(1024 * 1024)
FLOOD_BYTES = 16 * 1024 * 1024


def http_get(url, *args):
    return h.http_get(url, *args, timeout=HANG_SECONDS)


class HostileTransfers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="korvan_hostile_")
        w.write_tree(cls.root, {"x.bin": FILE})
        cls.server = patch_server.PatchServer(cls.root).start()
        cls.url = cls.server.base_url + "x.bin"

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.server.clear_faults()

    def tearDown(self):
        self.server.release_stalls()

    def test_hostile_chunked_bodies_end_within_the_bound_with_flat_memory(self):
        # Fetched as the connect phase fetches (into memory, with a cap and a
        # phase deadline) and as a download (streamed, refused past the
        # file's size, with only the receive wait as a bound). Some stacks
        # end such a body early and call it complete; the caller's checks
        # (the cap, the file's size and digest) then refuse it.
        ways = {
            "into memory": (("--cap", "65536", "--phase-deadline", BOUND_MS), 65536),
            "streamed": (("--size", str(len(FILE)), "--piece", str(1 << 30), "--refuse-beyond", str(len(FILE)),
                          "--receive-wait", BOUND_MS), len(FILE)),
        }
        for case, (what, _) in patch_server.HOSTILE_CHUNKED.items():
            for way, (args, most) in ways.items():
                with self.subTest(case=case, way=way, what=what):
                    self.server.set_fault("x.bin", chunked=case, chunk_pause=PAUSE)
                    r = http_get(self.url, *args)
                    self.assertLessEqual(r["bytes"], most, r)
                    self.assertFalse(r["ok"] == 1 and r["sha256"] == w.sha256(FILE), r)
                    self.assertLess(r["peak_working_set"], FLAT_MEMORY, r)
                    self.server.release_stalls()

    def test_a_windows_sized_header_block_is_accepted(self):
        # Windows' WinHTTP takes response headers up to the 64 KiB cap the
        # launcher sets; a static host behind a chatty proxy stays far below.
        self.server.set_fault("x.bin", big_headers=60000)
        r = http_get(self.url)
        self.assertEqual((r["ok"], r["sha256"]), (1, w.sha256(FILE)), r)

    def test_a_header_flood_ends_at_the_header_deadline(self):
        # Header lines as fast as they are taken, far past the 64 KiB cap,
        # then silence: Windows refuses the answer at its cap, Wine keeps
        # reading and keeps every line, and either way the call ends at its
        # deadline.
        self.server.set_fault("x.bin", header_flood=FLOOD_BYTES)
        r = http_get(self.url, "--header-deadline", BOUND_MS)
        self.assertEqual((r["ok"], r["bytes"]), (0, 0), r)


class HostileRun(w.PatchRunCase):
    files = {"a.txt": b"first", "pack/x.pck": FILE}
    entry = True

    def bounded_run(self):
        return self.run_worker("--manifest-deadline", BOUND_MS, "--receive-wait", BOUND_MS,
                               deadline=HANG_SECONDS)

    def run_worker(self, *args, deadline=w.RUN_DEADLINE):
        self.server.requests.clear()
        return w.run_worker(self.server.base_url, self.game, *args, deadline=deadline)

    def log_lines(self, text):
        return [line for line in self.game.log().splitlines() if text in line]

    def test_a_hostile_entry_ends_the_connect_phase_offline_naming_the_entry(self):
        for fault in ({"chunked": "size_64_bits_all_ones", "chunk_pause": PAUSE},
                      {"chunked": "size_line_endless", "chunk_pause": PAUSE}, {"header_flood": FLOOD_BYTES}):
            with self.subTest(fault=fault):
                self.server.clear_faults()
                self.server.set_fault("entry.txt", **fault)
                r = self.bounded_run()
                self.server.release_stalls()
                if "chunked" in fault:  # Wine keeps every header line of a flood: memory is its own
                    self.assertLess(r.num("peak_working_set"), FLAT_MEMORY)
                asked = [p for p, _ in self.server.requests]
                if r.done == [(0, 2)] and "chunked" in fault:
                    # Wine's WinHTTP sometimes ends such a body at once, as
                    # if it were complete (its chunk parser reads a size of
                    # all ones as "none yet"): an entry that does not parse
                    # is no entry, and the signed plain layout is what was
                    # installed, exactly as behind a host that has none.
                    self.assertEqual(asked[:4], ["release.txt", "entry.txt", "manifest.txt", "manifest.sig"])
                    self.assertEqual(self.game.read("pack/x.pck"), FILE)
                else:
                    self.assertEqual((r.done, r.num("phase")), ([(1, 0)], 4), r.text)
                    # A host without a release record answers 404 for it; the
                    # entry is then the one request left to hang on.
                    self.assertEqual(asked, ["release.txt", "entry.txt"])
                    failed = self.log_lines("http GET ")[-1]
                    self.assertIn("/patch/entry.txt failed: its phase's deadline passed", failed)
                    self.assertFalse(self.log_lines("manifest.txt"), self.game.log())
                self.game.remove()
                self.game = w.Game()

    def test_a_hostile_file_fails_its_download_within_the_receive_wait(self):
        name = "objects/" + w.sha256(FILE)
        for case in ("size_64_bits_all_ones", "chunk_overruns", "chunks_trickle", "chunks_endless"):
            with self.subTest(case=case):
                self.server.clear_faults()
                self.server.set_fault(name, chunked=case, chunk_pause=PAUSE)
                r = self.bounded_run()
                self.server.release_stalls()
                self.assertEqual(r.done, [(3, 0)], r.text)
                self.assertEqual(r["status"], "Falhou o download de pack/x.pck (ficheiro incompleto ou alterado).")
                self.assertLess(r.num("peak_working_set"), FLAT_MEMORY)
                self.assertFalse(self.game.exists("pack/x.pck"))
                # What a trickle brought may stay for the next run to continue
                # (it is checked with the rest of the file before an install),
                # never more than the file's size.
                if self.game.exists("pack/x.pck.korpart"):
                    self.assertLessEqual(len(self.game.read("pack/x.pck.korpart")), len(FILE))
                self.assertTrue(self.log_lines("file failed: pack/x.pck from "), self.game.log())
                self.game.remove()
                self.game = w.Game()


if __name__ == "__main__":
    unittest.main()
