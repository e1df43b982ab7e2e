// The signed release record and the one decision the launcher and the
// publishing tool both take it through: what is refused as older, as
// expired or as not signed, and what state a record leaves behind.
#include "update/release_record.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <optional>
#include <string>

#include "update/content_hash.h"
#include "update/signature.h"

namespace {

// A key pair made from a fixed seed, so every run signs the same bytes.
struct SeededKey {
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  std::string public_hex;
  // Fills the whole seed with one byte and derives the pair from it. The derivation is
  // deterministic, so the four keys below need distinct fill values to be four different pairs.
  explicit SeededKey(unsigned char fill) {
    unsigned char seed[crypto_sign_SEEDBYTES];
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    for (unsigned char& b : seed) b = fill;
    crypto_sign_seed_keypair(public_key, secret, seed);
    public_hex = ToHex(public_key, sizeof public_key);
  }
  // Returns the detached signature as 128 hex digits without a line end; MakeRelease adds the LF
  // itself. The length output is null because an Ed25519 signature has the fixed size
  // crypto_sign_BYTES.
  std::string Sign(const std::string& bytes) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size(), secret);
    return ToHex(signature, sizeof signature);
  }
};

const SeededKey kPatchKey(1);   // stands in for the key built into the launcher
const SeededKey kReleaseKey(2);
const SeededKey kNextReleaseKey(3);  // the release key that replaced kReleaseKey
const SeededKey kStranger(4);

constexpr int64_t kNow = 1800000000;  // 2027-01-15 08:00:00 UTC
constexpr int64_t kDay = 86400;

// A release as publish makes it: a manifest that names a release key,
// signed by the patch key.
struct Release {
  std::string manifest;
  std::string signature;
};

// The name doubles as the version and as the listed file's content: for "new" the file line
// carries the hash of those three letters, size 3 and data/new.bin. key_line is pasted in as it
// is, so it must be empty or end in its own LF, or the file line would run on from it.
Release MakeRelease(const std::string& name, const std::string& key_line,
                    const SeededKey& signer = kPatchKey) {
  Release r;
  r.manifest = "KORVAN-PATCH 1\nversion " + name + "\n" + key_line + "file " +
               Sha256Hex(name) + " " + std::to_string(name.size()) + " data/" + name + ".bin\n";
  r.signature = signer.Sign(r.manifest) + "\n";
  return r;
}

std::string KeyLine(const SeededKey& key, int generation) {
  return "release-key " + key.public_hex + " " + std::to_string(generation) + "\n";
}

// These globals are built from the keys above. Objects in one source file are initialised in the
// order of their definitions, so the keys must stay first; a release moved above them would be
// signed with an unfilled key.
const Release kOld = MakeRelease("old", KeyLine(kReleaseKey, 1));
const Release kNew = MakeRelease("new", KeyLine(kReleaseKey, 1));
const Release kRotated = MakeRelease("rotated", KeyLine(kNextReleaseKey, 2));
const Release kKeyless = MakeRelease("keyless", "");
const Release kForeign = MakeRelease("foreign", KeyLine(kReleaseKey, 1), kStranger);
// The signature does verify, so the refusal has to come from parsing: there is no version line and
// the file's hash has only two digits. The signed text must repeat the manifest exactly, or the
// signature would be what is refused.
const Release kMalformed = {"KORVAN-PATCH 1\n" + KeyLine(kReleaseKey, 1) + "file 00 1 x\n",
                            kPatchKey.Sign("KORVAN-PATCH 1\n" + KeyLine(kReleaseKey, 1) + "file 00 1 x\n")};

PatchEntry NamesOf(const Release& release) {
  return PatchEntry{{Sha256Hex(release.manifest), release.manifest.size()},
                    {Sha256Hex(release.signature), release.signature.size()}};
}

