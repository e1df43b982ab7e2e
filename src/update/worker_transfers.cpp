// The download phase with several files in flight, for builds whose
// KORVAN_TRANSFERS setting is above 1: on a link with a long round trip a
// small file costs a round trip or more whatever its size, so one file at a
// time leaves the link idle. Each transfer thread streams one file into its
// partial file, hashing as it goes, over the run's one HTTP session (whose
// connections are reused); the worker thread installs the verified files
// strictly in list order. Memory is one read buffer per transfer thread.
//
// In this mode the partial file of a large file whose transfer failed or was
// cancelled is kept, beside a record "DIGEST VALIDATOR" (the manifest's
// digest it was for, the server's validator of its bytes), and the next run
// continues it with a Range request and If-Range on that validator, but only
// while the manifest's digest is the same. Every other partial file goes as
// in the default mode, and the whole file is still checked against the digest.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "content/text_file.h"
#include "core/paths.h"
#include "core/run_log.h"
#include "core/scoped_handle.h"
#include "update/chunk_download.h"
#include "update/chunk_store.h"
#include "update/content_hash.h"
#include "update/http_client.h"
#include "update/local_file_check.h"
#include "update/game_file_path.h"
#include "update/worker_transfers.h"
#include "core/build_config.h"
#include "update/worker_status.h"
#include "update/worker_steps.h"

size_t worker_transfers = KORVAN_TRANSFERS;

namespace {

constexpr uint64_t kResumeMinBytes = uint64_t{8} << 20;  // smaller files are fetched again whole
constexpr uint32_t kRecordMaxBytes = 512;
constexpr DWORD kCancelLookMs = 50;

std::wstring RecordPath(const std::wstring& partial) { return partial + kResumeRecordSuffix; }

// The record beside a kept partial file: false when it is missing or unreadable.
bool ReadRecord(const std::wstring& partial, std::string* digest, std::wstring* validator) {
  const HANDLE file = CreateFileW(RecordPath(partial).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char text[kRecordMaxBytes] = {};
  DWORD got = 0;
  const bool read = ReadFile(file, text, sizeof text - 1, &got, nullptr) != FALSE;
  CloseHandle(file);
  if (!read) return false;
  const std::string line(text, got);
  const size_t space = line.find(' ');
  if (space == std::string::npos || space + 1 >= line.size()) return false;
  *digest = line.substr(0, space);
  validator->assign(line.begin() + static_cast<std::ptrdiff_t>(space + 1), line.end());
  return true;
}

// Writes the record for a partial file just flushed and closed; without one
// (a validator that is not plain ASCII, a write that fails) the partial file goes.
void KeepPartial(const std::wstring& partial, const std::string& digest, const std::wstring& validator) {
  std::string line = digest + " ";
  for (const wchar_t c : validator) {
    if (c < 0x21 || c > 0x7E) {
      DeleteFileW(partial.c_str());
      return;
    }
    line += static_cast<char>(c);
  }
  const HANDLE file = CreateFileW(RecordPath(partial).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool ok = file != INVALID_HANDLE_VALUE &&
                  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                  written == line.size() && FlushFileBuffers(file);
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file)) DeleteFileW(RecordPath(partial).c_str());
  if (!ok) {
    DeleteFileW(RecordPath(partial).c_str());
    DeleteFileW(partial.c_str());
  }
}

// Feeds the first `bytes` of an open partial file to the digest.
bool HashHeld(HANDLE file, uint64_t bytes, Sha256Stream* digest) {
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kHttpReadBlockBytes]);
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  while (bytes > 0) {
    const DWORD ask = bytes < kHttpReadBlockBytes ? static_cast<DWORD>(bytes) : kHttpReadBlockBytes;
    DWORD got = 0;
    if (!ReadFile(file, buffer.get(), ask, &got, nullptr) || got != ask) return false;
    Sha256Add(digest, buffer.get(), got);
    bytes -= got;
  }
  return true;
}

