"""A patch server behind caching proxies, as an operator with a CDN runs it,
on loopback, for the tests and the benchmark of releases behind caches.

- Releases: release folders published with the real tool and the served
  link www/patch switched between them with `korvan-patch release`.
- One nginx: each proxy is an nginx proxy_cache that ignores the origin's
  headers and keeps every 200 for a year, as most CDNs are set up, except
  for the names given their own lifetime (release.txt and entry.txt,
  typically); behind each
  proxy an origin serves www/ as static files (following the link at every
  request, as the operators' guide sets it up) and logs every request, so
  what each proxy fetched is counted on its own.
"""
import collections
import os
import shutil
import subprocess
import tempfile
import urllib.error
import urllib.request

import nginx_host
import patch_server
import tls_server
import worker_harness as w

PUBLIC_KEY = "46380eeaf67b73d0a8d46ceb1319214543aec9b5590412e9b924834970da0190"  # tests/keys
DEV = "--allow-development"

# The operators' guide's block, without TLS: the proxies ignore its headers
# anyway, as many CDNs do.
ORIGIN = """
  server {{
    listen 127.0.0.1:{port};
    access_log {log} origin;
    root {www};
{locations}
  }}
"""

# One cache zone per proxy, so that proxies never share what they keep.
PROXY = """
  proxy_cache_path {cache} levels=1:2 keys_zone={zone}:1m max_size=200m inactive=1y use_temp_path=off;
  server {{
    listen 127.0.0.1:{port};
    access_log {log} origin;
    location /patch/ {{
      proxy_pass http://127.0.0.1:{origin};
      proxy_cache {zone};
      proxy_ignore_headers Cache-Control Expires Set-Cookie;
      proxy_cache_valid 200 1y;
      # Players asking for the same object at once wait for one origin fetch.
      proxy_cache_lock on;
      proxy_cache_lock_timeout 10m;
      proxy_cache_lock_age 10m;
      {rate}
    }}
{exceptions}
  }}
"""

EXCEPTION = """
    location = /patch/{name} {{
      proxy_pass http://127.0.0.1:{origin};
      proxy_cache {zone};
      proxy_ignore_headers Cache-Control Expires Set-Cookie;
      proxy_cache_valid 200 {lifetime};
      proxy_cache_lock on;
    }}
"""

LOG_FORMAT = "  log_format origin '$request_method $uri $status $body_bytes_sent';\n"


class Releases:
    """releases/NAME folders and the served link www/patch in a world-readable folder."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="korvan_releases_")
        os.chmod(self.work, 0o755)  # nginx's workers read below it as another user
        self.www = os.path.join(self.work, "www")
        os.makedirs(self.www)
        self.link = os.path.join(self.www, "patch")
        self.files = {}  # release name -> {path: bytes}

    def folder(self, name):
        return os.path.join(self.work, "releases", name)

    def publish(self, name, files, against_served=True):
        tree = os.path.join(self.work, "tree")
        shutil.rmtree(tree, ignore_errors=True)
        w.write_tree(tree, files)
        cmd = [w.PATCH_TOOL, "publish", tree, self.folder(name), "--key", w.SECRET_KEY,
               "--version", name, "--release-public", w.RELEASE_PUBLIC, DEV]
        if against_served and os.path.lexists(self.link):
            cmd += ["--against", self.link]
        run(cmd)
        self.files[name] = dict(files)

    def switch(self, name):
        run([w.PATCH_TOOL, "release", "switch", self.link, self.folder(name),
             "--public-key", PUBLIC_KEY, "--release-key", w.RELEASE_KEY, DEV])

    def rollback(self):
        run([w.PATCH_TOOL, "release", "rollback", self.link, "--release-key", w.RELEASE_KEY, DEV])

    def entry(self, name):
        with open(os.path.join(self.folder(name), "entry.txt"), "rb") as f:
            return f.read()

    def record(self, name):
        """The release record the last switch to NAME (or rollback) signed."""
        with open(os.path.join(self.folder(name), "release.txt"), "rb") as f:
            return f.read()

    def remove_entries(self):
        """Serves every release as a host without entry.txt (the plain layout)."""
        for name in self.files:
            path = os.path.join(self.folder(name), "entry.txt")
            if os.path.exists(path):
                os.remove(path)

    def remove(self):
        shutil.rmtree(self.work, ignore_errors=True)


def run(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("%s failed: %s%s" % (" ".join(cmd[:3]), r.stdout, r.stderr))
    return r


class ProxiedOrigin:
    """The origin and its proxies in one nginx. proxies: a list of
    {name: lifetime} exceptions, one dict per proxy ({} for none); rate, when
    given, limits each player's transfer from a proxy (bytes per second)."""

    def __init__(self, releases, proxies, rate=None):
        self.root = tempfile.mkdtemp(prefix="korvan_cdn_")
        os.chmod(self.root, 0o755)
        ports = []
        servers = [LOG_FORMAT]
        self.proxy_urls = []
        self.origin_urls = []
        for i, exceptions in enumerate(proxies):
            origin_port = patch_server.free_port()
            servers.append(ORIGIN.format(port=origin_port, log=self.origin_log(i), www=releases.www,
                                         locations=tls_server.LOCATIONS))
            self.origin_urls.append("http://127.0.0.1:%d/patch/" % origin_port)
            port = patch_server.free_port()
            ports.append(origin_port)
            ports.append(port)
            zone = "proxy%d" % i
            blocks = "".join(EXCEPTION.format(name=name, origin=origin_port, zone=zone, lifetime=life)
                             for name, life in exceptions.items())
            servers.append(PROXY.format(cache=os.path.join(self.root, "cache%d" % i), zone=zone,
                                        port=port, log=os.path.join(self.root, "proxy%d.log" % i),
                                        origin=origin_port, exceptions=blocks,
                                        rate="limit_rate %d;" % rate if rate else ""))
            self.proxy_urls.append("http://127.0.0.1:%d/patch/" % port)
        self.nginx = nginx_host.Nginx(servers, ports, prefix="korvan_cdn_nginx_")

    def get(self, url):
        """A plain GET, for the test's own look through a proxy."""
        with urllib.request.urlopen(url, timeout=30) as r:
            return r.read()

    def cache_control(self, url):
        """The Cache-Control header of a GET, or the status when it is no 200."""
        try:
            with urllib.request.urlopen(url, timeout=30) as r:
                return r.headers.get("Cache-Control")
        except urllib.error.HTTPError as e:
            return e.code

    def origin_log(self, proxy):
        return os.path.join(self.root, "origin%d.log" % proxy)

    def origin_requests(self, proxy):
        """[(method, uri, status, bytes sent)] the origin behind a proxy got, in order."""
        if not os.path.exists(self.origin_log(proxy)):
            return []
        out = []
        with open(self.origin_log(proxy)) as f:
            for line in f:
                method, uri, status, sent = line.split()
                out.append((method, uri, int(status), int(sent)))
        return out

    def origin_sends(self, proxy):
        """{uri: number of 200 answers} from the origin behind a proxy."""
        return collections.Counter(uri for _, uri, status, _ in self.origin_requests(proxy)
                                   if status == 200)

    def origin_bytes(self, proxy):
        return sum(sent for _, _, _, sent in self.origin_requests(proxy))

    def stop(self):
        self.nginx.stop()
        shutil.rmtree(self.root, ignore_errors=True)
