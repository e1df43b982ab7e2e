"""The caches publishing.md gives operators, run on loopback for the tests
and the benchmark: nginx with docs/cdn/nginx_cache.conf and Varnish with
docs/cdn/varnish.vcl, exactly as written there but for the addresses, ports
and folders of a test. An origin of the tests' own (nginx serving a patch
folder) logs every request, so what each cache fetched is counted."""
import collections
import os
import re
import shutil
import subprocess
import tempfile

import korvan_harness as h
import nginx_host
import patch_server
import worker_harness as w

CDN_DIR = os.path.join(h.SOURCE_DIR, "docs", "cdn")
NGINX_CONF = os.path.join(CDN_DIR, "nginx_cache.conf")
VARNISH_VCL = os.path.join(CDN_DIR, "varnish.vcl")
VARNISHD = shutil.which("varnishd") or "/usr/sbin/varnishd"

ORIGIN_LOG_FORMAT = "  log_format counted '$request_method $uri $status $body_bytes_sent \"$http_range\"';\n"

ORIGIN = """
  server {{
    listen 127.0.0.1:{port};
    access_log {log} counted;
    {rate}
    location /patch/ {{
      alias {folder}/;
      default_type application/octet-stream;
      location /patch/objects/ {{ alias {folder}/objects/; add_header Cache-Control "public, max-age=31536000, immutable"; }}
      location = /patch/entry.txt {{ alias {folder}/entry.txt; add_header Cache-Control "public, max-age=5"; }}
    }}
  }}
"""


def read(path):
    with open(path) as f:
        return f.read()


def nginx_cache_server(port, origin_url, cache_dir, defaults=False):
    """docs/cdn/nginx_cache.conf for a test: plain HTTP on a loopback port,
    the given origin and cache folder. With defaults, the same cache as
    nginx's defaults have it (no lock, no slices): what the docs replaced."""
    conf = read(NGINX_CONF)
    conf = conf.replace("/var/cache/nginx/korvan", cache_dir)
    conf = conf.replace("listen 443 ssl;", "listen 127.0.0.1:%d;" % port)
    conf = re.sub(r"\n\s*(server_name|ssl_certificate|ssl_certificate_key) [^\n]*;", "", conf)
    conf = re.sub(r"proxy_pass [^;]*;", "proxy_pass %s;" % origin_url, conf)
    conf = "\n".join(line for line in conf.splitlines() if not line.lstrip().startswith("#"))
    if defaults:
        kept = ("proxy_cache_path", "keys_zone", "server", "listen", "location", "proxy_pass",
                "proxy_cache korvan", "return", "}", "max_size")
        conf = "\n".join(line for line in conf.splitlines()
                         if not line.strip() or line.strip().startswith(kept))
    return conf + "\n"


class Origin:
    """nginx serving a patch folder below /patch/ with the guide's headers,
    logging every request (and its Range) for counting."""

    def __init__(self, folder, rate=None):
        self.root = tempfile.mkdtemp(prefix="korvan_origin_")
        os.chmod(self.root, 0o755)
        self.port = patch_server.free_port()
        self.log = os.path.join(self.root, "origin.log")
        server = ORIGIN.format(port=self.port, log=self.log, folder=folder,
                               rate="limit_rate %d;" % rate if rate else "")
        self.nginx = nginx_host.Nginx([ORIGIN_LOG_FORMAT, server], [self.port], prefix="korvan_origin_nginx_")
        self.url = "http://127.0.0.1:%d/patch/" % self.port

    def requests(self):
        """[(method, uri, status, bytes sent, range)] in order."""
        if not os.path.exists(self.log):
            return []
        out = []
        with open(self.log) as f:
            for line in f:
                method, uri, status, sent, rng = line.rstrip("\n").split(" ", 4)
                out.append((method, uri, int(status), int(sent), rng.strip('"')))
        return out

    def clear(self):
        open(self.log, "w").close()
        self.nginx.proc.send_signal(10)  # SIGUSR1: reopen the log

    def fetches(self):
        """{(uri, range): number of answers with a body} for GETs."""
        return collections.Counter((uri, rng) for method, uri, status, sent, rng in self.requests()
                                   if method == "GET" and status in (200, 206))

    def bytes_by_uri(self):
        out = collections.Counter()
        for method, uri, status, sent, rng in self.requests():
            if method == "GET" and status in (200, 206):
                out[uri] += sent
        return out

    def stop(self):
        self.nginx.stop()
        shutil.rmtree(self.root, ignore_errors=True)


class NginxCache:
    def __init__(self, origin_url, defaults=False):
        self.root = tempfile.mkdtemp(prefix="korvan_nginx_cache_")
        os.chmod(self.root, 0o755)
        self.port = patch_server.free_port()
        conf = nginx_cache_server(self.port, origin_url, os.path.join(self.root, "cache"), defaults)
        self.nginx = nginx_host.Nginx([conf], [self.port], prefix="korvan_cache_nginx_")
        self.url = "http://127.0.0.1:%d/patch/" % self.port

    def stop(self):
        self.nginx.stop()
        shutil.rmtree(self.root, ignore_errors=True)


def varnish_available():
    return os.path.exists(VARNISHD)


class VarnishCache:
    """varnishd with docs/cdn/varnish.vcl in front of origin host:port, whose
    patch lives below origin_path ("/patch/" or "/BUCKET/PREFIX/")."""

    def __init__(self, origin_port, origin_path="/patch/"):
        self.root = tempfile.mkdtemp(prefix="korvan_varnish_")
        os.chmod(self.root, 0o755)
        vcl = read(VARNISH_VCL)
        vcl = vcl.replace('.port = "8080";', '.port = "%d";' % origin_port)
        vcl = vcl.replace('regsub(bereq.url, "^/patch/", "/patch/")',
                          'regsub(bereq.url, "^/patch/", "%s")' % origin_path)
        self.vcl = os.path.join(self.root, "korvan.vcl")
        with open(self.vcl, "w") as f:
            f.write(vcl)
        os.chmod(self.vcl, 0o644)
        self.port = patch_server.free_port()
        admin = patch_server.free_port()
        self.workdir = os.path.join(self.root, "work")
        self.proc = subprocess.Popen(
            [VARNISHD, "-F", "-a", "127.0.0.1:%d" % self.port, "-T", "127.0.0.1:%d" % admin,
             "-f", self.vcl, "-n", self.workdir, "-s", "malloc,256m", "-p", "default_ttl=0"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            preexec_fn=h.end_with_parent)
        ready = w.wait_for(lambda: self.proc.poll() is not None or nginx_host._accepts(self.port),
                           timeout=120)
        if not ready or self.proc.poll() is not None:
            out = self.proc.stdout.read().decode(errors="replace") if self.proc.poll() is not None else ""
            self.stop()
            raise RuntimeError("varnishd did not start: " + out[-3000:])
        self.url = "http://127.0.0.1:%d/patch/" % self.port

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc.stdout:
            self.proc.stdout.close()
        shutil.rmtree(self.root, ignore_errors=True)
