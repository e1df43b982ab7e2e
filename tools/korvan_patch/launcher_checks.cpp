/*
 * Decides whether a launcher executable may go into a patch, by comparing the key in its build
 * record with the signing key and by judging whether players could reach its base URL.
 * LauncherProblems brings both tests together and takes the URL verdict from NonPublicUrlReason,
 * which cuts the host out of the URL and hands it to the IPv4, IPv6 or name rules. Those helpers
 * share one convention: a returned phrase says why the host is not public, and an empty string
 * means no objection. The verdict rests on the text alone; no name is looked up and no connection
 * is made.
 */
#include "launcher_checks.h"

#include <arpa/inet.h>

#include <cstring>

#include "core/ascii_text.h"
#include "core/build_config.h"
#include "tool_output.h"

namespace {

// Takes the four bytes in network order, so a[0] is the first number of the dotted form. Masks
// pick out the ranges whose border falls inside a byte.
std::string Ipv4Reason(const unsigned char a[4]) {
  if (a[0] == 127) return "a loopback address";
  if (a[0] == 0) return "an unspecified address";
  if (a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168))
    return "a private network address";
  if (a[0] == 169 && a[1] == 254) return "a link-local address";
  // The top two bits of the second byte must be 01, which covers 100.64 to 100.127.
  if (a[0] == 100 && (a[1] & 0xC0) == 64) return "a carrier-grade NAT address";
  if ((a[0] == 192 && a[1] == 0 && (a[2] == 0 || a[2] == 2)) ||
      (a[0] == 198 && a[1] == 51 && a[2] == 100) || (a[0] == 203 && a[1] == 0 && a[2] == 113) ||
      (a[0] == 198 && (a[1] & 0xFE) == 18))
    return "an address reserved for documentation and tests";
  if (a[0] >= 224) return "a multicast or reserved address";
  return std::string();
}

std::string Ipv6Reason(const unsigned char a[16]) {
  static const unsigned char kZero[16] = {};
  // With the first 15 bytes zero, the last one alone tells :: (0) from ::1 (1).
  if (std::memcmp(a, kZero, 15) == 0 && a[15] <= 1)
    return a[15] == 1 ? "a loopback address" : "an unspecified address";
  static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(a, kMapped, 12) == 0) return Ipv4Reason(a + 12);
  if ((a[0] & 0xFE) == 0xFC) return "a private (unique local) address";
  if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return "a link-local address";
  if (a[0] == 0xFF) return "a multicast address";
  if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0D && a[3] == 0xB8)
    return "an address reserved for documentation";
  return std::string();
}

std::string NameReason(const std::string& host) {
  // Comes before the single-label test, which would also catch localhost but give a less exact
  // reason.
  if (host == "localhost" || host.ends_with(".localhost")) return "a loopback name";
  // Every top-level domain has a letter; an all-numeric name is an address
  // written in a form (127.1, 2130706433, 0x7f.1) some resolvers accept.
  if (host.find_first_not_of("0123456789.x") == std::string::npos &&
      host.find_first_of("0123456789") != std::string::npos) {
    return "a numeric address in an unusual form";
  }
  if (host.find('.') == std::string::npos) {
    return "a single-label name, which only a local network resolves";
  }
  for (const char* suffix : {".local", ".localdomain", ".internal", ".lan", ".home.arpa",
                             ".intranet", ".corp", ".test", ".example", ".invalid"}) {
    if (host.ends_with(suffix)) {
      // suffix + 1 skips the leading dot, so .lan is reported as lan.
      return std::string("a name under \"") + (suffix + 1) +
             "\", which is reserved for local networks or tests";
    }
  }
  return std::string();
}

}  // namespace

bool IsLauncherPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return LowerAscii(name) == LowerAscii(kLauncherFileName);
}

std::string NonPublicUrlReason(std::string_view base_url) {
  std::string_view rest = base_url;
  for (const std::string_view scheme : {"https://", "http://"}) {
    if (rest.substr(0, scheme.size()) == scheme) {
      rest.remove_prefix(scheme.size());
      break;
    }
  }
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string host;
  // A bracketed IPv6 host is full of colons, so it must be taken out here, before the port cut
  // below could split it.
  if (!authority.empty() && authority[0] == '[') {
    host = LowerAscii(authority.substr(1, authority.find(']') - 1));
    unsigned char address[16];
    // inet_pton accepts no zone, so fe80::1%eth0 is read as fe80::1. Without a zone, find gives
    // npos and substr keeps the whole text.
    const size_t zone = host.find('%');
    if (inet_pton(AF_INET6, host.substr(0, zone).c_str(), address) != 1)
      return "an IPv6 address that cannot be read";
    return Ipv6Reason(address);
  }
  host = LowerAscii(authority.substr(0, authority.rfind(':')));
  // A fully qualified name may end in a dot; without this, "localhost." would slip past the rule
  // for localhost.
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (host.empty()) return "no host name";
  unsigned char address[4];
  // inet_pton takes only the full four-part decimal form; any other spelling goes on to the name
  // rules.
  if (inet_pton(AF_INET, host.c_str(), address) == 1) return Ipv4Reason(address);
  return NameReason(host);
}

std::vector<std::string> LauncherProblems(const std::string& path, const LauncherFile& launcher,
                                          const std::string& signing_hex, bool allow_development) {
  std::vector<std::string> out;
  const BuildRecord& record = launcher.record;
  const std::string keys =
      " (launcher's key " + record.key_hex + ", this patch's signing key " + signing_hex + ")";
  // allow_development does not lift this refusal, not even for a test server. The tests here are
  // independent, so one launcher can collect several sentences.
  if (record.key_hex != signing_hex) {
    out.push_back(Quoted(path) + " trusts another key than the one signing this patch" + keys +
                  ": every player who updates to it would refuse all later patches signed with "
                  "this key. Build the launcher with scripts/build_release.sh --key " +
                  signing_hex + " or sign with the key it trusts");
  }
  if (record.key_hex == KORVAN_DEV_PUBLIC_KEY_HEX && !allow_development) {
    out.push_back(Quoted(path) +
                  " trusts the development key, whose secret half is committed "
                  "under tests/keys, so anyone could sign patches its players install" +
                  keys +
                  ". Build a release launcher with your own key, or give --allow-development "
                  "for a test server");
  }
  const std::string reason = NonPublicUrlReason(record.base_url);
  if (!reason.empty() && !allow_development) {
    out.push_back(Quoted(path) + " asks " + Quoted(record.base_url) +
                  " for its patches: " + reason + ", out of players' reach" + keys +
                  ". Build the launcher with scripts/build_release.sh --url and the public URL, "
                  "or give --allow-development for a test server");
  }
  return out;
}

std::string UnreadableLauncherProblem(const std::string& path, const std::string& problem,
                                      const std::string& signing_hex) {
  return Quoted(path) + " has the launcher's name but " + problem +
         "; which key and server it trusts cannot be told, so it is not shipped (launcher's "
         "key unknown, this patch's signing key " +
         signing_hex + ")";
}
