"""How a run of the update worker ends when something goes wrong: every row
of its failure table, run for real under Wine against the patch server."""
import os
import resource
import signal
import subprocess
import unittest

import patch_server
import worker_harness as w

LOOKING = "A procurar atualizações…"
FILES = {
    "a.txt": b"first file, installed before the failing one",
    "pack/x.pck": os.urandom(700000),
}
OLD_PCK = b"old pack of another size"


class FailureCase(w.PatchRunCase):
    files = FILES

    def assertNothingWritten(self):
        self.assertIsNone(self.game.cache_text())
        self.assertEqual(w.read_tree(self.game.path, skip=()), {"config/launcher_log.txt": self.game.log().encode("latin-1")})


class NoManifest(FailureCase):
    def test_unreachable_server_is_offline_and_writes_nothing(self):
        r = w.run_worker("http://127.0.0.1:%d/patch/" % patch_server.free_port(), self.game)
        self.assertEqual(r.done, [(1, 0)])
        self.assertEqual((r.num("phase"), r.num("running"), r["status"]), (4, 0, LOOKING))
        self.assertEqual([r.num(k) for k in ("current", "count", "done_bytes", "total")], [0, 0, 0, 0])
        self.assertNothingWritten()
        self.assertIn("worker done: code 1 phase 4 files 0", self.game.log())

    def test_manifest_or_signature_not_fetched_is_offline(self):
        sig = self.patch.read("manifest.sig").rstrip(b"\r\n")
        cases = {
            "manifest 404": ("manifest.txt", {"status": 404}),
            "manifest 500": ("manifest.txt", {"status": 500}),
            "signature 404": ("manifest.sig", {"status": 404}),
            "signature 503": ("manifest.sig", {"status": 503}),
            "manifest over 4 MiB": ("manifest.txt", {"body": self.patch.read("manifest.txt") + b"#" * (4 * 1024 * 1024)}),
            # Valid digits and trailing spaces, which would verify, but one byte over the cap.
            "signature of 1,025 bytes": ("manifest.sig", {"body": sig + b" " * (1025 - len(sig))}),
        }
        for name, (path, fault) in cases.items():
            with self.subTest(name):
                self.server.clear_faults()
                self.server.set_fault(path, **fault)
                r = self.run_worker()
                self.assertEqual((r.done, r.num("phase"), r["status"]), ([(1, 0)], 4, LOOKING))
                self.assertEqual(r["version"], "")
                self.assertNothingWritten()

    def test_signature_of_exactly_1024_bytes_is_fetched(self):
        sig = self.patch.read("manifest.sig").rstrip(b"\r\n")
        self.server.set_fault("manifest.sig", body=sig + b" " * (1024 - len(sig)))
        self.assertEqual(self.run_worker().done, [(0, 2)])


