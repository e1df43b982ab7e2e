#pragma once
// Putting a file together from its chunk list: the chunks a partial file
// already holds, the chunks the installed file holds, and the rest fetched
// as byte ranges of the file's object, adjacent missing chunks in one
// request. Every chunk is checked against its digest before it counts, from
// whichever place it came; the whole file is checked against the manifest by
// whoever receives the bytes (the sink), as every download is. Called by the
// worker thread, or a transfer thread in the several-transfers mode.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "update/chunk_list.h"
#include "update/chunk_plan.h"
#include "update/content_hash.h"
#include "update/http_client.h"
#include "update/worker_context.h"

// The local file cut into its chunk list by `rule`, and its whole digest, in
// one read. Adds what it reads to the context's progress. False when the
// file cannot be opened or read, or a cancel came.
bool CutLocalFile(const WorkerContext& context, const std::wstring& path, const ChunkRule& rule, ChunkList* list,
                  std::string* hash);

// The chunks at the start of a partial file that are the list's first chunks:
// read and checked in turn until one is short or different.
struct HeldChunks {
  size_t chunks = 0;
  uint64_t bytes = 0;
  Sha256Stream digest;  // of those bytes, for the whole file's digest
};

// Counts them in an open partial file (read access). False only when a
// cancel came; an unreadable file holds no chunks.
bool CountHeldChunks(const WorkerContext& context, HANDLE partial, const ChunkList& wanted, HeldChunks* held);

// Takes the new file's bytes in order from the first byte after the held
// chunks; `fetched` tells bytes from the server from bytes copied. Returns
// false to stop (a write failed, the writer stopped).
using ChunkSink = std::function<bool(const unsigned char* data, uint32_t count, bool fetched)>;

enum class AssemblyOutcome {
  kDone,            // every chunk was handed to the sink and matched its digest
  kTransferFailed,  // a request failed (the http line says why) or ended short
  kBadChunk,        // the server's bytes for a chunk do not match its digest
  kNoRanges,        // the server answers a range with the whole file
  kSinkRefused,     // the sink said stop
  kCancelled,
};

struct AssemblyResult {
  AssemblyOutcome outcome = AssemblyOutcome::kDone;
  size_t verified_chunks = 0;  // from the file's start: held, copied or fetched, all checked
  uint64_t verified_bytes = 0;
  uint64_t fetched_bytes = 0;  // chunk bytes from the server
  size_t requests = 0;
  size_t copied_chunks = 0;
  std::string cause;  // what went wrong, for the run log
};

// Assembles the file after the held chunks. A chunk the lookup finds in the
// local file (open for reading; null without one) is read and checked there
// and copied; one that is not there, or does not match, is fetched from url
// (the object of `size` bytes) with the missing chunks next to it.
AssemblyResult AssembleFromChunks(HttpSession* session, const WorkerContext& context, const std::wstring& url,
                                  const ChunkList& wanted, const ChunkLookup* local, HANDLE local_file,
                                  const HeldChunks& held, const ChunkSink& sink);
