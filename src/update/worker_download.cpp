// The download phase for one file: partial file, streamed digest, checks,
// and the move into place.
#include <windows.h>

#include <memory>
#include <vector>

#include "content/text_file.h"
#include "core/languages.h"
#include "core/paths.h"
#include "core/run_log.h"
#include "core/scoped_handle.h"
#include "update/chunk_download.h"
#include "update/chunk_store.h"
#include "update/download_writer.h"
#include "update/http_client.h"
#include "update/local_file_check.h"
#include "update/self_update.h"
#include "update/game_file_path.h"
#include "update/worker_status.h"
#include "update/worker_steps.h"

std::wstring BareFileName(const std::string& manifest_path) {
  const size_t cut = manifest_path.rfind('/');
  return Utf8ToWide(cut == std::string::npos ? manifest_path : manifest_path.substr(cut + 1));
}

namespace {

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

// The failure text for a partial file that could not be created, written or
// flushed: a full disk says so; anything else may be a read-only folder.
std::wstring WriteFailureText(DWORD error, const std::wstring& shown_path) {
  if (IsDiskFull(error)) return LocalizeFormat(L"O disco está cheio: não consegui escrever {}.", shown_path);
  return LocalizeFormat(L"Não consegui escrever {} (pasta só de leitura?)", shown_path);
}

}  // namespace

std::wstring CreateFailureText(DWORD error, const std::string& manifest_path) {
  const std::string blocker = IsDiskFull(error) ? std::string() : FileInTheWayOf(manifest_path);
  if (!blocker.empty())
    return LocalizeFormat(L"{} é um ficheiro onde o jogo precisa de uma pasta: apaga-o ou muda-lhe o nome.",
                          Utf8ToWide(blocker));
  return WriteFailureText(error, Utf8ToWide(manifest_path));
}

// One line per file that fails, naming it, where it came from and why.
void LogFileFailure(const std::string& manifest_path, const std::wstring& url, const std::string& cause) {
  RunLog("file failed: %s from %s: %s", LogText(Utf8ToWide(manifest_path)).c_str(),
         LogText(url).c_str(), cause.c_str());
}

std::string ErrorCause(const char* what, DWORD error) {
  return std::string(what) + " (error " + std::to_string(error) + ")";
}