// Builds the text to be signed, signs exactly those bytes and joins the two, so the signature
// covers the sequence, the expiry and both names. Another signer leaves the layout valid and
// changes only whose signature it is.
std::string Record(uint64_t sequence, int64_t expires, const Release& release,
                   const SeededKey& signer = kReleaseKey) {
  const std::string signed_text = ReleaseRecordSignedText(sequence, expires, NamesOf(release));
  return ReleaseRecordText(signed_text, signer.Sign(signed_text));
}

// Builds by hand the state that accepting a record should leave. The expiry is fixed at one day
// after kNow, so the state matches a record in full only if that record was made with the same
// expiry, as r7 is in the table below.
ReleaseTrust Trusted(uint64_t generation, uint64_t sequence, const std::string& record) {
  ReleaseTrust trust;
  trust.known = true;
  trust.generation = generation;
  trust.sequence = sequence;
  trust.expires = kNow + kDay;
  trust.record_sha256 = Sha256Hex(record);
  return trust;
}

// A missing record leaves offer.record at its default, which stands for a server without one. Only
// the patch key is passed in: the release key has to come from the manifest.
ReleaseDecision Decide(const ReleaseTrust& trusted, const std::optional<std::string>& record,
                       const Release& release, int64_t now = kNow) {
  ReleaseOffer offer;
  if (record) offer.record = *record;
  offer.manifest = release.manifest;
  offer.signature = release.signature;
  return DecideRelease(trusted, offer, kPatchKey.public_hex, now);
}

// Lets a mismatch print words instead of numbers. The table compares these texts, so a new verdict
// needs a case here: two values that both end at "?" would count as equal.
const char* VerdictName(ReleaseVerdict v) {
  switch (v) {
    case ReleaseVerdict::kAccepted: return "accepted";
    case ReleaseVerdict::kUnsignedLayout: return "unsigned layout";
    case ReleaseVerdict::kOlder: return "older";
    case ReleaseVerdict::kExpired: return "expired";
    case ReleaseVerdict::kInvalid: return "invalid";
  }
  return "?";
}

TEST(ReleaseRecord, ReadsBackWhatItWrites) {
  const std::string text = Record(42, kNow, kNew);
  ReleaseRecord record;
  ASSERT_TRUE(ParseReleaseRecord(text, &record));
  EXPECT_EQ(record.sequence, 42u);
  EXPECT_EQ(record.expires, kNow);
  EXPECT_EQ(record.names.manifest.hash, Sha256Hex(kNew.manifest));
  EXPECT_EQ(record.names.signature.size, kNew.signature.size());
  EXPECT_EQ(record.signed_text, ReleaseRecordSignedText(42, kNow, NamesOf(kNew)));
  EXPECT_EQ(ReleaseRecordText(record.signed_text, ToHex(reinterpret_cast<const unsigned char*>(
                                                            record.signature.data()),
                                                        record.signature.size())),
            text);
  EXPECT_TRUE(ReleaseRecordSignedBy(record, kReleaseKey.public_hex));
  EXPECT_FALSE(ReleaseRecordSignedBy(record, kStranger.public_hex));
  // The round trip alone would still pass if writer and parser changed together, so the head is
  // pinned literally: 16 characters and LF, 11 and LF, then 8 make 37.
  EXPECT_EQ(text.substr(0, 37), "KORVAN-RELEASE 1\nsequence 42\nexpires ");
}

