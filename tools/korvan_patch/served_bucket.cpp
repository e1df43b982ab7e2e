/*
 * Keeps releases in a bucket: it uploads their objects, replaces the small records that name them,
 * stores the switch history and holds a lock between commands. ListBucketNames takes a snapshot of
 * the names below the prefix, and UploadObjects, MissingObjects and ReadHistory decide from that
 * map, so it must be read again to see later changes. There is no rename or file lock here; order
 * between machines rests on conditional writes. The lock is created only where none exists, and a
 * record is replaced only while it has the ETag that ReadBucketRecord returned.
 */
#include "served_bucket.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <algorithm>
#include <memory>

#include "fd_holder.h"
#include "file_open.h"
#include "interrupts.h"
#include "tool_output.h"
#include "update/content_hash.h"
#include "update/manifest.h"
#include "update/release_record.h"

namespace {

const char kLockName[] = "release.lock";
// TakeBucketLock writes this as the first line and ParseLock hands it to ReadKeyLines, so a lock
// under another header counts as held by an unknown command.
const char kLockHeader[] = "korvan-release-lock 1";
const char kHistoryFolder[] = "history/";
// Uploads and checks at once: enough to fill a long link, few enough for
// any store's per-client limits.
constexpr size_t kParallel = 16;

// The prefix is empty or ends in "/", so joining needs no separator: "win/" and "release.lock"
// give "win/release.lock".
std::string Key(const S3Connection& c, const std::string& name) { return c.address.prefix + name; }

// Parsing stops after the seconds, so a fraction and the closing "Z" are ignored, and timegm reads
// the parts as UTC whatever the machine's time zone. Text that does not parse gives 0.
long long ParseIsoTime(const std::string& text) {
  struct tm parts = {};
  if (strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &parts) == nullptr) return 0;
  return static_cast<long long>(timegm(&parts));
}

std::string HostName() {
  // The buffer is zeroed and one byte longer than the size passed on, so a name that gethostname
  // cuts off still ends in a null.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

struct LockHolder {
  std::string command;
  std::string host;
  long long pid = 0;
  long long since = 0;
};

// Unknown keys are skipped and absent ones keep their defaults. A pid that is missing or no number
// stays 0, which ProcessRuns reports as not running.
bool ParseLock(const std::string& text, LockHolder* holder) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (!ReadKeyLines(text, kLockHeader, &lines)) return false;
  for (const auto& [key, value] : lines) {
    if (key == "command") holder->command = value;
    else if (key == "host") holder->host = value;
    else if (key == "pid") holder->pid = std::atoll(value.c_str());
    else if (key == "since") holder->since = std::atoll(value.c_str());
  }
  return true;
}

// Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does but
// belongs to another user. The pid must be above 0, since kill takes 0 and negative numbers as
// process groups.
bool ProcessRuns(long long pid) {
  return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// 119 seconds give "for 119 s", 150 give "for 2 min" and 7200 give "for 2 h". A negative age comes
// from a holder whose clock runs ahead of this one, and is reported as unknown.
std::string AgeText(long long since) {
  const long long age = static_cast<long long>(std::time(nullptr)) - since;
  if (since <= 0 || age < 0) return "for an unknown time";
  if (age < 120) return "for " + std::to_string(age) + " s";
  if (age < 7200) return "for " + std::to_string(age / 60) + " min";
  return "for " + std::to_string(age / 3600) + " h";
}

}  // namespace

// Objects may be cached for a year, while the entry and the release record go stale after 5
// seconds, so a switch is seen soon. UploadObjects compares the stored header with this text, so
// changing a string here makes overwrite mode send the objects concerned again.
std::string BucketCacheControl(const std::string& name) {
  if (name.starts_with(std::string(kObjectsFolder) + "/")) return "public, max-age=31536000, immutable";
  if (name == kEntryFileName || name == kReleaseRecordFileName) return "public, max-age=5";
  return "no-cache";
}

// A size of 0 means that the size is not known: the cap is then 64 MiB and no length is checked.
// Otherwise a longer answer already fails at the cap and a shorter one at the comparison. bytes is
// set only on success.
bool GetBucketObject(const S3Connection& c, const std::string& name, uint64_t size,
                     std::string* bytes, std::string* error) {
  S3Request request;
  request.key = Key(c, name);
  request.body_cap = size != 0 ? size : 64u << 20;
  const S3Response response = S3Call(c, request);
  if (response.status != 200 || (size != 0 && response.body.size() != size)) {
    *error = Quoted(name) + " cannot be read from the bucket: " +
             (response.status == 200 ? "it has " + std::to_string(response.body.size()) +
                                           " bytes, not " + std::to_string(size)
                                     : S3ErrorText(response));
    return false;
  }
  *bytes = response.body;
  return true;
}

