/*
 * Opens and locks a bucket, lists the objects a release consists of, and reads what the bucket
 * serves now. FetchNamedRelease downloads the manifest and signature a record names, checks them
 * and passes them to AddReleaseObjects, which fills the object lists; AllPresent compares such a
 * list with the bucket's names. ReadBucketState gathers the state from which ServedNames picks the
 * served release. FetchNamedRelease hands its error text to the caller, while the other functions
 * that make requests print theirs.
 */
#include "bucket_release.h"

#include <cstdio>
#include <ctime>
#include <set>

#include "chunk_objects.h"
#include "tool_output.h"
#include "update/content_hash.h"
#include "update/release_record.h"
#include "update/signature.h"

bool OpenBucket(const std::string& bucket, S3Connection* c) {
  BucketAddress address;
  std::string error;
  if (!ParseBucketAddress(bucket, &address, &error) || !OpenS3Connection(address, c, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  return true;
}

bool LockBucket(const S3Connection& c, const char* command, int wait_seconds, HeldBucketLock* held) {
  std::string error;
  if (!TakeBucketLock(c, command, wait_seconds, &held->lock, &error)) {
    ToolError("%s: %s", command, error.c_str());
    return false;
  }
  // Set only once the lock is taken. held keeps a pointer to c, so the connection must outlive it.
  held->connection = &c;
  return true;
}

// Appends to the lists and adds to r->bytes, so r must start out empty, as FetchNamedRelease makes
// sure.
void AddReleaseObjects(const std::string& manifest_text, const std::string& signature_text,
                       const PatchManifest& manifest, const std::vector<ObjectName>& chunk_objects,
                       ReleaseObjects* r) {
  r->names.manifest = {Sha256Hex(manifest_text), manifest_text.size()};
  r->names.signature = {Sha256Hex(signature_text), signature_text.size()};
  std::set<std::string> seen;
  auto add = [&](const std::string& hash, uint64_t size, const std::string& local) {
    // Objects are named by their digest, so files with equal bytes share one object. Two identical
    // 10-byte files give one entry in objects, but two in plain_files and 20 in bytes.
    if (!seen.insert(hash).second) return;
    r->objects.push_back({ObjectPath(hash), local, std::string(), size, hash});
  };
  add(r->names.manifest.hash, r->names.manifest.size, "manifest.txt");
  add(r->names.signature.hash, r->names.signature.size, "manifest.sig");
  for (const ManifestEntry& entry : manifest.entries) {
    add(entry.hash, entry.size, "files/" + entry.path);
    r->plain_files.push_back({"files/" + entry.path, "files/" + entry.path, std::string(),
                              entry.size, entry.hash});
    r->bytes += entry.size;
  }
  // A chunk's local path is its object path, unlike the files above, which are found under files/.
  for (const ObjectName& object : chunk_objects) add(object.hash, object.size, ObjectPath(object.hash));
  r->plain_manifest.push_back({"manifest.sig", "manifest.sig", std::string(),
                               r->names.signature.size, r->names.signature.hash});
  r->plain_manifest.push_back({"manifest.txt", "manifest.txt", std::string(),
                               r->names.manifest.size, r->names.manifest.hash});
}

// r is touched only after all checks have passed, so a failure leaves it as it was.
bool FetchNamedRelease(const S3Connection& c, const PatchEntry& names, const std::string& public_key,
                       ReleaseObjects* r, std::string* error) {
  std::string manifest_text;
  std::string signature_text;
  if (!GetBucketObject(c, ObjectPath(names.manifest.hash), names.manifest.size, &manifest_text, error) ||
      !GetBucketObject(c, ObjectPath(names.signature.hash), names.signature.size, &signature_text,
                       error))
    return false;
  // Both digests are compared before the text is parsed, so what follows works on exactly the
  // bytes that names refers to.
  if (Sha256Hex(manifest_text) != names.manifest.hash ||
      Sha256Hex(signature_text) != names.signature.hash) {
    *error = "the manifest or signature object does not hold the bytes its name says";
    return false;
  }
  // An empty public_key skips the signature check, leaving the digests as the only comparison.
  if (!public_key.empty() &&
      !VerifyManifestSignatureWithKey(manifest_text, signature_text, public_key)) {
    *error = "its manifest does not verify with public key " + public_key;
    return false;
  }
  PatchManifest manifest;
  if (!ParseManifest(manifest_text, &manifest)) {
    *error = "its manifest is not one the launcher accepts";
    return false;
  }
  *r = ReleaseObjects();
  r->manifest_text = manifest_text;
  r->signature_text = signature_text;
  r->manifest = manifest;
  // A failed read tells ChunkObjectsOf only false; its message is dropped here so that error stays
  // unset on a call that returns true.
  std::string ignored;
  const auto read = [&c, &ignored](const std::string& hash, uint64_t size, std::string* bytes) {
    return GetBucketObject(c, ObjectPath(hash), size, bytes, &ignored);
  };
  AddReleaseObjects(manifest_text, signature_text, manifest, ChunkObjectsOf(manifest, read), r);
  return true;
}

std::string ReleaseText(const ReleaseObjects& r) {
  return "version " + Quoted(r.manifest.version) + ", " + std::to_string(r.manifest.entries.size()) +
         " files, " + ByteCountText(r.bytes);
}

// The time is in UTC: 86400 gives "1970-01-02 00:00:00". Zero, negative or unconvertible times
// give "?".
std::string BucketTimeText(long long seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm parts;
  char text[32] = "?";
  if (seconds > 0 && gmtime_r(&t, &parts) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// The names are listed before the history because ReadHistory works from them. The first failure
// stops the remaining reads and is printed, leaving state partly filled.
bool ReadBucketState(const S3Connection& c, BucketState* state) {
  std::string error;
  if (!ReadBucketRecord(c, std::string(kReleaseRecordFileName), &state->record, &error) ||
      !ReadBucketRecord(c, std::string(kEntryFileName), &state->entry, &error) ||
      !ListBucketNames(c, &state->names, &error) ||
      !ReadHistory(c, state->names, &state->history, &state->damaged, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  // The chain points into state->history, so a copy of state would still point at the original's
  // entries. Without a record the chain is not built.
  if (state->record.exists) state->chain = ServedChain(state->history, Sha256Hex(state->record.bytes));
  return true;
}

// The release record takes precedence; the entry object is used only when the record is absent or
// does not parse. False means neither named a release.
bool ServedNames(const BucketState& state, PatchEntry* names) {
  ReleaseRecord record;
  if (state.record.exists && ParseReleaseRecord(state.record.bytes, &record)) {
    *names = record.names;
    return true;
  }
  return state.entry.exists && ParseEntryObject(state.entry.bytes, names);
}

bool ListNames(const S3Connection& c, std::map<std::string, BucketName>* names) {
  std::string error;
  if (!ListBucketNames(c, names, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  return true;
}

// Takes a fresh listing and prints every problem before failing, not just the first. The message
// says nothing was switched, so call this before the record is replaced.
bool AllPresent(const S3Connection& c, const std::vector<NeededObject>& needed, const char* what) {
  std::map<std::string, BucketName> names;
  if (!ListNames(c, &names)) return false;
  const std::vector<std::string> missing = MissingObjects(needed, names);
  for (const std::string& problem : missing) std::printf("problem: %s\n", problem.c_str());
  if (!missing.empty()) {
    ToolError("%zu object(s) of %s are not in the bucket as they must be; nothing was switched",
              missing.size(), what);
    return false;
  }
  return true;
}
