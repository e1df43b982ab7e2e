// release switch, rollback and refresh on a bucket (see served_bucket.h for
// the layout). What holds at every moment for players: the record in place
// names a release whose every object is in the bucket, because a switch
// replaces the record only after it has seen all of them there; and every
// record is numbered and checked by the same code as on a local link
// (release_issue.h), so no launcher ever meets an older or unsigned one.
#include "bucket_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bucket_release.h"
#include "chunk_objects.h"
#include "fd_holder.h"
#include "interrupts.h"
#include "key_files.h"
#include "patch_verify.h"
#include "record_folder.h"
#include "release_issue.h"
#include "release_options.h"
#include "release_record_steps.h"
#include "tool_output.h"
#include "update/content_hash.h"
#include "update/patch_limits.h"
#include "update/release_record.h"

namespace {

// Reads the record, takes the lock and reads the bucket: the record in
// place must still be the one read before any wait (a command that came
// first changed it: going on would undo its work).
bool LockAndReadState(const S3Connection& c, const char* command, int wait_seconds,
                      HeldBucketLock* held, BucketState* state) {
  // Taken before the lock on purpose. Two switches may both start from record A; the first puts B
  // in place, and the second, once it has the lock, finds B where it had read A and stops.
  BucketRecord before;
  std::string error;
  if (!ReadBucketRecord(c, std::string(kReleaseRecordFileName), &before, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  // The state is read only once the lock is held, so that what is compared and later replaced
  // cannot be older than the lock. The lock lands in the caller's held and so outlives this
  // function.
  if (!LockBucket(c, command, wait_seconds, held) || !ReadBucketState(c, state)) return false;
  // Existence is compared as well as bytes, so a first record that appeared during the wait also
  // counts as a change.
  if (state->record.exists == before.exists && state->record.bytes == before.bytes) return true;
  ToolError("%s changed while %s waited for its turn (another switch came first?). Nothing "
            "was switched; run the command again if it is still wanted.",
            Quoted(c.address.given + std::string(kReleaseRecordFileName)).c_str(), command);
  return false;
}

// The patch key: the one given, else the one the last switch of the bucket
// was verified with.
bool BucketPatchKey(const BucketCommandOptions& options, const BucketState& state,
                    const char* command, std::string* key) {
  *key = options.public_key;
  // An explicit key wins over the recorded one. With neither, the key stays empty and fails the
  // check below, as a malformed recorded key does.
  if (key->empty() && !state.chain.empty()) *key = state.chain[0]->public_key;
  if (IsPublicKeyHex(*key)) return true;
  ToolError("%s: --public-key HEX is needed (the 64 hex digits keygen printed): no switch of "
            "this bucket recorded one", command);
  return false;
}

// The release served now, as the record issuer needs it.
bool ServedFiles(const S3Connection& c, const BucketState& state, ReleaseFiles* files, bool* any) {
  *any = false;
  PatchEntry names;
  // A bucket that serves nothing yet is no error: the result is true with *any left false, and the
  // caller then issues a record with no served release to compare with.
  if (!ServedNames(state, &names)) return true;
  ReleaseObjects served;
  std::string error;
  if (!FetchNamedRelease(c, names, std::string(), &served, &error)) {
    ToolError("the release the bucket serves cannot be read: %s", error.c_str());
    return false;
  }
  files->manifest = served.manifest_text;
  files->signature = served.signature_text;
  // Names can be served without a record in place; the record text then stays empty.
  if (state.record.exists) files->record = state.record.bytes;
  *any = true;
  return true;
}

// Numbers, signs and checks the record for target, against every record
// the bucket's history holds and the one served now.
bool IssueBucketRecord(const S3Connection& c, const BucketState& state, const ReleaseFiles& target,
                       const std::string& patch_key, const RecordSigning& signing,
                       const std::string& target_given, IssuedRelease* issued) {
  // Request keeps a pointer to this, so it has to live until IssueReleaseRecord returns.
  ReleaseFiles served;
  bool any = false;
  if (!ServedFiles(c, state, &served, &any)) return false;
  IssueRequest request;
  for (const SwitchHistoryEntry& e : state.history) {
    // Entries with sequence 0 are not passed on; the issuer sees those with a number, each with
    // its expiry, generation and manifest hash.
    if (e.sequence == 0) continue;
    request.history.push_back({e.sequence, e.expires, e.generation, e.names.manifest.hash});
  }
  request.target = &target;
  // Null tells the issuer that nothing is served yet, as opposed to a release with empty texts.
  request.served = any ? &served : nullptr;
  request.patch_public_hex = patch_key;
  // Borrowed from the caller's signing, not copied, so signing must outlive the call below.
  request.release_key = &signing.key;
  request.valid_for = signing.valid_for;
  request.now = static_cast<int64_t>(std::time(nullptr));
  std::string error;
  if (!IssueReleaseRecord(request, issued, &error)) {
    ToolError("no release record can be made for %s: %s; %s is unchanged", Quoted(target_given).c_str(),
              error.c_str(), Quoted(c.address.given).c_str());
    return false;
  }
  return true;
}

// Removes an object named relative to the bucket's prefix and ignores the outcome. It is used to
// take back a history entry after a failed switch, where the error worth reporting is the one
// already at hand; a failed delete leaves the entry in the bucket.
void DeleteQuietly(const S3Connection& c, const std::string& name) {
  S3Request remove;
  remove.method = S3Request::Method::kDelete;
  remove.key = c.address.prefix + name;
  S3Call(c, remove);
}

// Puts the issued record in place for `release`, after its history entry
// and (for a switch or rollback) entry.txt for launchers built before
// records: the end switch, rollback and refresh share. The release's
// objects must be in the bucket already.
int PutRecordInPlace(const S3Connection& c, const BucketState& state, const IssuedRelease& issued,
                     const ReleaseObjects& release, const char* command, const std::string& public_key,
                     const RecordSigning& signing) {
  // The writes go in a fixed order: history entry, entry.txt, record. A failure at one step takes
  // back the steps before it, as far as the bucket lets it, and the record, which is what makes
  // the switch take effect, comes last.
  SwitchHistoryEntry entry;
  entry.record_sha256 = Sha256Hex(issued.record);
  // The hash of the record being replaced. It equals the record_sha256 of the entry that put that
  // record in place, which lets entries be followed back one by one; it is empty when there was no
  // record.
  entry.replaces = state.record.exists ? Sha256Hex(state.record.bytes) : std::string();
  entry.switched_at = static_cast<long long>(std::time(nullptr));
  entry.command = command;
  entry.version = release.manifest.version;
  // The version comes from the manifest, and a line break in it would break up the history text.
  // "1.2\n3" is stored as "1.2 3".
  for (char& ch : entry.version) {
    if (ch == '\n' || ch == '\r') ch = ' ';
  }
  entry.names = release.names;
  entry.public_key = public_key;
  entry.expires = issued.issued.expires;
  entry.sequence = issued.issued.sequence;
  entry.generation = issued.issued.generation;
  std::string error;
  // The history first: a sequence number is spent before anyone can see it.
  if (!WriteHistoryEntry(c, &entry, &error)) {
    ToolError("%s; nothing was switched", error.c_str());
    return kExitFailed;
  }
  const std::string entry_text = EntryObjectText(release.names);
  // Starts as what was read and becomes what this command wrote, so a later undo can tell its own
  // entry.txt from someone else's.
  BucketRecord entry_written = state.entry;
  bool conflict = false;
  // A refresh serves the same manifest and signature, so its text normally equals the one in place
  // and entry.txt is not written. A missing entry.txt counts as a change.
  const bool entry_changes = !state.entry.exists || state.entry.bytes != entry_text;
  if (entry_changes && !ReplaceBucketRecord(c, std::string(kEntryFileName), state.entry, entry_text,
                                            &entry_written, &conflict, &error)) {
    // The history entry was written for a switch that does not happen, so it goes again.
    DeleteQuietly(c, entry.key);
    ToolError("%s; nothing was switched%s", error.c_str(),
              conflict ? ": run the command again if it is still wanted" : "");
    return kExitFailed;
  }
  BucketRecord record_written;
  if (!ReplaceBucketRecord(c, std::string(kReleaseRecordFileName), state.record, issued.record,
                           &record_written, &conflict, &error)) {
    // Launchers built before records follow entry.txt alone: it goes back
    // to the release still served, unless someone replaced it meanwhile.
    std::string ignored;
    // The undo gets result variables of its own. Sharing error and conflict would overwrite the
    // reason the record could not be replaced, which the message below reports.
    BucketRecord ignored_written;
    bool ignored_conflict = false;
    // Needed only if this command changed entry.txt and there were earlier bytes to return to.
    // Passing entry_written as the expected content leaves alone an entry.txt that another command
    // wrote in between.
    if (entry_changes && state.entry.exists)
      ReplaceBucketRecord(c, std::string(kEntryFileName), entry_written, state.entry.bytes,
                          &ignored_written, &ignored_conflict, &ignored);
    DeleteQuietly(c, entry.key);
    ToolError("%s; nothing was switched%s", error.c_str(),
              conflict ? ": run the command again if it is still wanted" : "");
    return kExitFailed;
  }
  // The state was read before the writes above, so these are still the names of the old release.
  // The switch is already done here: if the old release cannot be fetched, the text falls back to
  // its manifest hash and the command still succeeds.
  PatchEntry before;
  std::string previous = "(none)";
  if (ServedNames(state, &before)) {
    ReleaseObjects old;
    previous = FetchNamedRelease(c, before, std::string(), &old, &error) ? ReleaseText(old)
                                                                          : "manifest " + before.manifest.hash;
  }
  // Refresh keeps the same release, so a previous one would only repeat the served line. The test
  // is on the short name passed in, not on "release refresh".
  if (entry.command != "refresh") std::printf("previous: %s\n", previous.c_str());
  std::printf("served: %s (%s)\n", Quoted(c.address.given).c_str(), ReleaseText(release).c_str());
  PrintReleaseRecord(issued, signing.valid_for);
  return kExitOk;
}

// Reads name below folder_fd into bytes, and fails if it is missing, is a symbolic link or is
// longer than cap. After a failure bytes may hold a partly filled buffer, so it is usable only
// when the result is true.
bool ReadSmallFile(int folder_fd, const char* name, size_t cap, std::string* bytes) {
  FdHolder file;
  file.fd = openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file.fd < 0) return false;
  // One byte more than allowed, so that a full buffer proves the file is too long. With a cap of
  // 4, a file of 4 bytes stops at 4 of 5 and passes; a file of 5 fills the buffer and is refused.
  bytes->assign(cap + 1, '\0');
  size_t done = 0;
  for (;;) {
    const ssize_t got = read(file.fd, bytes->data() + done, bytes->size() - done);
    // A signal that arrives before any byte was read is no failure; the read is simply tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<size_t>(got);
    if (done == bytes->size()) return false;
  }
  // Cuts off the unused rest of the buffer, which would otherwise stay in the text as NULs.
  bytes->resize(done);
  return true;
}

// What switch, rollback and refresh all begin with: the bucket, the release
// key, the lock, and the bucket as it is once the lock is held.
struct ServeCommand {
  // Declared first and so destroyed last: the lock, taken over this connection, goes before it.
  // The whole struct lives in the command's own function, which keeps the lock from the first read
  // to the last write.
  S3Connection c;
  RecordSigning signing;
  HeldBucketLock lock;
  BucketState state;
};

// The steps run from cheap to costly: a bucket that cannot be opened or a key that cannot be used
// ends the command before it waits for the lock. On false, exit_code holds the status to return;
// on true its value means nothing.
bool BeginServe(const std::string& bucket, const CommandArgs& args, const BucketCommandOptions& options,
                const char* command, const std::string& release_dir, ServeCommand* serve,
                int* exit_code) {
  *exit_code = kExitFailed;
  if (!OpenBucket(bucket, &serve->c)) return false;
  // No folder of the bucket's is on this machine: only the release folder
  // must not hold the key.
  if (!TakeRecordSigning(args, ServedLink(), release_dir, command, &serve->signing, exit_code))
    return false;
  *exit_code = kExitFailed;
  // The exit code is set again above because TakeRecordSigning may have changed it, while a
  // failure to lock or read is a plain failure.
  return LockAndReadState(serve->c, command, options.wait_seconds, &serve->lock, &serve->state);
}

// IssueBucketRecord for a release read from the bucket.
bool IssueForRelease(const ServeCommand& serve, const ReleaseObjects& release,
                     const std::string& patch_key, const std::string& given, IssuedRelease* issued) {
  // The record field stays empty: the record for this release is what the issuer is about to make.
  ReleaseFiles files;
  files.manifest = release.manifest_text;
  files.signature = release.signature_text;
  return IssueBucketRecord(serve.c, serve.state, files, patch_key, serve.signing, given, issued);
}

}  // namespace

// Serves a local release folder from the bucket. The release is verified, its record issued, its
// objects uploaded and then looked for in the bucket, and only after that is the record replaced.
// Until that last step the bucket's record is untouched, so an early return leaves it as it was.
int BucketSwitch(const std::string& bucket, const std::string& release_given, const CommandArgs& args,
                 const BucketCommandOptions& options) {
  char buffer[PATH_MAX];
  // The path is resolved once, and the key check, the verification and the reads below all use the
  // result.
  if (realpath(release_given.c_str(), buffer) == nullptr) {
    ToolError("RELEASE_DIR %s is not a folder", Quoted(release_given).c_str());
    return kExitFailed;
  }
  const std::string release_real = buffer;
  ServeCommand serve;
  int exit_code = kExitFailed;
  if (!BeginServe(bucket, args, options, "release switch", release_real, &serve, &exit_code))
    return exit_code;
  const S3Connection& c = serve.c;
  const BucketState& state = serve.state;
  const RecordSigning& signing = serve.signing;
  std::string public_key;
  if (!BucketPatchKey(options, state, "release switch", &public_key)) return kExitUsage;
  VerifyOptions verify_options;
  verify_options.allow_development = options.allow_development;
  VerifyOutcome outcome;
  // A false result means the folder could not be examined at all. Faults found inside it are
  // counted in outcome.problems and handled separately, having been printed already.
  if (!VerifyPatchFolder(release_real, public_key, verify_options, &outcome)) {
    ToolError("cannot open %s: %s", Quoted(release_given).c_str(), outcome.open_error.c_str());
    return kExitFailed;
  }
  if (outcome.problems != 0) {
    ToolError("%s does not verify (%zu problem(s) above); %s is unchanged",
              Quoted(release_given).c_str(), outcome.problems, Quoted(bucket).c_str());
    return kExitFailed;
  }
  FdHolder release_fd;
  // The manifest, the signature, the index files and the uploads are all read through this
  // descriptor, so it must stay open until the last upload.
  release_fd.fd = open(release_real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ReleaseObjects release;
  // The conditions stop at the first failure, so a folder that did not open is never read. The
  // manifest must still parse, because the object list below is built from it.
  if (release_fd.fd < 0 ||
      !ReadSmallFile(release_fd.fd, "manifest.txt", kManifestCapBytes, &release.manifest_text) ||
      !ReadSmallFile(release_fd.fd, "manifest.sig", kSignatureCapBytes, &release.signature_text) ||
      !ParseManifest(release.manifest_text, &release.manifest)) {
    ToolError("cannot read the manifest of %s again", Quoted(release_given).c_str());
    return kExitFailed;
  }
  const int folder = release_fd.fd;
  // Hands an index object's bytes to ChunkObjectsOf. The size given is used as the cap, so a file
  // longer than that is refused. The lambda copies the bare descriptor number, which release_fd
  // owns.
  const auto read_index = [folder](const std::string& hash, uint64_t size, std::string* bytes) {
    return ReadSmallFile(folder, ObjectPath(hash).c_str(), static_cast<size_t>(size), bytes);
  };
  AddReleaseObjects(release.manifest_text, release.signature_text, release.manifest,
                    ChunkObjectsOf(release.manifest, read_index), &release);
  PatchEntry served;
  // Both hashes must match. The same manifest with another signature is a different release here
  // and goes on as a normal switch.
  if (ServedNames(state, &served) && served.manifest.hash == release.names.manifest.hash &&
      served.signature.hash == release.names.signature.hash) {
    ToolError("%s already serves %s; nothing to switch (release refresh signs its record anew)",
              Quoted(bucket).c_str(), Quoted(release_given).c_str());
    return kExitFailed;
  }
  ReleaseFiles target;
  target.manifest = release.manifest_text;
  target.signature = release.signature_text;
  IssuedRelease issued;
  // Issued before the upload, so a release the issuer refuses costs no transfer and leaves no
  // objects behind.
  if (!IssueBucketRecord(c, state, target, public_key, signing, release_given, &issued))
    return kExitFailed;

  UploadSummary summary;
  std::vector<std::string> problems;
  bool uploaded =
      UploadObjects(c, release_fd.fd, release.objects, state.names, false, &summary, &problems);
  // Older launchers read these names as they come, so the files go first
  // and the manifest, which says what they must be, last.
  if (uploaded && options.plain_layout) {
    // The && matters: if the files do not all arrive, the manifest is not sent, and the old one
    // goes on describing the old set.
    uploaded = UploadObjects(c, release_fd.fd, release.plain_files, state.names, true, &summary,
                             &problems) &&
               UploadObjects(c, release_fd.fd, release.plain_manifest, state.names, true, &summary,
                             &problems);
  }
  ToolNote("uploaded %zu object(s), %llu bytes (%s); %zu already in the bucket, %s", summary.uploaded,
           static_cast<unsigned long long>(summary.uploaded_bytes),
           ByteCountText(summary.uploaded_bytes).c_str(), summary.present,
           ByteCountText(summary.present_bytes).c_str());
  // This comes before the record is touched. Objects already uploaded stay in the bucket; a later
  // run reads the bucket's names again and counts them as present.
  if (!uploaded || InterruptRequested()) {
    for (const std::string& problem : problems) std::printf("problem: %s\n", problem.c_str());
    // With no problem listed, the stop is reported as an interruption.
    ToolError("%s; %s still serves what it served", problems.empty() ? "interrupted" : "upload failed",
              Quoted(bucket).c_str());
    return kExitFailed;
  }
  // Covers everything this switch relies on, including objects that were not uploaded because the
  // listing already had them.
  std::vector<NeededObject> needed = release.objects;
  if (options.plain_layout) {
    needed.insert(needed.end(), release.plain_files.begin(), release.plain_files.end());
    needed.insert(needed.end(), release.plain_manifest.begin(), release.plain_manifest.end());
  }
  // Asks the bucket itself before the record names these objects; going on without one of them
  // would send launchers to a download that fails.
  if (!AllPresent(c, needed, "the release")) return kExitFailed;
  const int status = PutRecordInPlace(c, state, issued, release, "switch", public_key, signing);
  // The chain is the one from before this switch. If it was empty, this was the first switch and
  // there is nothing to roll back to, so the hint is left out.
  if (status == kExitOk && !state.chain.empty())
    ToolNote("undo with: korvan-patch release rollback %s --release-key FILE", bucket.c_str());
  return status;
}

// Serves the release before the current one again. It does not put the old record back: a new one
// is issued for the old release, so its number fits after those already spent.
int BucketRollback(const std::string& bucket, const CommandArgs& args,
                   const BucketCommandOptions& options) {
  ServeCommand serve;
  int exit_code = kExitFailed;
  if (!BeginServe(bucket, args, options, "release rollback", std::string(), &serve, &exit_code))
    return exit_code;
  const S3Connection& c = serve.c;
  const BucketState& state = serve.state;
  if (!state.record.exists) {
    ToolError("%s serves no release record yet; rollback undoes a release switch", Quoted(bucket).c_str());
    return kExitFailed;
  }
  // A record is in place but no history entry leads to it, so there is no telling which release
  // came before.
  if (state.chain.empty()) {
    ToolError("no switch of this tool put the record of %s in place (it was written by another "
              "tool?): nothing to roll back; use release switch",
              Quoted(bucket).c_str());
    return kExitFailed;
  }
  // The release served before the one in place; refreshes of the one in
  // place are the same release.
  const SwitchHistoryEntry* target = RollbackTarget(state.chain);
  // Null if the chain holds one release only. After a switch to A, a switch to B and a refresh of
  // B, the target is A; after a switch to A and a refresh of A there is none.
  if (target == nullptr) {
    ToolError("the last switch of %s was its first; there is no earlier release to go back to",
              Quoted(bucket).c_str());
    return kExitFailed;
  }
  std::string public_key;
  if (!BucketPatchKey(options, state, "release rollback", &public_key)) return kExitUsage;
  ReleaseObjects release;
  std::string error;
  // Read with the patch key, as the record to be signed will vouch for these texts.
  if (!FetchNamedRelease(c, target->names, public_key, &release, &error)) {
    ToolError("the release served before (version %s, switched %s UTC) cannot be served again: %s",
              Quoted(target->version).c_str(), BucketTimeText(target->switched_at).c_str(), error.c_str());
    return kExitFailed;
  }
  // Rollback uploads nothing, so objects deleted from the bucket since that release was served
  // cannot be made good here, and the command has to stop.
  if (!AllPresent(c, release.objects, "the release served before")) return kExitFailed;
  IssuedRelease issued;
  if (!IssueForRelease(serve, release, public_key, "the release served before", &issued))
    return kExitFailed;
  return PutRecordInPlace(c, state, issued, release, "rollback", public_key, serve.signing);
}

// Issues a new record for the release already served, which renews its expiry. No object is
// uploaded, and the shared end writes a history entry and the record as for a switch.
int BucketRefresh(const std::string& bucket, const CommandArgs& args,
                  const BucketCommandOptions& options) {
  ServeCommand serve;
  int exit_code = kExitFailed;
  if (!BeginServe(bucket, args, options, "release refresh", std::string(), &serve, &exit_code))
    return exit_code;
  const S3Connection& c = serve.c;
  const BucketState& state = serve.state;
  PatchEntry names;
  // Looks at what is served, not at the history, so a release put in place by another tool can be
  // refreshed too, provided a patch key is given.
  if (!ServedNames(state, &names)) {
    ToolError("%s serves no release; switch to one first with release switch", Quoted(bucket).c_str());
    return kExitFailed;
  }
  std::string public_key;
  if (!BucketPatchKey(options, state, "release refresh", &public_key)) return kExitUsage;
  ReleaseObjects release;
  std::string error;
  if (!FetchNamedRelease(c, names, public_key, &release, &error)) {
    ToolError("the release %s serves cannot be read: %s", Quoted(bucket).c_str(), error.c_str());
    return kExitFailed;
  }
  IssuedRelease issued;
  if (!IssueForRelease(serve, release, public_key, "the served release", &issued)) return kExitFailed;
  return PutRecordInPlace(c, state, issued, release, "refresh", public_key, serve.signing);
}

// Fills options from the command line if served names a bucket. For a local link it leaves options
// untouched and only refuses the settings that have a meaning on a bucket alone, so that they are
// not silently ignored.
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
  if (HasOption(args, "public-key")) options->public_key = OptionValue(args, "public-key");
  // Checked here, before anything is opened or locked. An absent key passes, since the one
  // recorded by the last switch may stand in for it.
  if (!options->public_key.empty() && !IsPublicKeyHex(options->public_key)) {
    ToolError("%s: the public key must be exactly 64 lowercase hex digits, as keygen printed them",
              command);
    return false;
  }
  if (HasOption(args, "wait")) {
    const std::string& text = OptionValue(args, "wait");
    // Digits only, so a sign, a space or a unit is refused. At most six of them keeps the value at
    // 999999 or less, which the conversion to int below can hold.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
      ToolError("%s: --wait needs a number of seconds (0 to 999999)", command);
      return false;
    }
    options->wait_seconds = std::atoi(text.c_str());
  }
  // Without the option the margin keeps the default it has in BucketCommandOptions.
  if (HasOption(args, "cdn-margin") &&
      !ParseDuration(OptionValue(args, "cdn-margin"), &options->cdn_margin_seconds)) {
    ToolError("%s: --cdn-margin needs a duration such as 6h or 2d", command);
    return false;
  }
  return true;
}

// One positional, the bucket itself, is allowed. A second one would be a folder of releases, which
// has a meaning for a local link only.
bool BucketTakesNoReleasesDir(const CommandArgs& args, const char* command) {
  if (args.positionals.size() == 1) return true;
  ToolError("%s on a bucket takes only s3://BUCKET/PREFIX/ (got %zu arguments): a bucket's "
            "releases are the ones switched into it",
            command, args.positionals.size());
  return false;
}
