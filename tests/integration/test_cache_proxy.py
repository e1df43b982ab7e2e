"""Releases behind caching proxies: the origin (nginx serving the served link
www/patch) behind nginx proxy caches that ignore its headers and keep every
200 for a year. Releases 1 -> 2 -> rollback -> 3 are published and switched
while players of every kind (empty folder, on the previous release, in the
middle of a download) update through the proxies. Every player must end
ready on the release whose release record it read, never with a bad
signature or a failed download, and the origin must send each object once,
however many players install it."""
import os
import re
import unittest

import cache_proxy
import nginx_host
import worker_harness as w

COMMON = os.urandom(150000)  # the same in every release: one object for all of them


def release_files(name):
    return {
        "Korvan.exe": b"MZ the game " + name.encode(),
        "pack/common.pck": COMMON,
        "pack/world.pck": os.urandom(900000),
        "launcher/news.txt": ("KORVAN-NEWS 1\n[card]\ntitle=%s\n" % name).encode(),
    }


@unittest.skipUnless(nginx_host.available(), "nginx is not installed")
class ReleasesBehindCaches(unittest.TestCase):
    def setUp(self):
        self.releases = cache_proxy.Releases()
        for name in ("r1", "r2", "r3"):
            self.releases.publish(name, release_files(name))
        self.releases.switch("r1")
        # Proxy 0 keeps release.txt and entry.txt for a second, as the
        # operators' guide asks of a CDN; proxy 1 keeps them for a year like
        # everything else, the worst an operator can do. Players through
        # proxy 0 are held to 1 MB/s, so that a download lasts long enough to
        # be caught by a switch.
        self.cdn = cache_proxy.ProxiedOrigin(self.releases, [{"release.txt": "1s", "entry.txt": "1s"}, {}],
                                             rate=1000000)
        self.games = []

    def tearDown(self):
        self.cdn.stop()
        for game in self.games:
            game.remove()
        self.releases.remove()

    def new_game(self):
        game = w.Game()
        self.games.append(game)
        return game

    def wait_for_record(self, proxy, name):
        want = self.releases.record(name)
        url = self.cdn.proxy_urls[proxy] + "release.txt"
        self.assertTrue(w.wait_for(lambda: self.cdn.get(url) == want, timeout=60, step=0.2),
                        "proxy %d never served the release record of %s" % (proxy, name))

    def assertOnRelease(self, result, game, name):
        self.assertEqual((result.done, result["version"]), ([(0, result.done[0][1])], name),
                         result.text)
        # Digests, not bytes: a diff of megabytes of random bytes takes minutes.
        digests = lambda tree: {path: w.sha256(data) for path, data in tree.items()}
        self.assertEqual(digests(w.read_tree(game.path)), digests(self.releases.files[name]),
                         result.text)

    def check(self, step, kind, result, game, name):
        with self.subTest(step=step, player=kind, release=name):
            self.assertNotIn("done=2", result.text)  # never a bad signature
            self.assertOnRelease(result, game, name)

    def start(self, proxy, game):
        return w.start_worker(self.cdn.proxy_urls[proxy], game, "--trace-phases")

    def start_in_download(self, proxy, game):
        proc = self.start(proxy, game)
        seen = []

        def in_download():
            line = proc.stdout.readline().decode().strip()
            seen.append(line)
            return line == "at_phase=2" or line == "" or line.startswith("done=")

        self.assertTrue(w.wait_for(in_download, timeout=120, step=0))
        self.assertEqual(seen[-1], "at_phase=2", seen)
        return proc

    def finish(self, proc):
        return w.finish_worker(proc)

    def run_all(self, runs):
        """runs: [(proxy, game)], all at once; their results in that order."""
        procs = [self.start(proxy, game) for proxy, game in runs]
        return [self.finish(proc) for proc in procs]

    def test_origin_sends_the_headers_of_the_guide(self):
        origin = self.cdn.origin_urls[0]
        some_object = "objects/" + w.sha256(COMMON)
        cases = {
            some_object: "public, max-age=31536000, immutable",
            "entry.txt": "public, max-age=5",
            "release.txt": "public, max-age=5",
            "manifest.txt": "no-cache",
            "manifest.sig": "no-cache",
            "files/pack/common.pck": "no-cache",
        }
        for rel, want in cases.items():
            with self.subTest(rel):
                self.assertEqual(self.cdn.cache_control(origin + rel), want)
        # Only the patch: not the switch record beside the served link.
        self.assertTrue(os.path.exists(self.releases.link + ".previous"))
        self.assertEqual(self.cdn.cache_control(origin.replace("/patch/", "/patch.previous")), 404)

    def test_switch_rollback_and_switch_behind_caches(self):
        on_previous = self.new_game()  # follows every release through proxy 0
        # Behind proxy 1, whose release.txt never expires: it has kept the
        # record of release 1 but nothing else when the first switch comes,
        # so this player installs release 1 from an origin that serves
        # release 2 (the record is still within its lifetime).
        pinned = self.new_game()
        self.wait_for_record(1, "r1")
        self.wait_for_record(0, "r1")
        self.assertOnRelease(self.run_all([(0, on_previous)])[0], on_previous, "r1")

        # Each step: a player caught in the middle of its download by the
        # switch, then, once proxy 0 hands out the new record, the player
        # of the previous release, new players, and the pinned one. Each
        # folder is checked as soon as its run ends: a later step changes it.
        for before, step, after in (("r1", "r2", "r2"), ("r2", "rollback", "r1"), ("r1", "r3", "r3")):
            caught_game = self.new_game()
            caught = self.start_in_download(0, caught_game)
            if step == "rollback":
                self.releases.rollback()
            else:
                self.releases.switch(step)
            self.check(step, "caught by the switch", self.finish(caught), caught_game, before)
            self.wait_for_record(0, after)
            newcomers = [self.new_game() for _ in range(3)]
            runs = [(0, on_previous), (1, pinned)] + [(0, game) for game in newcomers]
            results = self.run_all(runs)
            self.check(step, "on the previous release", results[0], on_previous, after)
            self.check(step, "behind the year-long release.txt", results[1], pinned, "r1")
            for result, game in zip(results[2:], newcomers):
                self.check(step, "new", result, game, after)

        # Each origin sent each object once, and nothing but objects and
        # release.txt; proxy 0's players needed every object of the three
        # releases (files, manifests, signatures), proxy 1's those of release 1.
        for proxy, names in ((0, ("r1", "r2", "r3")), (1, ("r1",))):
            with self.subTest(proxy=proxy):
                sends = self.cdn.origin_sends(proxy)
                objects = {uri: n for uri, n in sends.items() if uri.startswith("/patch/objects/")}
                self.assertEqual({uri: n for uri, n in objects.items() if n != 1}, {})
                self.assertEqual(set(sends) - set(objects), {"/patch/release.txt"})
                wanted = set()
                for name in names:
                    wanted |= {w.sha256(data) for data in self.releases.files[name].values()}
                    wanted |= {h.decode() for h in re.findall(rb"[0-9a-f]{64}", self.releases.entry(name))}
                self.assertEqual({uri.rsplit("/", 1)[1] for uri in objects}, wanted)


if __name__ == "__main__":
    unittest.main()