class BadSignature(FailureCase):
    def test_unsigned_or_malformed_manifest_is_badsig_and_writes_nothing(self):
        data = FILES["a.txt"]
        good = self.patch.read("manifest.txt")
        other = w.Patch().publish({"other.txt": b"another patch"})
        try:
            other_sig = other.read("manifest.sig")
        finally:
            other.remove()
        signed = {
            "upper-case hash": "KORVAN-PATCH 1\n" + w.manifest_line("a.txt", data, digest=w.sha256(data).upper()),
            "no file lines": "KORVAN-PATCH 1\nversion 1\n",
            "unsafe path": "KORVAN-PATCH 1\n" + w.manifest_line("../a.txt", data),
            "CR LF header": "KORVAN-PATCH 1\r\n" + w.manifest_line("a.txt", data),
            # Names no Windows folder should be given through \\?\, and a
            # file in the way of another one's partial file.
            "device name": "KORVAN-PATCH 1\n" + w.manifest_line("a.txt", data) + w.manifest_line("sub/Aux.txt", data),
            "a file and its partial file": ("KORVAN-PATCH 1\n" + w.manifest_line("a.txt", data)
                                            + w.manifest_line("a.txt.korpart", data)),
        }
        served = {
            "signature of another manifest": {"manifest.sig": {"body": other_sig}},
            "manifest changed in transit": {"manifest.txt": {"body": good + b"\n"}},
            "signature with a leading space": {"manifest.sig": {"body": b" " + self.patch.read("manifest.sig")}},
        }
        for name in list(signed) + list(served):
            with self.subTest(name):
                self.server.clear_faults()
                patch = None
                if name in signed:
                    patch = w.Patch().publish_manifest(signed[name].encode(), {"a.txt": data})
                    self.server.set_fault("manifest.txt", body=patch.read("manifest.txt"))
                    self.server.set_fault("manifest.sig", body=patch.read("manifest.sig"))
                else:
                    for path, fault in served[name].items():
                        self.server.set_fault(path, **fault)
                try:
                    r = self.run_worker()
                finally:
                    if patch:
                        patch.remove()
                self.assertEqual((r.done, r.num("phase"), r["status"]), ([(2, 0)], 5, LOOKING))
                self.assertNothingWritten()
                self.assertEqual(self.server.paths_requested(),
                                 ["release.txt", "entry.txt", "manifest.txt", "manifest.sig"])


