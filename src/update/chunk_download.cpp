/*
 * Cuts a local file into chunks and puts a wanted file together from chunks that are already on
 * disk or come from a server. CountHeldChunks finds how much of a partial file matches the wanted
 * list, and its result tells AssembleFromChunks where to start. From there the assembly walks the
 * list in file order, gathers neighbouring missing chunks into one PendingRun, and fetches that
 * run before it copies the next local chunk. The sink therefore sees one unbroken stream. Both
 * readers take their bytes through a WindowReader, and the cancel flag is polled between blocks or
 * chunks.
 */
#include "update/chunk_download.h"

#include <memory>
#include <string>

#include "core/scoped_handle.h"

namespace {

constexpr uint32_t kReadWindowBytes = 4 << 20;

// Positioned reads of one file through a window of kReadWindowBytes, so that
// copying thousands of small chunks that lie one after the other costs a few
// large reads. Chunks of the largest rules may exceed the window; the window
// then grows to fit.
struct WindowReader {
  // Borrowed: the reader never closes it.
  HANDLE file = INVALID_HANDLE_VALUE;
  std::unique_ptr<unsigned char[]> bytes;
  size_t capacity = 0;
  // File offset of bytes[0]; only the first `held` bytes after it are valid.
  uint64_t start = 0;
  size_t held = 0;

  // The `count` bytes at `offset`, or null when the file does not have them.
  const unsigned char* At(uint64_t offset, size_t count) {
    // Served from memory only when the whole span is inside. With start 0 and held 4194304, a
    // request for 10000 bytes at 4190000 would end at 4200000, so the window is read again from
    // 4190000. The pointer returned is good until the next call, which may overwrite or replace
    // the buffer.
    if (offset >= start && offset - start + count <= held) return bytes.get() + (offset - start);
    const size_t want = count > kReadWindowBytes ? count : kReadWindowBytes;
    if (capacity < want) {
      // The old contents are not carried over; start and held are reset just below, so nothing
      // stale can be served.
      bytes.reset(new unsigned char[want]);
      capacity = want;
    }
    start = offset;
    held = 0;
    while (held < want) {
      OVERLAPPED at = {};
      // The position is passed with each read, so the handle's own file pointer does not matter.
      // It is split into two 32-bit halves: 0x100000010 becomes OffsetHigh 1 and Offset 0x10.
      at.Offset = static_cast<DWORD>((offset + held) & 0xffffffffu);
      at.OffsetHigh = static_cast<DWORD>((offset + held) >> 32);
      DWORD got = 0;
      const DWORD ask = static_cast<DWORD>(want - held);
      // Reaching the end of the file stops the loop without being an error yet: near the end a
      // window is normally short, and only the requested count decides the result below.
      if (!ReadFile(file, bytes.get() + held, ask, &got, &at) || got == 0) break;
      held += got;
    }
    return held >= count ? bytes.get() : nullptr;
  }
};

bool Matches(const unsigned char* data, uint32_t count, const ChunkDigest& digest) {
  Sha256Stream stream;
  Sha256Begin(&stream);
  Sha256Add(&stream, data, count);
  ChunkDigest got;
  Sha256Finish(&stream, got.data());
  return got == digest;
}

// Missing chunks waiting to be fetched as one range.
struct PendingRun {
  // Index into the wanted list; `offset` below is that chunk's position in the new file.
  size_t first = 0;
  size_t count = 0;
  uint64_t offset = 0;
  uint64_t bytes = 0;
};

}  // namespace

bool CutLocalFile(const WorkerContext& context, const std::wstring& path, const ChunkRule& rule, ChunkList* list,
                  std::string* hash) {
  // Sharing read, write and delete lets other handles to the file stay open or be opened while it
  // is read.
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return false;
  constexpr DWORD kBlock = 1 << 20;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
  ChunkListBuilder builder;
  StartChunkList(&builder, rule);
  Sha256Stream whole;
  Sha256Begin(&whole);
  // One pass feeds both digests: the builder hashes each chunk while `whole` hashes the entire
  // file. The outputs are assigned only after the last block, so a failure or cancel leaves *list
  // and *hash as they were.
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.handle, buffer.get(), kBlock, &got, nullptr)) return false;
    if (got == 0) break;
    AddToChunkList(&builder, buffer.get(), got);
    Sha256Add(&whole, buffer.get(), got);
    context.progress->fetch_add(got);
    if (context.cancel->load()) return false;
  }
  // Closes the chunk still open at the end of the file; without it the tail would be missing from
  // the list.
  FinishChunkList(&builder);
  *list = std::move(builder.list);
  *hash = Sha256FinishHex(&whole);
  return true;
}

bool CountHeldChunks(const WorkerContext& context, HANDLE partial, const ChunkList& wanted, HeldChunks* held) {
  held->chunks = 0;
  held->bytes = 0;
  Sha256Begin(&held->digest);
  WindowReader reader;
  reader.file = partial;
  for (const ChunkEntry& chunk : wanted.chunks) {
    if (context.cancel->load()) return false;
    // held->bytes is both the total so far and the offset of the next chunk, since the chunks lie
    // back to back from offset 0.
    const unsigned char* data = reader.At(held->bytes, chunk.size);
    // Stops at the first mismatch, as later chunks could not extend an unbroken start. The digest
    // is fed only after this test, so it covers exactly held->bytes bytes.
    if (data == nullptr || !Matches(data, chunk.size, chunk.digest)) break;
    Sha256Add(&held->digest, data, chunk.size);
    held->chunks += 1;
    held->bytes += chunk.size;
  }
  return true;
}

