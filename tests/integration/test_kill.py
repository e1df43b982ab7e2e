"""Kills at random moments, many times over: the update worker in the middle
of its runs, and the launcher's whole-file saves (game configuration, hash
cache, language choice, release state) in the middle of saving. After every kill no file may
be corrupt, empty or a mix of two versions, and the next run must complete.
The counts are printed.

KORVAN_KILL_ROUNDS sets the kills per target (default 15, well under a minute in
all); a larger count runs longer, not differently.
"""
import os
import random
import re
import select
import subprocess
import sys
import time
import unittest

import korvan_harness as h
import patch_server
import worker_harness as w

ROUNDS = int(os.environ.get("KORVAN_KILL_ROUNDS", "15"))
SAVE_LOOP = h.tool("kt_save_loop")
CACHE_LINE = re.compile(rb"^[0-9a-f]{64} (0|[1-9][0-9]*) (0|[1-9][0-9]*) (.+)$")
FILETIME_AT_UNIX_EPOCH = 116444736000000000


def report(text):
    sys.stderr.write("\n" + text + "\n")
    sys.stderr.flush()


class LineReader:
    """The lines a process prints, read with a deadline."""

    def __init__(self, proc):
        self.proc = proc
        self.buffer = b""
        self.lines = []

    def until(self, wanted, timeout=300):
        """Reads until a line that starts with `wanted`; returns the key=value lines."""
        end = time.time() + timeout
        fd = self.proc.stdout.fileno()
        while not any(line.startswith(wanted) for line in self.lines):
            left = end - time.time()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise AssertionError("no %r line; got %r" % (wanted, self.lines))
            chunk = os.read(fd, 65536)
            if not chunk:
                raise AssertionError("ended before %r; got %r" % (wanted, self.lines))
            self.buffer += chunk.replace(b"\r", b"")
            *done, self.buffer = self.buffer.split(b"\n")
            self.lines += [line.decode("utf-8", "replace") for line in done]
        return dict(line.split("=", 1) for line in self.lines if "=" in line)


def kill(proc):
    if proc.poll() is None:
        proc.kill()
    proc.wait()
    if proc.stdout:
        rest = proc.stdout.read()
        proc.stdout.close()
        return rest.decode("utf-8", "replace").replace("\r\n", "\n")
    return ""


