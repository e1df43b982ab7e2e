#pragma once
// What the bucket commands share: the bucket as it is (its records, names
// and history), a release as the bucket holds it (its objects by name), and
// the lock every command that changes the bucket holds.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bucket_history.h"
#include "s3_client.h"
#include "served_bucket.h"
#include "update/entry_object.h"
#include "update/manifest.h"

inline constexpr size_t kBucketParallel = 16;  // requests at once

// s3://BUCKET/PREFIX/ and the environment's credentials. Prints why not.
bool OpenBucket(const std::string& bucket, S3Connection* c);

// The bucket's lock, given back on every way out of a command.
struct HeldBucketLock {
  const S3Connection* connection = nullptr;
  BucketLock lock;
  HeldBucketLock() = default;
  HeldBucketLock(const HeldBucketLock&) = delete;
  HeldBucketLock& operator=(const HeldBucketLock&) = delete;
  ~HeldBucketLock() {
    if (connection != nullptr) GiveBackBucketLock(*connection, &lock);
  }
};
bool LockBucket(const S3Connection& c, const char* command, int wait_seconds, HeldBucketLock* held);

// A release as the bucket needs it: its manifest and signature, and every
// object it names.
struct ReleaseObjects {
  std::string manifest_text;
  std::string signature_text;
  PatchManifest manifest;
  PatchEntry names;
  std::vector<NeededObject> objects;         // objects/<sha256>
  std::vector<NeededObject> plain_files;     // files/<path>
  std::vector<NeededObject> plain_manifest;  // manifest.sig, then manifest.txt
  uint64_t bytes = 0;                        // of its files
};
// chunk_objects: the chunk indexes and lists its large files need
// (ChunkObjectsOf), objects like the rest.
void AddReleaseObjects(const std::string& manifest_text, const std::string& signature_text,
                       const PatchManifest& manifest, const std::vector<ObjectName>& chunk_objects,
                       ReleaseObjects* release);

// The manifest and signature named, read from the bucket and checked against
// the names, and the manifest against public_key when one is given.
bool FetchNamedRelease(const S3Connection& c, const PatchEntry& names, const std::string& public_key,
                       ReleaseObjects* release, std::string* error);

// "version "2026.12.19-001", 812 files, 2.10 GiB"
std::string ReleaseText(const ReleaseObjects& release);
// "2026-12-19 04:00:00", UTC
std::string BucketTimeText(long long seconds);

// The bucket as a command finds it.
struct BucketState {
  BucketRecord record;  // release.txt
  BucketRecord entry;   // entry.txt
  std::map<std::string, BucketName> names;
  std::vector<SwitchHistoryEntry> history;
  size_t damaged = 0;  // history entries that could not be read
  std::vector<const SwitchHistoryEntry*> chain;  // the records served, newest first
};
// Prints why not. Keep the state where it was read: chain points into history.
bool ReadBucketState(const S3Connection& c, BucketState* state);

// The release the bucket serves: the one release.txt names, else (a bucket
// switched by hand, or only with entry.txt) the one entry.txt names.
bool ServedNames(const BucketState& state, PatchEntry* names);

bool ListNames(const S3Connection& c, std::map<std::string, BucketName>* names);

// Every object needed is in the bucket with its size (a fresh listing).
// Prints each one that is not and why nothing was switched.
bool AllPresent(const S3Connection& c, const std::vector<NeededObject>& needed, const char* what);
