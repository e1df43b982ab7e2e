/*
 * Reads and writes two strict text formats, the signed release record and the stored trust state,
 * and weighs an offered record against that state. Both parsers eat a string_view from the front,
 * one line at a time in a fixed order, and fill a local object that is moved out after the last
 * check, so a failed parse leaves *out untouched. DecideRelease runs the offered bytes through
 * parsing, digests, two signatures and the stored generation and sequence. It saves nothing
 * itself: the state to keep goes back to the caller in the decision.
 */
#include "update/release_record.h"

#include <sodium.h>

#include <cstdio>

#include "update/content_hash.h"
#include "update/patch_limits.h"
#include "update/signature.h"

namespace {

constexpr std::string_view kTrustHeader = "KORVAN-TRUST 1";

// One "KEY VALUE" line taken off the front of *rest, without its line end
// (eol: "\n" or "\r\n"). False when the next line is not that key.
bool TakeLine(std::string_view* rest, std::string_view key, std::string_view eol,
              std::string_view* value) {
  // A last line without its line end counts as no line, so text cut short is refused.
  const size_t end = rest->find(eol);
  if (end == std::string_view::npos) return false;
  const std::string_view line = rest->substr(0, end);
  *rest = rest->substr(end + eol.size());
  // The size test comes first because it keeps line[key.size()] in range. For "sequence 7" the key
  // takes 8 characters, index 8 is the space and the value is "7"; "sequence " passes with an
  // empty value, which the callers' own checks refuse. *rest has already moved on when this fails,
  // so a caller has to give up and cannot try another key.
  if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ' ') return false;
  *value = line.substr(key.size() + 1);
  // A CR inside an LF-ended line, or an LF inside a CR LF one, is no spelling of ours.
  return value->find_first_of("\r\n") == std::string_view::npos;
}

// The digit limit also bounds the value: the 12 digits allowed for an expiry fit an int64_t, so
// the parsers' casts cannot overflow.
bool TakeNumber(std::string_view* rest, std::string_view key, std::string_view eol,
                size_t max_digits, uint64_t* value) {
  std::string_view text;
  return TakeLine(rest, key, eol, &text) && ReadPositiveDecimal(text, max_digits, value);
}

// "HASH SIZE" as entry.txt spells it, size 1 to max_size.
bool TakeObjectName(std::string_view* rest, std::string_view key, uint64_t max_size,
                    ObjectName* out) {
  std::string_view text;
  if (!TakeLine(rest, key, "\n", &text)) return false;
  const size_t space = text.find(' ');
  uint64_t size = 0;
  // The npos test must stay first, since npos + 1 wraps to 0 and would take the whole text as the
  // size. Nineteen digits at most fit a uint64_t, so max_size is compared with the true number.
  if (space == std::string_view::npos || !IsLowerHexDigest(text.substr(0, space)) ||
      !ReadPositiveDecimal(text.substr(space + 1), 19, &size) || size > max_size)
    return false;
  out->hash.assign(text.substr(0, space));
  out->size = size;
  return true;
}

// True for empty text, so the caller checks the length itself. sodium_hex2bin would take capital
// digits too; this test leaves one spelling for each signature.
bool IsLowerHex(std::string_view text) {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string Number(uint64_t value) { return std::to_string(value); }

// Builds a refusal around the stored trust; trust_changed and the manifest keep their defaults. A
// sequence of 0 means that no record parsed, as a parsed one has 1 or more.
ReleaseDecision Refuse(const ReleaseTrust& trusted, ReleaseVerdict verdict, std::string reason,
                       uint64_t sequence = 0) {
  ReleaseDecision decision;
  decision.verdict = verdict;
  decision.trust = trusted;
  decision.reason = std::move(reason);
  decision.sequence = sequence;
  return decision;
}

}  // namespace