class DownloadFailures(FailureCase):
    def check_failed(self, r, text):
        self.assertEqual(r.done, [(3, 0)], r.text)
        self.assertEqual((r.num("phase"), r.num("running")), (6, 0))
        self.assertEqual(r["status"], text)
        self.assertFalse(self.game.exists("pack/x.pck.korpart"))
        # The check saves only what it changed (files it hashed); the failed
        # download saves nothing.
        self.assertEqual(r.runs[0]["saves"], 1 if r.runs[0]["hashed"] else 0)

    def test_bad_transfers_fail_with_the_download_text_and_keep_the_old_file(self):
        data = FILES["pack/x.pck"]
        changed = bytearray(data)
        changed[len(changed) // 2] ^= 0xFF
        cases = {
            "status 404": {"status": 404},
            "status 500": {"status": 500},
            "cut short": {"cut": 300000},
            "dropped midway": {"drop": 400000},
            "longer than the manifest": {"extra": 5},
            "longer, without a length": {"extra": 300000, "no_length": True},
            "same size, other bytes": {"body": bytes(changed)},
        }
        for name, fault in cases.items():
            with self.subTest(name):
                self.game.write("pack/x.pck", OLD_PCK)
                self.server.clear_faults()
                self.server.set_fault("files/pack/x.pck", **fault)
                r = self.run_worker("--lang", "en")
                self.check_failed(r, "Download of pack/x.pck failed (incomplete or changed file).")
                self.assertEqual(self.game.read("pack/x.pck"), OLD_PCK)
                self.assertEqual(self.game.read("a.txt"), FILES["a.txt"])  # installed before it
                # A body is never taken beyond the size the manifest gives.
                self.assertLessEqual(r.num("done_bytes"), len(data))

    def test_partial_file_that_cannot_be_created(self):
        os.makedirs(self.game.file("pack/x.pck.korpart/in the way"))
        r = self.run_worker()
        self.assertEqual(r.done, [(3, 0)])
        self.assertEqual(r["status"], "Não consegui escrever pack/x.pck (pasta só de leitura?)")
        self.assertEqual(self.game.read("a.txt"), FILES["a.txt"])
        self.assertFalse(self.game.exists("pack/x.pck"))

    def test_a_file_where_a_folder_is_needed_is_named(self):
        self.game.write("pack", b"a file where the folder of pack/x.pck belongs")
        for lang, text in (("en", "pack is a file where the game needs a folder: delete or rename it."),
                           ("pt", "pack é um ficheiro onde o jogo precisa de uma pasta: apaga-o ou muda-lhe o nome.")):
            with self.subTest(lang=lang):
                r = self.run_worker("--lang", lang)
                self.assertEqual(r.done, [(3, 0)])
                self.assertEqual(r["status"], text)
                self.assertEqual(self.game.read("pack"), b"a file where the folder of pack/x.pck belongs")
                self.assertEqual(self.game.read("a.txt"), FILES["a.txt"])

    def test_target_held_by_the_running_game_is_not_replaced(self):
        self.game.write("pack/x.pck", OLD_PCK)
        held = w.HeldFiles(self.game, ["pack/x.pck"], share="read")
        try:
            r = self.run_worker("--lang", "en")
        finally:
            held.release()
        self.check_failed(r, "Could not replace pack/x.pck. Close the game and open the launcher again.")
        self.assertEqual(self.game.read("pack/x.pck"), OLD_PCK)

    def test_target_that_is_a_folder_is_not_replaced(self):
        self.game.write("pack/x.pck/inside.txt", b"a folder where the file should be")
        r = self.run_worker()
        self.check_failed(r, "Não consegui substituir pack/x.pck. Fecha o jogo e abre o launcher outra vez.")
        self.assertEqual(self.game.read("pack/x.pck/inside.txt"), b"a folder where the file should be")


class FullDisk(FailureCase):
    """A game folder on a 1 MiB file system that the download overfills."""

    def setUp(self):
        super().setUp()
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", self.game.path],
                           capture_output=True)
        if r.returncode != 0:
            super().tearDown()  # a skip in setUp gets no tearDown
            self.skipTest("cannot mount a small file system here (needs root)")

    def tearDown(self):
        subprocess.run(["umount", self.game.path])  # before the folder itself is removed
        super().tearDown()

    def test_full_disk_is_found_before_anything_is_written(self):
        old = b"o" * 500000
        self.game.write("pack/x.pck", old)
        r = self.run_worker("--lang", "en")
        self.assertEqual(r.done, [(3, 0)])
        # 700,000 bytes beside the old 500,000 on a 1 MiB drive, the small file too.
        self.assertRegex(r["status"], r"^The disk is full: this update needs \d+ MB more\.$")
        self.assertEqual(self.game.read("pack/x.pck"), old)
        self.assertFalse(self.game.exists("a.txt") or self.game.exists("pack/x.pck.korpart"))
        self.assertRegex(self.game.log(), r"\] disk full: \d+ bytes free on the game folder's drive, "
                                          r"the run needs 7\d{5}\r\n")

    def test_full_disk_is_reported_as_such_and_keeps_the_old_file(self):
        # A drive that fills up once the downloads have begun: the check
        # before them is told there is room.
        old = b"o" * 500000
        self.game.write("pack/x.pck", old)
        for lang, text in (("en", "The disk is full: could not write pack/x.pck."),
                           ("pt", "O disco está cheio: não consegui escrever pack/x.pck.")):
            with self.subTest(lang=lang):
                r = self.run_worker("--lang", lang, "--free-bytes", str(1 << 40))
                self.assertEqual(r.done, [(3, 0)])
                self.assertEqual(r["status"], text)
                self.assertEqual(self.game.read("pack/x.pck"), old)
                self.assertFalse(self.game.exists("pack/x.pck.korpart"))


