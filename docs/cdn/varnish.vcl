# A caching proxy for the patch in Varnish (VCL 4.1). Varnish keeps what
# the origin's Cache-Control allows (objects for a year, release.txt and
# entry.txt for seconds), sends one request to the origin for an object
# however many players miss it at once, and streams it to all of them as it
# arrives.
vcl 4.1;

# The patch server, or the bucket's endpoint. Varnish speaks plain HTTP to
# its backends: for an origin reached only over HTTPS (a cloud bucket), run a
# TLS client proxy beside Varnish and name it here.
backend origin {
    .host = "127.0.0.1";
    .port = "8080";
    .first_byte_timeout = 60s;
    .between_bytes_timeout = 60s;
}

sub vcl_recv {
    if (req.url !~ "^/patch/") {
        return (synth(404));
    }
    if (req.method != "GET" && req.method != "HEAD") {
        return (synth(405));
    }
    unset req.http.Cookie;
    unset req.http.Authorization;
    return (hash);
}

sub vcl_backend_fetch {
    # Where the origin keeps /patch/: its own /patch/, or "/BUCKET/PREFIX/"
    # for a bucket addressed by path.
    set bereq.url = regsub(bereq.url, "^/patch/", "/patch/");
}

sub vcl_backend_response {
    # Only what the origin says may be kept; errors and names without a
    # lifetime are asked for again each time.
    if (beresp.status != 200 || !beresp.http.Cache-Control) {
        set beresp.uncacheable = true;
        set beresp.ttl = 1s;
        return (deliver);
    }
    set beresp.grace = 10s;
    return (deliver);
}

sub vcl_deliver {
    if (obj.hits > 0) {
        set resp.http.X-Cache = "HIT";
    } else {
        set resp.http.X-Cache = "MISS";
    }
}
