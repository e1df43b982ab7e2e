#pragma once
// The served patch as a prefix of an S3-compatible bucket, the bucket's
// counterpart of served_link.h.
//
// A bucket has no links and no renames, so a release is never a folder of
// its own there: every release's manifest, signature and files live side by
// side under objects/<sha256>, each uploaded once (a name that exists is
// never written again) with a lifetime a cache may keep for ever. Two small
// objects change: entry.txt, which launchers built before release records
// read, and the signed release record release.txt, which every later
// launcher reads first. A switch uploads what the bucket lacks, checks that
// every name the release needs is there with its size, writes entry.txt and
// then the record, last, each by a conditional write on what it read: of two
// switches at once exactly one wins, and a lost one puts entry.txt back.
//
// Beside the served names, under PREFIX, the tool keeps for itself (players
// never read them; the public policy need not grant them):
//   release.lock        held by a switch, rollback, refresh or prune while it works
//   history/<milliseconds>-<record digest>   one per record ever put in place
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bucket_history.h"
#include "s3_client.h"
#include "update/entry_object.h"

// What publishing.md promises each served name: objects for a year, the
// record for seconds, the plain layout revalidated every time.
std::string BucketCacheControl(const std::string& name);

// One of the small objects whose bytes change (release.txt, entry.txt), as
// it is in the bucket.
struct BucketRecord {
  bool exists = false;
  std::string bytes;
  std::string etag;  // as the store gave it
};
bool ReadBucketRecord(const S3Connection& c, const std::string& name, BucketRecord* record,
                      std::string* error);

// Every name below the prefix (relative to it) with its size.
struct BucketName {
  uint64_t size = 0;
  long long modified = 0;  // seconds since 1970, 0 when unknown
};
bool ListBucketNames(const S3Connection& c, std::map<std::string, BucketName>* names,
                     std::string* error);

// One object the release needs: where its bytes are in the release folder
// (or the bytes themselves) and what it must hold.
struct NeededObject {
  std::string name;        // below the prefix: "objects/<sha256>", "files/...", ...
  std::string local_path;  // below the release folder, empty when bytes holds it
  std::string bytes;
  uint64_t size = 0;
  std::string sha256;
};

struct UploadSummary {
  size_t uploaded = 0;
  uint64_t uploaded_bytes = 0;
  size_t present = 0;  // already in the bucket: not sent
  uint64_t present_bytes = 0;
};

// Uploads every needed object that `names` lacks, each only if the name is
// still free when it arrives (If-None-Match: *), with its Cache-Control.
// When overwrite is set (the plain layout's mutable names), names whose size
// differs are written again too. An existing object of the wrong size is a
// problem: it is never replaced, and the caller must not switch.
bool UploadObjects(const S3Connection& c, int release_fd, const std::vector<NeededObject>& needed,
                   const std::map<std::string, BucketName>& names, bool overwrite,
                   UploadSummary* summary, std::vector<std::string>* problems);

// The needed names that `names` (a fresh listing) lacks, or holds with
// another size, one message each.
std::vector<std::string> MissingObjects(const std::vector<NeededObject>& needed,
                                        const std::map<std::string, BucketName>& names);

// Puts bytes in place of the object `expected` (exists or not) was read as.
// *conflict when it changed meanwhile: nothing was written. *written gets
// the new object as the store now holds it (for putting it back).
bool ReplaceBucketRecord(const S3Connection& c, const std::string& name, const BucketRecord& expected,
                         const std::string& bytes, BucketRecord* written, bool* conflict,
                         std::string* error);

// release.lock: taken by creating it (If-None-Match: *), given back by
// deleting it. One that finds it held says by whom and waits, polling, for
// at most wait_seconds. A lock left by a command of this machine that no
// longer runs is taken over; one from another machine is named, with how to
// remove it.
struct BucketLock {
  bool held = false;
  std::string etag;
};
bool TakeBucketLock(const S3Connection& c, const std::string& command, int wait_seconds,
                    BucketLock* lock, std::string* error);
void GiveBackBucketLock(const S3Connection& c, BucketLock* lock);

bool WriteHistoryEntry(const S3Connection& c, SwitchHistoryEntry* entry, std::string* error);
// Every entry, oldest first; unreadable ones are counted in *damaged.
bool ReadHistory(const S3Connection& c, const std::map<std::string, BucketName>& names,
                 std::vector<SwitchHistoryEntry>* history, size_t* damaged, std::string* error);

// GET of a small object below the prefix, exactly `size` bytes when size is
// not 0. False with *error otherwise.
bool GetBucketObject(const S3Connection& c, const std::string& name, uint64_t size,
                     std::string* bytes, std::string* error);
