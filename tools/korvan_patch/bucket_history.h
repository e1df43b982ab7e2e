#pragma once
// The switch history a bucket keeps under PREFIX/history/, and what prune
// decides from it: functions of their input alone (no requests, no clock),
// so the decisions are tested with tables of cases.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "update/entry_object.h"

// One record that was put in place, kept under history/.
struct SwitchHistoryEntry {
  std::string key;            // its name below the prefix
  std::string record_sha256;  // of the record's bytes
  std::string replaces;       // the record's digest it replaced, empty for the first
  long long switched_at = 0;  // seconds since 1970
  std::string command;        // switch, rollback or refresh
  std::string version;        // the manifest's version line
  PatchEntry names;           // the manifest and signature it named
  std::string public_key;     // the key the release was verified with
  long long expires = 0;      // when launchers stop taking it; 0: no expiry
  uint64_t sequence = 0;      // of the signed record
  uint64_t generation = 0;    // of the release key that signed it
};
// The "key value" lines of the tool's small bucket files after their header
// line, every line LF-ended; false when the header or a line end is missing.
bool ReadKeyLines(const std::string& text, std::string_view header,
                  std::vector<std::pair<std::string, std::string>>* lines);

std::string HistoryEntryText(const SwitchHistoryEntry& entry);
bool ParseHistoryEntry(const std::string& text, SwitchHistoryEntry* entry);

// The chain of records that really were served, newest first: the entry of
// the record now in place, the one it replaced, and so on. Entries off the
// chain were written by switches that lost or never finished.
std::vector<const SwitchHistoryEntry*> ServedChain(const std::vector<SwitchHistoryEntry>& history,
                                                   const std::string& record_sha256);

// The record a rollback goes back to: the newest on the chain that names
// another release than the one served (refreshes name the same one). Null
// when there is none.
const SwitchHistoryEntry* RollbackTarget(const std::vector<const SwitchHistoryEntry*>& chain);

// How long a cache may hand out the record after a switch replaced it:
// the record's "public, max-age=5".
inline constexpr long long kRecordCacheSeconds = 5;

// Until when (seconds since 1970) the objects a record names may still be
// fetched by a player: a cache hands out the record it holds for its
// lifetime after the switch that replaced it (and a cache that ignores the
// lifetime, until the record expires), and a player who got it then installs
// from it; margin covers that install and a cache's delays. successor is the
// record that replaced it on the served chain (null: served now); a record
// off the chain was never served and needs only its margin.
long long RecordLiveUntil(const SwitchHistoryEntry& entry, const SwitchHistoryEntry* successor,
                          bool on_chain, long long margin);

// The history entries whose releases a prune keeps at `now`: the one served
// and the one a rollback restores, the newest `keep` releases of the chain
// (a release switched to twice counts once), and every record still live
// (RecordLiveUntil). Everything else, and every object none of the kept
// releases names, may go.
std::set<const SwitchHistoryEntry*> KeptByPrune(const std::vector<SwitchHistoryEntry>& history,
                                                const std::vector<const SwitchHistoryEntry*>& chain,
                                                size_t keep, long long margin, long long now);
