// The download phase with several files in flight, for builds whose
// KORVAN_TRANSFERS setting is above 1: on a link with a long round trip a
// small file costs a round trip or more whatever its size, so one file at a
// time leaves the link idle. Each transfer thread streams one file into its
// partial file, hashing as it goes, over the run's one HTTP session (whose
// connections are reused); the worker thread installs the verified files
// strictly in list order. Memory is one read buffer per transfer thread.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/paths.h"
#include "update/content_hash.h"
#include "update/http_client.h"
#include "update/local_file_check.h"
#include "update/worker.h"
#include "update/worker_status.h"
#include "update/worker_steps.h"

namespace {

constexpr DWORD kCancelLookMs = 50;  // how often the worker thread looks at the cancel flag while it waits

// One listed file. Its transfer thread writes the fields below `done`, then
// sets `done` under the run's lock; the worker thread reads them after that.
struct Transfer {
  const ManifestEntry* entry = nullptr;
  std::wstring partial;
  std::wstring target;
  std::atomic<bool> stop{false};  // set by the worker thread: give up at the next block
  bool done = false;              // under TransferRun::lock
  bool verified = false;          // size and digest match and the data is flushed to disk
  InstallStep step = InstallStep::kBadDownload;  // why not, when not verified
  DWORD write_error = 0;
  bool not_created = false;  // the partial file could not be created
};

struct TransferRun {
  std::atomic<uint64_t>* progress = nullptr;
  HttpSession* session = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  std::atomic<size_t> next{0};  // the next transfer a thread takes
  std::mutex lock;
  std::condition_variable changed;
};

// Fetches one file into its partial file and verifies it. A file that is
// not verified leaves no partial file behind.
void Fetch(TransferRun* run, Transfer* transfer) {
  const ManifestEntry& entry = *transfer->entry;
  const HANDLE file = CreatePartial(transfer->partial, transfer->target);
  if (file == INVALID_HANDLE_VALUE) {
    transfer->step = InstallStep::kWriteFailed;
    transfer->write_error = GetLastError();
    transfer->not_created = true;
    return;
  }
  const WorkerContext context{run->progress, &transfer->stop, nullptr};
  Sha256Stream digest;
  Sha256Begin(&digest);
  uint64_t received = 0;
  DWORD error = 0;
  const bool transferred =
      HttpGetPiecesOn(run->session, context, FileUrl(entry), entry.size, kHttpPieceBytes,
                      [&](const unsigned char* data, uint32_t count) {
                        if (count > entry.size - received) return false;  // longer than the manifest says
                        if (!WriteAll(file, data, count, &error)) return false;
                        Sha256Add(&digest, data, count);
                        received += count;
                        run->progress->fetch_add(count);
                        return true;
                      });
  bool good = transferred && received == entry.size && Sha256FinishHex(&digest) == entry.hash;
  // Its data must be on disk before the move puts it under its final name.
  if (good && !FlushFileBuffers(file)) {
    error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    good = false;
  }
  if (!CloseHandle(file) && good) {
    error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    good = false;
  }
  if (!good) DeleteFileW(transfer->partial.c_str());
  transfer->verified = good;
  transfer->write_error = error;
  transfer->step = good ? InstallStep::kInstalled : error != 0 ? InstallStep::kWriteFailed : InstallStep::kBadDownload;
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
    if (transfer.done && transfer.verified) DeleteFileW(transfer.partial.c_str());
  }
}

}  // namespace

DownloadOutcome DownloadAllAtOnce(const WorkerContext& context, const std::vector<const ManifestEntry*>& entries,
                                  size_t transfers, HashCache* cache, bool* self_updated) {
  TransferRun run;
  run.progress = context.progress;
  run.session = OpenHttpSession();  // without one, each file opens a session of its own
  for (const ManifestEntry* entry : entries) {
    std::unique_ptr<Transfer> transfer(new Transfer);
    transfer->entry = entry;
    transfer->target = ExtendedPath(GameFilePath(entry->path));
    transfer->partial = transfer->target + kPartialSuffix;
    run.transfers.push_back(std::move(transfer));
  }
  std::vector<std::thread> threads;
  for (size_t i = 0; i < transfers && i < entries.size(); ++i) {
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
    result.step = transfer.step;
    result.write_error = transfer.write_error;
    if (transfer.verified) {
      const bool is_launcher = IsLauncherTarget(transfer.target);
      switch (InstallVerifiedFile(transfer.partial, transfer.target, is_launcher)) {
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
      if (transfer.not_created) SetStatusText(CreateFailureText(transfer.write_error, transfer.entry->path));
      else SetInstallFailureText(result);
      outcome = DownloadOutcome::kFailed;
    }
    break;
  }
  for (std::thread& thread : threads) thread.join();
  CloseHttpSession(run.session);
  return outcome;
}
