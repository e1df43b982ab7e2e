"""The update worker bringing a game folder in line with a signed patch: run
for real under Wine (kt_run_worker.exe) against the patch server, in
temporary game folders."""
import os
import shutil
import time
import unittest

import patch_server
import worker_harness as w

FILES = {
    "Korvan.exe": os.urandom(200000),
    "pack/x.pck": os.urandom(3 * 1024 * 1024 + 17),
    "data/my file.txt": b"a path with an inner space",
    "launcher/news.txt": "title=Notícias\n".encode("utf-8"),
    "empty.dat": b"",
    "deep/a/b/c/d.bin": os.urandom(1000),
}
# A server without a release record or entry.txt (404 both) is read the
# plain way by a launcher that never took a record.
CONTROL = ["release.txt", "entry.txt", "manifest.txt", "manifest.sig"]


class WorkerTestCase(w.PatchRunCase):
    files = FILES
    version = "2026.12.12-001"

    def sync(self):
        r = self.run_worker()
        self.assertEqual(r.done, [(0, len(self.files))], r.text)
        return r


class Synchronise(WorkerTestCase):
    def test_fresh_folder_matches_the_patch_and_a_second_run_downloads_nothing(self):
        r = self.sync()
        self.assertEqual((r.num("phase"), r.num("running")), (3, 0))
        # Nothing to hash, so the check leaves the (empty) cache alone; the
        # installs change it, and it is saved once at the end.
        self.assertEqual(r.runs[0]["saves"], 1)
        self.assertEqual(r["version"], "2026.12.12-001")
        self.assertEqual(self.game.tree(), self.files)
        self.assertEqual(self.server.paths_requested()[:4], CONTROL)
        self.assertEqual(sorted(self.server.paths_requested()[4:]), sorted("files/" + p for p in self.files))
        self.assertEqual(sorted(self.game.cache_paths()), sorted(self.files))
        self.assertIn("worker done: code 0 phase 3 files %d" % len(self.files), self.game.log())

        r = self.run_worker()
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 0}])
        self.assertEqual(self.server.paths_requested(), CONTROL)
        self.assertEqual(self.game.tree(), self.files)

    def test_up_to_date_folder_with_a_valid_cache_reads_no_file(self):
        self.sync()
        cache_before = self.game.cache_text()
        # Nobody may even read them now: any attempt to hash one would fail
        # and put it on the download list.
        held = w.HeldFiles(self.game, list(self.files), share="none")
        try:
            r = self.run_worker()
        finally:
            held.release()
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 0}])
        self.assertEqual(r.num("phase"), 3)
        self.assertEqual(self.server.paths_requested(), CONTROL)
        self.assertEqual(self.game.cache_text(), cache_before)

    def test_local_names_in_other_letter_case_are_the_listed_files(self):
        # Windows ignores letter case: a folder listing that spells the names
        # otherwise still vouches for them, and nothing is fetched or read.
        self.sync()
        os.rename(self.game.file("pack/x.pck"), self.game.file("pack/X.PCK"))
        os.rename(self.game.file("pack"), self.game.file("PACK"))
        os.rename(self.game.file("Korvan.exe"), self.game.file("KORVAN.EXE"))
        r = self.run_worker()
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 0}])
        self.assertEqual(self.server.paths_requested(), CONTROL)

    def test_files_not_in_the_manifest_are_left_alone(self):
        self.game.write("saves/hero.sav", b"progress")
        self.game.write("Korvan.exe", b"an older game")
        self.sync()
        self.assertEqual(self.game.read("saves/hero.sav"), b"progress")
        self.assertEqual(self.game.read("Korvan.exe"), self.files["Korvan.exe"])

    def test_touched_file_is_hashed_again_but_not_downloaded(self):
        self.sync()
        p = self.game.file("deep/a/b/c/d.bin")
        os.utime(p, ns=(time.time_ns(), time.time_ns() - 3600 * 10**9))
        r = self.run_worker()
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 1, "saves": 1}])
        self.assertTrue(r.hashed_files[0].endswith("deep\\a\\b\\c\\d.bin"), r.hashed_files)
        self.assertEqual(self.server.paths_requested(), CONTROL)
        # The entry now carries the new time: the next run trusts it again.
        self.assertEqual(self.run_worker().runs[0]["hashed"], 0)

    def test_same_size_and_time_change_is_found_only_by_a_repair(self):
        self.sync()
        p = self.game.file("pack/x.pck")
        stat = os.stat(p)
        with open(p, "r+b") as f:
            f.write(b"\0" * 16)
        os.utime(p, ns=(stat.st_atime_ns, stat.st_mtime_ns))
        with open(self.game.file("config/launcher_cache.txt"), "ab") as f:
            f.write(b"%s 5 6 gone/old.txt\r\n" % (b"0" * 64))

        r = self.run_worker()
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 0}])
        self.assertNotEqual(self.game.read("pack/x.pck"), self.files["pack/x.pck"])
        self.assertIn("gone/old.txt", self.game.cache_paths())  # entries are never dropped

        r = self.run_worker("--repair")
        # Every present file of the right size is hashed, the empty one included.
        self.assertEqual(r.runs, [{"done": 0, "files": 1, "hashed": len(self.files), "saves": 2}])
        self.assertEqual(self.game.read("pack/x.pck"), self.files["pack/x.pck"])
        self.assertEqual(self.server.paths_requested(), CONTROL + ["files/pack/x.pck"])
        # A repair starts from an empty map: only what it checked is saved.
        self.assertEqual(sorted(self.game.cache_paths()), sorted(self.files))

    def test_repair_during_a_run_does_nothing_and_after_it_rehashes_everything(self):
        self.sync()
        self.server.set_fault("manifest.txt", stall=1.0, times=1)  # keeps the first run busy
        r = self.run_worker("--repair-during", "--then-repair")
        self.assertEqual([r["repair_during_" + k] for k in ("running", "flag", "progress_kept")],
                         ["1", "0", "1"])
        self.assertEqual(r["repair_started"], "1")
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 0},
                                  {"done": 0, "files": 0, "hashed": len(self.files), "saves": 1}])

    def test_wrong_size_file_is_downloaded_without_being_hashed(self):
        self.game.write("pack/x.pck", b"short")                   # wrong size
        self.game.write("Korvan.exe", b"\0" * len(self.files["Korvan.exe"]))  # right size, wrong bytes
        # Stop at the first download so the cache on disk shows the check alone.
        self.server.set_fault("files/Korvan.exe", status=404)
        self.server.set_fault("files/pack/x.pck", status=404)
        r = self.run_worker()
        self.assertEqual(r.done, [(3, 0)])
        self.assertEqual(len(r.hashed_files), 1, r.hashed_files)
        self.assertTrue(r.hashed_files[0].endswith("\\Korvan.exe"))
        self.assertEqual(self.game.cache_paths(), ["Korvan.exe"])
        self.assertEqual(self.game.read("pack/x.pck"), b"short")


