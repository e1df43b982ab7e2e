/*
 * Turns one switch into text and back, and decides from a list of such entries which records were
 * served, which one a rollback returns to and which a prune must keep. ParseHistoryEntry reads
 * what HistoryEntryText writes; ServedChain links entries through their replaces digests, and
 * RollbackTarget and KeptByPrune work on that chain. The chain and the kept set hold pointers into
 * the caller's history vector, so it must stay alive and unchanged while they are in use.
 */
#include "bucket_history.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "update/manifest.h"

namespace {

const char kHistoryHeader[] = "korvan-bucket-switch 1";

}  // namespace

bool ReadKeyLines(const std::string& text, std::string_view header,
                  std::vector<std::pair<std::string, std::string>>* lines) {
  lines->clear();
  if (!text.starts_with(std::string(header) + "\n")) return false;
  size_t start = header.size() + 1;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // A last line without its LF means the text was cut short, so the whole text is refused,
    // though lines already holds the earlier pairs.
    if (end == std::string::npos) return false;
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Only the first space splits, so a value may hold spaces itself. A line with no space becomes
    // a key with an empty value.
    const size_t space = line.find(' ');
    lines->emplace_back(line.substr(0, space),
                        space == std::string::npos ? std::string() : line.substr(space + 1));
  }
  return true;
}

// Values go in as they are, so none may contain an LF, which would start a new key line. An empty
// replaces is written as "none", and ParseHistoryEntry turns it back; e.key is not written.
std::string HistoryEntryText(const SwitchHistoryEntry& e) {
  return std::string(kHistoryHeader) + "\nrecord " + e.record_sha256 + "\nreplaces " +
         (e.replaces.empty() ? "none" : e.replaces) + "\nswitched-at " +
         std::to_string(e.switched_at) + "\ncommand " + e.command + "\nmanifest " +
         e.names.manifest.hash + " " + std::to_string(e.names.manifest.size) + "\nsignature " +
         e.names.signature.hash + " " + std::to_string(e.names.signature.size) + "\npublic-key " +
         e.public_key + "\nexpires " + std::to_string(e.expires) + "\nsequence " +
         std::to_string(e.sequence) + "\ngeneration " + std::to_string(e.generation) + "\nversion " +
         e.version + "\n";
}

// Unknown keys are skipped and a repeated key overwrites the earlier value. On false, e may be
// partly filled.
bool ParseHistoryEntry(const std::string& text, SwitchHistoryEntry* e) {
  *e = SwitchHistoryEntry();
  std::vector<std::pair<std::string, std::string>> lines;
  if (!ReadKeyLines(text, kHistoryHeader, &lines)) return false;
  bool have_record = false;
  bool have_manifest = false;
  for (const auto& [key, value] : lines) {
    auto name = [](const std::string& v, ObjectName* out) {
      // The value is 64 hex digits, a space and a size, so the gap must be at 64 and the size
      // starts at 65. A value with no space fails here, before substr(65) could go out of range.
      const size_t gap = v.find(' ');
      if (gap != 64 || !IsLowerHexDigest(v.substr(0, 64))) return false;
      out->hash = v.substr(0, 64);
      out->size = ReadManifestSize(v.substr(65));
      return out->size != 0;
    };
    if (key == "record") {
      e->record_sha256 = value;
      have_record = IsLowerHexDigest(value);
    } else if (key == "replaces") {
      e->replaces = value == "none" ? std::string() : value;
    } else if (key == "switched-at") {
      e->switched_at = std::atoll(value.c_str());
    } else if (key == "command") {
      e->command = value;
    } else if (key == "manifest") {
      have_manifest = name(value, &e->names.manifest);
    } else if (key == "signature") {
      if (!name(value, &e->names.signature)) return false;
    } else if (key == "public-key") {
      e->public_key = value;
    } else if (key == "expires") {
      e->expires = std::atoll(value.c_str());
    } else if (key == "sequence") {
      e->sequence = std::strtoull(value.c_str(), nullptr, 10);
    } else if (key == "generation") {
      e->generation = std::strtoull(value.c_str(), nullptr, 10);
    } else if (key == "version") {
      e->version = value;
    }
  }
  // Only record, manifest and signature are required; the other fields keep their defaults when
  // their line is absent.
  return have_record && have_manifest && !e->names.signature.hash.empty();
}

