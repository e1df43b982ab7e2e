"""The worker on a server that publishes entry.txt and no release record (as
publish leaves a folder before any switch), to a launcher that never took a
record: it asks for release.txt (404), then reads the entry and then only
objects/<sha256> names; where the entry is missing it reads the plain
layout; a failed entry fetch is offline; the connect phase has one overall
deadline; and a manifest it already verified is not fetched again."""
import os
import unittest

import patch_server
import worker_harness as w

LOOKING = "A procurar atualizações…"
# The first request of every run: the server has no release record (404).
NO_RECORD = ["release.txt"]
FILES = {
    "a.txt": b"first file",
    "pack/x.pck": os.urandom(300000),
}


def object_path(digest):
    return "objects/" + digest


class EntryCase(w.PatchRunCase):
    files = FILES
    entry = True

    def entry_text(self):
        return self.patch.read("entry.txt")

    def named(self):
        """(manifest digest, signature digest) that entry.txt names."""
        lines = self.entry_text().decode().splitlines()
        return lines[1].split()[1], lines[2].split()[1]

    def paths_asked(self):
        return [p for p, _ in self.server.requests]

    def assertAsked(self, in_order, downloads):
        """The connect phase's requests in their order, then the files'
        downloads, which several transfers at once make in any order."""
        asked = self.paths_asked()
        self.assertEqual(asked[:len(in_order)], in_order)
        self.assertEqual(sorted(asked[len(in_order):]), sorted(downloads))

    def assertNothingWritten(self):
        self.assertIsNone(self.game.cache_text())
        self.assertFalse(self.game.exists("a.txt") or self.game.exists("config/launcher_manifest.txt"))