// One spelling only, as for entry.txt: anything else is no record at all.
TEST(ReleaseRecord, RefusesEveryOtherSpelling) {
  const std::string good = Record(7, kNow, kNew);
  const std::string body = good.substr(0, good.find("signed "));
  const std::string signature_line = good.substr(good.find("signed "));
  // Swaps the first occurrence of from. If there is none, find gives npos and std::string::replace
  // throws, so a row that no longer matches the layout fails the test instead of offering the good
  // text unchanged.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Many rows are right in all but one respect, which pins the rule that refuses them. The
  // 19-digit sequence would still fit in 64 bits, the upper-case signature has the full 128
  // digits, the short one is a whole 63 bytes, and 4194305 is one more than 4 MiB.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"header only", "KORVAN-RELEASE 1\n"},
      {"another version", replaced("KORVAN-RELEASE 1", "KORVAN-RELEASE 2")},
      {"CR LF", replaced("sequence 7\n", "sequence 7\r\n")},
      {"no final LF", good.substr(0, good.size() - 1)},
      {"blank line after", good + "\n"},
      {"unsigned", body},
      {"signature line twice", good + signature_line},
      {"sequence zero", replaced("sequence 7", "sequence 0")},
      {"leading zero", replaced("sequence 7", "sequence 07")},
      {"sequence of 19 digits", replaced("sequence 7", "sequence 1000000000000000000")},
      {"negative expiry", replaced("expires " + std::to_string(kNow), "expires -1")},
      {"lines swapped", replaced("sequence 7\nexpires " + std::to_string(kNow),
                                 "expires " + std::to_string(kNow) + "\nsequence 7")},
      {"upper-case signature", replaced(signature_line, "signed " + std::string(128, 'A') + "\n")},
      {"short signature", replaced(signature_line, "signed " + std::string(126, 'a') + "\n")},
      {"manifest over its cap", replaced(" " + std::to_string(kNew.manifest.size()) + "\n",
                                         " 4194305\n")},
      {"entry.txt in its place", "KORVAN-ENTRY 1\nmanifest " + std::string(64, 'a') +
                                     " 1\nsignature " + std::string(64, 'b') + " 1\n"},
      {"a page", "<html><body>welcome</body></html>\n"},
      {"over 1,024 bytes", good + std::string(1024, '#')},
  };
  for (const auto& c : cases) {
    ReleaseRecord record;
    EXPECT_FALSE(ParseReleaseRecord(c.text, &record)) << c.name;
  }
}

TEST(ReleaseTrustText, ReadsBackWhatItWritesAndNothingElse) {
  const ReleaseTrust trust = Trusted(3, 1234567, Record(1, kNow, kNew));
  const std::string text = ReleaseTrustText(trust);
  EXPECT_EQ(text, "KORVAN-TRUST 1\r\ngeneration 3\r\nsequence 1234567\r\nexpires " +
                      std::to_string(kNow + kDay) + "\r\nrecord " + trust.record_sha256 + "\r\n");
  ReleaseTrust read;
  ASSERT_TRUE(ParseReleaseTrust(text, &read));
  EXPECT_TRUE(read == trust);
  // In order: empty, the final CR LF cut off, an extra line, valid fields with bare LF, and a
  // sequence of zero spliced between otherwise untouched lines.
  for (const std::string& bad :
       {std::string(), text.substr(0, text.size() - 2), text + "x\r\n",
        std::string("KORVAN-TRUST 1\ngeneration 3\nsequence 1\nexpires 5\nrecord ") +
            trust.record_sha256 + "\n",
        text.substr(0, text.find("sequence")) + "sequence 0\r\n" + text.substr(text.find("expires"))}) {
    ReleaseTrust ignored;
    EXPECT_FALSE(ParseReleaseTrust(bad, &ignored)) << bad;
  }
  // This state counts as known, so it does not reopen the way to unsigned layouts. Its sequence of
  // 0 lies below what a record may carry, so a properly signed record can still be accepted.
  EXPECT_TRUE(UnreadableReleaseTrust().known);
  EXPECT_EQ(UnreadableReleaseTrust().sequence, 0u);
}