class SavesKilledMidway(unittest.TestCase):
    """Each save alternates between two contents until the kill; the file
    must then hold one of them whole, and the next start must read it."""

    def kill_saves(self, what, whole_states):
        game = w.Game()
        self.addCleanup(game.remove)
        counts = dict({"kills": 0, "temporary copies left": 0}, **{state: 0 for state in whole_states})
        for round_number in range(ROUNDS + 1):
            last = round_number == ROUNDS  # only looks: the start after the last kill
            args = ["--game", w.win_path(game.path), "--what", what] + (["--check"] if last else [])
            proc = subprocess.Popen(["wine", SAVE_LOOP, *args], env=h.wine_env(), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            try:
                seen = LineReader(proc).until("loaded=" if last else "saving")
                where = "%s after %d kills" % (what, round_number)
                state = seen["file"]
                if round_number == 0:
                    self.assertEqual(state, "missing", where)
                else:
                    # Never missing, empty, cut short or mixed.
                    self.assertIn(state, whole_states, where)
                    counts[state] += 1
                    counts["temporary copies left"] += int(seen["tmp"])
                    self.assertEqual(seen["loaded"], state, where)
                self.assertEqual(seen["tmp_after"], "0", where)
                if not last:
                    time.sleep(random.uniform(0, 0.2))
            finally:
                kill(proc)
            if not last:
                counts["kills"] += 1
        report("kill test, %s save: %s" % (what, ", ".join("%s %d" % kv for kv in counts.items())))

    def test_game_configuration_save(self):
        # F: the first content, before the first save completed.
        self.kill_saves("config", ("A", "B", "F"))

    def test_hash_cache_save(self):
        self.kill_saves("cache", ("A", "B"))

    def test_language_save(self):
        self.kill_saves("language", ("A", "B"))

    def test_release_state_save(self):
        # The high-water mark against older releases: the old mark or the new one.
        self.kill_saves("release", ("A", "B"))


def filetime(path):
    return os.stat(path).st_mtime_ns // 100 + FILETIME_AT_UNIX_EPOCH


class WorkerKilledMidway(unittest.TestCase):
    FILES = {
        "Korvan.exe": os.urandom(300000),
        "pack/a.pak": os.urandom(3 * 1024 * 1024),
        "pack/b.pak": os.urandom(2 * 1024 * 1024 + 5),
        "data/c.dat": os.urandom(500000),
        "data/d.dat": os.urandom(40000),
        "pack/big.pak": os.urandom(24 * 1024 * 1024),  # served at full speed; long to hash
        "keep.txt": b"never changed, so the cache is never empty",
    }

    def setUp(self):
        self.patch = w.Patch().publish(self.FILES)
        self.addCleanup(self.patch.remove)
        self.server = patch_server.PatchServer(self.patch.path).start()
        self.addCleanup(self.server.stop)
        # Slow enough that kills land in the transfers and installs, not only
        # in the start-up and the check.
        for rel in ("Korvan.exe", "pack/a.pak", "pack/b.pak", "data/c.dat", "data/d.dat"):
            self.server.set_fault("files/" + rel, trickle=4 * 1024 * 1024)
        self.game = w.Game()
        self.addCleanup(self.game.remove)

    def disturb(self, rng):
        """Breaks a few files the way players and crashes do; returns what
        each file may hold after the next run: its old bytes or the patch's."""
        for rel in rng.sample([p for p in self.FILES if p != "keep.txt"], 2):
            path = self.game.file(rel)
            kind = rng.choice(["delete", "same size", "other size", "touch"])
            if kind == "delete" and os.path.exists(path):
                os.remove(path)
            elif kind == "same size" and os.path.exists(path):
                data = bytearray(self.game.read(rel))
                if data:
                    data[rng.randrange(len(data))] ^= 0x5A
                self.game.write(rel, bytes(data))
            elif kind == "other size":
                self.game.write(rel, b"an older version")
            elif os.path.exists(path):
                os.utime(path, ns=(time.time_ns(), time.time_ns() - 7200 * 10 ** 9))
        return {rel: {self.game.read(rel) if self.game.exists(rel) else None, data}
                for rel, data in self.FILES.items()}

    def assert_sound(self, allowed, where):
        for rel, options in allowed.items():
            now = self.game.read(rel) if self.game.exists(rel) else None
            self.assertIn(now, options, "%s: %s is neither its old nor its new content" % (where, rel))
        text = self.game.cache_text()
        self.assertTrue(text, where + ": the hash cache is missing or empty")
        self.assertTrue(text.endswith(b"\r\n"), where + ": the hash cache is cut short")
        for line in text[:-2].split(b"\r\n"):
            m = CACHE_LINE.match(line)
            self.assertIsNotNone(m, "%s: damaged cache line %r" % (where, line))
            rel = m.group(3).decode()
            path = self.game.file(rel)
            # A cache entry that matches the file's stamp is trusted without
            # reading the file: it must then name the file's real digest.
            if (rel in self.FILES and os.path.isfile(path) and int(m.group(1)) == os.path.getsize(path)
                    and int(m.group(2)) == filetime(path)):
                self.assertEqual(line[:64].decode(), w.sha256(self.game.read(rel)),
                                 "%s: the cache vouches for the wrong content of %s" % (where, rel))

    def test_worker_killed_at_random_moments_never_leaves_a_damaged_folder(self):
        self.assertEqual(w.run_worker(self.server.base_url, self.game).done, [(0, len(self.FILES))])
        rng = random.Random()
        counts = {"connect": 0, "check": 0, "download": 0, "after the run": 0, "partial files left": 0,
                  "temporary copies left": 0}
        for round_number in range(ROUNDS):
            allowed = self.disturb(rng)
            args = ["--trace-phases"] + (["--repair"] if rng.random() < 0.3 else [])
            proc = w.start_worker(self.server.base_url, self.game, *args)
            time.sleep(rng.uniform(0.2, 1.2))
            out = kill(proc)
            phases = re.findall(r"^at_phase=(\d)$", out, re.M)
            if "done=" in out or not phases or phases[-1] == "3":
                counts["after the run"] += 1
            else:
                counts[["connect", "check", "download"][int(phases[-1])]] += 1
            tree = w.read_tree(self.game.path, skip=())
            counts["partial files left"] += sum(p.endswith(".korpart") for p in tree)
            counts["temporary copies left"] += sum(p.endswith(".tmp") for p in tree)
            self.assert_sound(allowed, "after kill %d" % (round_number + 1))

        # The next run completes and leaves the folder as published.
        self.server.clear_faults()
        r = w.run_worker(self.server.base_url, self.game)
        self.assertEqual(len(r.done), 1, r.text)
        self.assertEqual(r.done[0][0], 0, r.text)
        self.assertEqual(w.read_tree(self.game.path), self.FILES)
        self.assertFalse([p for p in w.read_tree(self.game.path, skip=()) if p.endswith(".korpart")])
        self.assert_sound({rel: {data} for rel, data in self.FILES.items()}, "after the last run")
        self.assertEqual(w.run_worker(self.server.base_url, self.game).runs[0]["files"], 0)
        report("kill test, worker: %d kills; killed in %s" % (
            ROUNDS, ", ".join("%s %d" % kv for kv in counts.items())))


if __name__ == "__main__":
    unittest.main()
