#!/usr/bin/env bash
# Builds a shipping KorvanLauncher.exe for one patch server and signing key:
#   bash scripts/build_release.sh --key HEX --url https://HOST/.../patch/ --out DIR
#        [--publisher NAME] [--file-version X.Y.Z.W] [--support-url https://...]
#        [--transfers N] [--staging]
#        [--sign-cert CERT.pem --sign-key KEY.pem [--timestamp-url URL]]
# It builds in a fresh folder of its own, so build/windows (the tree the tests
# use) keeps its development settings, and every release starts from nothing
# but the source and these settings. The result is DIR/KorvanLauncher.exe;
# the end of the output tells what it trusts and its SHA-256.
# --staging builds a launcher for a test or staging server: the URL may then
# be a loopback or private address or a local name. Such a launcher is not
# for players; the output says so, and publish ships it only with
# --allow-development.
# Exit codes: 0 built, 1 refused or failed, 2 bad command line.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${KORVAN_JOBS:-$(nproc)}

usage() {
  sed -n '2,15s/^# \{0,1\}//p' "${BASH_SOURCE[0]}" >&2
  exit 2
}
fail() { echo "build_release: $*" >&2; exit 1; }
bad_usage() { echo "build_release: $*" >&2; usage; }

key="" url="" out="" publisher="Korvan" file_version="2.0.0.0"
support_url="" transfers="" sign_cert="" sign_key="" timestamp_url="" staging=0
while [ $# -gt 0 ]; do
  case $1 in
    --help|-h) usage ;;
    --staging) staging=1; shift ;;
    --key|--url|--out|--publisher|--file-version|--support-url|--transfers|--sign-cert|--sign-key|--timestamp-url)
      [ $# -ge 2 ] || bad_usage "$1 needs a value"
      case $1 in
        --key) key=$2 ;;
        --url) url=$2 ;;
        --out) out=$2 ;;
        --publisher) publisher=$2 ;;
        --file-version) file_version=$2 ;;
        --support-url) support_url=$2 ;;
        --transfers) transfers=$2 ;;
        --sign-cert) sign_cert=$2 ;;
        --sign-key) sign_key=$2 ;;
        --timestamp-url) timestamp_url=$2 ;;
      esac
      shift 2 ;;
    *) bad_usage "unknown argument '$1'" ;;
  esac
done
[ -n "$key" ] || bad_usage "--key is required (the public key from korvan-patch keygen)"
[ -n "$url" ] || bad_usage "--url is required (the patch server's base URL, ending in /patch/)"
[ -n "$out" ] || bad_usage "--out is required (the folder to put KorvanLauncher.exe in)"
if [ -n "$sign_cert$sign_key" ] && { [ -z "$sign_cert" ] || [ -z "$sign_key" ]; }; then
  bad_usage "signing needs both --sign-cert and --sign-key"
fi
if [ -n "$timestamp_url" ] && [ -z "$sign_cert" ]; then
  bad_usage "--timestamp-url only applies when signing (--sign-cert, --sign-key)"
fi

