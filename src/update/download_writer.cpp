#include "update/download_writer.h"

#include <cstring>
#include <system_error>
#include <utility>

#include "update/chunk_store.h"
#include "update/worker_steps.h"

bool WriteAll(HANDLE file, const unsigned char* data, uint32_t count, DWORD* error) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, count, &written, nullptr)) {
      *error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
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

namespace {

void Stop(DownloadWriter* writer) {
  std::lock_guard<std::mutex> hold(writer->lock);
  writer->stopped = true;
  writer->failed.store(true);
}

// Writes one slot and feeds it to the digest. Progress counts bytes that are
// on their way to disk, not bytes merely received, so the bar never runs
// ahead of the file.
void WriteSlot(DownloadWriter* writer, HANDLE file, const unsigned char* data, uint32_t count, uint32_t counted) {
  if (writer->file_failed) return;
  if (writer->context.cancel->load()) {
    writer->file_failed = true;
    Stop(writer);
    return;
  }
  DWORD error = 0;
  if (!WriteAll(file, data, count, &error)) {
    writer->file_failed = true;
    writer->file_error = error;
    Stop(writer);
    return;
  }
  Sha256Add(&writer->digest, data, count);
  if (writer->cutting) AddToChunkList(&writer->chunks, data, count);
  writer->written += count;
  writer->context.progress->fetch_add(counted);
}

// Cuts a partial file that is kept for the next run to what may be of use
// there. Its handle is still open for writing.
void SetAsidePartial(HANDLE file, uint64_t bytes) {
  LARGE_INTEGER end = {};
  end.QuadPart = static_cast<LONGLONG>(bytes);
  if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN)) SetEndOfFile(file);
}

// A file's end: only a verified file is worth keeping. Its data must be on
// disk before the move puts it under its final name: otherwise a power cut
// could leave a short file there that the cache then vouches for.
InstallResult Install(DownloadWriter* writer, const InstallJob& job, bool drop) {
  InstallResult result;
  result.manifest_path = job.manifest_path;
  result.url = job.url;
  result.is_launcher = job.is_launcher;
  result.transferred = job.transferred;
  result.hash = job.hash;
  const std::string digest = Sha256FinishHex(&writer->digest);
  const bool cancelled = writer->context.cancel->load();
  bool good = !drop && !cancelled && job.transferred && !writer->file_failed &&
              writer->written == job.size && digest == job.hash;
  DWORD error = writer->file_error;
  if (good && !FlushFileBuffers(job.file)) {
    error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    good = false;
  }
  // A whole file that does not match the manifest is no use to anyone, nor
  // is an empty one.
  const uint64_t keep_bytes = job.keep_bytes < writer->written ? job.keep_bytes : writer->written;
  const bool keep = job.keep_partial && keep_bytes > 0 && !(writer->written == job.size && digest != job.hash);
  if (!good && keep) SetAsidePartial(job.file, keep_bytes);
  const bool closed = CloseHandle(job.file) != FALSE;
  if (job.abandoned && !keep) DeleteFileW(job.partial.c_str());
  if (job.abandoned) {
    result.step = InstallStep::kAbandoned;
    return result;
  }
  if (!good || !closed) {
    if (!keep || !closed) DeleteFileW(job.partial.c_str());
    // A file whose own write failed stopped the writer: it is the failure,
    // not one dropped behind it.
    result.step = cancelled                         ? InstallStep::kCancelled
                  : error != 0                      ? InstallStep::kWriteFailed
                  : drop && !writer->file_failed    ? InstallStep::kDropped
                                                    : InstallStep::kBadDownload;
    result.write_error = error;
    return result;
  }
  switch (InstallVerifiedFile(job.partial, job.target, job.is_launcher, &result.write_error)) {
    case InstallOutcome::kLauncherNotMoved:
      result.step = InstallStep::kLauncherNotMoved;
      return result;
    case InstallOutcome::kNotReplaced:
      result.step = InstallStep::kNotReplaced;
      return result;
    case InstallOutcome::kInstalled:
      break;
  }
  result.step = InstallStep::kInstalled;
  result.has_stamp = GetFileStamp(job.target, &result.stamp);
  // The list of what was just installed, so that its next update finds its
  // chunks without reading it.
  if (writer->cutting) {
    FinishChunkList(&writer->chunks);
    KeepChunkList(job.hash, writer->chunks.list);
  }
  return result;
}

void BeginNextFile(DownloadWriter* writer) {
  Sha256Begin(&writer->digest);
  writer->written = 0;
  writer->file_failed = false;
  writer->file_error = 0;
  writer->cutting = false;
  writer->chunks = ChunkListBuilder();
}

void BeginFileAt(DownloadWriter* writer, const DownloadStart& start) {
  BeginNextFile(writer);
  writer->digest = start.digest;
  writer->written = start.held_bytes;
  writer->cutting = start.cut && start.held_bytes == 0;
  if (writer->cutting) StartChunkList(&writer->chunks, start.rule);
}

// Does one queued item: a slot is written (unless the writer has stopped)
// and given back; a job is installed or dropped and its result recorded.
void Process(DownloadWriter* writer, DownloadWriter::Item item, bool drop) {
  if (item.start) {
    BeginFileAt(writer, *item.start);
    return;
  }
  if (item.slot) {
    if (!drop) WriteSlot(writer, item.file, item.slot, item.bytes, item.counted);
    std::lock_guard<std::mutex> hold(writer->lock);
    writer->spare[writer->spare_count++] = item.slot;
  } else {
    InstallResult result = Install(writer, *item.job, drop);
    BeginNextFile(writer);
    const bool failed = result.step != InstallStep::kInstalled && result.step != InstallStep::kAbandoned;
    std::lock_guard<std::mutex> hold(writer->lock);
    writer->results.push_back(std::move(result));
    --writer->installs_pending;
    if (failed) {
      writer->stopped = true;
      writer->failed.store(true);
    }
  }
  writer->changed.notify_all();
}

