#include "update/worker.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "content/text_file.h"
#include "core/build_config.h"
#include "core/languages.h"
#include "core/paths.h"
#include "core/run_log.h"
#include "update/chunk_store.h"
#include "update/disk_space.h"
#include "update/disk_space_need.h"
#include "update/hash_cache_file.h"
#include "update/install_state.h"
#include "update/manifest.h"
#include "update/worker_status.h"
#include "update/worker_steps.h"


namespace {

// Whether a run's thread is between its start and its end, for the bounded
// wait at shutdown. running cannot tell: a cancelled run leaves it set.
std::mutex run_lock;
std::condition_variable run_ended;
bool run_active = false;  // under run_lock

void SetRunActive(bool active) {
  {
    std::lock_guard<std::mutex> hold(run_lock);
    run_active = active;
  }
  if (!active) run_ended.notify_all();
}

// Marks the end of the thread body on every way out of it.
struct RunEndNotice {
  RunEndNotice() = default;
  RunEndNotice(const RunEndNotice&) = delete;
  RunEndNotice& operator=(const RunEndNotice&) = delete;
  ~RunEndNotice() { SetRunActive(false); }
};

// The cache as launcher_cache.txt holds it, when this run knows that; a save
// of the same map would rewrite the file with the bytes it already has.
struct SavedHashCache {
  bool known = false;
  HashCache map;
};

// A cache that cannot be saved costs a full check at every start, which the
// player only sees as a slow start; the log says so once per start, not at
// every save of every run.
std::atomic<bool> cache_failure_logged{false};

void LogCacheNotSaved(DWORD error) {
  if (cache_failure_logged.exchange(true)) return;
  const std::string blocker = FileInTheWayOf("config/launcher_cache.txt");
  const DWORD attributes = GetFileAttributesW(ExtendedPath(HashCacheFilePath()).c_str());
  const char* why = !blocker.empty() ? " (config is a file, not a folder)"
                    : attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                        ? " (a folder of that name is in the way)"
                        : "";
  RunLog("hash cache not saved: %s cannot be written%s, error %lu; every start hashes the game files again",
         LogText(HashCacheFilePath()).c_str(), why, static_cast<unsigned long>(error));
}

void SaveHashCacheIfChanged(const WorkerContext& context, const HashCache& cache,
                            SavedHashCache* saved) {
  if (saved->known && saved->map == cache) return;
  if (context.counters) context.counters->cache_saves.fetch_add(1);
  saved->known = SaveHashCache(cache);
  if (saved->known) saved->map = cache;
  else LogCacheNotSaved(GetLastError());
}

uint64_t TotalSize(const std::vector<const ManifestEntry*>& entries) {
  uint64_t total = 0;
  for (const ManifestEntry* entry : entries) total += entry->size;
  return total;
}

// Files of the download list that a failed download phase still installed:
// each installed file's cache entry now differs from the one saved after the
// check (its digest is the manifest's, its stamp new).
uint32_t InstalledCount(const HashCache& cache, const SavedHashCache& saved,
                        const std::vector<const ManifestEntry*>& downloads) {
  uint32_t installed = 0;
  for (const ManifestEntry* entry : downloads) {
    const auto now = cache.find(entry->path);
    if (now == cache.end() || now->second.hash != entry->hash) continue;
    const auto before = saved.map.find(entry->path);
    if (!saved.known || before == saved.map.end() || !(before->second == now->second)) ++installed;
  }
  return installed;
}

// What one run did, for its summary line in the run log.
struct RunRecord {
  uint64_t started_ms = 0;  // GetTickCount64 when the run began
  bool game_at_start = false;
  uint32_t checked = 0;
  uint32_t fetched = 0;
  bool downloading = false;  // the download phase began: bytes_done counts what it fetched
  uint64_t needed = 0;       // bytes the files to download hold
  uint64_t kept = 0;         // of bytes_done, bytes of partial files continued, not fetched
};

// Every report of a run goes through here: whether the game is installed is
// stored before the final phase, so whoever sees the phase sees it too.
void FinishRun(const WorkerStart& start, const RunRecord& record, int code, int32_t final_phase,
               int files) {
  // Always what came over the network; a run that never downloaded (nothing
  // to do, offline, refused, no room on the disk) fetched nothing, whatever
  // the check counted.
  const uint64_t done = worker_status.bytes_done.load();
  const uint64_t bytes = record.downloading && done > record.kept ? done - record.kept : 0;
  RunLog("run summary: files checked %u, fetched %u, bytes %llu, needed %llu, seconds %.1f", record.checked,
         record.fetched, static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(record.needed),
         static_cast<double>(GetTickCount64() - record.started_ms) / 1000.0);
  worker_status.game_missing.store(
      GameMissingAfterRun(final_phase == kPhaseReady, record.game_at_start, GameExecutablePresent()));
  FinishWorker(start.report, code, final_phase, files);
}

// One file at a time, each over a session of its own; the install of one
// overlaps receiving the next.
DownloadOutcome DownloadOneByOne(const WorkerContext& context, const std::vector<DownloadPlan>& plans,
                                 const PatchSource& source, HashCache* cache, bool* self_updated) {
  DownloadWriter writer(context);
  for (size_t j = 0; j < plans.size(); ++j) {
    worker_status.current_file.store(static_cast<uint32_t>(j + 1));
    const DownloadOutcome outcome = DownloadAndInstall(plans[j], source, cache, self_updated, &writer);
    if (outcome != DownloadOutcome::kInstalled) return outcome;
  }
  return FinishDownloads(&writer, cache, self_updated);
}

uint64_t FetchTotal(const std::vector<DownloadPlan>& plans) {
  uint64_t total = 0;
  for (const DownloadPlan& plan : plans) total += plan.fetch_bytes;
  return total;
}

// Once the game folder matches the manifest, the kept chunk lists that
// count are those of its files.
void KeepOnlyCurrentChunkLists(const PatchManifest& manifest) {
  std::set<std::string> current;
  for (const ManifestEntry& entry : manifest.entries) {
    if (!entry.chunks_hash.empty()) current.insert(entry.hash);
  }
  ForgetChunkListsBut(current);
}

}  // namespace