bool ReadBucketRecord(const S3Connection& c, const std::string& name, BucketRecord* record,
                      std::string* error) {
  *record = BucketRecord();
  S3Request request;
  request.key = Key(c, name);
  request.body_cap = std::max(kEntryCapBytes, kReleaseRecordCapBytes);
  const S3Response response = S3Call(c, request);
  // A missing record is a valid answer, returned as true with exists false. ReplaceBucketRecord
  // then creates it, whereas any other failure must not be mistaken for absence.
  if (response.status == 404) return true;
  if (response.status != 200) {
    *error = "cannot read " + Quoted(c.address.given + name) + ": " + S3ErrorText(response);
    return false;
  }
  record->exists = true;
  record->bytes = response.body;
  record->etag = response.etag;
  return true;
}

bool ListBucketNames(const S3Connection& c, std::map<std::string, BucketName>* names,
                     std::string* error) {
  names->clear();
  std::vector<S3Listed> keys;
  if (!S3ListKeys(c, c.address.prefix, &keys, error)) return false;
  for (const S3Listed& listed : keys) {
    // The substr below relies on this check; the names in the map are relative to the prefix, like
    // those of NeededObject.
    if (!listed.key.starts_with(c.address.prefix)) continue;
    BucketName name;
    name.size = listed.size;
    name.modified = ParseIsoTime(listed.last_modified);
    (*names)[listed.key.substr(c.address.prefix.size())] = name;
  }
  return true;
}

namespace {

struct UploadProgress {
  size_t total = 0;
  uint64_t total_bytes = 0;
  long long last_shown = 0;
};

void ShowUploadProgress(void* context, size_t done, uint64_t bytes) {
  UploadProgress* p = static_cast<UploadProgress*>(context);
  const long long now = static_cast<long long>(std::time(nullptr));
  // Shows at most one note every two seconds, but always the one for the last object. last_shown
  // starts at 0, so the first call shows one too.
  if (done != p->total && now - p->last_shown < 2) return;
  p->last_shown = now;
  ToolNote("uploading: %zu of %zu objects, %s of %s", done, p->total, ByteCountText(bytes).c_str(),
           ByteCountText(p->total_bytes).c_str());
}

}  // namespace