class FreeSpace(FailureCase):
    def test_too_little_room_names_the_shortfall_and_writes_no_file(self):
        cases = (
            # Every byte of a first install is new.
            ("first install, 100 bytes free", {}, 100, "en", "The disk is full: this update needs 1 MB more."),
            ("de", {}, 100, "de", "Der Datenträger ist voll: für dieses Update fehlen 1 MB."),
        )
        for name, present, free, lang, text in cases:
            with self.subTest(name):
                r = self.run_worker("--lang", lang, "--free-bytes", str(free))
                self.assertEqual(r.done, [(3, 0)])
                self.assertEqual((r.num("phase"), r["status"], r.num("game_missing")), (6, text, 1))
                self.assertEqual(w.read_tree(self.game.path), {})
        needed = len(FILES["a.txt"]) + len(FILES["pack/x.pck"])
        self.assertIn("] disk full: 100 bytes free on the game folder's drive, the run needs %d\r\n" % needed,
                      self.game.log())

    def test_exactly_enough_room_downloads(self):
        needed = len(FILES["a.txt"]) + len(FILES["pack/x.pck"])
        r = self.run_worker("--free-bytes", str(needed))
        self.assertEqual(r.done, [(0, 2)])
        self.assertEqual(w.read_tree(self.game.path), FILES)


class RunLog(FailureCase):
    """What the run log tells a support team about each way a run ends."""

    def log_of(self, *args):
        before = len(self.game.log())
        r = self.run_worker(*args)
        return r, self.game.log()[before:]

    def test_offline_names_the_request_and_its_error(self):
        port = patch_server.free_port()
        r = w.run_worker("http://127.0.0.1:%d/patch/" % port, self.game)
        log = self.game.log()
        self.assertEqual(r.done, [(1, 0)])
        # The first request of a run is release.txt, whatever layout the server has.
        self.assertRegex(log, r"\] http GET http://127\.0\.0\.1:%d/patch/release\.txt failed: "
                              r"WinHTTP error 120\d\d\r\n" % port)
        self.assertIn("] offline: release.txt could not be fetched from http://127.0.0.1:%d/patch/\r\n" % port, log)
        self.assertRegex(log, r"\] run summary: files checked 0, fetched 0, bytes 0, needed 0, seconds \d+\.\d\r\n")
        cases = (
            ("manifest.sig", {"status": 404}, "HTTP status 404"),
            ("manifest.txt", {"body": b"#" * (4 * 1024 * 1024 + 1)}, "body over its cap of 4194304 bytes"),
        )
        for path, fault, cause in cases:
            with self.subTest(path):
                self.server.clear_faults()
                self.server.set_fault(path, **fault)
                r, log = self.log_of()
                self.assertEqual(r.done, [(1, 0)])
                self.assertRegex(log, r"\] http GET %s%s failed: %s" % (self.server.base_url, path, cause))
                self.assertIn("] offline: %s could not be fetched from %s\r\n" % (path, self.server.base_url), log)

    def test_bad_signature_says_so(self):
        self.server.set_fault("manifest.sig", body=b"00" * 64)
        r, log = self.log_of()
        self.assertEqual(r.done, [(2, 0)])
        self.assertRegex(log, r"\] bad signature: manifest\.sig does not verify the \d+-byte manifest\.txt\r\n")

    def test_each_failed_file_is_named_with_its_url_and_cause(self):
        data = FILES["pack/x.pck"]
        changed = bytearray(data)
        changed[10] ^= 1
        url = self.server.base_url + "files/pack/x.pck"
        cases = (
            ("status 404", {"status": 404}, r"transfer failed after 0 of 700000 bytes",
             r"http GET %s failed: HTTP status 404" % url),
            # A body that ends early is no failed request: the file's line says so itself.
            ("cut short", {"cut": 300000}, r"size mismatch: 300000 of 700000 bytes", None),
            ("longer", {"extra": 5}, r"size mismatch: longer than the manifest's 700000 bytes", None),
            ("other bytes", {"body": bytes(changed)}, r"digest mismatch", None),
        )
        for name, fault, cause, http in cases:
            with self.subTest(name):
                self.server.clear_faults()
                self.server.set_fault("files/pack/x.pck", **fault)
                r, log = self.log_of()
                self.assertEqual(r.done, [(3, 0)])
                self.assertRegex(log, r"\] patch version test-1: 2 files\r\n")
                self.assertRegex(log, r"\] file failed: pack/x\.pck from %s: %s[^\r]*\r\n" % (url, cause))
                if http:
                    self.assertRegex(log, r"\] " + http)
                self.assertEqual(log.count("] file failed: "), 1, log)
                # One line for what failed: no http line beside the file's own, but where the request failed.
                self.assertEqual(log.count("] http GET "), 1 if http else 0, log)
                self.assertRegex(log, r"\] run summary: files checked 2, fetched \d, bytes \d+, needed \d+, seconds \d+\.\d\r\n")

    def test_only_the_file_that_failed_is_named(self):
        # a.txt cannot be put in place (a folder stands there) while
        # pack/x.pck is still coming: that one stops because of the other,
        # and neither it nor its request is logged as a failure.
        os.makedirs(os.path.join(self.game.file("a.txt"), "held"))
        r, log = self.log_of()
        self.assertEqual(r.done, [(3, 0)])
        self.assertRegex(log, r"\] file failed: a\.txt from \S+: not moved into place \(error \d+\)\r\n")
        self.assertEqual(log.count("] file failed: "), 1, log)
        self.assertNotIn("] http GET ", log)
        self.assertNotIn("pack/x.pck", log)

    def test_a_good_run_sums_up_what_it_did(self):
        r, log = self.log_of()
        self.assertEqual(r.done, [(0, 2)])
        total = sum(len(d) for d in FILES.values())
        self.assertRegex(log, r"\] run summary: files checked 2, fetched 2, bytes %d, needed %d, seconds \d+\.\d\r\n" % (total, total))
        self.assertNotIn("failed", log.replace("worker done", ""))