// Opens the kept partial file of `entry` for continuing, its held bytes
// already in the digest; INVALID_HANDLE_VALUE when there is none to continue.
HANDLE OpenKeptPartial(const std::wstring& partial, const ManifestEntry& entry, Sha256Stream* digest,
                       HttpResume* resume) {
  if (!IsResumablePartial(entry, partial, &resume->validator)) return INVALID_HANDLE_VALUE;
  const HANDLE file = CreateFileW(partial.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  LARGE_INTEGER size = {};
  const bool usable = GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
                      static_cast<uint64_t>(size.QuadPart) < entry.size &&
                      HashHeld(file, static_cast<uint64_t>(size.QuadPart), digest);
  if (!usable) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  resume->from = static_cast<uint64_t>(size.QuadPart);
  return file;  // its file pointer is at the end, after the held bytes
}  // how often the worker thread looks at the cancel flag while it waits

// One listed file. Its transfer thread writes the fields below `done`, then
// sets `done` under the run's lock; the worker thread reads them after that.
struct Transfer {
  const ManifestEntry* entry = nullptr;
  const DownloadPlan* plan = nullptr;
  std::wstring url;  // where its bytes come from
  std::wstring partial;
  std::wstring target;
  std::atomic<bool> stop{false};  // set by the worker thread: give up at the next block
  bool done = false;              // under TransferRun::lock
  bool verified = false;          // size and digest match and the data is flushed to disk
  InstallStep step = InstallStep::kBadDownload;  // why not, when not verified
  DWORD write_error = 0;
  bool not_created = false;  // the partial file could not be created
  bool all_bytes = false;    // the transfer ended well with exactly the manifest's size
  bool transferred = false;  // the request ended well, whatever the body's length
  bool too_long = false;     // the body ran past the manifest's size
  bool chunk_failure_logged = false;  // put together from chunks: its failure line is written
  uint64_t received = 0;
};

struct TransferRun {
  std::atomic<uint64_t>* progress = nullptr;
  std::atomic<uint64_t> kept{0};  // bytes of partial files continued, counted into progress but not fetched
  HttpSession* session = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  std::atomic<size_t> next{0};  // the next transfer a thread takes
  std::mutex lock;
  std::condition_variable changed;
};

// Fetches one file whole into its partial file and verifies it. A file that
// is not verified leaves no partial file behind, but for a large one with a
// resume record, and one with a chunk list, which is kept as it is (and cut
// into its list on the way).
void FetchWhole(TransferRun* run, Transfer* transfer) {
  const ManifestEntry& entry = *transfer->entry;
  const bool listed = transfer->plan->keep_partial;
  const bool resumable = entry.size >= kResumeMinBytes && !listed;
  ChunkListBuilder chunks;
  if (listed) StartChunkList(&chunks, ChunkRuleForSize(entry.size));
  Sha256Stream digest;
  Sha256Begin(&digest);
  HttpResume resume;
  HANDLE file = resumable ? OpenKeptPartial(transfer->partial, entry, &digest, &resume) : INVALID_HANDLE_VALUE;
  // A record stands only for bytes nobody has touched since: a run killed
  // while it continues leaves a partial file without one, which goes.
  DeleteFileW(RecordPath(transfer->partial).c_str());
  if (file == INVALID_HANDLE_VALUE) {
    Sha256Begin(&digest);
    resume = HttpResume();
    file = CreatePartial(transfer->partial, transfer->target);
  }
  if (file == INVALID_HANDLE_VALUE) {
    transfer->step = InstallStep::kWriteFailed;
    transfer->write_error = GetLastError();
    transfer->not_created = true;
    return;
  }
  const WorkerContext context{run->progress, &transfer->stop, nullptr};
  uint64_t received = resume.from;
  run->progress->fetch_add(resume.from);
  run->kept.fetch_add(resume.from);
  bool whole = false;     // the server sent the whole file after all
  bool restarted = false;
  std::wstring validator;
  DWORD error = 0;
  const bool transferred =
      HttpGetRestOn(run->session, context, transfer->url, entry.size, kHttpPieceBytes, resume, &whole, &validator,
                    [&](const unsigned char* data, uint32_t count) {
                      if (whole && resume.from > 0 && !restarted) {  // changed on the server: start from nothing
                        restarted = true;
                        LARGE_INTEGER start = {};
                        if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
                          error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
                          return false;
                        }
                        Sha256Begin(&digest);
                        run->progress->fetch_sub(received);
                        run->kept.fetch_sub(resume.from);
                        received = 0;
                      }
                      if (count > entry.size - received) {
                        transfer->too_long = true;  // longer than the manifest says
                        return false;
                      }
                      if (!WriteAll(file, data, count, &error)) return false;
                      Sha256Add(&digest, data, count);
                      if (listed) AddToChunkList(&chunks, data, count);
                      received += count;
                      run->progress->fetch_add(count);
                      return true;
                    });
  transfer->all_bytes = transferred && received == entry.size;
  transfer->transferred = transferred;
  transfer->received = received;
  bool good = transfer->all_bytes && Sha256FinishHex(&digest) == entry.hash;
  // Its data must be on disk before the move puts it under its final name,
  // and before a record vouches for it.
  const bool keep = !good && resumable && !transferred && error == 0 && received > 0 && !validator.empty();
  if ((good || keep) && !FlushFileBuffers(file)) {
    error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    good = false;
  }
  if (!CloseHandle(file) && good) {
    error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    good = false;
  }
  if (!good && keep && error == 0) KeepPartial(transfer->partial, entry.hash, validator);
  else if (!good && (!listed || received == 0)) DeleteFileW(transfer->partial.c_str());
  if (good && listed) {
    FinishChunkList(&chunks);
    KeepChunkList(entry.hash, chunks.list);
  }
  transfer->verified = good;
  transfer->write_error = error;
  transfer->step = good ? InstallStep::kInstalled : error != 0 ? InstallStep::kWriteFailed : InstallStep::kBadDownload;
}

