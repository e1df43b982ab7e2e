// The connect phase of a run: which layout the server has, the signed
// manifest, and the address each file is fetched from.
//
// A server that publishes release.txt is read through immutable names only:
//   release.txt             the signed release record: sequence, expiry, and
//                           the release's manifest and signature by digest
//   objects/<digest>        the manifest, the signature and every file
// and the record is taken only through DecideRelease, against the record
// this launcher accepted last (config\launcher_release.txt): never an older
// one, never one past its expiry, and once one was taken, never a server
// without one. A server without release.txt, to a launcher that never took
// a record, is read as before: entry.txt and objects/, or, without entry.txt
// (404), manifest.txt, manifest.sig and files/<path>.
#include <windows.h>

#include "content/text_file.h"
#include "core/file_content.h"
#include "core/paths.h"
#include "core/run_log.h"
#include "update/content_hash.h"
#include "update/entry_object.h"
#include "update/http_client.h"
#include "update/manifest.h"
#include "update/patch_limits.h"
#include "update/release_record.h"
#include "update/release_trust_file.h"
#include "update/signature.h"
#include "update/worker.h"
#include "update/worker_status.h"
#include "update/worker_steps.h"

uint32_t manifest_phase_deadline_ms = kManifestPhaseDeadlineMs;
int64_t release_clock_override = 0;

// The last manifest and signature that verified, kept so that a start with
// nothing new published fetches only entry.txt. They are checked again as
// if just downloaded: a changed copy costs a download, nothing more.
std::wstring KeptManifestPath() { return PathJoin(ConfigDir(), L"launcher_manifest.txt"); }
std::wstring KeptSignaturePath() { return PathJoin(ConfigDir(), L"launcher_manifest.sig"); }

namespace {

bool MatchesName(const std::string& bytes, const ObjectName& name) {
  return bytes.size() == name.size && Sha256Hex(bytes) == name.hash;
}

// The object's bytes, from the kept copy when it is the one named, else
// downloaded. False when neither gives exactly the bytes named; *fetched
// says whether they came from the server.
bool GetObject(const WorkerContext& context, const std::wstring& base_url, const ObjectName& name,
               const std::wstring& kept, std::string* bytes, bool* fetched) {
  *fetched = false;
  if (ReadFileContent(kept, name.size, bytes) == FileReadResult::kRead &&
      MatchesName(*bytes, name))
    return true;
  *fetched = true;
  return HttpGetString(context, base_url + Utf8ToWide(ObjectPath(name.hash)), bytes,
                       name.size) &&
         MatchesName(*bytes, name);
}

// Unix time, UTC, from the system clock (or the tests' fixed moment).
int64_t ReleaseClockNow() {
  if (release_clock_override != 0) return release_clock_override;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr uint64_t kTicksAtUnixEpoch = 116444736000000000ull;  // 100 ns ticks from 1601
  return ticks < kTicksAtUnixEpoch ? 0 : static_cast<int64_t>((ticks - kTicksAtUnixEpoch) / 10000000);
}

// The kept copies are checked against what is named on their own next
// time, so a failed save only costs the next start a download.
void KeepVerifiedPair(const std::string& manifest_text, const std::string& signature_text) {
  CreateFolderTree(ConfigDir());
  if (ReplaceFileContent(KeptManifestPath(), manifest_text))
    ReplaceFileContent(KeptSignaturePath(), signature_text);
}

// The manifest and signature a record or an entry names, the kept copies
// when they are the ones named. False (after its log line) when either
// cannot be had whole: offline. *fetched says whether any came from the server.
bool GetNamedPair(const WorkerContext& context, const std::wstring& base_url, const PatchEntry& names,
                  const char* named_by, std::string* manifest_text, std::string* signature_text,
                  bool* fetched) {
  bool manifest_fetched = false;
  bool signature_fetched = false;
  // Bytes that are not what the record or entry names are a broken transfer
  // or a cache's bad copy, not a forgery (the signature decides that): offline.
  const char* missing = nullptr;
  if (!GetObject(context, base_url, names.manifest, KeptManifestPath(), manifest_text, &manifest_fetched))
    missing = "the manifest";
  else if (!GetObject(context, base_url, names.signature, KeptSignaturePath(), signature_text,
                      &signature_fetched))
    missing = "the signature";
  if (missing) {
    // An http line before this one says which error it was, unless the
    // bytes came but were not the ones named.
    RunLog("offline: %s named by %s could not be fetched whole from %s", missing, named_by,
           LogText(base_url).c_str());
    return false;
  }
  *fetched = manifest_fetched || signature_fetched;
  return true;
}

// The record path: release.txt parsed, its manifest and signature fetched,
// and the verdict of DecideRelease carried out. Only an accepted record
// writes anything: the new trust state, and the kept copies.
ConnectOutcome TakeReleaseRecord(const WorkerContext& run_context, const ReleaseTrust& trusted,
                                 const std::string& record_text, const ReleaseRecord& record,
                                 PatchManifest* manifest, PatchSource* source) {
  WorkerContext context = run_context;
  context.deadline_ms += (record.names.manifest.size + record.names.signature.size) * 1000 /
                         kSlowLinkBytesPerSecond;
  std::string manifest_text;
  std::string signature_text;
  bool fetched = false;
  if (!GetNamedPair(context, source->base_url, record.names, "release.txt", &manifest_text,
                    &signature_text, &fetched))
    return ConnectOutcome::kOffline;
  ReleaseDecision decision = DecideRelease(
      trusted, ReleaseOffer{record_text, manifest_text, signature_text}, PatchPublicKey, ReleaseClockNow());
  switch (decision.verdict) {
    case ReleaseVerdict::kAccepted:
      break;
    case ReleaseVerdict::kOlder:
      RunLog("release refused: %s; nothing is installed", decision.reason.c_str());
      return ConnectOutcome::kOlderRelease;
    case ReleaseVerdict::kExpired:
      RunLog("release out of date: %s; nothing is installed", decision.reason.c_str());
      return ConnectOutcome::kOutdatedRelease;
    default:
      RunLog("bad release record: %s", decision.reason.c_str());
      return ConnectOutcome::kBadSignature;
  }
  source->layout = PatchLayout::kObjects;
  // Saved before anything is installed: a run cut short after its first
  // file must not leave the launcher willing to take an older record again.
  if (decision.trust_changed && !SaveReleaseTrust(decision.trust))
    RunLog("release state not saved: %s cannot be written, error %lu",
           LogText(ReleaseTrustFilePath()).c_str(), static_cast<unsigned long>(GetLastError()));
  RunLog("%s", decision.reason.c_str());
  if (fetched) KeepVerifiedPair(manifest_text, signature_text);
  *manifest = std::move(decision.manifest);
  return ConnectOutcome::kConnected;
}

}  // namespace

