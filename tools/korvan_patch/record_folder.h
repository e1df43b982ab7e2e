#pragma once
// Release records on a patch server that serves a folder: where each part of
// the record's life is kept. A bucket would keep the same parts behind the
// same functions (record_bucket.h), so the release commands stay the same.
//
//   RELEASE/release.txt   the record players read while RELEASE is served; a
//                         switch writes it into the release it switches to
//                         before the served link points there, a refresh
//                         replaces it in the served release (written whole
//                         under .release.txt.tmp-*, then renamed over it)
//   LINK.records          beside the served link: the records issued for it,
//                         newest last, kept while they may still be cached
//                         and valid; the newest holds the highest sequence
//                         ever issued, so no number is ever issued twice,
//                         whatever happened to the release folders
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "served_link.h"

// The parts of a published release that a record names or is.
struct ReleaseFiles {
  std::string manifest;                // manifest.txt
  std::string signature;               // manifest.sig
  std::optional<std::string> record;   // release.txt, when there is one
};

// Reads them from a release folder (nothing followed below it). False with
// a message when manifest.txt or manifest.sig cannot be read, or a file is
// past what the launcher downloads of it.
bool ReadReleaseFiles(const std::string& release_dir, ReleaseFiles* files, std::string* error);

// Puts release.txt into the release folder in one rename, flushed to disk:
// a web server serving the folder gives the old record or the new one.
bool PutReleaseRecord(const std::string& release_dir, const std::string& record, std::string* error);

// Removes the temporary records an interrupted command left in the folder.
void RemoveRecordLeftovers(const std::string& release_dir);

// One record issued for a served link.
struct IssuedRecord {
  uint64_t sequence = 0;
  int64_t expires = 0;          // Unix time, UTC
  uint64_t generation = 0;      // of the release key that signed it
  std::string manifest_sha256;  // the release it names
};

std::string RecordHistoryPath(const ServedLink& link);

// *records is empty (and the call true) when nothing was issued yet.
bool ReadRecordHistory(const ServedLink& link, std::vector<IssuedRecord>* records, std::string* error);

// Written whole under a temporary name beside the link, then renamed into place.
bool WriteRecordHistory(const ServedLink& link, const std::vector<IssuedRecord>& records,
                        std::string* error);