// Puts one file together from its chunk list (chunk_download.h) into its
// partial file, writing on this thread; kept, cut to its verified chunks,
// when it does not end verified. A server without byte ranges gets the
// whole download instead.
void FetchByChunks(TransferRun* run, Transfer* transfer) {
  const ManifestEntry& entry = *transfer->entry;
  const DownloadPlan& plan = *transfer->plan;
  ChunkList wanted;
  ChunkList installed;
  if (!LoadKeptChunkList(entry.hash, &wanted) || wanted.file_size != entry.size) {
    RunLog("chunk list of %s could not be read back; the file is fetched whole", LogText(Utf8ToWide(entry.path)).c_str());
    return FetchWhole(run, transfer);
  }
  if (!plan.installed_hash.empty() && !LoadKeptChunkList(plan.installed_hash, &installed)) installed = ChunkList();
  const HANDLE file = CreatePartial(transfer->partial, transfer->target, true);
  if (file == INVALID_HANDLE_VALUE) {
    transfer->step = InstallStep::kWriteFailed;
    transfer->write_error = GetLastError();
    transfer->not_created = true;
    return;
  }
  DeleteFileW(RecordPath(transfer->partial).c_str());  // the chunk list says what of it counts
  const WorkerContext context{run->progress, &transfer->stop, nullptr};
  HeldChunks held;
  held.chunks = plan.held_chunks;
  held.bytes = plan.held_bytes;
  held.digest = plan.held_digest;
  FileStamp now;
  if (!GetFileStamp(transfer->partial, &now) || now.size != plan.partial_stamp.size ||
      now.mtime != plan.partial_stamp.mtime)
    CountHeldChunks(context, file, wanted, &held);
  DWORD error = 0;
  LARGE_INTEGER end = {};
  end.QuadPart = static_cast<LONGLONG>(held.bytes);
  if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
    error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
  ScopedHandle local;
  if (!installed.chunks.empty())
    local.handle = CreateFileW(transfer->target.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  const ChunkLookup lookup = LookUpChunks(installed);
  installed = ChunkList();  // the lookup holds all of it that is needed
  Sha256Stream digest = held.digest;
  AssemblyResult result;
  if (error == 0) {
    result = AssembleFromChunks(run->session, context, transfer->url, wanted, local.valid() ? &lookup : nullptr,
                                local.handle, held, [&](const unsigned char* data, uint32_t count, bool fetched) {
                                  if (!WriteAll(file, data, count, &error)) return false;
                                  Sha256Add(&digest, data, count);
                                  if (fetched) run->progress->fetch_add(count);
                                  return true;
                                });
  }
  local.Close();
  transfer->received = result.verified_bytes;
  transfer->all_bytes = result.outcome == AssemblyOutcome::kDone && result.verified_bytes == entry.size;
  bool good = error == 0 && transfer->all_bytes && Sha256FinishHex(&digest) == entry.hash;
  if (good && !FlushFileBuffers(file)) {
    error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    good = false;
  }
  if (!good) {  // kept for the next run, as far as its chunks are verified
    end.QuadPart = static_cast<LONGLONG>(result.verified_bytes);
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
  }
  if (!CloseHandle(file) && good) {
    error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    good = false;
  }
  if (!good && result.verified_bytes == 0) DeleteFileW(transfer->partial.c_str());
  // Chunks that the server's bytes do not match, a host without ranges, or
  // a list that is not the file's: fetched whole, as if it had no list.
  const char* whole_instead = nullptr;
  if (result.outcome == AssemblyOutcome::kNoRanges || result.outcome == AssemblyOutcome::kBadChunk)
    whole_instead = result.cause.c_str();
  else if (transfer->all_bytes && !good && error == 0)
    whole_instead = "put together from its chunk list, it does not match the manifest's digest";
  if (whole_instead != nullptr && error == 0 && !transfer->stop.load()) {
    RunLog("chunks of %s: %s; the file is fetched whole", LogText(Utf8ToWide(entry.path)).c_str(), whole_instead);
    worker_status.bytes_total.fetch_add(entry.size);  // the size shown is what comes from the server
    return FetchWhole(run, transfer);
  }
  if (result.outcome == AssemblyOutcome::kTransferFailed && !transfer->stop.load())
    LogFileFailure(entry.path, transfer->url, result.cause + "; " + std::to_string(result.verified_chunks) + " of " +
                                                  std::to_string(wanted.chunks.size()) + " chunks kept for the next run");
  transfer->chunk_failure_logged = !good;
  transfer->verified = good;
  transfer->write_error = error;
  transfer->step = good ? InstallStep::kInstalled : error != 0 ? InstallStep::kWriteFailed : InstallStep::kBadDownload;
}

void Fetch(TransferRun* run, Transfer* transfer) {
  if (transfer->plan->chunked) FetchByChunks(run, transfer);
  else FetchWhole(run, transfer);
}

void MarkDone(TransferRun* run, Transfer* transfer) {
  {
    std::lock_guard<std::mutex> hold(run->lock);
    transfer->done = true;
  }
  run->changed.notify_all();
}

// Takes the next file until none is left. One that was told to stop before
// it started is not fetched at all.
void TransferLoop(TransferRun* run) {
  for (;;) {
    const size_t index = run->next.fetch_add(1);
    if (index >= run->transfers.size()) return;
    Transfer* transfer = run->transfers[index].get();
    if (!transfer->stop.load()) Fetch(run, transfer);
    MarkDone(run, transfer);
  }
}

// Waits until a file is done; false when the cancel flag was set first.
bool AwaitTransfer(const WorkerContext& context, TransferRun* run, Transfer* transfer, bool inline_fetch) {
  if (inline_fetch) {  // no thread could be made: the worker thread fetches in turn
    const size_t index = run->next.fetch_add(1);
    if (index < run->transfers.size()) {
      Fetch(run, run->transfers[index].get());
      MarkDone(run, run->transfers[index].get());
    }
  }
  std::unique_lock<std::mutex> hold(run->lock);
  while (!transfer->done) {
    if (context.cancel->load()) return false;
    run->changed.wait_for(hold, std::chrono::milliseconds(kCancelLookMs));
  }
  return !context.cancel->load();
}

// Stops every transfer after `first`, waits for all threads, and removes
// the partial files of verified files that will not be installed now.
void StopAfter(TransferRun* run, size_t first, std::vector<std::thread>* threads) {
  for (size_t i = first; i < run->transfers.size(); ++i) run->transfers[i]->stop.store(true);
  for (std::thread& thread : *threads) thread.join();
  threads->clear();
  for (size_t i = first; i < run->transfers.size(); ++i) {
    const Transfer& transfer = *run->transfers[i];
    // A verified file with a chunk list stays: the next run finds all its chunks there.
    if (transfer.done && transfer.verified && !transfer.plan->keep_partial) DeleteFileW(transfer.partial.c_str());
  }
}

}  // namespace