// Decides for each object whether the bucket has it, then sends the rest. Without overwrite the
// size in the listing decides; with it, a HEAD asks for the recorded digest. The result is true
// only if problems is empty at the end, so entries the caller left in it count as well.
bool UploadObjects(const S3Connection& c, int release_fd, const std::vector<NeededObject>& needed,
                   const std::map<std::string, BucketName>& names, bool overwrite,
                   UploadSummary* summary, std::vector<std::string>* problems) {
  // In overwrite mode a name of the right size may still hold other bytes:
  // what the last upload recorded beside it says.
  std::vector<const NeededObject*> candidates;
  std::vector<S3Request> heads;
  for (const NeededObject& object : needed) {
    const auto found = names.find(object.name);
    if (found == names.end()) {
      // A name the listing lacks needs no HEAD, so it gets no entry in heads.
      candidates.push_back(&object);
      continue;
    }
    if (!overwrite) {
      if (found->second.size != object.size) {
        problems->push_back(Quoted(object.name) + " is in the bucket with " +
                            std::to_string(found->second.size) + " bytes, the release needs " +
                            std::to_string(object.size) +
                            "; it is never overwritten: delete it, then switch again");
      } else {
        summary->present += 1;
        summary->present_bytes += object.size;
      }
      continue;
    }
    S3Request head;
    head.method = S3Request::Method::kHead;
    head.key = Key(c, object.name);
    heads.push_back(head);
    candidates.push_back(&object);
  }
  std::vector<S3Response> head_answers;
  S3Perform(c, heads, &head_answers, kParallel);
  std::vector<const NeededObject*> to_send;
  // Moves only for candidates that are in names, since just those have a HEAD, in the same order.
  // With A new and B and C listed, heads holds B and C: A is skipped, B reads answer 0 and C
  // answer 1.
  size_t head_index = 0;
  for (const NeededObject* object : candidates) {
    if (names.find(object->name) == names.end()) {
      to_send.push_back(object);
      continue;
    }
    const S3Response& head = head_answers[head_index++];
    // All four have to agree. An object stored without a digest, one with an outdated cache header
    // and one whose HEAD failed are all sent again.
    if (head.status == 200 && head.meta_sha256 == object->sha256 &&
        head.content_length == object->size && head.cache_control == BucketCacheControl(object->name)) {
      summary->present += 1;
      summary->present_bytes += object->size;
    } else {
      to_send.push_back(object);
    }
  }
  if (to_send.empty()) return problems->empty();
  std::vector<S3Request> puts;
  // The requests hold bare descriptor numbers, so these owners have to live until S3Perform below
  // has returned.
  std::vector<std::unique_ptr<FdHolder>> files;
  UploadProgress progress;
  for (const NeededObject* object : to_send) {
    S3Request put;
    put.method = S3Request::Method::kPut;
    put.key = Key(c, object->name);
    put.cache_control = BucketCacheControl(object->name);
    put.body_sha256 = object->sha256;
    put.meta_sha256 = object->sha256;
    // Replacing is allowed only in overwrite mode and only for a name the listing had. A name that
    // appeared after the listing is left as it is and answered with 412.
    put.if_none_match_any = !overwrite || names.find(object->name) == names.end();
    if (object->local_path.empty()) {
      put.body = object->bytes;
    } else {
      auto file = std::make_unique<FdHolder>();
      std::string problem;
      file->fd = OpenRegularBeneath(release_fd, object->local_path, &problem);
      if (file->fd < 0) {
        problems->push_back(Quoted(object->local_path) + " " + problem);
        continue;
      }
      put.body_fd = file->fd;
      put.body_size = object->size;
      files.push_back(std::move(file));
    }
    progress.total += 1;
    progress.total_bytes += object->size;
    puts.push_back(put);
  }
  // Nothing is sent if a file could not be opened or a stored object has the wrong size, so these
  // problems show up before any bytes are uploaded.
  if (!problems->empty()) return false;
  std::vector<S3Response> answers;
  S3Perform(c, puts, &answers, kParallel, ShowUploadProgress, &progress);
  for (size_t i = 0; i < puts.size(); ++i) {
    const S3Response& answer = answers[i];
    if (answer.status == 200 || answer.status == 201) {
      summary->uploaded += 1;
      summary->uploaded_bytes += puts[i].body_fd >= 0 ? puts[i].body_size : puts[i].body.size();
    } else if (answer.status == 412 && puts[i].if_none_match_any) {
      // Another upload of the same name came first: the check that follows
      // the uploads sees whether it holds the right size.
      summary->present += 1;
    } else {
      problems->push_back("cannot upload " + Quoted(puts[i].key) + ": " + S3ErrorText(answer) +
                          (answer.error_code == "XAmzContentSHA256Mismatch"
                               ? " (the file changed since the release was verified)"
                               : ""));
    }
  }
  return problems->empty();
}

// Compares names and sizes, not contents. To confirm an upload it needs a listing made after it;
// an empty result means that every object is there at its size.
std::vector<std::string> MissingObjects(const std::vector<NeededObject>& needed,
                                        const std::map<std::string, BucketName>& names) {
  std::vector<std::string> problems;
  for (const NeededObject& object : needed) {
    const auto found = names.find(object.name);
    if (found == names.end()) {
      problems.push_back(Quoted(object.name) + " is missing from the bucket");
    } else if (found->second.size != object.size) {
      problems.push_back(Quoted(object.name) + " has " + std::to_string(found->second.size) +
                         " bytes in the bucket, the release says " + std::to_string(object.size));
    }
  }
  return problems;
}

