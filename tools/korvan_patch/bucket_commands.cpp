// The release commands and verify on a bucket (see served_bucket.h for the
// layout). What holds at every moment for players: the record in place names
// a release whose every object is in the bucket, because a switch replaces
// the record only after it has seen all of them there, and prune never
// deletes what a record still in reach of a player names.
#include "bucket_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fd_holder.h"
#include "interrupts.h"
#include "key_files.h"
#include "patch_verify.h"
#include "s3_client.h"
#include "served_bucket.h"
#include "tool_output.h"
#include "update/content_hash.h"
#include "update/entry_object.h"
#include "update/manifest.h"
#include "update/patch_limits.h"
#include "update/signature.h"

namespace {

constexpr size_t kParallel = 16;

// The bucket's lock, given back on every way out of a command.
struct HeldBucketLock {
  const S3Connection* connection = nullptr;
  BucketLock lock;
  ~HeldBucketLock() {
    if (connection != nullptr) GiveBackBucketLock(*connection, &lock);
  }
};

bool Open(const std::string& bucket, S3Connection* c) {
  BucketAddress address;
  std::string error;
  if (!ParseBucketAddress(bucket, &address, &error) || !OpenS3Connection(address, c, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  return true;
}

bool Lock(const S3Connection& c, const char* command, int wait_seconds, HeldBucketLock* held) {
  std::string error;
  if (!TakeBucketLock(c, command, wait_seconds, &held->lock, &error)) {
    ToolError("%s: %s", command, error.c_str());
    return false;
  }
  held->connection = &c;
  return true;
}

// Reads the record, takes the lock and reads the record again: *now is the
// record in place, which must still be the one read before any wait (a
// command that came first changed it: going on would undo its work).
bool LockAndReadRecord(const S3Connection& c, const char* command, int wait_seconds,
                       HeldBucketLock* held, BucketRecord* now) {
  BucketRecord before;
  std::string error;
  if (!ReadBucketRecord(c, &before, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  if (!Lock(c, command, wait_seconds, held)) return false;
  if (!ReadBucketRecord(c, now, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  if (now->exists == before.exists && now->bytes == before.bytes) return true;
  ToolError("%s changed while %s waited for its turn (another switch came first?). Nothing "
            "was switched; run the command again if it is still wanted.",
            Quoted(c.address.given + std::string(kEntryFileName)).c_str(), command);
  return false;
}

// A release as the bucket needs it: its record's bytes, the manifest and
// every object by name.
struct ReleaseObjects {
  std::string manifest_text;
  std::string signature_text;
  PatchManifest manifest;
  PatchEntry names;
  std::vector<NeededObject> objects;  // objects/<sha256>
  std::vector<NeededObject> plain_files;  // files/<path>
  std::vector<NeededObject> plain_manifest;  // manifest.sig, then manifest.txt
  uint64_t bytes = 0;
};

void AddObjects(const std::string& manifest_text, const std::string& signature_text,
                const PatchManifest& manifest, ReleaseObjects* r) {
  r->names.manifest = {Sha256Hex(manifest_text), manifest_text.size()};
  r->names.signature = {Sha256Hex(signature_text), signature_text.size()};
  std::set<std::string> seen;
  auto add = [&](const std::string& hash, uint64_t size, const std::string& local) {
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
  r->plain_manifest.push_back({"manifest.sig", "manifest.sig", std::string(),
                               r->names.signature.size, r->names.signature.hash});
  r->plain_manifest.push_back({"manifest.txt", "manifest.txt", std::string(),
                               r->names.manifest.size, r->names.manifest.hash});
}

bool ReadSmallFile(int folder_fd, const char* name, size_t cap, std::string* bytes) {
  FdHolder file;
  file.fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file.fd < 0) return false;
  bytes->assign(cap + 1, '\0');
  size_t done = 0;
  for (;;) {
    const ssize_t got = read(file.fd, bytes->data() + done, bytes->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<size_t>(got);
    if (done == bytes->size()) return false;
  }
  bytes->resize(done);
  return true;
}

// The manifest and signature a record names, from the bucket, checked
// against the names and the key.
bool FetchNamedRelease(const S3Connection& c, const PatchEntry& names, const std::string& public_key,
                       ReleaseObjects* r, std::string* error) {
  std::string manifest_text;
  std::string signature_text;
  if (!GetBucketObject(c, ObjectPath(names.manifest.hash), names.manifest.size, &manifest_text, error) ||
      !GetBucketObject(c, ObjectPath(names.signature.hash), names.signature.size, &signature_text,
                       error))
    return false;
  if (Sha256Hex(manifest_text) != names.manifest.hash ||
      Sha256Hex(signature_text) != names.signature.hash) {
    *error = "the manifest or signature object does not hold the bytes its name says";
    return false;
  }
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
  r->manifest_text = manifest_text;
  r->signature_text = signature_text;
  r->manifest = manifest;
  AddObjects(manifest_text, signature_text, manifest, r);
  return true;
}

std::string ReleaseText(const ReleaseObjects& r) {
  return "version " + Quoted(r.manifest.version) + ", " + std::to_string(r.manifest.entries.size()) +
         " files, " + ByteCountText(r.bytes);
}

std::string TimeText(long long seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm parts;
  char text[32] = "?";
  if (seconds > 0 && gmtime_r(&t, &parts) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// What was served before, for the switch's report.
std::string DescribeRecord(const S3Connection& c, const BucketRecord& record) {
  if (!record.exists) return "(none)";
  PatchEntry names;
  if (!ParseEntryObject(record.bytes, &names)) return "a record this tool cannot read";
  ReleaseObjects r;
  std::string error;
  if (!FetchNamedRelease(c, names, std::string(), &r, &error))
    return "manifest " + names.manifest.hash + " (" + error + ")";
  return ReleaseText(r);
}

// Puts `record` in place of `now` after writing its history entry; the end
// every switch, rollback and refresh shares. The release's objects must be
// in the bucket already.
int PutRecordInPlace(const S3Connection& c, const BucketRecord& now, const std::string& record,
                     const ReleaseObjects& release, const std::string& command,
                     const std::string& public_key) {
  SwitchHistoryEntry entry;
  entry.record_sha256 = Sha256Hex(record);
  entry.replaces = now.exists ? Sha256Hex(now.bytes) : std::string();
  entry.switched_at = static_cast<long long>(std::time(nullptr));
  entry.command = command;
  entry.version = release.manifest.version;
  for (char& ch : entry.version) {
    if (ch == '\n' || ch == '\r') ch = ' ';
  }
  entry.names = release.names;
  entry.public_key = public_key;
  std::string error;
  if (!WriteHistoryEntry(c, &entry, &error)) {
    ToolError("%s; nothing was switched", error.c_str());
    return kExitFailed;
  }
  bool conflict = false;
  if (!ReplaceBucketRecord(c, now, record, &conflict, &error)) {
    // Never served: its history entry would only keep objects from a prune.
    S3Request remove;
    remove.method = S3Request::Method::kDelete;
    remove.key = c.address.prefix + entry.key;
    S3Call(c, remove);
    ToolError("%s; nothing was switched%s", error.c_str(),
              conflict ? ": run the command again if it is still wanted" : "");
    return kExitFailed;
  }
  std::printf("previous: %s\n", DescribeRecord(c, now).c_str());
  std::printf("served: %s (%s)\n", Quoted(c.address.given).c_str(), ReleaseText(release).c_str());
  std::fflush(stdout);
  return kExitOk;
}

bool ListNames(const S3Connection& c, std::map<std::string, BucketName>* names) {
  std::string error;
  if (!ListBucketNames(c, names, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  return true;
}

// Every object the release needs is in the bucket with its size (a fresh
// listing, after the uploads).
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

}  // namespace

int BucketSwitch(const std::string& bucket, const std::string& release_given,
                 const BucketCommandOptions& options) {
  S3Connection c;
  if (!Open(bucket, &c)) return kExitFailed;
  char buffer[PATH_MAX];
  if (realpath(release_given.c_str(), buffer) == nullptr) {
    ToolError("RELEASE_DIR %s is not a folder", Quoted(release_given).c_str());
    return kExitFailed;
  }
  const std::string release_real = buffer;
  VerifyOptions verify_options;
  verify_options.allow_development = options.allow_development;
  VerifyOutcome outcome;
  if (!VerifyPatchFolder(release_real, options.public_key, verify_options, &outcome)) {
    ToolError("cannot open %s: %s", Quoted(release_given).c_str(), outcome.open_error.c_str());
    return kExitFailed;
  }
  if (outcome.problems != 0) {
    ToolError("%s does not verify (%zu problem(s) above); %s is unchanged",
              Quoted(release_given).c_str(), outcome.problems, Quoted(bucket).c_str());
    return kExitFailed;
  }
  FdHolder release_fd;
  release_fd.fd = open(release_real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ReleaseObjects release;
  std::string entry_text;
  if (release_fd.fd < 0 ||
      !ReadSmallFile(release_fd.fd, "manifest.txt", kManifestCapBytes, &release.manifest_text) ||
      !ReadSmallFile(release_fd.fd, "manifest.sig", kSignatureCapBytes, &release.signature_text) ||
      !ParseManifest(release.manifest_text, &release.manifest)) {
    ToolError("cannot read the manifest of %s again", Quoted(release_given).c_str());
    return kExitFailed;
  }
  AddObjects(release.manifest_text, release.signature_text, release.manifest, &release);
  const std::string record = EntryObjectText(release.names);

  HeldBucketLock lock;
  BucketRecord now;
  if (!LockAndReadRecord(c, "release switch", options.wait_seconds, &lock, &now)) return kExitFailed;
  std::string error;
  if (now.exists && now.bytes == record) {
    ToolError("%s already serves %s; nothing to switch", Quoted(bucket).c_str(),
              Quoted(release_given).c_str());
    return kExitFailed;
  }
  std::map<std::string, BucketName> names;
  if (!ListNames(c, &names)) return kExitFailed;
  UploadSummary summary;
  std::vector<std::string> problems;
  bool uploaded = UploadObjects(c, release_fd.fd, release.objects, names, false, &summary, &problems);
  // Older launchers read these names as they come, so the files go first
  // and the manifest, which says what they must be, last.
  if (uploaded && options.plain_layout) {
    uploaded = UploadObjects(c, release_fd.fd, release.plain_files, names, true, &summary, &problems) &&
               UploadObjects(c, release_fd.fd, release.plain_manifest, names, true, &summary,
                             &problems);
  }
  ToolNote("uploaded %zu object(s), %llu bytes (%s); %zu already in the bucket, %s", summary.uploaded,
           static_cast<unsigned long long>(summary.uploaded_bytes),
           ByteCountText(summary.uploaded_bytes).c_str(), summary.present,
           ByteCountText(summary.present_bytes).c_str());
  if (!uploaded || InterruptRequested()) {
    for (const std::string& problem : problems) std::printf("problem: %s\n", problem.c_str());
    ToolError("%s; %s still serves what it served", problems.empty() ? "interrupted" : "upload failed",
              Quoted(bucket).c_str());
    return kExitFailed;
  }
  std::vector<NeededObject> needed = release.objects;
  if (options.plain_layout) {
    needed.insert(needed.end(), release.plain_files.begin(), release.plain_files.end());
    needed.insert(needed.end(), release.plain_manifest.begin(), release.plain_manifest.end());
  }
  if (!AllPresent(c, needed, "the release")) return kExitFailed;
  const int status = PutRecordInPlace(c, now, record, release, "switch", options.public_key);
  if (status == kExitOk) ToolNote("undo with: korvan-patch release rollback %s", bucket.c_str());
  return status;
}

int BucketRollback(const std::string& bucket, const BucketCommandOptions& options) {
  S3Connection c;
  if (!Open(bucket, &c)) return kExitFailed;
  HeldBucketLock lock;
  BucketRecord now;
  if (!LockAndReadRecord(c, "release rollback", options.wait_seconds, &lock, &now)) return kExitFailed;
  std::string error;
  if (!now.exists) {
    ToolError("%s serves no record yet; rollback undoes a release switch", Quoted(bucket).c_str());
    return kExitFailed;
  }
  std::map<std::string, BucketName> names;
  if (!ListNames(c, &names)) return kExitFailed;
  std::vector<SwitchHistoryEntry> history;
  size_t damaged = 0;
  if (!ReadHistory(c, names, &history, &damaged, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  const std::vector<const SwitchHistoryEntry*> chain = ServedChain(history, Sha256Hex(now.bytes));
  if (chain.empty()) {
    ToolError("no switch of this tool put the record of %s in place (it was written by another "
              "tool?): nothing to roll back; use release switch",
              Quoted(bucket).c_str());
    return kExitFailed;
  }
  if (chain.size() < 2) {
    ToolError("the last switch of %s was its first; there is no earlier release to go back to",
              Quoted(bucket).c_str());
    return kExitFailed;
  }
  const SwitchHistoryEntry& target = *chain[1];
  const std::string public_key = options.public_key.empty() ? chain[0]->public_key : options.public_key;
  if (!IsPublicKeyHex(public_key)) {
    ToolError("release rollback: --public-key HEX is needed (the last switch recorded none)");
    return kExitUsage;
  }
  ReleaseObjects release;
  if (!FetchNamedRelease(c, target.names, public_key, &release, &error)) {
    ToolError("the release served before (version %s, switched %s UTC) cannot be served again: %s",
              Quoted(target.version).c_str(), TimeText(target.switched_at).c_str(), error.c_str());
    return kExitFailed;
  }
  if (!AllPresent(c, release.objects, "the release served before")) return kExitFailed;
  return PutRecordInPlace(c, now, EntryObjectText(release.names), release, "rollback", public_key);
}

namespace {

struct BucketState {
  BucketRecord record;
  std::map<std::string, BucketName> names;
  std::vector<SwitchHistoryEntry> history;
  size_t damaged = 0;
  std::vector<const SwitchHistoryEntry*> chain;
};

bool ReadBucketState(const S3Connection& c, BucketState* state) {
  std::string error;
  if (!ReadBucketRecord(c, &state->record, &error) || !ListBucketNames(c, &state->names, &error) ||
      !ReadHistory(c, state->names, &state->history, &state->damaged, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  if (state->record.exists) state->chain = ServedChain(state->history, Sha256Hex(state->record.bytes));
  return true;
}

}  // namespace

int BucketList(const std::string& bucket, const BucketCommandOptions& options) {
  S3Connection c;
  if (!Open(bucket, &c)) return kExitFailed;
  BucketState state;
  if (!ReadBucketState(c, &state)) return kExitFailed;
  std::set<std::string> named;  // every object some release of the history names
  std::vector<std::vector<std::string>> rows = {
      {"switched (UTC)", "by", "version", "files", "size", "in bucket", "state"}};
  for (size_t i = state.history.size(); i-- > 0;) {
    const SwitchHistoryEntry& e = state.history[i];
    const auto on = std::find(state.chain.begin(), state.chain.end(), &e);
    const size_t place = static_cast<size_t>(on - state.chain.begin());
    ReleaseObjects release;
    std::string error;
    const bool fetched = FetchNamedRelease(c, e.names, options.public_key, &release, &error);
    std::string present = "manifest missing";
    if (fetched) {
      for (const NeededObject& object : release.objects) named.insert(object.name);
      const size_t missing = MissingObjects(release.objects, state.names).size();
      present = missing == 0 ? "complete" : std::to_string(missing) + " missing";
    } else if (state.names.count(ObjectPath(e.names.manifest.hash)) != 0) {
      present = "NO: " + error;
    }
    rows.push_back({TimeText(e.switched_at), e.command, Quoted(e.version),
                    fetched ? std::to_string(release.manifest.entries.size()) : "?",
                    fetched ? ByteCountText(release.bytes) : "?", present,
                    on == state.chain.end() ? "never served (a switch that lost or did not finish)"
                    : place == 0            ? "served"
                    : place == 1            ? "rollback"
                                            : "served before"});
  }
  PrintTable(rows, {3, 4});  // numbers line up on the right
  size_t objects = 0;
  size_t orphans = 0;
  uint64_t bytes = 0;
  uint64_t orphan_bytes = 0;
  for (const auto& [name, info] : state.names) {
    if (!name.starts_with(std::string(kObjectsFolder) + "/")) continue;
    objects += 1;
    bytes += info.size;
    if (named.count(name) == 0) {
      orphans += 1;
      orphan_bytes += info.size;
    }
  }
  std::printf("objects: %zu, %s; named by no release above: %zu, %s\n", objects,
              ByteCountText(bytes).c_str(), orphans, ByteCountText(orphan_bytes).c_str());
  if (!state.record.exists) ToolNote("%s serves no record yet", Quoted(bucket).c_str());
  if (state.record.exists && state.chain.empty())
    ToolNote("the record in place was not written by a switch of this tool");
  if (state.damaged != 0) ToolNote("%zu history entries could not be read", state.damaged);
  return kExitOk;
}

int BucketPrune(const std::string& bucket, const BucketCommandOptions& options) {
  S3Connection c;
  if (!Open(bucket, &c)) return kExitFailed;
  HeldBucketLock lock;
  if (!Lock(c, "release prune", options.wait_seconds, &lock)) return kExitFailed;
  BucketState state;
  if (!ReadBucketState(c, &state)) return kExitFailed;
  if (state.damaged != 0) {
    ToolError("%zu history entries cannot be read; nothing is deleted while it is unknown what "
              "they keep", state.damaged);
    return kExitFailed;
  }
  const long long now = static_cast<long long>(std::time(nullptr));
  const std::set<const SwitchHistoryEntry*> kept =
      KeptByPrune(state.history, state.chain, options.keep, options.cdn_margin_seconds, now);
  std::vector<PatchEntry> keep_names;
  for (const SwitchHistoryEntry* e : kept) keep_names.push_back(e->names);
  PatchEntry in_place;
  if (state.record.exists && ParseEntryObject(state.record.bytes, &in_place)) {
    keep_names.push_back(in_place);  // also when another tool wrote it
  } else if (state.record.exists) {
    ToolError("the record of %s is not one this tool reads; nothing is deleted", Quoted(bucket).c_str());
    return kExitFailed;
  }
  std::set<std::string> keep;
  for (const PatchEntry& names : keep_names) {
    ReleaseObjects release;
    std::string error;
    if (!FetchNamedRelease(c, names, std::string(), &release, &error)) {
      ToolError("a kept release (manifest %s) cannot be read: %s; nothing is deleted",
                names.manifest.hash.c_str(), error.c_str());
      return kExitFailed;
    }
    for (const NeededObject& object : release.objects) keep.insert(object.name);
  }
  // History first: an interrupted prune then leaves objects no entry names,
  // which the next one removes.
  std::vector<S3Request> deletes;
  std::vector<std::string> doomed;
  for (const SwitchHistoryEntry& e : state.history) {
    if (kept.count(&e) != 0) continue;
    S3Request remove;
    remove.method = S3Request::Method::kDelete;
    remove.key = c.address.prefix + e.key;
    deletes.push_back(remove);
  }
  std::vector<S3Response> answers;
  S3Perform(c, deletes, &answers, kParallel);
  for (size_t i = 0; i < deletes.size(); ++i) {
    if (answers[i].status != 204 && answers[i].status != 200 && answers[i].status != 404) {
      ToolError("cannot delete %s: %s; no object is deleted", Quoted(deletes[i].key).c_str(),
                S3ErrorText(answers[i]).c_str());
      return kExitFailed;
    }
  }
  deletes.clear();
  uint64_t freed = 0;
  std::vector<uint64_t> sizes;
  for (const auto& [name, info] : state.names) {
    if (!name.starts_with(std::string(kObjectsFolder) + "/") || keep.count(name) != 0) continue;
    S3Request remove;
    remove.method = S3Request::Method::kDelete;
    remove.key = c.address.prefix + name;
    deletes.push_back(remove);
    doomed.push_back(name);
    sizes.push_back(info.size);
  }
  S3Perform(c, deletes, &answers, kParallel);
  int status = kExitOk;
  size_t deleted = 0;
  for (size_t i = 0; i < deletes.size(); ++i) {
    if (answers[i].status == 204 || answers[i].status == 200 || answers[i].status == 404) {
      std::printf("deleted %s (%llu bytes)\n", Quoted(doomed[i]).c_str(),
                  static_cast<unsigned long long>(sizes[i]));
      freed += sizes[i];
      deleted += 1;
    } else {
      ToolError("cannot delete %s: %s", Quoted(deletes[i].key).c_str(), S3ErrorText(answers[i]).c_str());
      status = kExitFailed;
    }
  }
  std::printf("pruned %zu object(s), %llu bytes freed (%s); kept %zu release record(s) and %zu "
              "object(s)\n",
              deleted, static_cast<unsigned long long>(freed), ByteCountText(freed).c_str(),
              kept.size(), keep.size());
  ToolNote("kept besides the newest %zu: every record a cache or player may still hold, up to %lld s "
           "after it stopped being served (--cdn-margin)",
           std::max<size_t>(options.keep, 2), options.cdn_margin_seconds);
  return status;
}

int BucketVerify(const std::string& bucket, const BucketCommandOptions& options) {
  S3Connection c;
  if (!Open(bucket, &c)) return kExitFailed;
  size_t problems = 0;
  auto problem = [&problems](const std::string& text) {
    ++problems;
    std::printf("problem: %s\n", text.c_str());
    std::fflush(stdout);
  };
  BucketRecord record;
  std::string error;
  if (!ReadBucketRecord(c, &record, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  PatchEntry names;
  if (!record.exists) {
    problem(std::string(kEntryFileName) + " is missing: players find no release");
  } else if (!ParseEntryObject(record.bytes, &names)) {
    problem(std::string(kEntryFileName) + " is not a release record this tool writes");
  }
  ReleaseObjects release;
  std::map<std::string, BucketName> listed;
  if (!ListNames(c, &listed)) return kExitFailed;
  if (record.exists && !names.manifest.hash.empty() &&
      !FetchNamedRelease(c, names, options.public_key, &release, &error)) {
    problem("the release the record names: " + error);
  }
  // Presence and size from the listing; the headers a cache obeys from a
  // HEAD of every name. Nothing else is downloaded.
  std::vector<NeededObject> needed = release.objects;
  const bool plain = listed.count("manifest.txt") != 0 || listed.count("manifest.sig") != 0;
  if (plain && !release.objects.empty()) {
    needed.insert(needed.end(), release.plain_files.begin(), release.plain_files.end());
    needed.insert(needed.end(), release.plain_manifest.begin(), release.plain_manifest.end());
  }
  for (const std::string& text : MissingObjects(needed, listed)) problem(text);
  std::vector<S3Request> heads;
  std::vector<std::string> head_names = {std::string(kEntryFileName)};
  for (const NeededObject& object : needed) {
    if (listed.count(object.name) != 0) head_names.push_back(object.name);
  }
  for (const std::string& name : head_names) {
    S3Request head;
    head.method = S3Request::Method::kHead;
    head.key = c.address.prefix + name;
    heads.push_back(head);
  }
  std::vector<S3Response> answers;
  S3Perform(c, heads, &answers, kParallel);
  for (size_t i = 0; i < heads.size(); ++i) {
    if (i == 0 && !record.exists) continue;
    const std::string want = BucketCacheControl(head_names[i]);
    if (answers[i].status != 200) {
      problem(Quoted(head_names[i]) + " cannot be asked for its headers: " + S3ErrorText(answers[i]));
    } else if (answers[i].cache_control != want) {
      problem(Quoted(head_names[i]) + " has " +
              (answers[i].cache_control.empty() ? std::string("no Cache-Control")
                                                : "Cache-Control " + Quoted(answers[i].cache_control)) +
              ", it needs " + Quoted(want) + " (a cache applies its own lifetime otherwise)");
    } else if (i > 0 && (head_names[i].starts_with("files/") || head_names[i].starts_with("manifest."))) {
      // The plain layout: bytes whose digest the last upload recorded.
      for (const NeededObject& object : needed) {
        if (object.name == head_names[i] && answers[i].meta_sha256 != object.sha256) {
          problem(Quoted(object.name) + " does not hold what the served release lists there "
                  "(older launchers would fail their download): switch again with --plain-layout");
        }
      }
    }
  }
  if (problems != 0) {
    std::printf("verify: %zu problem(s) in %s\n", problems, Quoted(bucket).c_str());
    return kExitFailed;
  }
  std::printf("verify: OK: %zu files in %s, version %s\n", release.manifest.entries.size(),
              Quoted(bucket).c_str(), Quoted(release.manifest.version).c_str());
  ToolNote("checked by listing and HEAD only; the launchers, news and links of the release were "
           "checked when its folder was switched in");
  return kExitOk;
}

bool ParseDuration(const std::string& text, long long* seconds) {
  if (text.size() < 2 || text.size() > 9) return false;
  const char unit = text.back();
  const std::string digits = text.substr(0, text.size() - 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const long long n = std::atoll(digits.c_str());
  const long long scale = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 0;
  if (scale == 0) return false;
  *seconds = n * scale;
  return true;
}

bool ReadBucketOptions(const CommandArgs& args, const std::string& served, const char* command,
                       BucketCommandOptions* options) {
  if (!IsBucketArgument(served)) {
    for (const char* only : {"plain-layout", "cdn-margin"}) {
      if (HasOption(args, only)) {
        ToolError("%s: --%s is for a bucket (s3://BUCKET/PREFIX/) only", command, only);
        return false;
      }
    }
    return true;
  }
  options->allow_development = HasOption(args, "allow-development");
  options->plain_layout = HasOption(args, "plain-layout");
  if (HasOption(args, "wait")) {
    const std::string& text = OptionValue(args, "wait");
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
      ToolError("%s: --wait needs a number of seconds (0 to 999999)", command);
      return false;
    }
    options->wait_seconds = std::atoi(text.c_str());
  }
  if (HasOption(args, "cdn-margin") &&
      !ParseDuration(OptionValue(args, "cdn-margin"), &options->cdn_margin_seconds)) {
    ToolError("%s: --cdn-margin needs a duration such as 6h or 2d", command);
    return false;
  }
  return true;
}

bool BucketTakesNoReleasesDir(const CommandArgs& args, const char* command) {
  if (args.positionals.size() == 1) return true;
  ToolError("%s on a bucket takes only s3://BUCKET/PREFIX/ (got %zu arguments): a bucket's "
            "releases are the ones switched into it",
            command, args.positionals.size());
  return false;
}
