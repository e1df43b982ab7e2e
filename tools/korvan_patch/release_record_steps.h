#pragma once
// The release record's part in switch, rollback and refresh: made for the
// release about to be served (or served now, for a refresh), and kept where
// players read it. Kept in this order: the history beside the link first
// (so a sequence number is spent before anyone can see it), then
// release.txt in the release folder; a switch points the link at the
// folder only after that.
#include <string>

#include "release_issue.h"
#include "release_options.h"
#include "served_link.h"

// The record for release_real, numbered and checked against the history
// beside the link and the release served now (served_real, empty when
// nothing is). Prints the refusal itself, naming release_given.
bool PrepareReleaseRecord(const ServedLink& link, const std::string& release_given,
                          const std::string& release_real, const std::string& served_real,
                          const std::string& patch_key, const RecordSigning& signing,
                          IssuedRelease* issued);

// Keeps a prepared record. Prints the refusal itself.
bool KeepReleaseRecord(const ServedLink& link, const std::string& release_real,
                       const IssuedRelease& issued);

// "record: sequence N, valid until DATE (for 3 d)" on standard output.
void PrintReleaseRecord(const IssuedRelease& issued, int64_t valid_for);