bool ParseReleaseRecord(std::string_view bytes, ReleaseRecord* out) {
  if (bytes.size() > kReleaseRecordCapBytes) return false;
  // The size comparison guards the index of the byte after the header. That byte must be LF, so a
  // first line of "KORVAN-RELEASE 12" is refused.
  if (!bytes.starts_with(kReleaseRecordHeader) || bytes.size() == kReleaseRecordHeader.size() ||
      bytes[kReleaseRecordHeader.size()] != '\n')
    return false;
  std::string_view rest = bytes.substr(kReleaseRecordHeader.size() + 1);
  ReleaseRecord record;
  uint64_t expires = 0;
  if (!TakeNumber(&rest, "sequence", "\n", 18, &record.sequence) ||
      !TakeNumber(&rest, "expires", "\n", 12, &expires) ||
      !TakeObjectName(&rest, "manifest", kManifestCapBytes, &record.names.manifest) ||
      !TakeObjectName(&rest, "signature", kSignatureCapBytes, &record.names.signature))
    return false;
  // rest is a tail of bytes, so the difference in size is what the first five lines took up. This
  // has to happen before the signed line is taken, and it copies the received bytes instead of
  // rebuilding them, so the signature is checked over exactly what arrived.
  record.signed_text.assign(bytes.substr(0, bytes.size() - rest.size()));
  std::string_view signature_hex;
  if (!TakeLine(&rest, "signed", "\n", &signature_hex) || !rest.empty() ||
      signature_hex.size() != 2 * kSignatureBytes || !IsLowerHex(signature_hex))
    return false;
  // Sized beforehand because sodium writes straight into the string's buffer.
  record.signature.resize(kSignatureBytes);
  size_t decoded = 0;
  if (sodium_hex2bin(reinterpret_cast<unsigned char*>(record.signature.data()), kSignatureBytes,
                     signature_hex.data(), signature_hex.size(), nullptr, &decoded, nullptr) != 0 ||
      decoded != kSignatureBytes)
    return false;
  record.expires = static_cast<int64_t>(expires);
  *out = std::move(record);
  return true;
}

// Order and spelling must match what ParseReleaseRecord reads. The values are written unchecked: a
// sequence of 0, for one, gives text that the parser refuses.
std::string ReleaseRecordSignedText(uint64_t sequence, int64_t expires, const PatchEntry& names) {
  return std::string(kReleaseRecordHeader) + "\nsequence " + Number(sequence) + "\nexpires " +
         std::to_string(expires) + "\nmanifest " + names.manifest.hash + " " +
         Number(names.manifest.size) + "\nsignature " + names.signature.hash + " " +
         Number(names.signature.size) + "\n";
}

// signed_text must already end in LF, because "signed " is joined directly to it.
std::string ReleaseRecordText(std::string_view signed_text, std::string_view signature_hex) {
  return std::string(signed_text) + "signed " + std::string(signature_hex) + "\n";
}

// The length is checked first because the verify call takes no signature length and reads the full
// 64 bytes.
bool ReleaseRecordSignedBy(const ReleaseRecord& record, std::string_view release_key_hex) {
  unsigned char key[kPublicKeyBytes];
  if (record.signature.size() != kSignatureBytes || !DecodePublicKeyHex(release_key_hex, key))
    return false;
  return crypto_sign_verify_detached(
             reinterpret_cast<const unsigned char*>(record.signature.data()),
             reinterpret_cast<const unsigned char*>(record.signed_text.data()),
             record.signed_text.size(), key) == 0;
}

// DecideRelease derives trust_changed from this, so a field left out here would let a changed
// state go unsaved.
bool operator==(const ReleaseTrust& a, const ReleaseTrust& b) {
  return a.known == b.known && a.generation == b.generation && a.sequence == b.sequence &&
         a.expires == b.expires && a.record_sha256 == b.record_sha256;
}

