#pragma once
// The two long phases of a run, kept apart from the run's outline in
// worker.cpp. Only the worker thread calls these.
#include <windows.h>

#include <string>
#include <vector>

#include "update/content_hash.h"
#include "update/download_writer.h"
#include "update/hash_cache.h"
#include "update/manifest.h"
#include "update/patch_limits.h"
#include "update/local_file_check.h"
#include "update/worker_context.h"

// Where a run fetches its files from: the server's entry object named the
// release (objects/<digest>), or it has none (files/<path>).
enum class PatchLayout { kObjects, kFiles };

// The server a run fetches from, and the layout the connect phase found there.
struct PatchSource {
  std::wstring base_url;  // ending in "/patch/"
  PatchLayout layout = PatchLayout::kFiles;
};

enum class ConnectOutcome {
  kConnected,       // *manifest verified and parsed
  kOffline,         // nothing usable came from the server in time
  kBadSignature,    // what came does not verify, or verifies and does not parse
  kOlderRelease,    // a release record older than the one accepted, or none after one was
  kOutdatedRelease, // the release record is past its expiry
};

// The connect phase, within manifest_phase_deadline_ms: release.txt and the
// manifest and signature it names, judged by DecideRelease against the
// stored trust; where the server has no record and this launcher never took
// one, entry.txt and what it names, or manifest.txt and manifest.sig where
// the server has no entry object either (the copies kept in config/ stand
// in for named objects they match). Verifies and parses; nothing local but
// the kept copies and the trust state is touched, and those only after the
// record (or, without one, the manifest's signature) verified.
// Sets source->layout; source->base_url is the server asked.
ConnectOutcome FetchManifest(const WorkerContext& context, PatchManifest* manifest,
                             PatchSource* source);

// The one address a file of the manifest is downloaded from.
std::wstring PatchFileUrl(const PatchSource& source, const ManifestEntry& entry);

// Compares every entry with its local file, in manifest order, and lists the
// ones to download. Updates current_file and the context's progress as it
// goes and the cache for every file it hashes. False when the cancel flag
// stopped it. Partial files beside listed files are deleted, but for those
// that may be continued (IsKeptPartial), whose entries go to *kept_partials.
bool CheckGameFiles(const WorkerContext& context, const PatchManifest& manifest, HashCache* cache,
                    std::vector<const ManifestEntry*>* downloads,
                    std::vector<const ManifestEntry*>* kept_partials = nullptr);

// How the download phase fetches one listed entry, decided between the
// check and the download phase (PlanDownloads).
struct DownloadPlan {
  const ManifestEntry* entry = nullptr;
  // Put together from its chunk list: both lists are kept (chunk_store.h)
  // under entry->hash and installed_hash.
  bool chunked = false;
  std::string installed_hash;  // the installed file's digest; empty: nothing to copy from
  // A partial file that fails is kept for the next run, which uses what of it
  // matches the chunk list: the entry has one, on a server with objects.
  bool keep_partial = false;
  // The chunks at the start of the partial file, and its stamp when they
  // were counted: a partial file that changed since is counted again.
  size_t held_chunks = 0;
  uint64_t held_bytes = 0;
  Sha256Stream held_digest;
  FileStamp partial_stamp;
  uint64_t fetch_bytes = 0;  // what the download phase fetches for it
};

// For every entry of the download list, in order: how it is fetched. An
// entry with a chunk index, on a server with objects, whose installed file
// or kept partial file has something to offer, gets its chunk lists, and
// its partial file's held chunks are counted; the rest are fetched whole.
// Updates the cache with the digests of installed files it had to read.
// False when the cancel flag stopped it.
bool PlanDownloads(const WorkerContext& context, const PatchSource& source,
                   const std::vector<const ManifestEntry*>& downloads, HashCache* cache,
                   std::vector<DownloadPlan>* plans);

// Deletes the partial files kept through the check beside entries that need
// no download after all.
void RemoveUnneededPartials(const std::vector<const ManifestEntry*>& kept_partials,
                            const std::vector<const ManifestEntry*>& downloads);