void HelperLoop(DownloadWriter* writer) {
  for (;;) {
    DownloadWriter::Item item;
    bool drop = false;
    {
      std::unique_lock<std::mutex> hold(writer->lock);
      writer->changed.wait(hold, [writer] { return !writer->queue.empty() || writer->closing; });
      if (writer->queue.empty()) return;  // closing, and everything queued is done
      item = std::move(writer->queue.front());
      writer->queue.pop_front();
      drop = writer->stopped;
    }
    Process(writer, std::move(item), drop);
  }
}

// True when the helper runs; starts it the first time it is needed.
bool HelperRunning(DownloadWriter* writer) {
  if (writer->helper.joinable()) return true;
  if (writer->no_helper) return false;
  try {
    writer->helper = std::thread(HelperLoop, writer);
  } catch (const std::system_error&) {
    writer->no_helper = true;  // slower but the same result: everything is done in line
    return false;
  }
  return true;
}

// Queues an item, or does it at once when there is no helper.
void Enqueue(DownloadWriter* writer, DownloadWriter::Item item) {
  if (!HelperRunning(writer)) {
    bool drop;
    {
      std::lock_guard<std::mutex> hold(writer->lock);
      drop = writer->stopped;
    }
    Process(writer, std::move(item), drop);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(writer->lock);
    writer->queue.push_back(std::move(item));
  }
  writer->changed.notify_all();
}

void HandOver(DownloadWriter* writer, ULONGLONG now_ms) {
  DownloadWriter::Item item;
  item.slot = writer->filling;
  item.bytes = writer->filling_bytes;
  item.counted = writer->filling_counted;
  item.file = writer->file;
  Enqueue(writer, std::move(item));
  writer->filling = nullptr;
  writer->filling_bytes = 0;
  writer->filling_counted = 0;
  writer->handed_over_ms = now_ms;
}

// Waits until the helper gives a slot back. Every slot handed over comes back,
// written or dropped, so this never waits for ever.
void TakeSpare(DownloadWriter* writer) {
  std::unique_lock<std::mutex> hold(writer->lock);
  writer->changed.wait(hold, [writer] { return writer->spare_count > 0; });
  writer->filling = writer->spare[--writer->spare_count];
  writer->filling_bytes = 0;
  writer->filling_counted = 0;
}

}  // namespace

DownloadWriter::~DownloadWriter() {
  if (!helper.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(lock);
    closing = true;
    stopped = true;  // what is still queued is dropped, its partial files deleted
  }
  changed.notify_all();
  helper.join();
}

void StartDownloadFile(DownloadWriter* writer, HANDLE file, ULONGLONG now_ms, const DownloadStart* start) {
  if (!writer->storage) {
    writer->storage.reset(new unsigned char[size_t{kWriterSlotBytes} * kWriterSlots]);
    std::lock_guard<std::mutex> hold(writer->lock);
    for (size_t i = 0; i < kWriterSlots; ++i)
      writer->spare[writer->spare_count++] = writer->storage.get() + i * kWriterSlotBytes;
    Sha256Begin(&writer->digest);
  }
  // The helper takes the file's start in order, after the file before it.
  DownloadWriter::Item item;
  item.start.reset(new DownloadStart);
  if (start) {
    *item.start = *start;
  } else {
    Sha256Begin(&item.start->digest);
  }
  Enqueue(writer, std::move(item));
  writer->file = file;
  writer->file_bytes = start ? start->held_bytes : 0;
  writer->handed_over_ms = now_ms;
}

bool AddToDownload(DownloadWriter* writer, const unsigned char* data, uint32_t count, ULONGLONG now_ms,
                   bool counted) {
  if (writer->failed.load()) return false;
  while (count > 0) {
    if (!writer->filling) TakeSpare(writer);
    // A slot ends where the file's blocks end, also after a slot went over
    // part full: the HTTP reads end there too, so the bytes of a read that
    // ends a block reach the disk at once, not after a pause of the server.
    const uint32_t room = kWriterSlotBytes - static_cast<uint32_t>(writer->file_bytes % kWriterSlotBytes);
    const uint32_t take = count < room ? count : room;
    std::memcpy(writer->filling + writer->filling_bytes, data, take);
    writer->filling_bytes += take;
    if (counted) writer->filling_counted += take;
    writer->file_bytes += take;
    data += take;
    count -= take;
    if (take == room) HandOver(writer, now_ms);
  }
  if (writer->filling_bytes > 0 && now_ms - writer->handed_over_ms >= kWriterHandOverMs) HandOver(writer, now_ms);
  return !writer->failed.load();
}

void QueueInstall(DownloadWriter* writer, std::unique_ptr<InstallJob> job) {
  {
    std::unique_lock<std::mutex> hold(writer->lock);
    writer->changed.wait(hold, [writer] { return writer->installs_pending < kWriterPendingInstalls; });
    ++writer->installs_pending;
  }
  if (writer->filling_bytes > 0) HandOver(writer, writer->handed_over_ms);
  DownloadWriter::Item item;
  item.job = std::move(job);
  Enqueue(writer, std::move(item));
}

std::vector<InstallResult> TakeInstallResults(DownloadWriter* writer, bool wait) {
  std::unique_lock<std::mutex> hold(writer->lock);
  if (wait) writer->changed.wait(hold, [writer] { return writer->installs_pending == 0; });
  std::vector<InstallResult> results = std::move(writer->results);
  writer->results.clear();
  return results;
}
