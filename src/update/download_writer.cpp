#include "update/download_writer.h"

#include <cstring>
#include <system_error>

#include "update/worker_status.h"

namespace {

// A write may take fewer bytes than asked (a disk filling up can do that);
// the rest is written again until the system refuses with a reason.
bool WriteAll(HANDLE file, const unsigned char* data, uint32_t count, DWORD* error) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, count, &written, nullptr)) {
      *error = GetLastError();
      return false;
    }
    if (written == 0) {
      *error = ERROR_WRITE_FAULT;
      return false;
    }
    data += written;
    count -= written;
  }
  return true;
}

// Writes one slot and feeds it to the digest. Progress counts bytes that are
// on their way to disk, not bytes merely received, so the bar never runs
// ahead of the file.
void WriteSlot(DownloadWriter* writer, const unsigned char* data, uint32_t count) {
  if (worker_status.cancel_requested.load()) {
    writer->failed.store(true);
    return;
  }
  DWORD error = 0;
  if (!WriteAll(writer->file, data, count, &error)) {
    writer->write_error.store(error != 0 ? error : ERROR_WRITE_FAULT);
    writer->failed.store(true);
    return;
  }
  Sha256Add(&writer->digest, data, count);
  worker_status.bytes_done.fetch_add(count);
}

void HelperLoop(DownloadWriter* writer) {
  for (;;) {
    unsigned char* slot = nullptr;
    uint32_t count = 0;
    bool write = false;
    {
      std::unique_lock<std::mutex> hold(writer->lock);
      writer->changed.wait(hold, [writer] { return writer->ready_count > 0 || writer->closing; });
      if (writer->ready_count == 0) return;  // closing, and everything handed over is done
      slot = writer->ready[writer->ready_first];
      count = writer->ready_bytes[writer->ready_first];
      writer->ready_first = (writer->ready_first + 1) % kWriterSlots;
      --writer->ready_count;
      write = !writer->discard && !writer->failed.load();
    }
    if (write) WriteSlot(writer, slot, count);
    {
      std::lock_guard<std::mutex> hold(writer->lock);
      writer->spare[writer->spare_count++] = slot;
    }
    writer->changed.notify_all();
  }
}

// True when the helper runs; starts it the first time it is needed.
bool HelperRunning(DownloadWriter* writer) {
  if (writer->helper.joinable()) return true;
  if (writer->no_helper) return false;
  try {
    writer->helper = std::thread(HelperLoop, writer);
  } catch (const std::system_error&) {
    writer->no_helper = true;  // slower but the same result: every slot is written in line
    return false;
  }
  return true;
}

void HandOver(DownloadWriter* writer) {
  if (!HelperRunning(writer)) {
    WriteSlot(writer, writer->filling, writer->filling_bytes);
    writer->filling_bytes = 0;
    writer->handed_over_ms = GetTickCount64();
    return;
  }
  {
    std::lock_guard<std::mutex> hold(writer->lock);
    const size_t at = (writer->ready_first + writer->ready_count) % kWriterSlots;
    writer->ready[at] = writer->filling;
    writer->ready_bytes[at] = writer->filling_bytes;
    ++writer->ready_count;
  }
  writer->changed.notify_all();
  writer->filling = nullptr;
  writer->filling_bytes = 0;
  writer->handed_over_ms = GetTickCount64();
  writer->handed_over_any = true;
}

// Waits until the helper gives a slot back. Every slot handed over comes back,
// written or dropped, so this never waits for ever.
void TakeSpare(DownloadWriter* writer) {
  std::unique_lock<std::mutex> hold(writer->lock);
  writer->changed.wait(hold, [writer] { return writer->spare_count > 0; });
  writer->filling = writer->spare[--writer->spare_count];
  writer->filling_bytes = 0;
}

// Waits until everything handed over is written or dropped, then gives the
// filling slot back too: the writer holds nothing of this file afterwards.
void DrainQueue(DownloadWriter* writer, bool keep) {
  std::unique_lock<std::mutex> hold(writer->lock);
  if (!keep) writer->discard = true;
  writer->changed.notify_all();
  writer->changed.wait(hold, [writer] { return writer->ready_count == 0 && writer->spare_count + (writer->filling ? 1 : 0) == kWriterSlots; });
  writer->discard = false;
  if (writer->filling) writer->spare[writer->spare_count++] = writer->filling;
  writer->filling = nullptr;
  writer->filling_bytes = 0;
}

}  // namespace

DownloadWriter::~DownloadWriter() {
  if (!helper.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(lock);
    closing = true;
    discard = true;
  }
  changed.notify_all();
  helper.join();
}

void StartDownloadFile(DownloadWriter* writer, HANDLE file) {
  if (!writer->storage) {
    writer->storage.reset(new unsigned char[size_t{kWriterSlotBytes} * kWriterSlots]);
    std::lock_guard<std::mutex> hold(writer->lock);
    for (size_t i = 0; i < kWriterSlots; ++i)
      writer->spare[writer->spare_count++] = writer->storage.get() + i * kWriterSlotBytes;
  }
  writer->file = file;
  writer->failed.store(false);
  writer->write_error.store(0);
  writer->handed_over_any = false;
  writer->handed_over_ms = GetTickCount64();
  Sha256Begin(&writer->digest);
}

bool AddToDownload(DownloadWriter* writer, const unsigned char* data, uint32_t count) {
  if (writer->failed.load()) return false;
  while (count > 0) {
    if (!writer->filling) TakeSpare(writer);
    const uint32_t room = kWriterSlotBytes - writer->filling_bytes;
    const uint32_t take = count < room ? count : room;
    std::memcpy(writer->filling + writer->filling_bytes, data, take);
    writer->filling_bytes += take;
    data += take;
    count -= take;
    if (writer->filling_bytes == kWriterSlotBytes) HandOver(writer);
  }
  if (writer->filling_bytes > 0 && GetTickCount64() - writer->handed_over_ms >= kWriterHandOverMs)
    HandOver(writer);
  return !writer->failed.load();
}

bool FinishDownloadFile(DownloadWriter* writer, bool keep, std::string* digest_hex) {
  if (keep && writer->filling_bytes > 0 && !writer->failed.load()) {
    // A file that never went to the helper is written here: no thread wakes
    // for a file that fits in one slot.
    if (writer->handed_over_any) {
      HandOver(writer);
    } else {
      WriteSlot(writer, writer->filling, writer->filling_bytes);
      writer->filling_bytes = 0;
    }
  }
  DrainQueue(writer, keep);
  *digest_hex = Sha256FinishHex(&writer->digest);
  writer->file = nullptr;
  return keep && !writer->failed.load();
}