class PartialFiles(WorkerTestCase):
    files = {"pack/x.pck": os.urandom(2 * 1024 * 1024)}

    def test_manifest_path_maps_to_a_local_path_through_its_partial_file(self):
        half = 1024 * 1024
        # From the moment the worker has the first half, the server holds the
        # second back until the test has looked (50 s at the most, within
        # the worker's 60 s receive wait); the worker may take long to get
        # there, so the look starts when the server has reached its pause.
        self.server.set_fault("files/pack/x.pck", stall=50, stall_at=half)
        proc = w.start_worker(self.server.base_url, self.game)
        partial = self.game.file("pack/x.pck.korpart")
        try:
            reached = self.server.stall_reached.wait(w.RUN_DEADLINE)
            seen = reached and w.wait_for(
                lambda: os.path.exists(partial) and os.path.getsize(partial) == half, timeout=50)
            target_during = self.game.exists("pack/x.pck")
        finally:
            self.server.release_stalls()
            r = w.finish_worker(proc)
        self.assertTrue(seen, "no partial file pack/x.pck.korpart of the bytes so far")
        self.assertFalse(target_during)
        self.assertEqual(r.done, [(0, 1)])
        self.assertEqual(r["status"], "x.pck")
        self.assertIn("files/pack/x.pck", self.server.paths_requested())
        self.assertEqual(self.game.tree(), self.files)


