/*
 * Makes and signs the record that names the release to be served. IssueReleaseRecord checks the
 * target's patch signature, its manifest and the release key it trusts, then compares the key
 * generation with the highest one known from the history and the served release. After that it
 * takes the next sequence number, signs the text with the release key and runs the launcher's
 * decision on the result. Nothing is stored here: the caller gets the record and the trimmed
 * history to keep. The duration helpers turn option text into seconds and seconds into message
 * text.
 */
#include "release_issue.h"

#include <sodium.h>

#include <algorithm>

#include "tool_output.h"
#include "update/content_hash.h"
#include "update/manifest.h"
#include "update/release_record.h"
#include "update/signature.h"

namespace {

std::string Short(const std::string& key) { return key.substr(0, 16) + "..."; }

// What the highest record so far says, from the history and from what is
// served (a record written by hand or by another machine counts too).
struct Highest {
  uint64_t sequence = 0;
  uint64_t generation = 0;
};

// Each maximum is taken on its own, so the two may come from different records: a history entry
// with sequence 7 and generation 1, and a served release with sequence 9 and generation 2, give 9
// and 2. *served_key is written only when the served manifest parses and names a release key;
// otherwise it keeps the caller's value.
Highest HighestSoFar(const IssueRequest& request, std::string* served_key) {
  Highest highest;
  for (const IssuedRecord& r : request.history) {
    highest.sequence = std::max(highest.sequence, r.sequence);
    highest.generation = std::max(highest.generation, r.generation);
  }
  if (request.served == nullptr) return highest;
  PatchManifest served;
  if (ParseManifest(request.served->manifest, &served) && !served.release_key.empty()) {
    highest.generation = std::max(highest.generation, served.release_key_generation);
    *served_key = served.release_key;
  }
  ReleaseRecord record;
  if (request.served->record && ParseReleaseRecord(*request.served->record, &record))
    highest.sequence = std::max(highest.sequence, record.sequence);
  return highest;
}

}  // namespace

// The last character is the unit: "90s" gives 90 and "12h" gives 43200. "366d" gives 31622400,
// exactly the cap, and passes; "367d" is refused, and so is "90", whose last character is no unit
// and leaves scale at 0. *seconds is written only on success.
bool ParseDuration(const std::string& text, int64_t* seconds) {
  if (text.size() < 2) return false;
  const char unit = text.back();
  const int64_t scale = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 0;
  uint64_t count = 0;
  if (scale == 0 || !ReadPositiveDecimal(text.substr(0, text.size() - 1), 8, &count)) return false;
  const uint64_t total = count * static_cast<uint64_t>(scale);
  if (total > static_cast<uint64_t>(kMaxValidForSeconds)) return false;
  *seconds = static_cast<int64_t>(total);
  return true;
}

// Picks the largest unit that divides evenly, so nothing is rounded: 259200 gives "3 d", 5400
// gives "90 min" and 5401 gives "5401 s".
std::string DurationText(int64_t seconds) {
  if (seconds % 86400 == 0) return std::to_string(seconds / 86400) + " d";
  if (seconds % 3600 == 0) return std::to_string(seconds / 3600) + " h";
  if (seconds % 60 == 0) return std::to_string(seconds / 60) + " min";
  return std::to_string(seconds) + " s";
}

// out can be partly filled when this returns false, so it counts only on true. Most errors are
// worded to follow the release's name, as in "its manifest.sig does not verify", and the caller
// puts that name in front.
bool IssueReleaseRecord(const IssueRequest& request, IssuedRelease* out, std::string* error) {
  const ReleaseFiles& target = *request.target;
  const std::string release_public = PublicKeyHex(*request.release_key);
  if (release_public == request.patch_public_hex) {
    *error = "the --release-key file is the patch key itself; the patch key stays on the "
             "publishing machine: give the release key (korvan-patch keygen --release)";
    return false;
  }
  // The raw bytes are verified before they are parsed, so the key and generation used below come
  // from a manifest the patch key signed.
  if (!VerifyManifestSignatureWithKey(target.manifest, target.signature, request.patch_public_hex)) {
    *error = "its manifest.sig does not verify manifest.txt with patch key " +
             request.patch_public_hex;
    return false;
  }
  PatchManifest manifest;
  if (!ParseManifest(target.manifest, &manifest)) {
    *error = "its manifest.txt is not one the launcher accepts (korvan-patch verify says why)";
    return false;
  }
  if (manifest.release_key.empty()) {
    *error = "it trusts no release key: it was published without --release-public, so no "
             "release record can name it (publish it again with --release-public " +
             release_public + ")";
    return false;
  }
  if (manifest.release_key != release_public) {
    *error = "it trusts release key " + manifest.release_key + ", not the one given (" +
             release_public + "); no launcher would take a record of that key for it";
    return false;
  }
  std::string served_key;
  const Highest highest = HighestSoFar(request, &served_key);
  const uint64_t generation = manifest.release_key_generation;
  // With a highest generation of 3, a target of generation 2 is refused here, one of 3 goes on to
  // the key comparison below, and one of 4 may bring a new key.
  if (generation < highest.generation) {
    *error = "it trusts release key generation " + std::to_string(generation) +
             ", below the generation " + std::to_string(highest.generation) +
             " already served: launchers that took a record of that generation refuse it for good";
    return false;
  }
  if (generation == highest.generation && !served_key.empty() && served_key != release_public) {
    *error = "it trusts release key " + Short(release_public) + " with generation " +
             std::to_string(generation) + ", the generation of the release key " +
             Short(served_key) + " served now: a new release key needs a higher generation "
             "(publish --release-generation " + std::to_string(generation + 1) + ")";
    return false;
  }

  // The number rises even when the target is an older release, so a rollback gets a newer record
  // than the one it replaces. With nothing issued or served before, the first is 1.
  const uint64_t sequence = highest.sequence + 1;
  const int64_t expires = request.now + request.valid_for;
  const PatchEntry names{{Sha256Hex(target.manifest), target.manifest.size()},
                         {Sha256Hex(target.signature), target.signature.size()}};
  const std::string signed_text = ReleaseRecordSignedText(sequence, expires, names);
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(signed_text.data()),
                       signed_text.size(), request.release_key->bytes);
  out->record = ReleaseRecordText(signed_text, ToHex(signature, sizeof signature));

  // A launcher that took the newest record so far must take this one.
  ReleaseTrust newest;
  // These are the highest values from before this record, so the check tests the new one as a step
  // forward from them.
  newest.known = true;
  newest.generation = highest.generation;
  newest.sequence = highest.sequence;
  const ReleaseDecision check =
      DecideRelease(newest, ReleaseOffer{out->record, target.manifest, target.signature},
                    request.patch_public_hex, request.now);
  if (check.verdict != ReleaseVerdict::kAccepted) {
    *error = "the launcher's own check refuses the record just made (" + check.reason +
             "); nothing was changed (please report this)";
    return false;
  }
  out->issued = IssuedRecord{sequence, expires, generation, names.manifest.hash};
  // Kept while a cache may still hand the record out as valid, and the newest always.
  out->history.clear();
  // A record is dropped only once its expiry plus the clock allowance lies before now. Dropping it
  // cannot lower later numbering, because the new record goes in last with the highest sequence
  // and a generation no lower than any in the history.
  for (const IssuedRecord& r : request.history) {
    if (r.expires + kReleaseClockSkewSeconds >= request.now) out->history.push_back(r);
  }
  out->history.push_back(out->issued);
  return true;
}
