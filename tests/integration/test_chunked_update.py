"""Updates of a large file from its chunk list: only the chunks the player
lacks are fetched, a chunk list that lies or a chunk served wrongly costs a
whole download and never a wrong file, and a download that a dropped
connection, a close or a kill interrupts continues from its verified chunks,
also when a new release came out in between. Served as publish wrote it
(entry.txt and objects/), by patch_server.py, which answers Range as nginx
does and records every request."""
import hashlib
import os
import shutil
import struct
import unittest

import patch_server
import worker_harness as w

MIB = 1024 * 1024
SIZE = 24 * MIB
BIG = "pack/big.pck"
PARTIAL = "pack/big.pck.korpart"
DOWNLOAD_FAILED = 3
MEMORY_LIMIT = 64 * MIB


def changed(data, at, count):
    return data[:at] + os.urandom(count) + data[at + count:]


def section_cuts(entries):
    """The sections of a list's entries (36 bytes each), as the launcher cuts them."""
    sections, start = [], 0
    for i in range(len(entries)):
        if entries[i][4] < 4 or i + 1 - start == 512 or i + 1 == len(entries):
            sections.append(entries[start:i + 1])
            start = i + 1
    return sections


def index_of(list_bytes):
    """The chunk index of a chunk list, built as publish builds it."""
    count = struct.unpack_from("<I", list_bytes, 36)[0]
    entries = [list_bytes[40 + 36 * i:76 + 36 * i] for i in range(count)]
    sections = section_cuts(entries)
    out = b"KORVAN-CHUNK-INDEX 1" + hashlib.sha256(list_bytes).digest() + list_bytes[:40]
    out += struct.pack("<I", len(sections))
    for section in sections:
        out += struct.pack("<I", len(section)) + hashlib.sha256(b"".join(section)).digest()
    return out


