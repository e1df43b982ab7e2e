#pragma once
// Making the release record a switch, rollback or refresh serves, wherever
// it is then kept (record_folder.h). Every record is checked, before it is
// kept anywhere, with the very decision the launcher takes on it
// (DecideRelease), against what a launcher that took the newest record
// issued so far would hold: a record that launcher would refuse is never
// issued.
#include <cstdint>
#include <string>
#include <vector>

#include "key_files.h"
#include "record_folder.h"

// How long a record stays valid when --valid-for is not given: a daily
// refresh can miss a day and a half before players see the server as out of date.
inline constexpr int64_t kDefaultValidForSeconds = 3 * 86400;
// A year and a day: a record valid for longer would let a cache, or a thief
// of the release key, hold players on a release for longer than that.
inline constexpr int64_t kMaxValidForSeconds = 366 * 86400;

// "90s", "45m", "12h", "30d": a whole number and its unit, up to kMaxValidForSeconds.
bool ParseDuration(const std::string& text, int64_t* seconds);

// "3 d", "12 h", "90 s", for messages.
std::string DurationText(int64_t seconds);

struct IssueRequest {
  const ReleaseFiles* target = nullptr;  // the release the record names
  const ReleaseFiles* served = nullptr;  // the release served now; null when none
  std::vector<IssuedRecord> history;     // what was issued for this place before, newest last
  std::string patch_public_hex;          // the key the launchers have built in
  const SecretKey* release_key = nullptr;
  int64_t valid_for = kDefaultValidForSeconds;
  int64_t now = 0;                       // Unix time, UTC
};

struct IssuedRelease {
  std::string record;                 // the bytes of release.txt
  IssuedRecord issued;                // its line in the history
  std::vector<IssuedRecord> history;  // the history to keep, this record last
};

// Refuses (false with *error) a target whose manifest does not verify with
// the patch key, that trusts no release key or another one than the key
// given, or whose release key generation is below the highest one issued or
// served (or equal to it for a different key). Otherwise numbers the record
// one above the highest sequence issued or served, signs it, checks it as
// the launcher would, and gives the history to keep: every record that may
// still be valid somewhere, and the new one.
bool IssueReleaseRecord(const IssueRequest& request, IssuedRelease* out, std::string* error);