HANDLE CreatePartial(const std::wstring& partial, const std::wstring& target, bool keep) {
  const auto create = [&partial, keep] {
    return CreateFileW(partial.c_str(), keep ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, keep ? OPEN_ALWAYS : CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE file = create();
  if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PATH_NOT_FOUND) return file;
  const size_t cut = target.find_last_of(L'\\');
  if (cut == std::wstring::npos) return file;
  CreateFolderTree(target.substr(0, cut));  // a real problem shows in the next call
  return create();
}

std::string FileInTheWayOf(const std::string& relative_path) {
  for (size_t slash = relative_path.find('/'); slash != std::string::npos;
       slash = relative_path.find('/', slash + 1)) {
    const std::string folder = relative_path.substr(0, slash);
    const DWORD attributes = GetFileAttributesW(ExtendedPath(GameFilePath(folder)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::string();  // missing: made on demand
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return folder;
  }
  return std::string();
}

bool IsLauncherTarget(const std::wstring& target) {
  const std::wstring absolute = ExtendedPath(target);
  const std::wstring launcher = ExtendedPath(launcher_paths.exe_path);
  return CompareStringOrdinal(absolute.c_str(), static_cast<int>(absolute.size()), launcher.c_str(),
                              static_cast<int>(launcher.size()), TRUE) == CSTR_EQUAL;
}

InstallOutcome InstallVerifiedFile(const std::wstring& partial, const std::wstring& target,
                                   bool is_launcher, DWORD* error) {
  if (is_launcher && !MoveLauncherAside()) {
    if (error) *error = GetLastError();
    DeleteFileW(partial.c_str());
    return InstallOutcome::kLauncherNotMoved;
  }
  if (!MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (error) *error = GetLastError();
    DeleteFileW(partial.c_str());
    // Without this the launcher would exist only under its backup name.
    if (is_launcher) RestoreLauncherBackup();
    return InstallOutcome::kNotReplaced;
  }
  return InstallOutcome::kInstalled;
}

void SetInstallFailureText(const InstallResult& result) {
  const std::wstring shown_path = Utf8ToWide(result.manifest_path);
  switch (result.step) {
    case InstallStep::kWriteFailed:
      // A file that could not be written is no bad download: say what failed.
      LogFileFailure(result.manifest_path, result.url, ErrorCause("disk write failed", result.write_error));
      SetStatusText(WriteFailureText(result.write_error, shown_path), shown_path);
      break;
    case InstallStep::kLauncherNotMoved:
      LogFileFailure(result.manifest_path, result.url,
                     ErrorCause("running launcher not moved aside", result.write_error));
      SetStatusText(Localize(L"Não consegui atualizar o launcher."));
      break;
    case InstallStep::kNotReplaced:
      LogFileFailure(result.manifest_path, result.url, ErrorCause("not moved into place", result.write_error));
      SetStatusText(LocalizeFormat(
          L"Não consegui substituir {}. Fecha o jogo e abre o launcher outra vez.", shown_path), shown_path);
      break;
    default:
      // A transfer that ended short was logged with its cause as it ended.
      if (result.transferred) LogFileFailure(result.manifest_path, result.url, "digest mismatch");
      SetStatusText(LocalizeFormat(L"Falhou o download de {} (ficheiro incompleto ou alterado).", shown_path),
                    shown_path);
      break;
  }
}

namespace {

// Applies the results of installs in file order: each installed file goes
// into the cache; the first failure sets its status text. After a failure
// or a cancel it waits until every queued file has been dropped, so no
// partial file is left behind when the run ends.
DownloadOutcome ApplyResults(DownloadWriter* writer, const std::vector<InstallResult>& results,
                             HashCache* cache, bool* self_updated) {
  for (const InstallResult& result : results) {
    if (result.step == InstallStep::kInstalled) {
      if (result.is_launcher) *self_updated = true;
      if (result.has_stamp)
        (*cache)[result.manifest_path] = HashCacheEntry{result.stamp.size, result.stamp.mtime, result.hash};
      continue;
    }
    if (result.step == InstallStep::kDropped) continue;  // behind a failure already reported
    if (result.step == InstallStep::kAbandoned) continue;  // fetched another way
    TakeInstallResults(writer, true);
    if (result.step == InstallStep::kCancelled || writer->context.cancel->load())
      return DownloadOutcome::kCancelled;
    SetInstallFailureText(result);
    return DownloadOutcome::kFailed;
  }
  return DownloadOutcome::kInstalled;
}

// The partial file could not be created or opened: an earlier file's failed
// install is reported first, else this one.
DownloadOutcome PartialNotCreated(const ManifestEntry& entry, const std::wstring& url, DWORD error,
                                  HashCache* cache, bool* self_updated, DownloadWriter* writer) {
  const DownloadOutcome before = ApplyResults(writer, TakeInstallResults(writer, true), cache, self_updated);
  if (before != DownloadOutcome::kInstalled) return before;
  LogFileFailure(entry.path, url, ErrorCause("partial file not created", error));
  // The text names the file in the way, or the entry: the fitting finds whichever path it holds.
  SetStatusText(CreateFailureText(error, entry.path));
  return DownloadOutcome::kFailed;
}

std::unique_ptr<InstallJob> JobFor(const ManifestEntry& entry, HANDLE file, const std::wstring& partial,
                                   const std::wstring& target, const std::wstring& url) {
  std::unique_ptr<InstallJob> job(new InstallJob);
  job->file = file;
  job->partial = partial;
  job->target = target;
  job->manifest_path = entry.path;
  job->url = url;
  job->hash = entry.hash;
  job->size = entry.size;
  job->is_launcher = IsLauncherTarget(target);
  return job;
}

// Queues the job and reports what is known: the next file is received while
// this one is flushed and moved, unless this one has failed already (then
// the run ends here).
DownloadOutcome QueueAndApply(std::unique_ptr<InstallJob> job, HashCache* cache, bool* self_updated,
                              DownloadWriter* writer) {
  const bool settle_now = !job->transferred || writer->context.cancel->load();
  QueueInstall(writer, std::move(job));
  return ApplyResults(writer, TakeInstallResults(writer, settle_now), cache, self_updated);
}

// The whole file in one stream. A file with a chunk list is cut into it on
// the way, and its partial file is kept if it fails.
DownloadOutcome DownloadWhole(const DownloadPlan& plan, const PatchSource& source, HashCache* cache,
                              bool* self_updated, DownloadWriter* writer) {
  const ManifestEntry& entry = *plan.entry;
  const std::wstring target = ExtendedPath(GameFilePath(entry.path));
  const std::wstring partial = target + kPartialSuffix;
  const std::wstring url = PatchFileUrl(source, entry);
  SetStatusText(BareFileName(entry.path));

  const HANDLE file = CreatePartial(partial, target);
  if (file == INVALID_HANDLE_VALUE) return PartialNotCreated(entry, url, GetLastError(), cache, self_updated, writer);
  DownloadStart start;
  Sha256Begin(&start.digest);
  start.cut = plan.keep_partial;
  start.rule = ChunkRuleForSize(entry.size);
  StartDownloadFile(writer, file, GetTickCount64(), &start);
  uint64_t received = 0;
  bool too_long = false;
  const bool transferred =
      HttpGetPieces(writer->context, url, entry.size, kHttpPieceBytes, [&](const unsigned char* data, uint32_t count) {
                      if (count > entry.size - received) {
                        too_long = true;  // longer than the manifest says
                        return false;
                      }
                      if (!AddToDownload(writer, data, count, GetTickCount64())) return false;  // writing has stopped
                      received += count;
                      return true;
                    });
  // A stop because an earlier file failed, or a cancel, is not this file's fault.
  if ((!transferred || received != entry.size) && !writer->failed.load() && !writer->context.cancel->load()) {
    const std::string sizes = std::to_string(received) + " of " + std::to_string(entry.size) + " bytes";
    if (too_long) LogFileFailure(entry.path, url, "size mismatch: longer than the manifest's " + std::to_string(entry.size) + " bytes");
    else if (transferred) LogFileFailure(entry.path, url, "size mismatch: " + sizes);
    else LogFileFailure(entry.path, url, "transfer failed after " + sizes + " (the http line says why)");
  }
  std::unique_ptr<InstallJob> job = JobFor(entry, file, partial, target, url);
  job->transferred = transferred && received == entry.size;
  job->keep_partial = plan.keep_partial;
  return QueueAndApply(std::move(job), cache, self_updated, writer);
}

struct SessionHolder {
  HttpSession* session = OpenHttpSession();  // null: each range opens a session of its own
  SessionHolder() = default;
  SessionHolder(const SessionHolder&) = delete;
  SessionHolder& operator=(const SessionHolder&) = delete;
  ~SessionHolder() { CloseHttpSession(session); }
};

// Put together from its chunk list: the held chunks of the partial file
// stay, chunks of the installed file are copied, the rest are fetched as
// ranges of the file's object over one session. The partial file is kept,
// cut to its verified chunks, when this does not end in an install.
DownloadOutcome DownloadByChunks(const DownloadPlan& plan, const PatchSource& source, HashCache* cache,
                                 bool* self_updated, DownloadWriter* writer) {
  const ManifestEntry& entry = *plan.entry;
  ChunkList wanted;
  if (!LoadKeptChunkList(entry.hash, &wanted) || wanted.file_size != entry.size) {
    RunLog("chunk list of %s could not be read back from %s; the file is fetched whole",
           LogText(Utf8ToWide(entry.path)).c_str(), LogText(KeptChunkListFolder()).c_str());
    return DownloadWhole(plan, source, cache, self_updated, writer);
  }
  ChunkList installed;
  if (!plan.installed_hash.empty() && !LoadKeptChunkList(plan.installed_hash, &installed)) installed = ChunkList();
  const std::wstring target = ExtendedPath(GameFilePath(entry.path));
  const std::wstring partial = target + kPartialSuffix;
  const std::wstring url = PatchFileUrl(source, entry);
  SetStatusText(BareFileName(entry.path));

  const HANDLE file = CreatePartial(partial, target, true);
  if (file == INVALID_HANDLE_VALUE) return PartialNotCreated(entry, url, GetLastError(), cache, self_updated, writer);
  // What was counted in the plan stands while the partial file is as it was then.
  HeldChunks held;
  held.chunks = plan.held_chunks;
  held.bytes = plan.held_bytes;
  held.digest = plan.held_digest;
  FileStamp now;
  if (!GetFileStamp(partial, &now) || now.size != plan.partial_stamp.size || now.mtime != plan.partial_stamp.mtime)
    CountHeldChunks(writer->context, file, wanted, &held);
  LARGE_INTEGER end = {};
  end.QuadPart = static_cast<LONGLONG>(held.bytes);
  if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return PartialNotCreated(entry, url, error, cache, self_updated, writer);
  }
  ScopedHandle local;
  if (!installed.chunks.empty())
    local.handle = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const ChunkLookup lookup = LookUpChunks(installed);
  installed = ChunkList();  // the lookup holds all of it that is needed
  DownloadStart start;
  start.held_bytes = held.bytes;
  start.digest = held.digest;
  StartDownloadFile(writer, file, GetTickCount64(), &start);
  AssemblyResult result;
  {
    SessionHolder http;
    result = AssembleFromChunks(http.session, writer->context, url, wanted, local.valid() ? &lookup : nullptr,
                                local.handle, held, [writer](const unsigned char* data, uint32_t count, bool fetched) {
                                  return AddToDownload(writer, data, count, GetTickCount64(), fetched);
                                });
  }
  local.Close();
  std::unique_ptr<InstallJob> job = JobFor(entry, file, partial, target, url);
  job->transferred = result.outcome == AssemblyOutcome::kDone && result.verified_bytes == entry.size;
  job->keep_partial = true;
  job->keep_bytes = result.verified_bytes;
  // Chunks that the server's bytes do not match, or a host without ranges:
  // the file is fetched whole, as if it had no chunk list, in this run.
  std::string whole_instead;
  if (result.outcome == AssemblyOutcome::kNoRanges || result.outcome == AssemblyOutcome::kBadChunk)
    whole_instead = result.cause;
  if (!whole_instead.empty() && !writer->failed.load()) job->abandoned = true;
  if (result.outcome == AssemblyOutcome::kTransferFailed && !writer->failed.load())
    LogFileFailure(entry.path, url, result.cause + "; " + std::to_string(result.verified_chunks) + " of " +
                                        std::to_string(wanted.chunks.size()) + " chunks kept for the next run");
  const bool abandoned = job->abandoned;
  const bool complete = job->transferred;
  QueueInstall(writer, std::move(job));
  if (!abandoned && !complete) return ApplyResults(writer, TakeInstallResults(writer, true), cache, self_updated);
  // Its install is waited for: a file whose every chunk matched can still
  // fail the manifest's digest, when its chunk list is not the file's.
  std::vector<InstallResult> results = TakeInstallResults(writer, true);
  if (complete && !results.empty() && results.back().step == InstallStep::kBadDownload) {
    results.back().step = InstallStep::kAbandoned;
    whole_instead = "put together from its chunk list, it does not match the manifest's digest";
  }
  const DownloadOutcome before = ApplyResults(writer, results, cache, self_updated);
  if (before != DownloadOutcome::kInstalled || whole_instead.empty()) return before;
  RunLog("chunks of %s: %s; the file is fetched whole", LogText(Utf8ToWide(entry.path)).c_str(),
         whole_instead.c_str());
  worker_status.bytes_total.fetch_add(entry.size);  // the size shown is what comes from the server
  DownloadPlan whole = plan;
  whole.chunked = false;
  return DownloadWhole(whole, source, cache, self_updated, writer);
}

}  // namespace

DownloadOutcome DownloadAndInstall(const DownloadPlan& plan, const PatchSource& source, HashCache* cache,
                                   bool* self_updated, DownloadWriter* writer) {
  return plan.chunked ? DownloadByChunks(plan, source, cache, self_updated, writer)
                      : DownloadWhole(plan, source, cache, self_updated, writer);
}

DownloadOutcome FinishDownloads(DownloadWriter* writer, HashCache* cache, bool* self_updated) {
  return ApplyResults(writer, TakeInstallResults(writer, true), cache, self_updated);
}