class ChunkedUpdate(unittest.TestCase):
    def setUp(self):
        self.v1 = os.urandom(SIZE)
        self.patch = w.Patch()
        self.addCleanup(self.patch.remove)
        self.publish(self.v1, "1")
        self.server = patch_server.PatchServer(self.patch.path).start()
        self.addCleanup(self.server.stop)
        self.game = w.Game()
        self.addCleanup(self.game.remove)
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 2)], r.text)

    def publish(self, data, version):
        self.patch.publish({BIG: data, "readme.txt": b"readme\n"}, version=version, entry=True)

    def run_worker(self, *args):
        self.server.requests.clear()
        return w.run_worker(self.server.base_url, self.game, *args)

    def fetched(self, data):
        """Bytes of the file's object that the last runs asked for, and
        whether one request asked for all of it."""
        name = "objects/" + w.sha256(data)
        total, whole = 0, False
        for rel, headers in self.server.requests:
            if rel != name:
                continue
            asked = headers.get("Range")
            if asked is None:
                total, whole = total + len(data), True
                continue
            first, last = asked.split("=")[1].split("-")
            total += int(last) - int(first) + 1
        return total, whole

    def kept_lists(self):
        folder = self.game.file("config/launcher_chunks")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def test_an_update_fetches_only_the_chunks_it_lacks(self):
        self.assertEqual(self.kept_lists(), [w.sha256(self.v1)])  # cut on the way in
        v2 = changed(self.v1[:MIB] + os.urandom(1000) + self.v1[MIB:], 12 * MIB, 200000)
        self.publish(v2, "2")
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 1)], r.text)
        self.assertEqual(self.game.read(BIG), v2)
        fetched, whole = self.fetched(v2)
        self.assertFalse(whole)
        self.assertLess(fetched, 400000)
        # The status line's size is what came from the server.
        self.assertEqual(r.num("total"), fetched)
        self.assertEqual(r.num("done_bytes"), fetched)
        self.assertIn("chunks of pack/big.pck: 0 of", self.game.log())
        self.assertEqual(self.kept_lists(), [w.sha256(v2)])
        self.assertFalse(self.game.exists(PARTIAL))
        self.assertLess(int(r["peak_working_set"]), MEMORY_LIMIT)
        again = self.run_worker()
        self.assertEqual(again.done, [(0, 0)], again.text)
        self.assertEqual(self.fetched(v2), (0, False))

    def resign(self, manifest):
        """A hand-made manifest, signed and named by a new entry.txt."""
        objects = os.path.join(self.patch.path, "objects")
        for name in ("manifest.txt", "manifest.sig"):
            os.remove(os.path.join(self.patch.path, name))
        self.patch.publish_manifest(manifest)
        signature = self.patch.read("manifest.sig")
        for data in (manifest, signature):
            with open(os.path.join(objects, w.sha256(data)), "wb") as f:
                f.write(data)
        self.patch.write("entry.txt", b"KORVAN-ENTRY 1\nmanifest %s %d\nsignature %s %d\n" % (
            w.sha256(manifest).encode(), len(manifest), w.sha256(signature).encode(), len(signature)))

    def serve_chunk_list(self, list_bytes):
        """Serves this list for the big file, with its index, named by a
        manifest signed anew."""
        index = index_of(list_bytes)
        for data in (list_bytes, index):
            self.patch.write("objects/" + w.sha256(data), data)
        lines = self.patch.read("manifest.txt").split(b"\n")
        at = next(i for i, line in enumerate(lines) if line.startswith(b"chunks "))
        lines[at] = b"chunks %s %d" % (w.sha256(index).encode(), len(index))
        self.resign(b"\n".join(lines))

    def served_list(self):
        """The chunk list the served manifest's index names."""
        chunks = next(l for l in self.patch.read("manifest.txt").split(b"\n") if l.startswith(b"chunks "))
        index = self.patch.read("objects/" + chunks.split()[1].decode())
        return self.patch.read("objects/" + index[20:52].hex())

    def test_a_chunk_list_that_lies_costs_a_whole_download_never_a_wrong_file(self):
        v2 = changed(self.v1, 8 * MIB, 300000)

        def with_size(list_bytes, entry, delta):
            at = 40 + 36 * entry
            size = struct.unpack_from("<I", list_bytes, at)[0] + delta
            return list_bytes[:at] + struct.pack("<I", size) + list_bytes[at + 4:]

        def with_digest(list_bytes, entry):
            at = 44 + 36 * entry
            return list_bytes[:at] + os.urandom(32) + list_bytes[at + 32:]

        def other_files_list(list_bytes):
            self.publish(os.urandom(SIZE), "other")
            other = self.served_list()
            self.publish(v2, "2")
            return other

        lies = [
            ("a range missing: the sizes add up to less than the file",
             lambda l: with_size(l, struct.unpack_from("<I", l, 36)[0] - 1, -1), "does not match the index"),
            ("ranges overlapping: the sizes add up to more than the file",
             lambda l: with_size(l, 3, +1), "does not match the index"),
            ("a chunk of the wrong size", lambda l: with_size(with_size(l, 3, +1), 4, -1), "does not match its digest"),
            ("a digest that does not match the chunk", lambda l: with_digest(l, 300), "does not match its digest"),
            ("the list of another file", other_files_list, "does not match its digest"),
        ]
        for name, lie, logged in lies:
            with self.subTest(name):
                # As installed, whatever the last case did, and without the
                # true list, which the last case's download kept.
                self.game.write(BIG, self.v1)
                shutil.rmtree(self.game.file("config/launcher_chunks"), ignore_errors=True)
                self.publish(v2, "2")
                self.serve_chunk_list(lie(self.served_list()))
                r = self.run_worker()
                self.assertEqual(r.done, [(0, 1)], r.text)
                self.assertEqual(self.game.read(BIG), v2)
                self.assertIn(logged, self.game.log())
                self.assertIn("the file is fetched whole", self.game.log())
                self.assertTrue(self.fetched(v2)[1])
                self.assertFalse(self.game.exists(PARTIAL))

    def test_an_index_that_is_not_the_one_named_costs_a_whole_download(self):
        v2 = changed(self.v1, 8 * MIB, 300000)
        self.publish(v2, "2")
        chunks = next(l for l in self.patch.read("manifest.txt").split(b"\n") if l.startswith(b"chunks "))
        index_name = "objects/" + chunks.split()[1].decode()
        index = bytearray(self.patch.read(index_name))
        index[-1] ^= 1
        os.remove(os.path.join(self.patch.path, index_name))
        self.patch.write(index_name, bytes(index))
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 1)], r.text)
        self.assertEqual(self.game.read(BIG), v2)
        self.assertIn("its chunk index does not match the manifest", self.game.log())
        self.assertTrue(self.fetched(v2)[1])

    def test_a_chunk_the_server_serves_wrongly_costs_a_whole_download(self):
        v2 = changed(self.v1, 5 * MIB, 300000)
        self.publish(v2, "2")
        self.server.set_fault("objects/" + w.sha256(v2), flip=5 * MIB + 100)
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 1)], r.text)
        self.assertEqual(self.game.read(BIG), v2)
        self.assertRegex(self.game.log(), r"chunks of pack/big\.pck: chunk \d+ of \d+ \(bytes \d+ to \d+\) does not "
                                          r"match its digest; the file is fetched whole")
        self.assertTrue(self.fetched(v2)[1])

    def assert_continued(self, data, held_at_least):
        """The next run installs `data`, fetching only what the partial file
        and the installed file do not hold."""
        held = os.path.getsize(self.game.file(PARTIAL))
        self.assertGreaterEqual(held, held_at_least)
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 1)], r.text)
        self.assertEqual(self.game.read(BIG), data)
        self.assertFalse(self.game.exists(PARTIAL))
        fetched, whole = self.fetched(data)
        self.assertFalse(whole)
        return fetched

    def test_a_dropped_connection_keeps_the_verified_chunks(self):
        v2 = changed(self.v1, 8 * MIB, 8 * MIB)
        self.publish(v2, "2")
        # Sent at a pace, so that the reset costs only the last bytes on the way.
        self.server.set_fault("objects/" + w.sha256(v2), drop=3 * MIB, trickle=8 * MIB, times=1)
        r = self.run_worker()
        self.assertEqual(r.done, [(DOWNLOAD_FAILED, 0)], r.text)
        self.assertIn("chunks kept for the next run", self.game.log())
        # Only whole chunks that matched are kept: 8 MiB copied, up to 3 MiB fetched.
        kept = os.path.getsize(self.game.file(PARTIAL))
        self.assertGreater(kept, 8 * MIB + MIB)
        self.assertLessEqual(kept, 11 * MIB)
        second = self.assert_continued(v2, 8 * MIB)
        # What was kept is not fetched again. The chunks that straddle each
        # end of the changed region are new too, and the first of them is
        # not among the 8 MiB copied: up to two of the largest chunks (32 KiB
        # for this size) at each end beyond the region itself.
        self.assertLess(second, 8 * MIB - (kept - 8 * MIB) + 4 * 32 * 1024)

    def slowed(self, data):
        self.server.set_fault("objects/" + w.sha256(data), trickle=4 * MIB)

    def test_a_closed_launcher_keeps_the_verified_chunks(self):
        v2 = changed(self.v1, 8 * MIB, 8 * MIB)
        self.publish(v2, "2")
        self.slowed(v2)
        r = self.run_worker("--cancel-at", "2:1:%d" % (2 * MIB))
        self.assertEqual((r.done, r["silent"]), ([], "1"), r.text)
        self.server.clear_faults()
        # What had reached the disk when the close came: the copied 8 MiB and
        # most of what was fetched.
        second = self.assert_continued(v2, 9 * MIB)
        self.assertLess(second, 7 * MIB)

    def test_a_killed_launcher_keeps_the_verified_chunks(self):
        v2 = changed(self.v1, 8 * MIB, 8 * MIB)
        self.publish(v2, "2")
        self.slowed(v2)
        proc = w.start_worker(self.server.base_url, self.game)
        partial = self.game.file(PARTIAL)
        self.assertTrue(w.wait_for(lambda: os.path.exists(partial) and os.path.getsize(partial) > 10 * MIB))
        proc.kill()
        proc.wait()
        proc.stdout.close()
        self.server.clear_faults()
        second = self.assert_continued(v2, 10 * MIB)
        self.assertLess(second, 6 * MIB + 64 * 1024)

    def test_a_first_install_continues_after_a_drop(self):
        game = w.Game()
        self.addCleanup(game.remove)
        self.server.set_fault("objects/" + w.sha256(self.v1), drop=10 * MIB, times=1)
        r = w.run_worker(self.server.base_url, game)
        self.assertEqual(r.done, [(DOWNLOAD_FAILED, 0)], r.text)
        # What arrived before the reset (the reset may cost the last bytes on the way).
        held = os.path.getsize(game.file(PARTIAL))
        self.assertGreater(held, 5 * MIB)
        self.assertLessEqual(held, 10 * MIB)
        self.server.requests.clear()
        r = w.run_worker(self.server.base_url, game)
        self.assertEqual(r.done, [(0, 2)], r.text)
        self.assertEqual(game.read(BIG), self.v1)
        fetched, whole = self.fetched(self.v1)
        self.assertFalse(whole)
        self.assertLess(fetched, SIZE - held + 64 * 1024)

    def test_a_release_switched_between_two_runs_keeps_what_still_matches(self):
        v2 = changed(self.v1, 8 * MIB, 8 * MIB)
        self.publish(v2, "2")
        self.slowed(v2)
        r = self.run_worker("--cancel-at", "2:1:%d" % (4 * MIB))
        self.assertEqual((r.done, r["silent"]), ([], "1"), r.text)
        self.server.clear_faults()
        held = os.path.getsize(self.game.file(PARTIAL))
        self.assertGreater(held, 11 * MIB)
        # Release 3 changes what release 2 had at 10 MiB, inside what is held.
        v3 = changed(v2, 10 * MIB, 100000)
        self.publish(v3, "3")
        r = self.run_worker()
        self.assertEqual(r.done, [(0, 1)], r.text)
        self.assertEqual(self.game.read(BIG), v3)
        self.assertFalse(self.game.exists(PARTIAL))
        # What the partial file held before the change still counted; after
        # it, its bytes went, and the rest came from the installed file or
        # the server.
        held_chunks = [line for line in self.game.log().splitlines() if "in the partial file" in line][-1]
        self.assertNotIn(": 0 of", held_chunks)
        fetched, whole = self.fetched(v3)
        self.assertFalse(whole)
        self.assertLess(fetched, 6 * MIB + 200000)


if __name__ == "__main__":
    unittest.main()