AssemblyResult AssembleFromChunks(HttpSession* session, const WorkerContext& context, const std::wstring& url,
                                  const ChunkList& wanted, const ChunkLookup* local, HANDLE local_file,
                                  const HeldChunks& held, const ChunkSink& sink) {
  AssemblyResult result;
  result.verified_chunks = held.chunks;
  result.verified_bytes = held.bytes;
  WindowReader reader;
  reader.file = local_file;

  // Fetches the pending run, checking each chunk as its last byte arrives.
  PendingRun pending;
  // Returns true with nothing pending, so callers need not test first. On failure it has already
  // set result.outcome, and the caller just returns the result.
  const auto fetch_pending = [&]() {
    if (pending.count == 0) return true;
    size_t chunk = pending.first;
    uint64_t chunk_left = wanted.chunks[chunk].size;
    Sha256Stream digest;
    Sha256Begin(&digest);
    bool bad = false;
    bool refused = false;
    bool ignored = false;
    // Counted before the call, so a request that fails is included.
    result.requests += 1;
    const bool got = HttpGetRangeOn(
        session, context, url, wanted.file_size, pending.offset, pending.bytes, &ignored,
        [&](const unsigned char* data, uint32_t count) {
          while (count > 0) {
            // Network blocks do not line up with chunks. With 1000 bytes left in a chunk and a
            // block of 1500, the first pass takes 1000 and finishes the chunk, and the second puts
            // 500 into the next one.
            const uint32_t take = count < chunk_left ? count : static_cast<uint32_t>(chunk_left);
            Sha256Add(&digest, data, take);
            // Bytes reach the sink before their chunk is complete, so after a failure the sink may
            // have taken more than result.verified_bytes.
            if (!sink(data, take, true)) {
              refused = true;
              return false;
            }
            result.fetched_bytes += take;
            data += take;
            count -= take;
            chunk_left -= take;
            if (chunk_left > 0) continue;
            ChunkDigest got_digest;
            Sha256Finish(&digest, got_digest.data());
            if (got_digest != wanted.chunks[chunk].digest) {
              bad = true;
              return false;
            }
            result.verified_chunks += 1;
            result.verified_bytes += wanted.chunks[chunk].size;
            chunk += 1;
            // After the run's last chunk, leftover bytes mean the answer was longer than asked
            // for, which ends the transfer as failed.
            if (chunk == pending.first + pending.count) return count == 0;
            chunk_left = wanted.chunks[chunk].size;
            Sha256Begin(&digest);
          }
          return true;
        });
    // Both tests are needed: a transfer that reports success but stops early leaves `chunk` short
    // of the run's end.
    if (got && chunk == pending.first + pending.count) {
      pending = PendingRun();
      return true;
    }
    // Cancel is tested first because it can also make the transfer fail. The flags then separate a
    // stop made by the callback from a failed request.
    if (context.cancel->load()) {
      result.outcome = AssemblyOutcome::kCancelled;
    } else if (bad) {
      result.outcome = AssemblyOutcome::kBadChunk;
      // Verified chunks have no gaps, so their byte total is where the bad chunk starts. With 5000
      // bytes verified and a chunk of 300, the message names bytes 5000 to 5299.
      const uint64_t start = result.verified_bytes;
      result.cause = "chunk " + std::to_string(chunk + 1) + " of " + std::to_string(wanted.chunks.size()) +
                     " (bytes " + std::to_string(start) + " to " +
                     std::to_string(start + wanted.chunks[chunk].size - 1) + ") does not match its digest";
    } else if (refused) {
      result.outcome = AssemblyOutcome::kSinkRefused;
    } else if (ignored) {
      result.outcome = AssemblyOutcome::kNoRanges;
      result.cause = "the server does not answer byte ranges";
    } else {
      result.outcome = AssemblyOutcome::kTransferFailed;
      result.cause = "range of " + std::to_string(pending.bytes) + " bytes from " + std::to_string(pending.offset) +
                     " failed after " + std::to_string(result.verified_bytes - pending.offset) +
                     " verified bytes (the http line says why)";
    }
    return false;
  };

  uint64_t offset = held.bytes;
  for (size_t i = held.chunks; i < wanted.chunks.size(); ++i) {
    if (context.cancel->load()) {
      result.outcome = AssemblyOutcome::kCancelled;
      return result;
    }
    const ChunkEntry& chunk = wanted.chunks[i];
    const ChunkLookup::Held* there = local != nullptr ? FindChunk(*local, chunk) : nullptr;
    const unsigned char* data = there != nullptr ? reader.At(there->offset, chunk.size) : nullptr;
    // A local chunk that no longer matches is treated as missing and joins the pending run instead
    // of failing the assembly.
    if (data != nullptr && !Matches(data, chunk.size, chunk.digest)) data = nullptr;
    if (data != nullptr) {
      // The file is written in order: the missing run before this chunk first.
      if (!fetch_pending()) return result;
      // `data` still points into the reader's window here, because fetch_pending never uses the
      // reader.
      if (!sink(data, chunk.size, false)) {
        result.outcome = AssemblyOutcome::kSinkRefused;
        return result;
      }
      result.copied_chunks += 1;
      result.verified_chunks += 1;
      result.verified_bytes += chunk.size;
    } else {
      // A new run starts at this chunk. If chunks 3 and 4 are missing, 5 is local and 6 is
      // missing, then 3 and 4 go out as one request, 5 is copied, and 6 starts a second run.
      if (pending.count == 0) pending = PendingRun{i, 0, offset, 0};
      pending.count += 1;
      pending.bytes += chunk.size;
    }
    offset += chunk.size;
  }
  // Missing chunks at the end of the list have no local chunk after them to trigger the fetch.
  if (!fetch_pending()) return result;
  result.outcome = AssemblyOutcome::kDone;
  return result;
}