// Replaces the record only if it is still the one in expected. conflict is set only when the store
// refused the condition and the object does not hold the new bytes; other failures leave it false,
// so a caller can tell the two apart.
bool ReplaceBucketRecord(const S3Connection& c, const std::string& name, const BucketRecord& expected,
                         const std::string& bytes, BucketRecord* written, bool* conflict,
                         std::string* error) {
  *conflict = false;
  S3Request put;
  put.method = S3Request::Method::kPut;
  put.key = Key(c, name);
  put.body = bytes;
  put.cache_control = BucketCacheControl(name);
  if (expected.exists) {
    put.if_match = expected.etag;
  } else {
    put.if_none_match_any = true;
  }
  S3Response answer = S3Call(c, put);
  // The size check leaves at least one character between the quotes, and the front check leaves
  // out weak ETags, which begin with W/.
  if (answer.status == 412 && expected.exists && expected.etag.size() > 2 &&
      expected.etag.front() == '"') {
    // Some stores (radosgw among them) compare If-Match with the ETag
    // without its quotes. Still conditional: an object changed meanwhile
    // fails this one too.
    put.if_match = expected.etag.substr(1, expected.etag.size() - 2);
    answer = S3Call(c, put);
  }
  if (answer.status == 200 || answer.status == 201) {
    *written = BucketRecord{true, bytes, answer.etag};
    return true;
  }
  if (answer.status == 412) {
    // A retried write whose first attempt arrived reads as a conflict with
    // itself: the object then holds exactly these bytes.
    BucketRecord now;
    std::string ignored;
    // If this read fails too, nothing shows that the write arrived, so it is reported as a
    // conflict.
    if (ReadBucketRecord(c, name, &now, &ignored) && now.exists && now.bytes == bytes) {
      *written = now;
      return true;
    }
    *conflict = true;
    *error = Quoted(c.address.given + name) + " was replaced by someone else meanwhile";
    return false;
  }
  *error = "cannot write " + Quoted(c.address.given + name) + ": " + S3ErrorText(answer);
  return false;
}