void Worker(WorkerStart start) {
  const RunEndNotice notice;
  RunRecord record;
  record.started_ms = GetTickCount64();
  record.game_at_start = GameExecutablePresent();
  const WorkerContext context{&worker_status.bytes_done, &worker_status.cancel_requested,
                              start.counters};
  worker_status.phase.store(kPhaseConnect);
  worker_status.current_file.store(0);
  worker_status.file_count.store(0);
  worker_status.bytes_done.store(0);
  worker_status.bytes_total.store(0);
  SetStatusText(Localize(L"A procurar atualizações…"));
  // Support reads a repair or a second try apart from the run every start makes.
  RunLog("update run: %s, from %s",
         worker_status.repair_requested.load() ? "repair (every file hashed again)" : start.name,
         LogText(start.base_url).c_str());

  PatchManifest manifest;
  PatchSource source{.base_url = start.base_url, .layout = PatchLayout::kFiles};
  const ConnectOutcome connected = FetchManifest(context, &manifest, &source);
  if (connected == ConnectOutcome::kOffline) {
    FinishRun(start, record, kDoneOffline, kPhaseOffline, 0);
    return;
  }
  if (connected == ConnectOutcome::kBadSignature) {
    FinishRun(start, record, kDoneBadSignature, kPhaseBadSig, 0);
    return;
  }
  // Refused before anything was written: the installed game stays playable.
  if (connected == ConnectOutcome::kOlderRelease) {
    FinishRun(start, record, kDoneOlder, kPhaseOlder, 0);
    return;
  }
  if (connected == ConnectOutcome::kOutdatedRelease) {
    FinishRun(start, record, kDoneOutdated, kPhaseOutdated, 0);
    return;
  }
  SetPatchVersion(Utf8ToWide(manifest.version));
  RunLog("patch version %s: %llu files", LogText(Utf8ToWide(manifest.version)).c_str(),
         static_cast<unsigned long long>(manifest.entries.size()));

  worker_status.phase.store(kPhaseCheck);
  SetStatusText(Localize(L"A verificar ficheiros"));
  // A repair trusts nothing it remembers: the file is not even read, so
  // what it holds is unknown and the repair's first save always writes.
  const bool repair = worker_status.repair_requested.load();
  HashCache cache = repair ? HashCache() : LoadHashCache();
  SavedHashCache saved;
  if (!repair) saved = SavedHashCache{true, cache};
  worker_status.repair_requested.store(false);
  std::vector<const ManifestEntry*> all;
  for (const ManifestEntry& entry : manifest.entries) all.push_back(&entry);
  worker_status.bytes_total.store(TotalSize(all));
  worker_status.bytes_done.store(0);
  worker_status.file_count.store(static_cast<uint32_t>(all.size()));

  std::vector<const ManifestEntry*> downloads;
  std::vector<const ManifestEntry*> kept_partials;
  if (!CheckGameFiles(context, manifest, &cache, &downloads, &kept_partials))
    return;  // cancelled: no report, no save
  record.checked = static_cast<uint32_t>(all.size());
  RemoveUnneededPartials(kept_partials, downloads);
  std::vector<DownloadPlan> plans;
  if (!PlanDownloads(context, source, downloads, &cache, &plans)) return;  // cancelled
  SaveHashCacheIfChanged(context, cache, &saved);
  // Nothing is written when it cannot all fit: a full disk found half way
  // leaves the player with half an update and a second wait.
  record.needed = TotalSize(downloads);
  uint64_t shortfall = 0;
  if (!EnoughSpaceForDownloads(downloads, &shortfall)) {
    SetStatusText(LocalizeFormat(L"O disco está cheio: faltam {} para esta atualização.", SpaceText(shortfall)));
    FinishRun(start, record, kDoneFailed, kPhaseFailed, 0);
    return;
  }

  worker_status.phase.store(kPhaseDownload);
  // What will come from the server: a file put together from its chunks
  // counts only the chunks it lacks.
  worker_status.bytes_total.store(FetchTotal(plans));
  worker_status.bytes_done.store(0);
  worker_status.file_count.store(static_cast<uint32_t>(downloads.size()));
  worker_status.current_file.store(0);
  bool self_updated = false;
  record.downloading = true;
  const DownloadOutcome outcome =
      worker_transfers > 1
          ? DownloadAllAtOnce(context, plans, source, worker_transfers, &cache, &self_updated, &record.kept)
          : DownloadOneByOne(context, plans, source, &cache, &self_updated);
  if (outcome == DownloadOutcome::kCancelled) return;
  // The cache on disk stays as saved after the check; files installed
  // before the failed one are hashed again at the next start, not downloaded.
  if (outcome == DownloadOutcome::kFailed) {
    record.fetched = InstalledCount(cache, saved, downloads);
    FinishRun(start, record, kDoneFailed, kPhaseFailed, 0);
    return;
  }
  SaveHashCacheIfChanged(context, cache, &saved);
  KeepOnlyCurrentChunkLists(manifest);
  record.fetched = static_cast<uint32_t>(downloads.size());
  FinishRun(start, record, self_updated ? kDoneRelaunch : kDoneReady, kPhaseReady,
            static_cast<int>(downloads.size()));
}

bool StartWorker(const WorkerStart& start) {
  if (worker_status.running.exchange(true)) return false;
  SetRunActive(true);  // before the thread exists, so no wait can miss it
  try {
    std::thread(Worker, start).detach();
  } catch (const std::system_error&) {
    // No thread, no run: leave the flag free so a repair can try again.
    SetRunActive(false);
    worker_status.running.store(false);
    return false;
  }
  return true;
}

bool WaitForWorkerToStop(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> hold(run_lock);
  return run_ended.wait_for(hold, limit, [] { return !run_active; });
}

bool StartRepair(const WorkerStart& start) {
  if (worker_status.running.load()) return false;
  worker_status.repair_requested.store(true);
  StartWorker(start);
  return true;
}
