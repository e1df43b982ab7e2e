// release list and prune, and verify, on a bucket: what is there, what may
// go, and whether players get what they need (see served_bucket.h).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bucket_commands.h"
#include "bucket_release.h"
#include "tool_output.h"
#include "update/content_hash.h"
#include "update/release_record.h"

// Walks the history from its end and prints one row per entry, then totals for objects/ as a
// whole. A release that cannot be fetched still gets its row, with "?" for files and size; only a
// bucket that cannot be opened or read fails the command.
int BucketList(const std::string& bucket, const BucketCommandOptions& options) {
  S3Connection c;
  if (!OpenBucket(bucket, &c)) return kExitFailed;
  BucketState state;
  if (!ReadBucketState(c, &state)) return kExitFailed;
  std::set<std::string> named;  // every object some release of the history names
  std::vector<std::vector<std::string>> rows = {
      {"switched (UTC)", "by", "version", "files", "size", "in bucket", "state"}};
  for (size_t i = state.history.size(); i-- > 0;) {
    const SwitchHistoryEntry& e = state.history[i];
    // The chain points into state.history, so an entry is found by address, not by contents. One
    // that is off the chain gives end(), which the state column tests before it looks at place.
    const auto on = std::find(state.chain.begin(), state.chain.end(), &e);
    const size_t place = static_cast<size_t>(on - state.chain.begin());
    const bool rollback = &e == RollbackTarget(state.chain);
    ReleaseObjects release;
    std::string error;
    const bool fetched = FetchNamedRelease(c, e.names, options.public_key, &release, &error);
    // Stands when the fetch failed and the listing has no manifest object either. With the
    // manifest listed, error says what else is wrong.
    std::string present = "manifest missing";
    if (fetched) {
      // Only fetched releases add names here, so objects of an unreadable one count as unnamed in
      // the totals unless another release names them too.
      for (const NeededObject& object : release.objects) named.insert(object.name);
      const size_t missing = MissingObjects(release.objects, state.names).size();
      present = missing == 0 ? "complete" : std::to_string(missing) + " missing";
    } else if (state.names.count(ObjectPath(e.names.manifest.hash)) != 0) {
      present = "NO: " + error;
    }
    rows.push_back({BucketTimeText(e.switched_at), e.command, Quoted(e.version),
                    fetched ? std::to_string(release.manifest.entries.size()) : "?",
                    fetched ? ByteCountText(release.bytes) : "?", present,
                    on == state.chain.end() ? "never served (a switch that lost or did not finish)"
                    : place == 0            ? "served"
                    : rollback              ? "rollback"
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
  if (!state.record.exists) ToolNote("%s serves no release record yet", Quoted(bucket).c_str());
  if (state.record.exists && state.chain.empty())
    ToolNote("the record in place was not written by a switch of this tool");
  if (state.damaged != 0) ToolNote("%zu history entries could not be read", state.damaged);
  return kExitOk;
}

// Decides first and deletes last: every kept release is fetched and its objects gathered, and
// whatever cannot be read on the way ends the command before the first delete. What goes is then
// the objects no kept release names.
int BucketPrune(const std::string& bucket, const BucketCommandOptions& options) {
  S3Connection c;
  if (!OpenBucket(bucket, &c)) return kExitFailed;
  HeldBucketLock lock;
  // Has to come before the state is read: otherwise a switch in between could bring in a release
  // whose objects this run still counts as unneeded.
  if (!LockBucket(c, "release prune", options.wait_seconds, &lock)) return kExitFailed;
  BucketState state;
  if (!ReadBucketState(c, &state)) return kExitFailed;
  if (state.damaged != 0) {
    ToolError("%zu history entries cannot be read; nothing is deleted while it is unknown what "
              "they keep", state.damaged);
    return kExitFailed;
  }
  const long long now = static_cast<long long>(std::time(nullptr));
  // Holds addresses of entries in state.history, compared by address again when the deletes are
  // chosen, so the history must not be changed or moved in between.
  const std::set<const SwitchHistoryEntry*> kept =
      KeptByPrune(state.history, state.chain, options.keep, options.cdn_margin_seconds, now);
  std::vector<PatchEntry> keep_names;
  for (const SwitchHistoryEntry* e : kept) keep_names.push_back(e->names);
  // What players are given now, also when another tool wrote it.
  ReleaseRecord in_place;
  PatchEntry entry_names;
  // A bucket without release.txt passes both branches and adds nothing. One that is there but does
  // not parse stops the prune, since the objects it needs would be unknown.
  if (state.record.exists && ParseReleaseRecord(state.record.bytes, &in_place)) {
    keep_names.push_back(in_place.names);
  } else if (state.record.exists) {
    ToolError("%s of %s is not a record this tool reads; nothing is deleted",
              std::string(kReleaseRecordFileName).c_str(), Quoted(bucket).c_str());
    return kExitFailed;
  }
  if (state.entry.exists && ParseEntryObject(state.entry.bytes, &entry_names)) {
    keep_names.push_back(entry_names);
  } else if (state.entry.exists) {
    ToolError("%s of %s is not one this tool reads; nothing is deleted", std::string(kEntryFileName).c_str(),
              Quoted(bucket).c_str());
    return kExitFailed;
  }
  // Releases can share objects, so the union of names decides. If a kept release names x and y and
  // a dropped one y and z, only z goes.
  std::set<std::string> keep;
  for (const PatchEntry& names : keep_names) {
    ReleaseObjects release;
    std::string error;
    // No key is given, so a kept release whose manifest is under another key than expected still
    // keeps its objects.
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
  S3Perform(c, deletes, &answers, kBucketParallel);
  for (size_t i = 0; i < deletes.size(); ++i) {
    // 404 counts as done, as the entry is gone either way. After any other failure the objects
    // must stay, because the entry left behind still names them.
    if (answers[i].status != 204 && answers[i].status != 200 && answers[i].status != 404) {
      ToolError("cannot delete %s: %s; no object is deleted", Quoted(deletes[i].key).c_str(),
                S3ErrorText(answers[i]).c_str());
      return kExitFailed;
    }
  }
  // Second round: deletes, doomed and sizes now grow together, so index i is the same object in
  // all three.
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
  S3Perform(c, deletes, &answers, kBucketParallel);
  int status = kExitOk;
  size_t deleted = 0;
  for (size_t i = 0; i < deletes.size(); ++i) {
    // A refusal here does not hold up the rest, unlike one for a history entry. The object left
    // over only makes the command fail, and a later prune can choose it again.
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
  // kept counts history entries, so a release held only through release.txt or entry.txt is not in
  // it. keep counts the names needed, whether or not the listing has them.
  std::printf("pruned %zu object(s), %llu bytes freed (%s); kept %zu release record(s) and %zu "
              "object(s)\n",
              deleted, static_cast<unsigned long long>(freed), ByteCountText(freed).c_str(),
              kept.size(), keep.size());
  ToolNote("kept besides the newest %zu: every record a cache or player may still hold, up to %lld s "
           "after it stopped being served (--cdn-margin)",
           std::max<size_t>(options.keep, 2), static_cast<long long>(options.cdn_margin_seconds));
  return status;
}

// Gathers findings instead of stopping at the first, so one run shows them together. Problems make
// the command fail, warnings do not. The release is loaded through the record, and the later
// checks work on what was loaded.
int BucketVerify(const std::string& bucket, const BucketCommandOptions& options) {
  S3Connection c;
  if (!OpenBucket(bucket, &c)) return kExitFailed;
  size_t problems = 0;
  size_t warnings = 0;
  auto say = [](const char* kind, const std::string& text) {
    std::printf("%s: %s\n", kind, text.c_str());
    // Output to a pipe or file is buffered in full; the flush shows each finding while the
    // requests still run.
    std::fflush(stdout);
  };
  auto problem = [&](const std::string& text) {
    ++problems;
    say("problem", text);
  };
  BucketState state;
  if (!ReadBucketState(c, &state)) return kExitFailed;
  const std::string record_name(kReleaseRecordFileName);
  const std::string entry_name(kEntryFileName);
  ReleaseRecord record;
  PatchEntry entry;
  const bool have_record = state.record.exists && ParseReleaseRecord(state.record.bytes, &record);
  const bool have_entry = state.entry.exists && ParseEntryObject(state.entry.bytes, &entry);
  if (!state.record.exists) {
    problem(record_name + " is missing: launchers that took a release record before refuse "
            "this bucket");
  } else if (!have_record) {
    problem(record_name + " is not a release record the launcher reads");
  }
  if (!state.entry.exists) {
    problem(entry_name + " is missing: launchers built before release records find no release");
  } else if (!have_entry) {
    problem(entry_name + " is not an entry object (\"" + std::string(kEntryHeader) + "\" and two lines)");
  }
  // Compared only when both parse; otherwise the cause is already reported above. The signature
  // counts too, so one manifest signed twice can differ here.
  if (have_record && have_entry && (record.names.manifest.hash != entry.manifest.hash ||
                                    record.names.signature.hash != entry.signature.hash)) {
    problem(entry_name + " and " + record_name + " name different releases: launchers built before "
            "release records install another one");
  }
  ReleaseObjects release;
  std::string error;
  // The record wins over the entry when both parse. With neither, names is null, release stays
  // empty and the checks that need its objects are skipped.
  const PatchEntry* names = have_record ? &record.names : have_entry ? &entry : nullptr;
  if (names != nullptr && !FetchNamedRelease(c, *names, options.public_key, &release, &error)) {
    problem("the release " + std::string(have_record ? record_name : entry_name) + " names: " + error);
    // An empty object list is how the checks below know that no release was loaded, so nothing of
    // a failed fetch may stay.
    release = ReleaseObjects();
  }
  if (have_record && !release.objects.empty()) {
    // The launcher's own judgement of the record, as verify makes it of a
    // release folder's.
    const std::string shown = record_name + " (record " + std::to_string(record.sequence) + ")";
    // The key comes from the manifest the record itself names, so that manifest has to be loaded
    // first. Expiry is looked at only once the signature holds.
    if (release.manifest.release_key.empty()) {
      problem(shown + " names a release whose manifest names no release key: no launcher takes it");
    } else if (!ReleaseRecordSignedBy(record, release.manifest.release_key)) {
      problem(shown + " is not signed by the release key its manifest names (" +
              release.manifest.release_key + ")");
    } else {
      const int64_t now = static_cast<int64_t>(std::time(nullptr));
      // The first test keeps the difference positive. A record that expired at 1000 gives no
      // warning at 1000 plus the allowed skew, and gives one a second later.
      if (now > record.expires && now - record.expires > kReleaseClockSkewSeconds) {
        ++warnings;
        say("warning", shown + " expired at " + UtcTimeText(record.expires) +
                           ": launchers install nothing from it until release refresh signs a new one");
      }
    }
  }
  // Presence and size from the listing; the headers a cache obeys from a
  // HEAD of every name. Nothing else is downloaded.
  std::vector<NeededObject> needed = release.objects;
  // Either file is enough to expect the whole plain layout: with manifest.sig alone in the bucket,
  // manifest.txt is reported missing, and so is each absent file under files/.
  const bool plain = state.names.count("manifest.txt") != 0 || state.names.count("manifest.sig") != 0;
  if (plain && !release.objects.empty()) {
    needed.insert(needed.end(), release.plain_files.begin(), release.plain_files.end());
    needed.insert(needed.end(), release.plain_manifest.begin(), release.plain_manifest.end());
  }
  for (const std::string& text : MissingObjects(needed, state.names)) problem(text);
  std::vector<std::string> head_names;
  if (state.record.exists) head_names.push_back(record_name);
  if (state.entry.exists) head_names.push_back(entry_name);
  for (const NeededObject& object : needed) {
    // Absent objects were reported from the listing just above; asking for their headers would
    // report them a second time.
    if (state.names.count(object.name) != 0) head_names.push_back(object.name);
  }
  std::vector<S3Request> heads;
  for (const std::string& name : head_names) {
    S3Request head;
    head.method = S3Request::Method::kHead;
    head.key = c.address.prefix + name;
    heads.push_back(head);
  }
  std::vector<S3Response> answers;
  S3Perform(c, heads, &answers, kBucketParallel);
  for (size_t i = 0; i < heads.size(); ++i) {
    const std::string& name = head_names[i];
    // Compared as exact text, so a header with the same directives in another order or spacing is
    // a problem too.
    const std::string want = BucketCacheControl(name);
    if (answers[i].status != 200) {
      problem(Quoted(name) + " cannot be asked for its headers: " + S3ErrorText(answers[i]));
    } else if (answers[i].cache_control != want) {
      problem(Quoted(name) + " has " +
              (answers[i].cache_control.empty() ? std::string("no Cache-Control")
                                                : "Cache-Control " + Quoted(answers[i].cache_control)) +
              ", it needs " + Quoted(want) + " (a cache applies its own lifetime otherwise)");
    } else if (name.starts_with("files/") || name.starts_with("manifest.")) {
      // The plain layout: bytes whose digest the last upload recorded.
      for (const NeededObject& object : needed) {
        if (object.name == name && answers[i].meta_sha256 != object.sha256) {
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
  // Getting here means the record and the entry both parsed and name the same release, and that it
  // was fetched, so the manifest's version and file count are filled in.
  std::printf("verify: OK: %zu files in %s, version %s%s\n", release.manifest.entries.size(),
              Quoted(bucket).c_str(), Quoted(release.manifest.version).c_str(),
              warnings == 0 ? "" : (" (" + std::to_string(warnings) + " warning(s) above)").c_str());
  ToolNote("checked by listing and HEAD only; the launchers, news and links of the release were "
           "checked when its folder was switched in");
  return kExitOk;
}
