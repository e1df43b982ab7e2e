"""The cache configurations docs/publishing.md gives operators
(docs/cdn/nginx_cache.conf and docs/cdn/varnish.vcl), run as written in
front of an origin that logs every request: ten players with empty game
folders update through the cache at once, and the origin must have sent
every byte of every object exactly once."""
import os
import unittest

import cdn_host
import korvan_harness as h
import nginx_host
import worker_harness as w

PLAYERS = 10
BIG = 20 * 1024 * 1024 + 12345  # three of nginx's 8 MiB slices


def client():
    files = {"Korvan.exe": b"MZ the game", "launcher/news.txt": b"KORVAN-NEWS 1\n[card]\ntitle=cdn\n",
             "pack/world.pck": os.urandom(BIG)}
    for i in range(6):
        files["pack/p%d.pck" % i] = os.urandom(50000 + 30000 * i)
    return files


@unittest.skipUnless(nginx_host.available(), "nginx is not installed")
class TenPlayersBehindTheCache(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = client()
        cls.patch = w.Patch().publish(cls.files, version="cdn-1", entry=True)
        os.chmod(cls.patch.work, 0o755)

    @classmethod
    def tearDownClass(cls):
        cls.patch.remove()

    def setUp(self):
        # The origin sends at 40 MB/s, so the players' misses of the big file
        # overlap: a cache that does not coalesce them sends several to it.
        self.origin = cdn_host.Origin(self.patch.path, rate=40000000)
        self.games = [w.Game() for _ in range(PLAYERS)]

    def tearDown(self):
        for game in self.games:
            game.remove()
        self.origin.stop()

    def objects(self):
        """{uri: size} of every object the release has."""
        names = {w.sha256(data): len(data) for data in self.files.values()}
        for name in ("manifest.txt", "manifest.sig"):
            data = self.patch.read(name)
            names[w.sha256(data)] = len(data)
        return {"/patch/objects/" + digest: size for digest, size in names.items()}

    def run_players(self, url):
        procs = [w.start_worker(url, game) for game in self.games]
        results = [w.finish_worker(proc) for proc in procs]
        for game, result in zip(self.games, results):
            self.assertEqual(result.done, [(0, len(self.files))], result.text)
            self.assertEqual({p: w.sha256(d) for p, d in w.read_tree(game.path).items()},
                             {p: w.sha256(d) for p, d in self.files.items()})

    def assertEachObjectFetchedOnce(self, sliced):
        objects = self.objects()
        fetches = self.origin.fetches()
        object_fetches = {key: n for key, n in fetches.items() if key[0].startswith("/patch/objects/")}
        self.assertEqual({key: n for key, n in object_fetches.items() if n != 1}, {})
        self.assertEqual({uri for uri, _ in object_fetches}, set(objects))
        sent = self.origin.bytes_by_uri()
        self.assertEqual({uri: sent[uri] for uri in objects}, objects)
        # Nothing but the record and the objects reached the origin.
        self.assertEqual({uri for uri, _ in fetches} - set(objects), {"/patch/entry.txt"})
        if sliced:
            big = "/patch/objects/" + w.sha256(self.files["pack/world.pck"])
            self.assertEqual(len([1 for uri, _ in object_fetches if uri == big]), 3)

    def test_nginx_as_the_guide_sets_it_up(self):
        cache = cdn_host.NginxCache(self.origin.url)
        try:
            self.run_players(cache.url)
        finally:
            cache.stop()
        self.assertEachObjectFetchedOnce(sliced=True)

    def test_varnish_as_the_guide_sets_it_up(self):
        cache = cdn_host.VarnishCache(self.origin.port)
        try:
            self.run_players(cache.url)
        finally:
            cache.stop()
        self.assertEachObjectFetchedOnce(sliced=False)


class TheGuideShowsWhatIsTested(unittest.TestCase):
    def test_publishing_md_holds_both_configurations_as_they_are(self):
        with open(os.path.join(h.SOURCE_DIR, "docs", "publishing.md")) as f:
            guide = f.read()
        for path in (cdn_host.NGINX_CONF, cdn_host.VARNISH_VCL):
            with self.subTest(os.path.basename(path)):
                self.assertIn(cdn_host.read(path), guide)


if __name__ == "__main__":
    unittest.main()
