#pragma once
// Writes downloads into their partial files and digests on a helper thread,
// so the worker thread goes straight back to receiving. Hashing alone is
// slower than a fast link delivers; done in line it would set the pace.
//
// One writer serves a whole run, file after file: its slots are allocated
// once, and its helper thread starts the first time a file needs it and
// then stays until the run ends. A file that fits in one slot never needs
// it: its block is written in line when the file is finished.
//
// The worker copies each received block into one of a few fixed slots and
// hands full slots over in order; the helper writes, hashes and counts each
// slot, then gives it back. Memory is the slots and nothing else, whatever
// the file size. Only the worker thread calls these functions.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "update/content_hash.h"

inline constexpr uint32_t kWriterSlotBytes = 262144;
inline constexpr size_t kWriterSlots = 8;  // 2 MiB in all
// A slot that is not full is still handed over after this long, so a slow
// link keeps the progress bar moving.
inline constexpr ULONGLONG kWriterHandOverMs = 50;

struct DownloadWriter {
  HANDLE file = nullptr;  // the open partial file of the current download; owned by the caller

  // Between the two threads, under `lock`; `changed` wakes either side.
  std::mutex lock;
  std::condition_variable changed;
  unsigned char* ready[kWriterSlots] = {};  // handed over, oldest at ready_first
  uint32_t ready_bytes[kWriterSlots] = {};
  size_t ready_first = 0;
  size_t ready_count = 0;
  unsigned char* spare[kWriterSlots] = {};
  size_t spare_count = 0;
  bool closing = false;  // the run is over: finish the queue and end
  bool discard = false;  // this download is lost anyway: drop the queue unwritten
  // Set by whoever writes when a write failed or a cancel stopped it: the
  // partial file no longer holds the body. Read by the worker at every block.
  std::atomic<bool> failed{false};
  // The system's error code of the failed write, 0 when a cancel stopped it.
  // Written before `failed` is set; read by the worker once the file is finished.
  std::atomic<DWORD> write_error{0};

  // The worker's side only.
  unsigned char* filling = nullptr;
  uint32_t filling_bytes = 0;
  ULONGLONG handed_over_ms = 0;
  bool handed_over_any = false;  // some of this file went to the helper

  // The helper's side while it writes; the worker's once every slot is back.
  Sha256Stream digest;

  std::unique_ptr<unsigned char[]> storage;
  std::thread helper;  // not joinable: not needed yet, or no thread could be made
  bool no_helper = false;  // a thread could not be made: everything is written in line

  DownloadWriter() = default;
  DownloadWriter(const DownloadWriter&) = delete;
  DownloadWriter& operator=(const DownloadWriter&) = delete;
  ~DownloadWriter();  // drops whatever is queued and ends the helper
};

// Begins the digest for one partial file, open for writing.
void StartDownloadFile(DownloadWriter* writer, HANDLE file);

// Takes one received block in order. May wait for a free slot. False once a
// write has failed or a cancel stopped the writing: the transfer should stop.
bool AddToDownload(DownloadWriter* writer, const unsigned char* data, uint32_t count);

// Ends the current file: with keep, after writing everything handed over;
// without, dropping what is still queued. Then finishes the digest. True
// when every block given to AddToDownload reached the file (keep only).
// The writer is ready for the next file afterwards.
bool FinishDownloadFile(DownloadWriter* writer, bool keep, std::string* digest_hex);
