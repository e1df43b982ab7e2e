"""The worker on a server that serves signed release records, as switch,
rollback and refresh make them: it installs what the newest record names,
and once it took a record it never goes back. A server holding no key that
serves what the operator really published earlier (an older record, an
older entry.txt, the plain layout, a page in the record's place, a release
that ships an older launcher) installs nothing, and the player keeps the
installed game; a record past its expiry installs nothing either. Run
under Wine with the worker driver."""
import os
import time
import unittest

import korvan_harness as h
import patch_server
import worker_harness as w

R1 = {
    "Korvan.exe": os.urandom(120000),
    "pack/a.pck": os.urandom(300000),
    "launcher/news.txt": b"KORVAN-NEWS 1\n[card]\ntitle=Release one\n",
}
R2 = {
    "Korvan.exe": os.urandom(120001),
    "pack/a.pck": os.urandom(300002),
    "launcher/news.txt": b"KORVAN-NEWS 1\n[card]\ntitle=Release two\n",
}
STATE = "config/launcher_release.txt"
OLDER, OUTDATED = (5, 7), (6, 8)  # completion code and final phase
DAY = 86400


class ServedRecords(unittest.TestCase):
    """r1 and then r2 switched live; the player installed r2 (record 2)."""

    def setUp(self):
        self.releases = w.Releases()
        self.addCleanup(self.releases.remove)
        self.releases.publish("r1", R1)
        self.releases.switch("r1")
        self.releases.publish("r2", R2, "--against", self.releases.link)
        self.releases.switch("r2")
        self.server = patch_server.PatchServer(self.releases.link).start()
        self.addCleanup(self.server.stop)
        self.game = w.Game()
        self.addCleanup(self.game.remove)
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 3)], r.text)
        self.assertEqual(w.read_tree(self.game.path), R2)

    def run_worker(self, *args, server=None):
        server = server or self.server
        server.requests.clear()
        self.log_before = len(self.game.log())
        return w.run_worker(server.base_url, self.game, *args)

    def new_log(self):
        return self.game.log()[self.log_before:]

    def state(self):
        return self.game.read(STATE)

    def folder_but_log(self):
        return {p: d for p, d in w.read_tree(self.game.path, skip=()).items()
                if p != "config/launcher_log.txt"}

    def assert_refused(self, r, code_phase, log_line, before):
        """Nothing written, the reason in one log line, the game playable."""
        self.assertEqual((r.done, r.num("phase")), ([(code_phase[0], 0)], code_phase[1]), r.text)
        self.assertEqual(r["game_missing"], "0")  # PLAY stays available
        self.assertEqual(self.folder_but_log(), before)
        self.assertIn(log_line, self.new_log())

    def test_the_first_record_is_kept_as_the_high_water_mark(self):
        self.assertEqual(w.record_field(self.state(), "sequence"), 2)
        self.assertEqual(w.record_field(self.state(), "generation"), 1)
        self.assertEqual(w.record_field(self.state(), "expires"),
                         w.record_field(self.releases.served_record(), "expires"))
        self.assertIn("release record 2 accepted, valid until ", self.game.log())
        # A start with nothing new asks for the record alone.
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 0)], r.text)
        self.assertEqual(self.server.paths_requested(), ["release.txt"])

    def test_what_the_operator_published_earlier_is_refused(self):
        before = self.folder_but_log()
        state = self.state()
        r1 = self.releases.folder("r1")  # holds record 1, entry.txt, the plain layout
        entry = self.releases.read("r1", "entry.txt").decode().split()
        named = {"objects/" + entry[3], "objects/" + entry[6]}
        page = {"body": b"<html><body>Welcome to our CDN</body></html>"}
        cases = {
            # (faults on a server of r1's folder as it was published and switched, log line)
            "the older release's record and its objects": (
                {}, "release refused: release record 1 is older than release record 2 already accepted"),
            "no record, the older entry.txt and its objects": (
                {"release.txt": {"status": 404}},
                "release refused: the server has no release record, but release record 2 was already accepted"),
            "no record, no entry.txt, the older plain layout": (
                {"release.txt": {"status": 404}, "entry.txt": {"status": 404}},
                "the server has no release record, but release record 2"),
            # A bucket whose public may only read answers 403 for a missing
            # name: still no record.
            "a bucket's 403 for the record and the entry, the older plain layout": (
                {"release.txt": {"status": 403}, "entry.txt": {"status": 403}},
                "the server has no release record, but release record 2"),
            "pages in the record's and the entry's place, the plain layout": (
                {"release.txt": page, "entry.txt": page},
                "release refused: release.txt is not a release record, but release record 2"),
        }
        with patch_server.PatchServer(r1).start() as attacker:
            for name, (faults, log_line) in cases.items():
                with self.subTest(name):
                    attacker.clear_faults()
                    for path, fault in faults.items():
                        attacker.set_fault(path, **fault)
                    r = self.run_worker("--lang", "en", server=attacker)
                    self.assert_refused(r, OLDER, log_line, before)
                    self.assertEqual(self.state(), state)
                    # Nothing past the record (or its absence), and what it names, was fetched.
                    self.assertLessEqual(set(attacker.paths_requested()), {"release.txt"} | named)

    def test_the_operators_rollback_is_taken_and_the_release_it_replaced_is_not(self):
        self.releases.rollback()
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 3)], r.text)
        self.assertEqual(w.read_tree(self.game.path), R1)
        self.assertEqual(w.record_field(self.state(), "sequence"), 3)
        # r2's folder still holds record 2: a cache that kept it is now behind.
        before = self.folder_but_log()
        with patch_server.PatchServer(self.releases.folder("r2")).start() as stale:
            r = self.run_worker(server=stale)
        self.assert_refused(r, OLDER, "release record 2 is older than release record 3", before)

    def test_a_record_past_its_expiry_installs_nothing_until_it_is_refreshed(self):
        self.releases.publish("r3", dict(R2, **{"pack/new.pck": b"new in three"}), "--against", self.releases.link)
        self.releases.switch("r3")
        before = self.folder_but_log()
        # A cache that keeps handing out a record after it expired: the same
        # record, judged a day after its expiry.
        expires = w.record_field(self.releases.served_record(), "expires")
        r = self.run_worker("--now", str(expires + DAY))
        self.assert_refused(r, OUTDATED, "release out of date: release record 3 expired at ", before)
        # The skew allowed for clocks that run ahead.
        self.assertIn("3600 s of clock skew allowed); nothing is installed", self.new_log())
        # One signed already expired is refused the same way, and the state stays.
        self.server.set_fault("release.txt", body=self.releases.record("r3", 9, time.time() - 2 * DAY))
        r = self.run_worker()
        self.assert_refused(r, OUTDATED, "release record 9 expired at ", before)
        self.assertEqual(w.record_field(self.state(), "sequence"), 2)
        # The daily refresh: a new number and a new expiry for the same release.
        self.server.clear_faults()
        refreshed = self.releases.refresh("--valid-for", "2d")
        self.assertIn("record: sequence 4, valid until ", refreshed.stdout)
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 1)], r.text)
        self.assertEqual(self.game.read("pack/new.pck"), b"new in three")
        self.assertEqual(w.record_field(self.state(), "sequence"), 4)
        self.assertEqual(w.record_field(self.state(), "expires"),
                         w.record_field(self.releases.served_record(), "expires"))

    def test_a_record_the_release_key_did_not_sign_is_a_bad_signature(self):
        before = self.folder_but_log()
        forged = self.releases.record("r2", 99, time.time() + DAY, key=w.SECRET_KEY)
        self.server.set_fault("release.txt", body=forged)
        r = self.run_worker()
        self.assertEqual((r.done, r.num("phase")), ([(2, 0)], 5), r.text)
        self.assertEqual(self.folder_but_log(), before)
        self.assertIn("bad release record: release record 99 is not signed by the release key its "
                      "manifest names", self.new_log())

    def test_the_state_file_written_over_by_something_else_still_demands_a_record(self):
        self.game.write(STATE, b"damaged")
        before = self.folder_but_log()
        with patch_server.PatchServer(self.releases.folder("r1")).start() as attacker:
            attacker.set_fault("release.txt", status=404)
            r = self.run_worker(server=attacker)
        self.assert_refused(r, OLDER, "the server has no release record, but one was accepted before "
                                      "(the stored release state cannot be read)", before)
        # Any signed record is taken again, and rewrites the state.
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 0)], r.text)
        self.assertEqual(w.record_field(self.state(), "sequence"), 2)