bool IsResumablePartial(const ManifestEntry& entry, const std::wstring& partial, std::wstring* validator) {
  std::string digest;
  std::wstring kept_validator;
  if (worker_transfers <= 1 || entry.size < kResumeMinBytes || !ReadRecord(partial, &digest, &kept_validator) ||
      digest != entry.hash)
    return false;
  if (validator) *validator = kept_validator;
  return true;
}

DownloadOutcome DownloadAllAtOnce(const WorkerContext& context, const std::vector<DownloadPlan>& plans,
                                  const PatchSource& source, size_t transfers, HashCache* cache,
                                  bool* self_updated, uint64_t* kept_bytes) {
  TransferRun run;
  run.progress = context.progress;
  run.session = OpenHttpSession();  // without one, each file opens a session of its own
  for (const DownloadPlan& plan : plans) {
    const ManifestEntry* entry = plan.entry;
    std::unique_ptr<Transfer> transfer(new Transfer);
    transfer->entry = entry;
    transfer->plan = &plan;
    transfer->url = PatchFileUrl(source, *entry);
    transfer->target = ExtendedPath(GameFilePath(entry->path));
    transfer->partial = transfer->target + kPartialSuffix;
    run.transfers.push_back(std::move(transfer));
  }
  std::vector<std::thread> threads;
  for (size_t i = 0; i < transfers && i < plans.size(); ++i) {
    try {
      threads.emplace_back(TransferLoop, &run);
    } catch (const std::system_error&) {
      break;  // fewer at once, the same result
    }
  }
  const bool inline_fetch = threads.empty();

  DownloadOutcome outcome = DownloadOutcome::kInstalled;
  for (size_t j = 0; j < run.transfers.size(); ++j) {
    Transfer& transfer = *run.transfers[j];
    worker_status.current_file.store(static_cast<uint32_t>(j + 1));
    SetStatusText(BareFileName(transfer.entry->path));
    if (!AwaitTransfer(context, &run, &transfer, inline_fetch)) {
      StopAfter(&run, 0, &threads);
      outcome = DownloadOutcome::kCancelled;
      break;
    }
    InstallResult result;
    result.manifest_path = transfer.entry->path;
    result.url = transfer.url;
    result.step = transfer.step;
    result.write_error = transfer.write_error;
    if (transfer.verified) {
      const bool is_launcher = IsLauncherTarget(transfer.target);
      switch (InstallVerifiedFile(transfer.partial, transfer.target, is_launcher, &result.write_error)) {
        case InstallOutcome::kLauncherNotMoved:
          result.step = InstallStep::kLauncherNotMoved;
          break;
        case InstallOutcome::kNotReplaced:
          result.step = InstallStep::kNotReplaced;
          break;
        case InstallOutcome::kInstalled:
          if (is_launcher) *self_updated = true;
          FileStamp stamp;
          if (GetFileStamp(transfer.target, &stamp))
            (*cache)[transfer.entry->path] = HashCacheEntry{stamp.size, stamp.mtime, transfer.entry->hash};
          continue;
      }
    }
    StopAfter(&run, j + 1, &threads);
    if (context.cancel->load()) {
      outcome = DownloadOutcome::kCancelled;
    } else {
      const std::string& path = transfer.entry->path;
      const std::string sizes = std::to_string(transfer.received) + " of " + std::to_string(transfer.entry->size) + " bytes";
      if (transfer.not_created) {
        LogFileFailure(path, transfer.url, ErrorCause("partial file not created", transfer.write_error));
        SetStatusText(CreateFailureText(transfer.write_error, path));
      } else {
        if (result.step == InstallStep::kBadDownload && !transfer.all_bytes && !transfer.chunk_failure_logged)
          // A body that ended early came with no fault of the request: the
          // line says so itself; a request that failed has its http line.
          LogFileFailure(path, transfer.url,
                         transfer.too_long      ? "size mismatch: longer than the manifest's " +
                                                      std::to_string(transfer.entry->size) + " bytes"
                         : transfer.transferred ? "size mismatch: " + sizes
                                                : "transfer failed after " + sizes + " (the http line says why)");
        result.transferred = transfer.all_bytes;
        SetInstallFailureText(result);
      }
      outcome = DownloadOutcome::kFailed;
    }
    break;
  }
  for (std::thread& thread : threads) thread.join();
  CloseHttpSession(run.session);
  if (kept_bytes) *kept_bytes = run.kept.load();
  return outcome;
}
