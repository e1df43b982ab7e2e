#pragma once
// Writes downloads into their partial files and installs them on a helper
// thread, so the worker thread goes straight back to receiving. Hashing is
// slower than a fast link delivers, and the flush that must precede every
// move costs more than fetching a small file: done in line, either would set
// the pace.
//
// One writer serves a whole run: its slots are allocated once and its helper
// thread starts with the first file. The worker copies each received block
// into one of a few fixed slots and hands full slots over in order; after a
// file's last block it queues that file's install job. The helper writes,
// hashes and counts each slot and gives it back; at an install job it checks
// the digest, flushes, closes and moves the partial file over its target,
// and records the result. Files are installed strictly in order, and after
// the first failure (or a cancel) every later file is dropped: its partial
// file is closed and deleted, never moved. Memory is the slots, whatever the
// file sizes. Only the worker thread calls these functions.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "update/chunk_list.h"
#include "update/content_hash.h"
#include "update/local_file_check.h"
#include "update/worker_context.h"

inline constexpr uint32_t kWriterSlotBytes = 262144;
inline constexpr size_t kWriterSlots = 8;  // 2 MiB in all
// A slot that is not full is still handed over after this long, so a slow
// link keeps the progress bar moving.
inline constexpr ULONGLONG kWriterHandOverMs = 50;
// Received files waiting for their install at most, each with its open file.
inline constexpr size_t kWriterPendingInstalls = 16;

// A received file, queued behind its last block.
struct InstallJob {
  HANDLE file = nullptr;  // the partial file; the helper closes it
  std::wstring partial;
  std::wstring target;
  std::string manifest_path;
  std::wstring url;        // where its bytes came from, for the run log
  std::string hash;        // the manifest's digest
  uint64_t size = 0;       // the manifest's size
  bool transferred = false;  // the transfer ended well with exactly `size` bytes
  bool is_launcher = false;  // the running launcher's own file (moved aside first)
  // A partial file that is not installed is kept for the next run, cut to
  // its first keep_bytes (at most what was written), instead of deleted:
  // the next run uses only what of it matches the chunk list.
  bool keep_partial = false;
  uint64_t keep_bytes = UINT64_MAX;
  // Given up for another way of fetching the file in this run: neither
  // installed nor a failure.
  bool abandoned = false;
};

// How a file's bytes begin, set before its first block: the chunks held at
// the start of a partial file that is being continued (already on disk and
// in `digest`), and whether the bytes are to be cut into their chunk list on
// the way (kept once the file is installed).
struct DownloadStart {
  uint64_t held_bytes = 0;
  Sha256Stream digest;  // of the held bytes; begun even when there are none
  bool cut = false;
  ChunkRule rule;
};

enum class InstallStep {
  kInstalled,
  kBadDownload,       // incomplete, too long or the wrong digest
  kWriteFailed,       // writing or flushing the partial file failed (write_error says why)
  kLauncherNotMoved,  // the running executable could not be moved aside
  kNotReplaced,       // the verified file could not take the target's place
  kCancelled,         // the cancel flag was set: dropped
  kDropped,           // an earlier file failed: dropped
  kAbandoned,         // the job was abandoned (InstallJob::abandoned): nothing failed
};

struct InstallResult {
  std::string manifest_path;
  std::wstring url;
  InstallStep step = InstallStep::kDropped;
  DWORD write_error = 0;     // also the failed move's code for kLauncherNotMoved and kNotReplaced
  bool transferred = false;  // the job's: a bad download with all its bytes has the wrong digest
  bool is_launcher = false;
  bool has_stamp = false;  // the installed target's stamp could be read
  FileStamp stamp;
  std::string hash;
};

struct DownloadWriter {
  // The run's: the helper adds written bytes to its progress and stops at its cancel flag.
  const WorkerContext context;

  // A queued slot of bytes, the start of a file (start set) or its end (job set).
  struct Item {
    unsigned char* slot = nullptr;
    uint32_t bytes = 0;
    uint32_t counted = 0;   // of them, the bytes that count as progress
    HANDLE file = nullptr;  // the partial file the slot belongs to
    std::unique_ptr<InstallJob> job;
    std::unique_ptr<DownloadStart> start;
  };

  // Between the two threads, under `lock`; `changed` wakes either side.
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Item> queue;
  unsigned char* spare[kWriterSlots] = {};
  size_t spare_count = 0;
  size_t installs_pending = 0;         // install jobs queued or being done
  std::vector<InstallResult> results;  // done, in file order, until the worker takes them
  bool closing = false;  // the run is over: finish the queue and end
  bool stopped = false;  // a file failed or a cancel came: drop everything after it
  // Set with `stopped`, read by the worker at every block: stop receiving.
  std::atomic<bool> failed{false};

  // The helper's side: the file whose slots it is writing.
  Sha256Stream digest;
  uint64_t written = 0;
  bool cutting = false;
  ChunkListBuilder chunks;
  bool file_failed = false;
  DWORD file_error = 0;  // the system's error code of the failed write

  // The worker's side only.
  HANDLE file = nullptr;  // the partial file being received
  unsigned char* filling = nullptr;
  uint32_t filling_bytes = 0;
  uint32_t filling_counted = 0;
  uint64_t file_bytes = 0;  // of the file being received, added so far
  ULONGLONG handed_over_ms = 0;

  std::unique_ptr<unsigned char[]> storage;
  std::thread helper;      // not joinable: not started yet, or no thread could be made
  bool no_helper = false;  // a thread could not be made: everything is done in line

  explicit DownloadWriter(const WorkerContext& run) : context(run) {}
  DownloadWriter(const DownloadWriter&) = delete;
  DownloadWriter& operator=(const DownloadWriter&) = delete;
  ~DownloadWriter();  // drops what is still queued (partial files deleted) and ends the helper
};

// Writes all of the bytes: a write may take fewer than asked (a disk filling
// up can do that), and the rest is written again until the system refuses;
// *error then holds its reason.
bool WriteAll(HANDLE file, const unsigned char* data, uint32_t count, DWORD* error);

// Before each file's first block, with its open partial file, at now_ms
// (the caller's tick count, as for AddToDownload). Without a start the file
// begins at its first byte and is not cut; a continued file's handle must
// be positioned after its held bytes.
void StartDownloadFile(DownloadWriter* writer, HANDLE file, ULONGLONG now_ms, const DownloadStart* start = nullptr);

// Takes one received block in order, at now_ms on the caller's clock in
// milliseconds. May wait for a free slot. False once the writer has stopped
// (a write or an earlier install failed, or a cancel came): the transfer
// should stop. A slot is handed over when the file reaches a multiple of
// kWriterSlotBytes, or on the first block kWriterHandOverMs after the last
// hand-over.
// Bytes that are not `counted` (copied from the installed file, not fetched)
// are written like the others but add nothing to the progress, which counts
// what comes from the server.
bool AddToDownload(DownloadWriter* writer, const unsigned char* data, uint32_t count, ULONGLONG now_ms,
                   bool counted = true);

// Queues the install of the file whose blocks were just added. May wait
// while kWriterPendingInstalls files are already waiting.
void QueueInstall(DownloadWriter* writer, std::unique_ptr<InstallJob> job);

// The results of the installs done so far, in file order; with wait, only
// once every queued install is done.
std::vector<InstallResult> TakeInstallResults(DownloadWriter* writer, bool wait);
