/*
 * Reads a file block by block and feeds each block, from the same buffer, to the hash, the key
 * scan, the chunk list and the copy, so that all of them describe the same bytes. The digest text
 * and the chunk list are filled in at the end, so they count only after a true result.
 */
#include "file_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "interrupts.h"
#include "key_copy_scan.h"
#include "progress_meter.h"
#include "tool_output.h"
#include "update/chunk_list.h"
#include "update/content_hash.h"

namespace {

bool WriteAll(int fd, const unsigned char* data, size_t size, std::string* error) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      // A write cut short by a signal is retried, unless an interrupt was requested; then EINTR is
      // reported as the error and the copy stays partial.
      if (errno == EINTR && !InterruptRequested()) continue;
      *error = "write failed: " + ErrnoText(errno);
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool DigestFile(int src_fd, int copy_fd, BlockBuffer* buffer, ProgressMeter* meter,
                FileDigest* out, std::string* error, ChunkList* chunks, const ChunkRule* rule,
                KeyCopyScan* scan) {
  posix_fadvise(src_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Sha256Stream stream;
  Sha256Begin(&stream);
  out->size = 0;
  ChunkListBuilder builder;
  if (chunks != nullptr) {
    struct stat info;
    // Taken once, before the first block: growth during the read does not change the rule, and a
    // failed fstat selects the rule for size 0.
    const uint64_t size = fstat(src_fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    StartChunkList(&builder, rule != nullptr ? *rule : ChunkRuleForSize(size));
  }
  for (;;) {
    if (InterruptRequested()) {
      *error = "interrupted";
      return false;
    }
    const ssize_t got = read(src_fd, buffer->bytes.data(), buffer->bytes.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = "read failed: " + ErrnoText(errno);
      return false;
    }
    if (got == 0) break;
    const size_t count = static_cast<size_t>(got);
    Sha256Add(&stream, buffer->bytes.data(), count);
    if (scan != nullptr) ScanForKeyCopy(buffer->bytes.data(), count, scan);
    if (chunks != nullptr) AddToChunkList(&builder, buffer->bytes.data(), count);
    if (copy_fd >= 0 && !WriteAll(copy_fd, buffer->bytes.data(), count, error)) return false;
    out->size += count;
    if (meter != nullptr) AddProgressBytes(meter, count);
  }
  out->sha256_hex = Sha256FinishHex(&stream);
  if (chunks != nullptr) {
    FinishChunkList(&builder);
    *chunks = std::move(builder.list);
  }
  return true;
}
