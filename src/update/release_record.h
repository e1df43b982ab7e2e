#pragma once
// release.txt, the signed release record: the one small object a patch
// server changes to say which release it serves now. It names the release's
// manifest and signature by SHA-256 (fetched then as objects/<digest>, as
// entry.txt names them), carries a sequence number that only ever grows and
// an expiry time, and is signed by the release key. The release key is not
// built into the launcher: the manifest the record names (signed by the patch
// key, which is) names it in its release-key line, so a record can only ever
// point at releases the patch key signed that trust the key it was signed with.
//
// Format, strict, LF line ends, every line ending in LF, nothing else:
//   KORVAN-RELEASE 1
//   sequence <1 to 18 digits, no leading zero>
//   expires <Unix time in seconds, UTC: 1 to 12 digits, no leading zero>
//   manifest <64 lowercase hex digits> <size: 1 to kManifestCapBytes>
//   signature <64 lowercase hex digits> <size: 1 to kSignatureCapBytes>
//   signed <128 lowercase hex digits>
// The last line is the Ed25519 signature, by the release key, of every byte
// before it (the header up to and including the LF that ends the signature
// line). The signature sits inside the object, so a cache can never pair a
// record with a signature of another age.
//
// The launcher keeps what it has accepted (ReleaseTrust, in
// config\launcher_release.txt) and takes every new record through
// DecideRelease. Platform-free: the publishing tool checks every record it
// issues with the same function the launcher uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/entry_object.h"
#include "update/manifest.h"

inline constexpr std::string_view kReleaseRecordHeader = "KORVAN-RELEASE 1";
inline constexpr std::string_view kReleaseRecordFileName = "release.txt";
// Far above the six lines' 420 bytes, so the cap never refuses a valid record.
inline constexpr size_t kReleaseRecordCapBytes = 1024;

// How far past its expiry a record is still taken, for players whose clock
// runs ahead: an hour covers a clock set to the wrong side of a daylight
// saving change and the drift of a machine that rarely synchronises. A
// clock that runs behind only makes a record look fresh for longer.
inline constexpr int64_t kReleaseClockSkewSeconds = 3600;

struct ReleaseRecord {
  uint64_t sequence = 0;  // 1 or more
  int64_t expires = 0;    // Unix time, UTC
  PatchEntry names;       // the manifest and signature of the release, by digest
  std::string signed_text;  // the bytes the signature covers: the first five lines
  std::string signature;    // 64 bytes
};

// True when the bytes are exactly one record in the format above. Says
// nothing about its signature.
bool ParseReleaseRecord(std::string_view bytes, ReleaseRecord* out);

// The first five lines of a record, as signed.
std::string ReleaseRecordSignedText(uint64_t sequence, int64_t expires, const PatchEntry& names);

// A whole record: the signed text and its signature line. signature_hex is
// 128 lowercase hex digits.
std::string ReleaseRecordText(std::string_view signed_text, std::string_view signature_hex);

// Whether the record's signature verifies with the release key (64 hex digits).
bool ReleaseRecordSignedBy(const ReleaseRecord& record, std::string_view release_key_hex);

// What a launcher has accepted: the newest record it took, by release key
// generation and then sequence, and that record's expiry and digest.
struct ReleaseTrust {
  // A record was accepted once, or the stored state could not be read:
  // from then on only a signed record is taken.
  bool known = false;
  uint64_t generation = 0;  // of the release key that signed it (the manifest's release-key line)
  uint64_t sequence = 0;
  int64_t expires = 0;
  std::string record_sha256;  // 64 lowercase hex digits; empty for a state that was unreadable
};

bool operator==(const ReleaseTrust& a, const ReleaseTrust& b);

// config\launcher_release.txt, CR LF line ends, as the launcher writes its files:
//   KORVAN-TRUST 1
//   generation <digits>
//   sequence <digits>
//   expires <digits>
//   record <64 lowercase hex digits>
// Strict; false for anything else.
bool ParseReleaseTrust(std::string_view bytes, ReleaseTrust* out);
std::string ReleaseTrustText(const ReleaseTrust& trust);

// The stored state when the file exists but cannot be read or parsed: known,
// at generation and sequence 0, so any signed record is taken again but the
// unsigned layouts are not.
ReleaseTrust UnreadableReleaseTrust();

enum class ReleaseVerdict {
  kAccepted,        // the record is taken: install the release it names
  kUnsignedLayout,  // no readable record and none ever accepted: the older layouts may be read
  kOlder,           // older than what was accepted, or no record after one was accepted
  kExpired,         // signed and not older, but past its expiry (and the allowed skew)
  kInvalid,         // a record that does not verify, or whose manifest does not
};

// What the server offers: the record's bytes (nullopt when it has none, an
// answer of 404) and, for a record that parses, the manifest and signature
// bytes it names, as fetched. A record that does not parse is no record.
struct ReleaseOffer {
  std::optional<std::string_view> record;
  std::string_view manifest;
  std::string_view signature;
};

struct ReleaseDecision {
  ReleaseVerdict verdict = ReleaseVerdict::kInvalid;
  // The state to keep: the new one when accepted, else the stored one as it was.
  ReleaseTrust trust;
  bool trust_changed = false;  // accepted a record other than the stored one: save it
  std::string reason;          // one line for the run log, ASCII
  PatchManifest manifest;      // accepted: the verified, parsed manifest
  uint64_t sequence = 0;       // of the record offered, when it parsed
};

// The whole trust decision of the connect phase, in this order: a readable
// record, the named bytes, the manifest's signature by the patch key
// (patch_key_hex) and its parse, the release key it names, the record's
// signature by that key, generation and sequence against the stored state
// (a record with the stored sequence must be the stored record itself),
// then the expiry against now (Unix time, UTC, from the caller's clock).
// A refusal leaves the trust exactly as it was.
ReleaseDecision DecideRelease(const ReleaseTrust& trusted, const ReleaseOffer& offer,
                              std::string_view patch_key_hex, int64_t now);

// "2026-12-19 04:00:00 UTC", for messages.
std::string UtcTimeText(int64_t unix_seconds);
