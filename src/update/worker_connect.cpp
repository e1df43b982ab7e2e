// The connect phase of a run: which layout the server has, the signed
// manifest, and the address each file is fetched from.
//
// A server that publishes entry.txt is read through immutable names only:
//   entry.txt               the release's manifest and signature by digest
//   objects/<digest>        the manifest, the signature and every file
// Every name but entry.txt keeps its bytes for ever, so a cache in front of
// the server can never hand out a manifest next to the signature or files
// of another release. A server without entry.txt (404) is read as before:
// manifest.txt, manifest.sig and files/<path>.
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
#include "update/signature.h"
#include "update/worker.h"
#include "update/worker_status.h"
#include "update/worker_steps.h"

uint32_t manifest_phase_deadline_ms = kManifestPhaseDeadlineMs;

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

  std::string manifest_text;
  std::string signature_text;
  bool keep = false;  // the copies in config/ are to be replaced once these verify
  std::string entry_text;
  uint32_t status = 0;
  PatchEntry entry;
  const bool got_entry = HttpGetString(context, base_url + Utf8ToWide(kEntryFileName),
                                       &entry_text, kEntryCapBytes, &status);
  if (got_entry && ParseEntryObject(entry_text, &entry)) {
    source->layout = PatchLayout::kObjects;
    context.deadline_ms += (entry.manifest.size + entry.signature.size) * 1000 / kSlowLinkBytesPerSecond;
    bool manifest_fetched = false;
    bool signature_fetched = false;
    // Bytes that are not what the entry names are a broken transfer or a
    // cache's bad copy, not a forgery (the signature decides that): offline.
    const char* missing = nullptr;
    if (!GetObject(context, base_url, entry.manifest, KeptManifestPath(), &manifest_text, &manifest_fetched))
      missing = "the manifest named by entry.txt";
    else if (!GetObject(context, base_url, entry.signature, KeptSignaturePath(), &signature_text,
                        &signature_fetched))
      missing = "the signature named by entry.txt";
    if (missing) {
      // An http line before this one says which error it was, unless the
      // bytes came but were not the ones named.
      RunLog("offline: %s could not be fetched whole from %s", missing,
             LogText(base_url).c_str());
      return ConnectOutcome::kOffline;
    }
    keep = manifest_fetched || signature_fetched;
  } else if (got_entry || status == 404 || status == 403) {
    // No entry object, or one this launcher cannot read (a later format, a
    // host that answers every name with a page): the plain layout, which
    // every publish also writes. A bucket whose public may only read answers
    // 403, not 404, for a name it does not hold.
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
    // No answer, a time-out, an error status, a cut or oversized body: the
    // server cannot be asked, whatever layout it has.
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
  if (keep) {
    // Each copy is checked against the entry on its own next time, so a
    // failed save only costs the next start a download.
    CreateFolderTree(ConfigDir());
    if (ReplaceFileContent(KeptManifestPath(), manifest_text))
      ReplaceFileContent(KeptSignaturePath(), signature_text);
  }
  return ConnectOutcome::kConnected;
}