class FirstInstall(FailureCase):
    """Whether a run leaves the game installed, for the play button."""

    files = {"Korvan.exe": b"the game", "z_last.pck": os.urandom(50000)}

    def test_the_game_counts_as_installed_only_once_a_first_install_finished(self):
        r = w.run_worker("http://127.0.0.1:%d/patch/" % patch_server.free_port(), self.game)
        self.assertEqual((r.done, r.num("game_missing")), ([(1, 0)], 1))  # offline, nothing here
        # Failed half way: Korvan.exe is in, z_last.pck is not.
        self.server.set_fault("files/z_last.pck", status=404)
        r = self.run_worker()
        self.assertEqual((r.done, r.num("game_missing")), ([(3, 0)], 1))
        self.assertTrue(self.game.exists("Korvan.exe"))
        self.server.clear_faults()
        r = self.run_worker()
        self.assertEqual((r.done, r.num("game_missing")), ([(0, 1)], 0))
        # Once installed, an offline run or a failed update leaves it playable.
        r = w.run_worker("http://127.0.0.1:%d/patch/" % patch_server.free_port(), self.game)
        self.assertEqual((r.done, r.num("game_missing")), ([(1, 0)], 0))


class FileSizeLimit(FailureCase):
    """A write refused for another reason than a full disk: the worker runs
    under a file size limit (with the signal for it ignored, so the write
    itself fails) smaller than the file it downloads."""

    def test_other_write_errors_say_the_file_could_not_be_written(self):
        self.game.write("pack/x.pck", OLD_PCK)

        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (400000, 400000))

        r = subprocess.run(w.worker_command(self.server.base_url, self.game, ["--lang", "en"], w.RUN_DEADLINE),
                           cwd=self.game.path, env=w.h.wine_env(), stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=w.RUN_DEADLINE + w.DRIVER_GRACE, preexec_fn=limit_file_size)
        r = w.RunResult(r.stdout.decode("utf-8", "replace").replace("\r\n", "\n"), r.returncode, r.stderr)
        self.assertEqual(r.done, [(3, 0)])
        self.assertEqual(r["status"], "Could not write pack/x.pck (read-only folder?)")
        self.assertEqual(self.game.read("pack/x.pck"), OLD_PCK)
        self.assertFalse(self.game.exists("pack/x.pck.korpart"))