TEST(DecideRelease, TableOfOffers) {
  const std::string r7 = Record(7, kNow + kDay, kNew);
  const std::string r8 = Record(8, kNow + kDay, kOld);  // the operator's rollback to the older release
  const std::string r6 = Record(6, kNow + kDay, kOld);
  const ReleaseTrust none;
  // Holds the hash of r7, which lets the same bytes in again while a different record numbered 7
  // is refused.
  const ReleaseTrust at7 = Trusted(1, 7, r7);
  // Generation outranks sequence: number 1 in generation 2 replaces number 7 in generation 1,
  // while number 500 in generation 1 is older than this state.
  const ReleaseTrust rotated = Trusted(2, 1, Record(1, kNow + kDay, kRotated, kNextReleaseKey));
  // Record and release are separate fields so that a row can serve files its record does not name.
  // Several rows use number 9, above the accepted 7, so that age cannot be the cause of the
  // refusal. Record 6, also two days past its expiry, settles precedence: older is reported before
  // expired. With a skew of 3600 s, an expiry at 07:00:00 still passes at 08:00:00 and one at
  // 06:59:59 does not.
  const struct {
    const char* name;
    ReleaseTrust trusted;
    std::optional<std::string> record;
    Release release;
    int64_t now;
    ReleaseVerdict verdict;
    const char* reason;  // a part of the log line
  } cases[] = {
      // Before any record: the layouts that carry none are still read.
      {"no record, none accepted", none, std::nullopt, kNew, kNow, ReleaseVerdict::kUnsignedLayout,
       "the server has no release record"},
      {"a page, none accepted", none, "<html>hello</html>", kNew, kNow,
       ReleaseVerdict::kUnsignedLayout, "release.txt is not a release record"},
      // After one: never again.
      {"no record after one", at7, std::nullopt, kNew, kNow, ReleaseVerdict::kOlder,
       "the server has no release record, but release record 7 was already accepted"},
      {"a page after one", at7, "<html>hello</html>", kNew, kNow, ReleaseVerdict::kOlder,
       "release.txt is not a release record, but release record 7"},
      {"entry.txt in the record's place", at7,
       EntryObjectText(NamesOf(kOld)), kOld, kNow, ReleaseVerdict::kOlder, "already accepted"},
      {"the first record", none, r7, kNew, kNow, ReleaseVerdict::kAccepted, "release record 7 accepted"},
      {"the same record again", at7, r7, kNew, kNow, ReleaseVerdict::kAccepted, "accepted"},
      {"a newer record naming an older release", at7, r8, kOld, kNow, ReleaseVerdict::kAccepted,
       "release record 8 accepted"},
      {"an older record", at7, r6, kOld, kNow, ReleaseVerdict::kOlder,
       "release record 6 is older than release record 7 already accepted"},
      {"another record under the same number", at7, Record(7, kNow + 2 * kDay, kNew), kNew, kNow,
       ReleaseVerdict::kInvalid, "differs from the release record 7"},
      {"an unreadable state takes any record", UnreadableReleaseTrust(), r6, kOld, kNow,
       ReleaseVerdict::kAccepted, "accepted"},
      {"an unreadable state takes no unsigned layout", UnreadableReleaseTrust(), std::nullopt, kNew,
       kNow, ReleaseVerdict::kOlder, "but one was accepted before (the stored release state cannot be read)"},
      // The expiry, with the skew allowed for clocks that run ahead.
      {"expired within the skew", at7, Record(8, kNow - kReleaseClockSkewSeconds, kNew), kNew, kNow,
       ReleaseVerdict::kAccepted, "accepted"},
      {"expired past the skew", at7, Record(8, kNow - kReleaseClockSkewSeconds - 1, kNew), kNew,
       kNow, ReleaseVerdict::kExpired,
       "release record 8 expired at 2027-01-15 06:59:59 UTC (now 2027-01-15 08:00:00 UTC, 3600 s"},
      {"the accepted record, seen after its expiry", at7, r7, kNew, kNow + 2 * kDay,
       ReleaseVerdict::kExpired, "release record 7 expired"},
      {"older and expired is older", at7, Record(6, kNow - 2 * kDay, kOld), kOld, kNow,
       ReleaseVerdict::kOlder, "older than release record 7"},
      // What the record leads to must be what the patch key signed.
      {"signed by a stranger", at7, Record(9, kNow + kDay, kNew, kStranger), kNew, kNow,
       ReleaseVerdict::kInvalid, "is not signed by the release key its manifest names"},
      {"signed by a key of another generation", at7, Record(9, kNow + kDay, kNew, kNextReleaseKey),
       kNew, kNow, ReleaseVerdict::kInvalid, "is not signed by the release key"},
      {"a manifest that trusts no release key", none, Record(1, kNow + kDay, kKeyless), kKeyless,
       kNow, ReleaseVerdict::kInvalid, "trusts no release key"},
      {"a manifest the patch key did not sign", none, Record(1, kNow + kDay, kForeign), kForeign,
       kNow, ReleaseVerdict::kInvalid, "manifest.sig does not verify"},
      {"a signed manifest that does not parse", none, Record(1, kNow + kDay, kMalformed), kMalformed,
       kNow, ReleaseVerdict::kInvalid, "signed but malformed"},
      {"bytes that are not the named ones", at7, Record(9, kNow + kDay, kNew), kOld, kNow,
       ReleaseVerdict::kInvalid, "not the one it names"},
      // A new release key starts a generation of its own, and the old one
      // can never lead back.
      {"a newer generation restarts the numbers", at7, Record(1, kNow + kDay, kRotated, kNextReleaseKey),
       kRotated, kNow, ReleaseVerdict::kAccepted, "release record 1 accepted"},
      {"an older generation, however high its number", rotated, Record(500, kNow + kDay, kNew), kNew,
       kNow, ReleaseVerdict::kOlder,
       "release record 500 is signed by release key generation 1, older than generation 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReleaseDecision d = Decide(c.trusted, c.record, c.release, c.now);
    EXPECT_STREQ(VerdictName(d.verdict), VerdictName(c.verdict));
    EXPECT_NE(d.reason.find(c.reason), std::string::npos) << d.reason;
    if (d.verdict != ReleaseVerdict::kAccepted) {
      // A refusal keeps the state exactly as it was.
      EXPECT_TRUE(d.trust == c.trusted);
      EXPECT_FALSE(d.trust_changed);
      continue;
    }
    // Only accepted rows get here, and each of them has a record, so the optional can be
    // dereferenced. A new accepted row must keep to that.
    ReleaseRecord record;
    ASSERT_TRUE(ParseReleaseRecord(*c.record, &record));
    EXPECT_EQ(d.trust.sequence, record.sequence);
    EXPECT_EQ(d.trust.expires, record.expires);
    EXPECT_EQ(d.trust.record_sha256, Sha256Hex(*c.record));
    // The record text has no generation of its own; the state takes it from the release-key line
    // of the manifest.
    EXPECT_EQ(d.trust.generation, d.manifest.release_key_generation);
    EXPECT_EQ(d.trust_changed, !(d.trust == c.trusted));
    // "KORVAN-PATCH 1", its LF and "version " make 23 characters, so the version runs from there
    // to the next LF.
    EXPECT_EQ(d.manifest.version, c.release.manifest.substr(23, c.release.manifest.find('\n', 23) - 23));
  }
  // Taking the same record twice changes nothing to save.
  EXPECT_FALSE(Decide(at7, r7, kNew).trust_changed);
  EXPECT_TRUE(Decide(none, r7, kNew).trust_changed);
}

// Covers the epoch itself, the leap day of a century year divisible by 400, the last second of a
// year, and a time past 2147483647, which a signed 32-bit count could not hold.
TEST(UtcTimeText, CivilDatesWhateverTheTimeZone) {
  EXPECT_EQ(UtcTimeText(0), "1970-01-01 00:00:00 UTC");
  EXPECT_EQ(UtcTimeText(951782400), "2000-02-29 00:00:00 UTC");
  EXPECT_EQ(UtcTimeText(1767225599), "2025-12-31 23:59:59 UTC");
  EXPECT_EQ(UtcTimeText(4102444800), "2100-01-01 00:00:00 UTC");
}

}  // namespace