// Zeros are refused, so the text of an UnreadableReleaseTrust state does not parse back as a
// normal one.
bool ParseReleaseTrust(std::string_view bytes, ReleaseTrust* out) {
  if (bytes.size() > kReleaseRecordCapBytes || !bytes.starts_with(kTrustHeader)) return false;
  std::string_view rest = bytes.substr(kTrustHeader.size());
  if (!rest.starts_with("\r\n")) return false;
  rest = rest.substr(2);
  ReleaseTrust trust;
  uint64_t expires = 0;
  std::string_view digest;
  if (!TakeNumber(&rest, "generation", "\r\n", 9, &trust.generation) ||
      !TakeNumber(&rest, "sequence", "\r\n", 18, &trust.sequence) ||
      !TakeNumber(&rest, "expires", "\r\n", 12, &expires) ||
      !TakeLine(&rest, "record", "\r\n", &digest) || !IsLowerHexDigest(digest) || !rest.empty())
    return false;
  // The file has no line for known; a file that parses stands for an accepted record.
  trust.known = true;
  trust.expires = static_cast<int64_t>(expires);
  trust.record_sha256.assign(digest);
  *out = std::move(trust);
  return true;
}

std::string ReleaseTrustText(const ReleaseTrust& trust) {
  return std::string(kTrustHeader) + "\r\ngeneration " + Number(trust.generation) +
         "\r\nsequence " + Number(trust.sequence) + "\r\nexpires " + std::to_string(trust.expires) +
         "\r\nrecord " + trust.record_sha256 + "\r\n";
}

// Zero lies below any generation or sequence that parses, and the empty digest selects the "cannot
// be read" wording in DecideRelease.
ReleaseTrust UnreadableReleaseTrust() {
  ReleaseTrust trust;
  trust.known = true;
  return trust;
}