// Creating the lock object is test and take in one step, as the store lets only one such write
// succeed. Each round tries that, then finds out who holds the lock, and takes over, waits or
// gives up.
bool TakeBucketLock(const S3Connection& c, const std::string& command, int wait_seconds,
                    BucketLock* lock, std::string* error) {
  *lock = BucketLock();
  const std::string host = HostName();
  // Written once before the loop, so since tells when this command began asking for the lock, not
  // when it got it.
  const std::string text = std::string(kLockHeader) + "\ncommand " + command + "\nhost " + host +
                           "\npid " + std::to_string(getpid()) + "\nsince " +
                           std::to_string(static_cast<long long>(std::time(nullptr))) + "\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
  bool said = false;
  for (;;) {
    S3Request put;
    put.method = S3Request::Method::kPut;
    put.key = Key(c, kLockName);
    put.body = text;
    put.cache_control = "no-store";
    put.if_none_match_any = true;
    const S3Response answer = S3Call(c, put);
    if (answer.status == 200 || answer.status == 201) {
      lock->held = true;
      lock->etag = answer.etag;
      return true;
    }
    // 412 says the lock exists, and 409 is how S3 reports a conflicting write at the same moment.
    // Waiting does not help with anything else, such as refused credentials.
    if (answer.status != 412 && answer.status != 409) {
      *error = "cannot take the lock " + Quoted(c.address.given + kLockName) + ": " +
               S3ErrorText(answer);
      return false;
    }
    S3Request get;
    get.key = put.key;
    get.body_cap = 4096;
    const S3Response held = S3Call(c, get);
    if (held.status == 404) continue;  // given back meanwhile
    LockHolder holder;
    // A lock that cannot be read or parsed is never taken over, only waited for, since nothing
    // shows that its holder is gone.
    const bool readable = held.status == 200 && ParseLock(held.body, &holder);
    const std::string who = readable ? Quoted(holder.command) + " on " + Quoted(holder.host) +
                                           " (process " + std::to_string(holder.pid) + ", " +
                                           AgeText(holder.since) + ")"
                                     : std::string("an unknown command");
    // A pid means something only on the machine that gave it, so a lock from another host is left
    // alone however old it is.
    if (readable && holder.host == host && !ProcessRuns(holder.pid)) {
      // Left by a command of this machine that was killed: take it over, in
      // place of exactly that lock.
      put.if_none_match_any = false;
      // If two commands find the same dead holder, the first write changes the ETag and the second
      // is refused, so only one of them gets the lock.
      put.if_match = held.etag;
      S3Response taken = S3Call(c, put);
      if (taken.status == 412 && held.etag.size() > 2) {
        put.if_match = held.etag.substr(1, held.etag.size() - 2);
        taken = S3Call(c, put);
      }
      if (taken.status == 200 || taken.status == 201) {
        ToolNote("took over the lock left by %s, which no longer runs", who.c_str());
        lock->held = true;
        // The takeover gave the object a new ETag, and GiveBackBucketLock recognises its own lock
        // by it.
        lock->etag = taken.etag;
        return true;
      }
      continue;
    }
    // Tested after the attempt, so with wait_seconds at 0 the lock is still tried once before
    // giving up.
    if (std::chrono::steady_clock::now() >= deadline || InterruptRequested()) {
      *error = Quoted(c.address.given) + " is locked by " + who +
               "; gave up waiting. If that command no longer runs (its machine was lost, say), "
               "delete " + Quoted(c.address.given + kLockName) + " with your S3 tool and run this again";
      return false;
    }
    if (!said) {
      ToolNote("waiting for %s, which holds %s", who.c_str(), (c.address.given + kLockName).c_str());
      said = true;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

void GiveBackBucketLock(const S3Connection& c, BucketLock* lock) {
  if (!lock->held) return;
  // Cleared before any request, so a second call does nothing even if this one fails.
  lock->held = false;
  // Only the lock this command took: one someone took over meanwhile stays.
  S3Request head;
  head.method = S3Request::Method::kHead;
  head.key = Key(c, kLockName);
  const S3Response now = S3Call(c, head);
  // If the HEAD fails, the owner is unknown and the lock stays where it is.
  if (now.status != 200 || now.etag != lock->etag) return;
  S3Request remove;
  remove.method = S3Request::Method::kDelete;
  remove.key = head.key;
  const S3Response answer = S3Call(c, remove);
  // 404 counts as given back, because the lock is gone either way.
  if (answer.status != 204 && answer.status != 200 && answer.status != 404) {
    ToolError("could not give back the lock %s (%s): delete it with your S3 tool",
              Quoted(c.address.given + kLockName).c_str(), S3ErrorText(answer).c_str());
  }
}

// Sets the entry's key and stores its text under it. The key is fixed before the upload, so a
// retry inside S3Call writes the same object again and adds no second entry.
bool WriteHistoryEntry(const S3Connection& c, SwitchHistoryEntry* e, std::string* error) {
  // Milliseconds, so that names sort in the order of the switches even
  // when several come within one second.
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  char stamp[32];
  // Fifteen digits with leading zeros make text order equal number order: 1234567 becomes
  // "000000001234567". Taking the larger value keeps the key from lying before the entry's own
  // switched_at, even if this clock is behind.
  std::snprintf(stamp, sizeof stamp, "%015lld", std::max(ms, e->switched_at * 1000));
  e->key = std::string(kHistoryFolder) + stamp + "-" + e->record_sha256;
  S3Request put;
  put.method = S3Request::Method::kPut;
  put.key = Key(c, e->key);
  put.body = HistoryEntryText(*e);
  put.cache_control = "no-store";
  const S3Response answer = S3Call(c, put);
  if (answer.status == 200 || answer.status == 201) return true;
  *error = "cannot write the switch history " + Quoted(c.address.given + e->key) + ": " +
           S3ErrorText(answer);
  return false;
}

// Fetches the history objects that names lists and sorts them, oldest first. An entry that does
// not parse is counted in damaged and left out, while one that cannot be read fails the whole
// call, since a history with an unnoticed gap would mislead the caller.
bool ReadHistory(const S3Connection& c, const std::map<std::string, BucketName>& names,
                 std::vector<SwitchHistoryEntry>* history, size_t* damaged, std::string* error) {
  history->clear();
  *damaged = 0;
  std::vector<S3Request> gets;
  for (const auto& [name, info] : names) {
    if (!name.starts_with(kHistoryFolder)) continue;
    S3Request get;
    get.key = Key(c, name);
    get.body_cap = 64 * 1024;
    gets.push_back(get);
  }
  std::vector<S3Response> answers;
  S3Perform(c, gets, &answers, kParallel);
  for (size_t i = 0; i < gets.size(); ++i) {
    if (answers[i].status == 404) continue;  // pruned meanwhile
    if (answers[i].status != 200) {
      *error = "cannot read the switch history " + Quoted(gets[i].key) + ": " +
               S3ErrorText(answers[i]);
      return false;
    }
    SwitchHistoryEntry entry;
    if (!ParseHistoryEntry(answers[i].body, &entry)) {
      *damaged += 1;
      continue;
    }
    // The stored text is not relied on for the key, so it is taken from the request with the
    // prefix removed, in the form WriteHistoryEntry sets.
    entry.key = gets[i].key.substr(c.address.prefix.size());
    history->push_back(entry);
  }
  // Keys start with the time, so their order is the order of the switches.
  std::sort(history->begin(), history->end(),
            [](const SwitchHistoryEntry& a, const SwitchHistoryEntry& b) { return a.key < b.key; });
  return true;
}
