/*
 * Joins reading, issuing and storing of a release record for the commands that serve a release.
 * PrepareReleaseRecord only reads and computes; KeepReleaseRecord then writes the result. The
 * history is read in the first and replaced whole in the second, so the link's lock must be held
 * across both, or two runs could issue the same sequence.
 */
#include "release_record_steps.h"

#include <cstdio>
#include <ctime>

#include "record_folder.h"
#include "tool_output.h"
#include "update/release_record.h"

bool PrepareReleaseRecord(const ServedLink& link, const std::string& release_given,
                          const std::string& release_real, const std::string& served_real,
                          const std::string& patch_key, const RecordSigning& signing,
                          IssuedRelease* issued) {
  ReleaseFiles target;
  ReleaseFiles served;
  IssueRequest request;
  std::string error;
  // An empty served_real skips the second read, and served then goes into the request as null, not
  // as an empty release.
  if (!ReadReleaseFiles(release_real, &target, &error) ||
      (!served_real.empty() && !ReadReleaseFiles(served_real, &served, &error)) ||
      !ReadRecordHistory(link, &request.history, &error)) {
    ToolError("%s; %s is unchanged", error.c_str(), Quoted(link.given).c_str());
    return false;
  }
  request.target = &target;
  request.served = served_real.empty() ? nullptr : &served;
  request.patch_public_hex = patch_key;
  request.release_key = &signing.key;
  request.valid_for = signing.valid_for;
  request.now = static_cast<int64_t>(std::time(nullptr));
  if (!IssueReleaseRecord(request, issued, &error)) {
    ToolError("no release record can be made for %s: %s; %s is unchanged",
              Quoted(release_given).c_str(), error.c_str(), Quoted(link.given).c_str());
    return false;
  }
  return true;
}

bool KeepReleaseRecord(const ServedLink& link, const std::string& release_real,
                       const IssuedRelease& issued) {
  std::string error;
  // If the second write fails, the history already holds the new sequence. The next attempt then
  // numbers above it: after a failed 5 comes 6, and the gap does no harm.
  if (!WriteRecordHistory(link, issued.history, &error) ||
      !PutReleaseRecord(release_real, issued.record, &error)) {
    ToolError("%s; %s is unchanged", error.c_str(), Quoted(link.given).c_str());
    return false;
  }
  return true;
}

void PrintReleaseRecord(const IssuedRelease& issued, int64_t valid_for) {
  std::printf("record: sequence %llu, valid until %s (for %s)\n",
              static_cast<unsigned long long>(issued.issued.sequence),
              UtcTimeText(issued.issued.expires).c_str(), DurationText(valid_for).c_str());
  std::fflush(stdout);
}