// Whether a partial file found beside a listed file is kept through the
// check: one that the chunk list or a resume record may continue.
bool IsKeptPartial(const ManifestEntry& entry, const std::wstring& partial);

enum class DownloadOutcome {
  kInstalled,  // verified and in place, recorded in the cache
  kCancelled,  // the cancel flag was set: end the run silently
  kFailed,     // the status text says why; end the run as failed
};

// Downloads one entry into its partial file and queues its install on the
// writer: size and digest verified, flushed, moved into place (the running
// launcher first moved aside). The install of one file overlaps receiving
// the next, so an outcome may be that of an earlier file; kInstalled says
// only that nothing has failed so far. Installed files go into the cache;
// *self_updated is set once the launcher's own file was replaced. One writer
// serves every download of a run, and its context is the run's.
DownloadOutcome DownloadAndInstall(const DownloadPlan& plan, const PatchSource& source, HashCache* cache,
                                   bool* self_updated, DownloadWriter* writer);

// After the last DownloadAndInstall: waits for the queued installs and gives
// the outcome of the whole download phase.
DownloadOutcome FinishDownloads(DownloadWriter* writer, HashCache* cache, bool* self_updated);

// The first folder of a path below the game folder ("/"-separated, as in the
// manifest) that is a file instead, so nothing can be written at the path;
// empty when there is none.
std::string FileInTheWayOf(const std::string& relative_path);

// Downloads the listed entries with up to `transfers` files in flight over
// one kept HTTP session, each streamed into its partial file and hashed on
// its own thread; installs and reports them in list order, the status text
// naming the file waited for. The same checks, texts and outcomes as
// DownloadAndInstall; the first failure or a cancel stops every transfer at
// its next block and deletes every partial file of the run. *kept_bytes
// (when given) gets the bytes of partial files it continued, which count
// into the progress but were not fetched by this run.
DownloadOutcome DownloadAllAtOnce(const WorkerContext& context, const std::vector<DownloadPlan>& plans,
                                  const PatchSource& source, size_t transfers, HashCache* cache,
                                  bool* self_updated, uint64_t* kept_bytes = nullptr);

// kResumeRecordSuffix (patch_limits.h) names the record beside a partial
// file kept to be continued.

// Whether the partial file of an entry may be continued: only when several
// files are fetched at once, the file is large, and the record beside the
// partial file names the entry's digest. *validator (when given) gets the
// validator it records.
bool IsResumablePartial(const ManifestEntry& entry, const std::wstring& partial, std::wstring* validator);

// One run-log line for a file that fails: its path, its URL and the cause.
void LogFileFailure(const std::string& manifest_path, const std::wstring& url, const std::string& cause);

// A cause with the system's error code.
std::string ErrorCause(const char* what, DWORD error);

// The status text for a download shown by its last path part.
std::wstring BareFileName(const std::string& manifest_path);

// The partial file of a target, created or truncated for writing (others may
// read and write it meanwhile). Its folder is made only when it is missing.
// With keep, an existing partial file is opened as it is, for reading and
// writing, to be continued.
HANDLE CreatePartial(const std::wstring& partial, const std::wstring& target, bool keep = false);

// The status text of an install that did not succeed.
void SetInstallFailureText(const InstallResult& result);

// The status text for a partial file that could not be created: a file in
// the way of its folder is named, so the player knows what to move.
std::wstring CreateFailureText(DWORD error, const std::string& manifest_path);

// Whether a local target is the running launcher: compared with exe_path,
// both absolute, without regard to letter case.
bool IsLauncherTarget(const std::wstring& target);

enum class InstallOutcome {
  kInstalled,
  kLauncherNotMoved,  // the running executable could not be moved aside
  kNotReplaced,       // the verified file could not take the target's place
};

// Moves a verified partial file onto its target with write-through. For the
// launcher's own file the running executable is moved aside first, and moved
// back if the new file then cannot take its place, so the launcher file is
// never left missing. The partial file is deleted on failure; *error, when
// given, gets the system's code of the move that failed.
InstallOutcome InstallVerifiedFile(const std::wstring& partial, const std::wstring& target,
                                   bool is_launcher, DWORD* error = nullptr);