std::wstring PatchFileUrl(const PatchSource& source, const ManifestEntry& entry) {
  if (source.layout == PatchLayout::kObjects) return source.base_url + Utf8ToWide(ObjectPath(entry.hash));
  return source.base_url + L"files/" + Utf8ToWide(entry.path);
}

ConnectOutcome FetchManifest(const WorkerContext& run_context, PatchManifest* manifest,
                             PatchSource* source) {
  const std::wstring& base_url = source->base_url;
  // One bound for the whole phase: a server that trickles its answers
  // must not keep the player from playing.
  WorkerContext context = run_context;
  context.deadline_ms = GetTickCount64() + manifest_phase_deadline_ms;

  const ReleaseTrust trusted = LoadReleaseTrust();
  std::string record_text;
  uint32_t status = 0;
  const bool got_record = HttpGetString(context, base_url + Utf8ToWide(kReleaseRecordFileName),
                                        &record_text, kReleaseRecordCapBytes, &status);
  // A bucket whose public may read but not list answers 403, not 404, for a
  // name it does not hold: for the record and entry.txt that is no record.
  if (!got_record && status != 404 && status != 403) {
    // No answer, a time-out, another error status, a cut or oversized body:
    // the server cannot be asked, whatever it serves.
    RunLog("offline: %s could not be fetched from %s", std::string(kReleaseRecordFileName).c_str(),
           LogText(base_url).c_str());
    return ConnectOutcome::kOffline;
  }
  ReleaseRecord record;
  if (got_record && ParseReleaseRecord(record_text, &record))
    return TakeReleaseRecord(context, trusted, record_text, record, manifest, source);
  // No record, or none this launcher reads (a page in its place, a later
  // format): the older layouts, but only to a launcher that never took one.
  const ReleaseDecision without = DecideRelease(
      trusted, ReleaseOffer{got_record ? std::optional<std::string_view>(record_text) : std::nullopt, {}, {}},
      PatchPublicKey, ReleaseClockNow());
  if (without.verdict != ReleaseVerdict::kUnsignedLayout) {
    RunLog("release refused: %s; nothing is installed", without.reason.c_str());
    return ConnectOutcome::kOlderRelease;
  }

  std::string manifest_text;
  std::string signature_text;
  bool keep = false;  // the copies in config/ are to be replaced once these verify
  std::string entry_text;
  PatchEntry entry;
  const bool got_entry = HttpGetString(context, base_url + Utf8ToWide(kEntryFileName),
                                       &entry_text, kEntryCapBytes, &status);
  if (got_entry && ParseEntryObject(entry_text, &entry)) {
    source->layout = PatchLayout::kObjects;
    context.deadline_ms += (entry.manifest.size + entry.signature.size) * 1000 / kSlowLinkBytesPerSecond;
    if (!GetNamedPair(context, base_url, entry, "entry.txt", &manifest_text, &signature_text, &keep))
      return ConnectOutcome::kOffline;
  } else if (got_entry || status == 404 || status == 403) {
    // No entry object, or one this launcher cannot read (a later format, a
    // host that answers every name with a page): the plain layout, which
    // every publish also writes.
    source->layout = PatchLayout::kFiles;
    const char* missing = nullptr;
    if (!HttpGetString(context, base_url + L"manifest.txt", &manifest_text, kManifestCapBytes))
      missing = "manifest.txt";
    else if (!HttpGetString(context, base_url + L"manifest.sig", &signature_text,
                            kSignatureCapBytes))
      missing = "manifest.sig";
    if (missing) {
      // The http line just before this one says which error it was.
      RunLog("offline: %s could not be fetched from %s", missing, LogText(base_url).c_str());
      return ConnectOutcome::kOffline;
    }
  } else {
    RunLog("offline: %s could not be fetched from %s", std::string(kEntryFileName).c_str(),
           LogText(base_url).c_str());
    return ConnectOutcome::kOffline;
  }
  // A signed manifest that does not parse is treated like an unsigned one.
  const bool signed_by_us = VerifyManifestSignature(manifest_text, signature_text);
  if (!signed_by_us || !ParseManifest(manifest_text, manifest)) {
    const unsigned long long bytes = manifest_text.size();
    if (signed_by_us)
      RunLog("bad manifest: signed but malformed (%llu bytes)", bytes);
    else
      RunLog("bad signature: manifest.sig does not verify the %llu-byte manifest.txt", bytes);
    return ConnectOutcome::kBadSignature;
  }
  if (keep) KeepVerifiedPair(manifest_text, signature_text);
  return ConnectOutcome::kConnected;
}
