// Between the check and the download phase: how each listed file is fetched.
// A file with a chunk list (on a server that serves objects) is put together
// from what the player already has, when there is something: the installed
// file it replaces, or the partial file a failed, closed or killed run left.
// The plan counts what that leaves to fetch, so the download phase's size
// and rate are the bytes that really come from the server.
#include <windows.h>

#include <set>

#include "content/text_file.h"
#include "core/paths.h"
#include "core/run_log.h"
#include "core/scoped_handle.h"
#include "update/chunk_download.h"
#include "update/chunk_lists.h"
#include "update/chunk_plan.h"
#include "update/game_file_path.h"
#include "update/worker_steps.h"
#include "update/worker_transfers.h"

namespace {

struct SessionHolder {
  HttpSession* session = nullptr;
  SessionHolder() = default;
  SessionHolder(const SessionHolder&) = delete;
  SessionHolder& operator=(const SessionHolder&) = delete;
  ~SessionHolder() { CloseHttpSession(session); }
};

bool HasBytes(const std::wstring& path, FileStamp* stamp) {
  return GetFileStamp(path, stamp) && !stamp->is_folder && stamp->size > 0;
}

}  // namespace

bool IsKeptPartial(const ManifestEntry& entry, const std::wstring& partial) {
  return !entry.chunks_hash.empty() || IsResumablePartial(entry, partial, nullptr);
}

void RemoveUnneededPartials(const std::vector<const ManifestEntry*>& kept_partials,
                            const std::vector<const ManifestEntry*>& downloads) {
  const std::set<const ManifestEntry*> fetched(downloads.begin(), downloads.end());
  for (const ManifestEntry* entry : kept_partials) {
    if (fetched.count(entry) != 0) continue;
    const std::wstring partial = ExtendedPath(GameFilePath(entry->path)) + kPartialSuffix;
    DeleteFileW(partial.c_str());
    DeleteFileW((partial + kResumeRecordSuffix).c_str());
  }
}

bool PlanDownloads(const WorkerContext& context, const PatchSource& source,
                   const std::vector<const ManifestEntry*>& downloads, HashCache* cache,
                   std::vector<DownloadPlan>* plans) {
  SessionHolder http;  // the lists of every file over one session
  for (const ManifestEntry* entry : downloads) {
    DownloadPlan plan;
    plan.entry = entry;
    plan.fetch_bytes = entry->size;
    Sha256Begin(&plan.held_digest);
    if (source.layout != PatchLayout::kObjects || entry->chunks_hash.empty()) {
      plans->push_back(plan);
      continue;
    }
    plan.keep_partial = true;
    const std::wstring target = ExtendedPath(GameFilePath(entry->path));
    const std::wstring partial = target + kPartialSuffix;
    FileStamp installed;
    const bool has_installed = HasBytes(target, &installed);
    const bool has_partial = HasBytes(partial, &plan.partial_stamp);
    // A first install has nothing to copy: fetched whole, its list cut on the way.
    if (!has_installed && !has_partial) {
      plans->push_back(plan);
      continue;
    }
    if (http.session == nullptr) http.session = OpenHttpSession();
    ChunkLists lists;
    std::string why;
    switch (GetChunkLists(http.session, context, source.base_url, *entry, target, has_installed, installed.size,
                          installed.mtime, cache, &lists, &why)) {
      case ChunkListsOutcome::kCancelled:
        return false;
      case ChunkListsOutcome::kUnusable:
        RunLog("chunk list of %s not used: %s; the file is fetched whole", LogText(Utf8ToWide(entry->path)).c_str(),
               why.c_str());
        plans->push_back(plan);
        continue;
      case ChunkListsOutcome::kGot:
        break;
    }
    plan.chunked = true;
    plan.installed_hash = lists.installed.chunks.empty() ? std::string() : lists.installed_hash;
    HeldChunks held;
    Sha256Begin(&held.digest);
    if (has_partial) {
      ScopedHandle file(CreateFileW(partial.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
      if (file.valid() && !CountHeldChunks(context, file.handle, lists.wanted, &held)) return false;
    }
    plan.held_chunks = held.chunks;
    plan.held_bytes = held.bytes;
    plan.held_digest = held.digest;
    const ChunkLookup lookup = LookUpChunks(lists.installed);
    const ChunkPlan chunks = PlanChunks(lists.wanted, lists.installed.chunks.empty() ? nullptr : &lookup, held.chunks);
    plan.fetch_bytes = chunks.fetch_bytes;
    using ull = unsigned long long;
    RunLog("chunks of %s: %llu of %llu in the partial file, %llu (%llu bytes) in the installed file, %llu bytes "
           "to fetch in %llu range(s); the list took %llu bytes in %llu request(s)",
           LogText(Utf8ToWide(entry->path)).c_str(), static_cast<ull>(held.chunks),
           static_cast<ull>(lists.wanted.chunks.size()), static_cast<ull>(chunks.copied_chunks),
           static_cast<ull>(chunks.copied_bytes), static_cast<ull>(chunks.fetch_bytes),
           static_cast<ull>(chunks.fetch_runs), static_cast<ull>(lists.fetched_bytes),
           static_cast<ull>(lists.requests));
    plans->push_back(plan);
  }
  return true;
}