class ReadsObjects(EntryCase):
    def test_installs_from_objects_and_then_asks_only_for_the_entry(self):
        manifest, signature = self.named()
        r = self.run_worker()
        self.assertEqual((r.done, r["version"]), ([(0, 2)], "test-1"), r.text)
        self.assertEqual(w.read_tree(self.game.path), FILES)
        self.assertAsked(NO_RECORD + ["entry.txt", object_path(manifest), object_path(signature)],
                         [object_path(w.sha256(FILES[p])) for p in ("a.txt", "pack/x.pck")])
        # The verified pair is kept for the next start.
        self.assertEqual(self.game.read("config/launcher_manifest.txt"), self.patch.read("manifest.txt"))
        self.assertEqual(self.game.read("config/launcher_manifest.sig"), self.patch.read("manifest.sig"))

        r = self.run_worker()
        self.assertEqual((r.done, r["version"]), ([(0, 0)], "test-1"))
        self.assertEqual(self.paths_asked(), NO_RECORD + ["entry.txt"])

    def test_a_kept_copy_that_is_not_the_named_one_is_fetched_again(self):
        manifest, signature = self.named()
        self.assertEqual(self.run_worker().done, [(0, 2)])
        cases = {
            "manifest changed": ("config/launcher_manifest.txt", self.patch.read("manifest.txt") + b"#", [manifest]),
            "signature changed": ("config/launcher_manifest.sig", b"0" * 128 + b"\n", [signature]),
            "manifest missing": ("config/launcher_manifest.txt", None, [manifest]),
        }
        for name, (rel, data, fetched) in cases.items():
            with self.subTest(name):
                if data is None:
                    os.remove(self.game.file(rel))
                else:
                    self.game.write(rel, data)
                r = self.run_worker()
                self.assertEqual((r.done, r["version"]), ([(0, 0)], "test-1"), r.text)
                self.assertEqual(self.paths_asked(), NO_RECORD + ["entry.txt"] + [object_path(d) for d in fetched])
                self.assertEqual(self.game.read("config/launcher_manifest.txt"), self.patch.read("manifest.txt"))
                self.assertEqual(self.game.read("config/launcher_manifest.sig"), self.patch.read("manifest.sig"))

    def test_what_the_entry_fetch_gives_decides_the_layout_or_offline(self):
        plain = (NO_RECORD + ["entry.txt", "manifest.txt", "manifest.sig"], ["files/a.txt", "files/pack/x.pck"])
        offline = (NO_RECORD + ["entry.txt"], [])
        cases = {
            # No entry object: the plain layout, as every server had it.
            "404": ({"status": 404}, (0, 2), plain),
            # What object storage answers for a missing name when its public
            # may read objects but not list the bucket.
            "403": ({"status": 403}, (0, 2), plain),
            # An entry this launcher cannot read: the plain layout too.
            "a later format": ({"body": b"KORVAN-ENTRY 2\nwhatever\n"}, (0, 2), plain),
            "a page for every name": ({"body": b"<html>welcome</html>"}, (0, 2), plain),
            # The server could not be asked: offline, as for manifest.txt.
            "500": ({"status": 500}, (1, 0), offline),
            "503": ({"status": 503}, (1, 0), offline),
            "over 1,024 bytes": ({"body": self.entry_text() + b"#" * 1024}, (1, 0), offline),
        }
        for name, (fault, done, asked) in cases.items():
            with self.subTest(name):
                self.game.remove()
                self.game = w.Game()
                self.server.clear_faults()
                self.server.set_fault("entry.txt", **fault)
                r = self.run_worker()
                self.assertEqual(r.done, [done], r.text)
                self.assertAsked(*asked)
                if done[0] == 1:
                    self.assertEqual((r.num("phase"), r["status"]), (4, LOOKING))
                    self.assertNothingWritten()
                else:
                    self.assertEqual(w.read_tree(self.game.path), FILES)

    def test_named_objects_that_do_not_hold_what_the_entry_names(self):
        manifest, signature = self.named()
        other = w.Patch().publish({"other.txt": b"another release"}, entry=True)
        try:
            other_entry = other.read("entry.txt").decode()
            other_signature = other_entry.splitlines()[2].split()[1]
            mixed = self.entry_text().decode().splitlines()[:2] + [other_entry.splitlines()[2]]
            cases = {
                # Bytes that are not the named ones: a broken transfer or a bad
                # cached copy, refused before any check of the signature.
                "manifest missing": (object_path(manifest), {"status": 404}, None, 1),
                "manifest not the named bytes": (object_path(manifest), {"body": other.read("manifest.txt")}, None, 1),
                "signature cut": (object_path(signature), {"cut": 64}, None, 1),
                # A forged or mixed entry: named bytes, but the pair does not verify.
                "signature of another release": (object_path(other_signature),
                                                 {"body": other.read("manifest.sig")},
                                                 "\n".join(mixed) + "\n", 2),
            }
            for name, (path, fault, entry, code) in cases.items():
                with self.subTest(name):
                    self.server.clear_faults()
                    self.server.set_fault(path, **fault)
                    if entry:
                        self.server.set_fault("entry.txt", body=entry.encode())
                    r = self.run_worker()
                    self.assertEqual((r.done, r.num("phase")), ([(code, 0)], 3 + code), r.text)
                    self.assertNothingWritten()
        finally:
            other.remove()

    def test_a_broken_file_object_fails_the_download(self):
        self.server.set_fault(object_path(w.sha256(FILES["pack/x.pck"])), cut=1000)
        r = self.run_worker("--lang", "en")
        self.assertEqual(r.done, [(3, 0)])
        self.assertEqual(r["status"], "Download of pack/x.pck failed (incomplete or changed file).")
        self.assertEqual(self.game.read("a.txt"), FILES["a.txt"])
        self.assertFalse(self.game.exists("pack/x.pck") or self.game.exists("pack/x.pck.korpart"))


class ConnectDeadline(EntryCase):
    """A server that sends one byte every 20 s: the connect phase ends offline
    at its deadline (lowered here to 3 s), whichever name it trickles."""

    def test_a_trickling_server_ends_the_connect_phase_offline(self):
        manifest, signature = self.named()
        cases = {
            "entry.txt": ("entry.txt", False),
            "the manifest object": (object_path(manifest), False),
            "the signature object": (object_path(signature), False),
            "manifest.txt of a plain server": ("manifest.txt", True),
        }
        for name, (path, plain) in cases.items():
            with self.subTest(name):
                self.server.clear_faults()
                if plain:
                    self.server.set_fault("entry.txt", status=404)
                self.server.set_fault(path, trickle=0.05)
                r = self.run_worker("--manifest-deadline", "3000")
                self.assertEqual(r.done, [(1, 0)], r.text)
                self.assertEqual((r.num("phase"), r["status"]), (4, LOOKING))
                self.assertNothingWritten()


if __name__ == "__main__":
    unittest.main()