class CancelledCheck(WorkerTestCase):
    """The second entry is a gibibyte of zeros, already in the game folder:
    hashing it takes seconds, a wide window for the cancel to land in."""
    A = os.urandom(3000000)
    B_SIZE = 1 << 30

    def setUp(self):
        self.files = {"a_wrong_size.bin": self.A}
        super().setUp()
        self.patch.publish_manifest(("KORVAN-PATCH 1\nversion %s\n" % self.version +
                                     w.manifest_line("a_wrong_size.bin", self.A) +
                                     "file %s %d b_big.bin\n" % (w.zeros_sha256(self.B_SIZE), self.B_SIZE))
                                    .encode())

    def test_cancel_while_hashing_ends_silently_without_saving(self):
        self.game.write("a_wrong_size.bin", b"x")
        w.write_zeros(self.game.file("b_big.bin"), self.B_SIZE)
        a_size, b_size = len(self.A), self.B_SIZE
        # Cancel as soon as the second entry is being checked: by then the
        # wrong-size entry has counted as checked in one step.
        r = self.run_worker("--cancel-at", "1:2:%d" % a_size)
        self.assertEqual(r.done, [])
        self.assertEqual(r["silent"], "1")
        self.assertEqual((r.num("phase"), r.num("running"), r.num("current")), (1, 1, 2))
        self.assertGreaterEqual(r.num("done_bytes"), a_size)
        self.assertLess(r.num("done_bytes"), a_size + b_size)  # stopped within the hash
        self.assertEqual(r.num("total"), a_size + b_size)
        self.assertEqual([os.path.basename(p.replace("\\", "/")) for p in r.hashed_files], ["b_big.bin"])
        self.assertEqual(r.num("cache_saves"), 0)
        self.assertIsNone(self.game.cache_text())
        self.assertNotIn("worker done", self.game.log())
        self.assertEqual(self.game.read("a_wrong_size.bin"), b"x")


class DeepGameFolder(w.PatchRunCase):
    """A 240-byte manifest path below a game folder of over 200 characters:
    with ".korpart", far past the classic 260-character limit of Windows
    paths. Wine does not enforce that limit; this shows the long forms the
    launcher uses reach the same files."""
    LONG = "p" * 110 + "/" + "q" * 129
    files = {LONG: os.urandom(70000), "Korvan.exe": b"the game"}

    def setUp(self):
        super().setUp()
        root = self.game.path
        self.addCleanup(shutil.rmtree, root, True)
        deep = root
        while len(w.win_path(deep)) < 210:
            deep = os.path.join(deep, "d" * 40)
        os.makedirs(deep)
        self.game.path = deep

    def test_deep_folder_is_synchronised_checked_and_repaired(self):
        self.assertEqual(len(self.LONG), 240)
        self.assertGreater(len(w.win_path(self.game.file(self.LONG))) + len(".korpart"), 450)
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 2)], r.text)
        self.assertEqual(self.game.tree(), self.files)
        self.assertEqual(sorted(self.game.cache_paths()), sorted(self.files))
        r = self.run_worker()
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 0, "saves": 0}])
        r = self.run_worker("--repair")
        self.assertEqual(r.runs, [{"done": 0, "files": 0, "hashed": 2, "saves": 1}])
        self.assertEqual(self.game.tree(), self.files)


if __name__ == "__main__":
    unittest.main()