class CacheNotSaved(FailureCase):
    def test_a_cache_that_cannot_be_saved_is_logged_once_per_start(self):
        # Two runs of one start (the second a repair), each trying to save
        # after its check and after its downloads.
        os.makedirs(self.game.file("config/launcher_cache.txt/in the way"))
        r = self.run_worker("--then-repair")
        self.assertEqual(r.done, [(0, 2), (0, 0)])
        lines = [line for line in self.game.log().splitlines() if "hash cache not saved" in line]
        self.assertEqual(len(lines), 1, self.game.log())
        self.assertIn("launcher_cache.txt cannot be written (a folder of that name is in the way)", lines[0])
        self.assertIn("every start hashes the game files again", lines[0])
        # A second start says it again.
        self.run_worker()
        self.assertEqual(sum("hash cache not saved" in line for line in self.game.log().splitlines()), 2)


class SecondDownloadFails(FailureCase):
    files = {"c.txt": b"already here", "d1.bin": os.urandom(300000), "d2.bin": os.urandom(300000)}

    def test_first_stays_installed_and_the_cache_file_is_as_saved_after_the_check(self):
        self.game.write("c.txt", self.files["c.txt"])
        self.server.set_fault("files/d2.bin", drop=1000)
        r = self.run_worker()
        self.assertEqual(r.done, [(3, 0)])
        self.assertEqual(self.game.read("d1.bin"), self.files["d1.bin"])
        self.assertFalse(self.game.exists("d2.bin") or self.game.exists("d2.bin.korpart"))
        self.assertEqual(r.runs[0]["saves"], 1)
        self.assertEqual(self.game.cache_paths(), ["c.txt"])
        # The next run hashes the installed file instead of downloading it again.
        self.server.clear_faults()
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 1)])
        self.assertEqual(self.server.paths_requested()[4:], ["files/d2.bin"])
        self.assertEqual(w.read_tree(self.game.path), self.files)


class CancelledDownload(FailureCase):
    files = {"c.txt": b"already here", "slow.bin": os.urandom(4 * 1024 * 1024)}

    def test_cancel_posts_nothing_deletes_the_partial_file_and_saves_no_second_cache(self):
        self.game.write("c.txt", self.files["c.txt"])
        # 16 s for the whole file: the cancel at 200 kB lands long before its end.
        self.server.set_fault("files/slow.bin", trickle=256 * 1024)
        r = self.run_worker("--cancel-at", "2:1:200000")
        self.assertEqual(r.done, [])
        self.assertEqual((r["silent"], r.num("phase"), r.num("running")), ("1", 2, 1))
        self.assertLess(r.num("done_bytes"), len(self.files["slow.bin"]))
        self.assertEqual(r["status"], "slow.bin")
        self.assertFalse(self.game.exists("slow.bin.korpart") or self.game.exists("slow.bin"))
        self.assertEqual(r.num("cache_saves"), 1)
        self.assertEqual(self.game.cache_paths(), ["c.txt"])
        self.assertNotIn("worker done", self.game.log())

    def test_progress_moves_on_a_slow_link_long_before_a_quarter_mebibyte(self):
        # Received bytes are written in large batches; on a slow link they must
        # still reach the file and the bar within a moment, not once a batch fills.
        self.game.write("c.txt", self.files["c.txt"])
        # A quarter mebibyte takes 10 s at this rate; the cancel at 20 kB
        # comes about a second in.
        self.server.set_fault("files/slow.bin", trickle=25000)
        r = self.run_worker("--cancel-at", "2:1:20000")
        self.assertEqual((r.done, r["silent"]), ([], "1"))
        self.assertGreaterEqual(r.num("done_bytes"), 20000)
        self.assertLess(r.num("done_bytes"), 262144)
        self.assertFalse(self.game.exists("slow.bin.korpart") or self.game.exists("slow.bin"))


if __name__ == "__main__":
    unittest.main()