ReleaseDecision DecideRelease(const ReleaseTrust& trusted, const ReleaseOffer& offer,
                              std::string_view patch_key_hex, int64_t now) {
  ReleaseRecord record;
  if (!offer.record || !ParseReleaseRecord(*offer.record, &record)) {
    const std::string what = offer.record ? "release.txt is not a release record"
                                          : "the server has no release record";
    if (!trusted.known) return Refuse(trusted, ReleaseVerdict::kUnsignedLayout, what);
    // Whatever else it serves carries no signature of the release key: an
    // older layout, or a page in the record's place.
    return Refuse(trusted, ReleaseVerdict::kOlder,
                  what + (trusted.record_sha256.empty()
                              ? std::string(", but one was accepted before (the stored release state "
                                            "cannot be read)")
                              : ", but release record " + Number(trusted.sequence) +
                                    " was already accepted"));
  }
  const std::string name = "release record " + Number(record.sequence);
  // Each size is compared before its digest, so bytes of the wrong length are refused without
  // hashing them.
  if (offer.manifest.size() != record.names.manifest.size ||
      Sha256Hex(offer.manifest) != record.names.manifest.hash ||
      offer.signature.size() != record.names.signature.size ||
      Sha256Hex(offer.signature) != record.names.signature.hash)
    return Refuse(trusted, ReleaseVerdict::kInvalid,
                  name + ": the manifest or signature is not the one it names", record.sequence);
  // The patch key vouches for the manifest, and the manifest for the key
  // that may sign records: nothing the release key signs can lead anywhere
  // the patch key did not.
  if (!VerifyManifestSignatureWithKey(offer.manifest, offer.signature, patch_key_hex))
    return Refuse(trusted, ReleaseVerdict::kInvalid,
                  name + ": manifest.sig does not verify the " + Number(offer.manifest.size()) +
                      "-byte manifest it names",
                  record.sequence);
  // Parsed after the patch key's signature has verified, so the parser sees signed bytes only.
  PatchManifest manifest;
  if (!ParseManifest(offer.manifest, &manifest))
    return Refuse(trusted, ReleaseVerdict::kInvalid,
                  name + ": the manifest it names is signed but malformed", record.sequence);
  if (manifest.release_key.empty())
    return Refuse(trusted, ReleaseVerdict::kInvalid,
                  name + ": the manifest it names trusts no release key", record.sequence);
  // This cannot move up: the key comes out of the manifest, which had to be verified first.
  if (!ReleaseRecordSignedBy(record, manifest.release_key))
    return Refuse(trusted, ReleaseVerdict::kInvalid,
                  name + " is not signed by the release key its manifest names", record.sequence);
  // Generation outranks sequence, so numbering may restart under a new key. With generation 2,
  // sequence 40 stored, a record of generation 3, sequence 1 passes, while generation 1, sequence
  // 99 is older. With nothing stored both numbers are 0 and any record passes.
  const uint64_t generation = manifest.release_key_generation;
  if (generation < trusted.generation)
    return Refuse(trusted, ReleaseVerdict::kOlder,
                  name + " is signed by release key generation " + Number(generation) +
                      ", older than generation " + Number(trusted.generation) +
                      " already accepted",
                  record.sequence);
  // Covers the whole record, its signature line included.
  const std::string digest = Sha256Hex(*offer.record);
  if (generation == trusted.generation) {
    if (record.sequence < trusted.sequence)
      return Refuse(trusted, ReleaseVerdict::kOlder,
                    name + " is older than release record " + Number(trusted.sequence) +
                        " already accepted",
                    record.sequence);
    // Two records under one number: only a misused release key makes them.
    if (record.sequence == trusted.sequence && digest != trusted.record_sha256 &&
        !trusted.record_sha256.empty())
      return Refuse(trusted, ReleaseVerdict::kInvalid,
                    name + " differs from the release record " + Number(trusted.sequence) +
                        " already accepted",
                    record.sequence);
  }
  // The first comparison keeps the subtraction from overflowing when now is far below the expiry.
  // For an expiry of 1000, a clock at 4600 is still accepted and 4601 is not. Coming last, this
  // reports an old or invalid record as such even when it has expired too.
  if (now > record.expires && now - record.expires > kReleaseClockSkewSeconds)
    return Refuse(trusted, ReleaseVerdict::kExpired,
                  name + " expired at " + UtcTimeText(record.expires) + " (now " +
                      UtcTimeText(now) + ", " + Number(kReleaseClockSkewSeconds) +
                      " s of clock skew allowed)",
                  record.sequence);
  ReleaseDecision decision;
  decision.verdict = ReleaseVerdict::kAccepted;
  decision.sequence = record.sequence;
  decision.trust.known = true;
  decision.trust.generation = generation;
  decision.trust.sequence = record.sequence;
  decision.trust.expires = record.expires;
  decision.trust.record_sha256 = digest;
  // Needs the five trust fields above filled in. The stored record offered again compares equal,
  // so there is nothing to save.
  decision.trust_changed = !(decision.trust == trusted);
  decision.reason = name + " accepted, valid until " + UtcTimeText(record.expires);
  decision.manifest = std::move(manifest);
  return decision;
}

std::string UtcTimeText(int64_t unix_seconds) {
  // Civil date from a day count (the proleptic Gregorian calendar), so the
  // text is the same whatever the machine's time zone and C library.
  int64_t days = unix_seconds / 86400;
  int64_t second_of_day = unix_seconds % 86400;
  // Division rounds toward zero, so times before 1970 need a step back: -1 becomes day -1, second
  // 86399, which is 23:59:59 on 1969-12-31.
  if (second_of_day < 0) {
    second_of_day += 86400;
    --days;
  }
  // Moves day 0 to 0000-03-01. With years starting in March, the leap day falls at the end of a
  // year and does not disturb the month arithmetic.
  days += 719468;
  // An era is 400 years, 146097 days; the adjustment makes the division round down for negative
  // days.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  // Takes out the leap days before dividing by 365. For Unix time 0, days is 719468, era 4,
  // day_of_era 135080 and year_of_era 369.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Five months from March on span 153 days. Continuing the example, day_of_year 306 gives
  // month_index 10 and day 1.
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  const int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
  const int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  // January and February close the March-based year, so they belong to the next calendar year: 369
  // + 1600 + 1 is 1970.
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(second_of_day / 3600),
                static_cast<long long>(second_of_day / 60 % 60),
                static_cast<long long>(second_of_day % 60));
  return text;
}