class LauncherNotReplaced(unittest.TestCase):
    """The older release ships an older launcher: refusing the release keeps
    the running one, and nothing is relaunched."""

    def test_an_older_release_never_replaces_the_launcher(self):
        releases = w.Releases()
        self.addCleanup(releases.remove)
        game = w.Game(driver_as_launcher=True)
        self.addCleanup(game.remove)
        with open(game.exe, "rb") as f:
            current = f.read()
        with open(h.tool("kt_record_start"), "rb") as f:
            older = f.read()  # stands in for the 1.0 build: another launcher with a build record
        releases.publish("r1", {"Korvan.exe": R1["Korvan.exe"], "KorvanLauncher.exe": older})
        releases.switch("r1")
        releases.publish("r2", {"Korvan.exe": R1["Korvan.exe"], "KorvanLauncher.exe": current},
                         "--against", releases.link)
        releases.switch("r2")
        with patch_server.PatchServer(releases.link).start() as server:
            self.assertEqual(w.run_worker(server.base_url, game).done, [(0, 1)])
        for name, faults in {"its record": {}, "its plain layout": {"release.txt": {"status": 404},
                                                                     "entry.txt": {"status": 404}}}.items():
            with self.subTest(name), patch_server.PatchServer(releases.folder("r1")).start() as attacker:
                for path, fault in faults.items():
                    attacker.set_fault(path, **fault)
                r = w.run_worker(attacker.base_url, game, "--relaunch")
                self.assertEqual((r.done, r.num("phase")), ([(OLDER[0], 0)], OLDER[1]), r.text)
                self.assertNotIn("window_destroyed", r.values)
                self.assertEqual(game.read("KorvanLauncher.exe"), current)
                self.assertFalse(game.exists("KorvanLauncher.exe.old") or game.exists("relaunched.txt"))
                self.assertNotIn("files/KorvanLauncher.exe", attacker.paths_requested())


if __name__ == "__main__":
    unittest.main()
