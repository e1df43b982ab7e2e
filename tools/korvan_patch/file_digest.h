#pragma once
// Streams one file through SHA-256, optionally writing every block to a copy
// on the way, so a published file is read exactly once and its manifest line
// describes precisely the bytes that were copied, even if the original
// changes meanwhile.
#include <cstdint>
#include <string>
#include <vector>

#include "update/content_chunks.h"

struct ChunkList;
struct KeyCopyScan;
struct ProgressMeter;

struct FileDigest {
  uint64_t size = 0;       // bytes read
  std::string sha256_hex;  // 64 lowercase hex digits
};

// One 1 MiB block buffer, reused for every file of a run.
struct BlockBuffer {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(1 << 20);
};

// Reads src_fd to its end. When copy_fd is not -1 every block is also written
// there. When chunks is given the same pass cuts the bytes into their chunk
// list, by the rule for the file's size when the read began, or by `rule`
// when that is given; when scan is given every block is also searched for a
// copy of the secret key. Fails with *error set on a read or write error or an
// interrupt.
bool DigestFile(int src_fd, int copy_fd, BlockBuffer* buffer, ProgressMeter* meter,
                FileDigest* out, std::string* error, ChunkList* chunks = nullptr,
                const ChunkRule* rule = nullptr, KeyCopyScan* scan = nullptr);