std::vector<const SwitchHistoryEntry*> ServedChain(const std::vector<SwitchHistoryEntry>& history,
                                                   const std::string& record_sha256) {
  std::vector<const SwitchHistoryEntry*> chain;
  std::string wanted = record_sha256;
  // History must be ordered oldest first. Each search starts below the last match, so the walk
  // ends even when a digest recurs: for records A, B, A, each replacing the one before, it finds
  // index 2, then 1, then 0.
  size_t before = history.size();  // only entries older than the last one found
  while (!wanted.empty()) {
    const SwitchHistoryEntry* found = nullptr;
    for (size_t i = before; i-- > 0;) {
      if (history[i].record_sha256 == wanted) {
        found = &history[i];
        before = i;
        break;
      }
    }
    // A replaced record with no entry ends the chain early, and what was found so far is returned.
    if (found == nullptr) break;
    chain.push_back(found);
    wanted = found->replaces;
  }
  return chain;
}

// With manifests M2, M2, M1 on the chain, the third entry is returned. An empty chain skips the
// loop, so chain[0] is not read.
const SwitchHistoryEntry* RollbackTarget(const std::vector<const SwitchHistoryEntry*>& chain) {
  for (const SwitchHistoryEntry* e : chain) {
    if (e->names.manifest.hash != chain[0]->names.manifest.hash) return e;
  }
  return nullptr;
}

long long RecordLiveUntil(const SwitchHistoryEntry& entry, const SwitchHistoryEntry* successor,
                          bool on_chain, long long margin) {
  if (!on_chain) return entry.switched_at + margin;
  // Returned without the margin, which would overflow LLONG_MAX.
  if (successor == nullptr) return LLONG_MAX;
  // With a successor switched at 1000 and a margin of 86400, an entry without expiry lives until
  // 1005 + 86400 = 87405; one expiring at 5000 lives until 91400.
  return std::max(successor->switched_at + kRecordCacheSeconds, entry.expires) + margin;
}

std::set<const SwitchHistoryEntry*> KeptByPrune(const std::vector<SwitchHistoryEntry>& history,
                                                const std::vector<const SwitchHistoryEntry*>& chain,
                                                size_t keep, long long margin, long long now) {
  std::set<const SwitchHistoryEntry*> kept;
  std::set<std::string> newest;  // manifests of the newest releases, served and rollback first
  // At least two, so that the rollback's manifest is held besides the served one even when keep is
  // 0.
  const size_t wanted = std::max<size_t>(keep, 2);
  for (size_t i = 0; i < chain.size(); ++i) {
    const std::string& manifest = chain[i]->names.manifest.hash;
    // The set counts manifests, not entries: for M3, M3, M2, M1 and two wanted it fills with M3
    // and M2, and M1 then stays only while it is live.
    if (newest.size() < wanted) newest.insert(manifest);
    const SwitchHistoryEntry* successor = i == 0 ? nullptr : chain[i - 1];
    if (newest.count(manifest) != 0 || now < RecordLiveUntil(*chain[i], successor, true, margin))
      kept.insert(chain[i]);
  }
  for (const SwitchHistoryEntry& entry : history) {
    // Entries are compared by address, so chain must have been built from this same history
    // vector.
    const bool on_chain = std::find(chain.begin(), chain.end(), &entry) != chain.end();
    if (!on_chain && now < RecordLiveUntil(entry, nullptr, false, margin)) kept.insert(&entry);
  }
  return kept;
}
