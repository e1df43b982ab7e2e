#include "update/download_writer.h"

#include <cstring>
#include <system_error>

#include "update/worker_status.h"

namespace {

// Writes one slot and feeds it to the digest. Progress counts bytes that are
// on their way to disk, not bytes merely received, so the bar never runs
// ahead of the file.
bool WriteSlot(DownloadWriter* writer, const unsigned char* data, uint32_t count) {
  DWORD written = 0;
  if (!WriteFile(writer->file, data, count, &written, nullptr) || written != count) return false;
  Sha256Add(&writer->digest, data, count);
  worker_status.bytes_done.fetch_add(count);
  return true;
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
    // A cancel stops the writing at once; the worker sees it between blocks.
    if (write && worker_status.cancel_requested.load()) {
      writer->failed.store(true);
      write = false;
    }
    if (write && !WriteSlot(writer, slot, count)) writer->failed.store(true);
    {
      std::lock_guard<std::mutex> hold(writer->lock);
      writer->spare[writer->spare_count++] = slot;
    }
    writer->changed.notify_all();
  }
}

void HandOver(DownloadWriter* writer) {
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
}

// Waits until the helper gives a slot back. Every slot handed over comes back,
// written or dropped, so this never waits for ever.
void TakeSpare(DownloadWriter* writer) {
  std::unique_lock<std::mutex> hold(writer->lock);
  writer->changed.wait(hold, [writer] { return writer->spare_count > 0; });
  writer->filling = writer->spare[--writer->spare_count];
  writer->filling_bytes = 0;
}

void StopHelper(DownloadWriter* writer, bool keep) {
  if (!writer->helper.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(writer->lock);
    writer->closing = true;
    if (!keep) writer->discard = true;
  }
  writer->changed.notify_all();
  writer->helper.join();
}

}  // namespace

DownloadWriter::~DownloadWriter() { StopHelper(this, false); }

void StartDownloadWriter(DownloadWriter* writer, HANDLE file) {
  writer->file = file;
  Sha256Begin(&writer->digest);
  writer->storage.reset(new unsigned char[size_t{kWriterSlotBytes} * kWriterSlots]);
  for (size_t i = 0; i < kWriterSlots; ++i)
    writer->spare[writer->spare_count++] = writer->storage.get() + i * kWriterSlotBytes;
  writer->handed_over_ms = GetTickCount64();
  try {
    writer->helper = std::thread(HelperLoop, writer);
  } catch (const std::system_error&) {
    // No helper: AddToDownload writes in line, slower but the same result.
  }
}

bool AddToDownload(DownloadWriter* writer, const unsigned char* data, uint32_t count) {
  if (writer->failed.load()) return false;
  if (!writer->helper.joinable()) {
    if (worker_status.cancel_requested.load() || !WriteSlot(writer, data, count)) writer->failed.store(true);
    return !writer->failed.load();
  }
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
  if (writer->filling && GetTickCount64() - writer->handed_over_ms >= kWriterHandOverMs) HandOver(writer);
  return !writer->failed.load();
}

bool FinishDownloadWriter(DownloadWriter* writer, bool keep, std::string* digest_hex) {
  if (keep && writer->filling && writer->helper.joinable()) HandOver(writer);
  StopHelper(writer, keep);
  *digest_hex = Sha256FinishHex(&writer->digest);
  return keep && !writer->failed.load();
}