# --- Refusals: a launcher built from these settings must never reach a player.
[[ $key =~ ^[0-9a-fA-F]{64}$ ]] || fail "--key must be 64 hexadecimal digits (patch_key.public from korvan-patch keygen), got '$key'"
key=${key,,}
for secret in "$root"/tests/keys/*.secret; do
  [ -f "$secret" ] || continue
  # A libsodium Ed25519 secret key is the seed followed by the public key.
  dev_public=$(tr -d ' \r\n' <"$secret" | cut -c65-128)
  if [ "$key" = "${dev_public,,}" ]; then
    fail "--key is the development key of ${secret#"$root"/}, whose secret half is in the repository: anyone could sign patches for this launcher. Use your own key (korvan-patch keygen)."
  fi
done

# The patch server must be one every player can reach: never this machine, a
# private network or a name that only resolves inside one.
host_problem=$(python3 - "$url" "$staging" <<'EOF'
import ipaddress, re, sys
url = sys.argv[1]
staging = sys.argv[2] == "1"
m = re.fullmatch(r"https?://([^/?#\s\"\\]+)(/[^?#\s\"\\]*)?/patch/", url)
if not m:
    print("it must be an http:// or https:// URL without spaces, query or fragment, ending in /patch/")
    sys.exit()
authority = m.group(1)
if "@" in authority:
    print("it must not carry a user name or password")
    sys.exit()
host = authority
if host.startswith("["):
    host = host[1:host.find("]")] if "]" in host else host
elif ":" in host:
    host = host.rsplit(":", 1)[0]
host = host.lower().rstrip(".")
if staging:  # a test or staging server: any host will do
    sys.exit()
try:
    ip = ipaddress.ip_address(host)
except ValueError:
    ip = None
if ip is not None:
    if not ip.is_global:
        print(f"{host} is a loopback, private or reserved address, not one players can reach")
elif re.fullmatch(r"[0-9.]+|0x[0-9a-f.x]*", host):
    print(f"{host} is a shortened or numeric form of an address, which players' systems may read as a private one")
elif "." not in host or host == "localhost" or host.endswith(
        (".localhost", ".local", ".internal", ".lan", ".home.arpa", ".localdomain", ".test", ".invalid")):
    print(f"{host} is a local name that players' machines cannot resolve to the patch server")
EOF
)
[ -z "$host_problem" ] || fail "--url $url is refused: $host_problem (a launcher for a test or staging server takes --staging)"
not_for_players="STAGING LAUNCHER, NOT FOR PLAYERS: built with --staging for $url; publish ships it only with --allow-development"
[ "$staging" = 0 ] || echo "build_release: $not_for_players" >&2

out=$(realpath -m -- "$out")
case "$out/" in
  "$(realpath -m -- "$root/build/windows")"/*)
    fail "--out must not lie in build/windows, the development tree the tests use" ;;
esac
mkdir -p "$out" || fail "cannot make the folder $out"

if [ -n "$sign_cert" ]; then
  command -v osslsigncode >/dev/null || fail "signing needs osslsigncode: run scripts/setup.sh"
  [ -r "$sign_cert" ] || fail "cannot read the certificate $sign_cert"
  [ -r "$sign_key" ] || fail "cannot read the signing key $sign_key"
fi

# --- Build in a fresh folder: nothing left over from another build can leak in.
work=$(mktemp -d "${TMPDIR:-/tmp}/korvan-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
settings=(-DKORVAN_PATCH_PUBLIC_KEY="$key" -DKORVAN_PATCH_BASE_URL="$url"
          -DKORVAN_PUBLISHER="$publisher" -DKORVAN_LAUNCHER_VERSION="$file_version")
[ -z "$support_url" ] || settings+=(-DKORVAN_SUPPORT_URL="$support_url")
[ -z "$transfers" ] || settings+=(-DKORVAN_TRANSFERS="$transfers")

echo "build_release: configuring in $work" >&2
if ! cmake -S "$root" -B "$work/tree" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
     -DCMAKE_BUILD_TYPE=Release "${settings[@]}" >"$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  fail "configuring the release build failed"
fi
echo "build_release: building KorvanLauncher.exe" >&2
if ! cmake --build "$work/tree" --target KorvanLauncher -j"$jobs" >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  fail "building the launcher failed"
fi
built="$work/tree/KorvanLauncher.exe"
unsigned_sha=$(sha256sum "$built" | cut -d' ' -f1)

if [ -n "$sign_cert" ]; then
  echo "build_release: signing with $sign_cert" >&2
  sign_args=(sign -certs "$sign_cert" -key "$sign_key" -h sha256 -n "Korvan launcher")
  [ -z "$timestamp_url" ] || sign_args+=(-ts "$timestamp_url")
  # Not silenced: osslsigncode asks here for the pass phrase of a protected key.
  osslsigncode "${sign_args[@]}" -in "$built" -out "$work/signed.exe" >&2 || fail "signing failed"
  built="$work/signed.exe"
fi

# --- Read back what the launcher really trusts, with the publishing tool's reader.
[ -f "$root/build/host/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/host" --target korvan-patch -j"$jobs" >/dev/null
info=$("$root/build/host/korvan-patch" launcher-info "$built") ||
  fail "korvan-patch launcher-info cannot read the built launcher"
read_key=$(sed -n 's/^key: //p' <<<"$info")
read_url=$(sed -n 's/^url: //p' <<<"$info")
[ "$read_key" = "$key" ] || fail "the built launcher trusts key '$read_key', not $key"
[ "$read_url" = "$url" ] || fail "the built launcher uses URL '$read_url', not $url"

# Replace a launcher from an earlier run in one step, never leave half of one.
cp "$built" "$out/.KorvanLauncher.exe.tmp"
mv -f "$out/.KorvanLauncher.exe.tmp" "$out/KorvanLauncher.exe"

commit=$(git -C "$root" rev-parse HEAD 2>/dev/null || echo unknown)
if [ "$commit" != unknown ] && [ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ]; then
  echo "build_release: WARNING: the source has uncommitted changes, so nobody can rebuild this launcher from commit $commit" >&2
fi

echo "launcher: $out/KorvanLauncher.exe"
echo "sha256: $(sha256sum "$out/KorvanLauncher.exe" | cut -d' ' -f1)"
if [ -n "$sign_cert" ]; then
  echo "sha256 unsigned: $unsigned_sha"
fi
echo "commit: $commit"
echo "toolchain: $(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo unknown) (mingw-w64 g++), $(x86_64-w64-mingw32-ld --version | head -n 1)"
rebuild=$(printf '%q ' bash scripts/build_release.sh --key "$key" --url "$url" \
            --publisher "$publisher" --file-version "$file_version")
[ -z "$support_url" ] || rebuild+=$(printf '%q ' --support-url "$support_url")
[ -z "$transfers" ] || rebuild+=$(printf '%q ' --transfers "$transfers")
[ "$staging" = 0 ] || rebuild+="--staging "
echo "rebuild: git checkout $commit && ${rebuild}--out DIR"
echo "key: $read_key"
echo "url: $read_url"
if [ "$staging" = 1 ]; then
  echo "staging: yes"
  echo "build_release: $not_for_players" >&2
fi
