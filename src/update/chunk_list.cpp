/*
 * Builds, writes and reads the binary chunk list and its index. A ChunkListBuilder is started, fed
 * blocks and finished, which yields a ChunkList; ChunkListBytes turns that into bytes, and
 * ChunkIndexOf hashes those bytes and the list's sections. The parsers go the other way and check
 * sizes and counts before they read entries. The 40-byte head is shared by both formats, so it has
 * one reader and one writer here. Fields sit at fixed offsets, so a change to a writer needs the
 * same change in its parser.
 */
#include "update/chunk_list.h"

#include <cstring>

namespace {

// Does no bounds check: callers make sure that at + width lies inside the bytes. The bytes 10 27
// 00 00 (hex) read with width 4 give 0x2710, or 10000.
uint64_t ReadLittle(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i)
    value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// Bits above `width` bytes are dropped, so the value must fit.
void AppendLittle(std::string* out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Records the open chunk and starts the next digest at once, so the builder is ready for more
// bytes after each cut.
void EndChunk(ChunkListBuilder* builder) {
  ChunkEntry entry;
  entry.size = static_cast<uint32_t>(builder->chunk_bytes);
  Sha256Finish(&builder->chunk_digest, entry.digest.data());
  builder->list.chunks.push_back(entry);
  builder->chunk_bytes = 0;
  Sha256Begin(&builder->chunk_digest);
}

// The list's first 40 bytes: header, file size, rule and count.
bool ParseListHead(std::string_view head, ChunkList* out, uint64_t* count) {
  // The head must be a full 40 bytes, which both callers ensure. Fields follow the 16-byte header:
  // file size at 16, the rule at 24, 28 and 32, the count at 36.
  if (head.substr(0, kChunkListHeader.size()) != kChunkListHeader) return false;
  out->file_size = ReadLittle(head, 16, 8);
  out->rule = ChunkRule{static_cast<uint32_t>(ReadLittle(head, 24, 4)), static_cast<uint32_t>(ReadLittle(head, 28, 4)),
                        static_cast<uint32_t>(ReadLittle(head, 32, 4))};
  *count = ReadLittle(head, 36, 4);
  // The count is bounded here, before any caller reserves memory or loops by it.
  return out->file_size != 0 && IsAllowedChunkRule(out->rule) && *count != 0 && *count <= kMaxChunksPerList;
}

void AppendListHead(std::string* out, uint64_t file_size, const ChunkRule& rule, uint64_t count) {
  out->append(kChunkListHeader);
  AppendLittle(out, file_size, 8);
  AppendLittle(out, rule.min_bytes, 4);
  AppendLittle(out, rule.average_bytes, 4);
  AppendLittle(out, rule.max_bytes, 4);
  AppendLittle(out, count, 4);
}

// `entries_so_far` includes this entry. The cut must stay the same for every list: sections cut
// differently would have other digests than those in an existing index, and an older list would
// then share none with it.
bool EndsSection(const ChunkEntry& entry, size_t entries_so_far) {
  return entry.digest[0] < 4 || entries_so_far == kMaxSectionChunks;
}

}  // namespace

bool ParseChunkList(std::string_view bytes, ChunkList* out) {
  if (bytes.size() < kChunkListFixedBytes || bytes.size() > kChunkListCapBytes) return false;
  uint64_t count = 0;
  if (!ParseListHead(bytes.substr(0, kChunkListFixedBytes), out, &count)) return false;
  // Dividing the real length keeps a false count from being multiplied. A list of 112 bytes has 72
  // after the head, which is exactly 2 entries; 113 bytes would fail the remainder test.
  if ((bytes.size() - kChunkListFixedBytes) / kChunkListEntryBytes != count ||
      (bytes.size() - kChunkListFixedBytes) % kChunkListEntryBytes != 0)
    return false;
  out->chunks.clear();
  out->chunks.reserve(static_cast<size_t>(count));
  uint64_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = kChunkListFixedBytes + i * kChunkListEntryBytes;
    ChunkEntry entry;
    entry.size = static_cast<uint32_t>(ReadLittle(bytes, at, 4));
    const bool last = i + 1 == count;
    // Only the last chunk may be under the minimum, since the file can end anywhere.
    if (entry.size == 0 || entry.size > out->rule.max_bytes || (!last && entry.size < out->rule.min_bytes))
      return false;
    std::memcpy(entry.digest.data(), bytes.data() + at + 4, kSha256Bytes);
    total += entry.size;  // at most 2^20 chunks of under 2^31 bytes: no overflow
    out->chunks.push_back(entry);
  }
  return total == out->file_size;
}

std::string ChunkListBytes(const ChunkList& list) {
  std::string out;
  out.reserve(kChunkListFixedBytes + kChunkListEntryBytes * list.chunks.size());
  AppendListHead(&out, list.file_size, list.rule, list.chunks.size());
  for (const ChunkEntry& entry : list.chunks) {
    AppendLittle(&out, entry.size, 4);
    out.append(reinterpret_cast<const char*>(entry.digest.data()), entry.digest.size());
  }
  return out;
}

// Must come before the first AddToChunkList; it also clears whatever an earlier use left in the
// builder.
void StartChunkList(ChunkListBuilder* builder, const ChunkRule& rule) {
  builder->cutter = StartChunking(rule);
  Sha256Begin(&builder->chunk_digest);
  builder->chunk_bytes = 0;
  builder->list = ChunkList();
  builder->list.rule = rule;
}

void AddToChunkList(ChunkListBuilder* builder, const unsigned char* data, size_t count) {
  // Added up front, because the loop counts `count` down to zero.
  builder->list.file_size += count;
  while (count > 0) {
    size_t used = 0;
    // A chunk may span blocks. If it ends at byte 1300000 and blocks are 1048576 bytes, the first
    // block is used whole without a cut, the second gives 251424 bytes and a cut, and its other
    // 797152 bytes go on to the next chunk.
    const bool cut = FindChunkEnd(&builder->cutter, data, count, &used);
    Sha256Add(&builder->chunk_digest, data, used);
    builder->chunk_bytes += used;
    data += used;
    count -= used;
    if (cut) EndChunk(builder);
  }
}

void FinishChunkList(ChunkListBuilder* builder) {
  // When a cut falls on the file's last byte nothing is open, and an extra entry of size 0 would
  // be refused by ParseChunkList.
  if (builder->chunk_bytes > 0) EndChunk(builder);
}

ChunkList ChunkListOf(std::string_view bytes) {
  ChunkListBuilder builder;
  // The rule depends on the total size, so it has to be chosen before the first byte is cut.
  StartChunkList(&builder, ChunkRuleForSize(bytes.size()));
  AddToChunkList(&builder, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  FinishChunkList(&builder);
  return builder.list;
}

std::vector<ChunkSection> ChunkListSections(const ChunkList& list) {
  std::vector<ChunkSection> sections;
  Sha256Stream digest;
  Sha256Begin(&digest);
  uint32_t in_section = 0;
  unsigned char entry_bytes[kChunkListEntryBytes];
  for (size_t i = 0; i < list.chunks.size(); ++i) {
    const ChunkEntry& entry = list.chunks[i];
    // Lays the entry out just as ChunkListBytes does, so a section's digest can be checked against
    // a raw slice of the list's bytes.
    for (size_t k = 0; k < 4; ++k) entry_bytes[k] = static_cast<unsigned char>(entry.size >> (8 * k));
    std::memcpy(entry_bytes + 4, entry.digest.data(), kSha256Bytes);
    Sha256Add(&digest, entry_bytes, sizeof entry_bytes);
    ++in_section;
    // The last entry closes its section whatever its digest. If no digest in a list of 1000
    // entries asks for a cut, the sections hold 512 and 488 entries; an empty list has none.
    if (EndsSection(entry, in_section) || i + 1 == list.chunks.size()) {
      ChunkSection section;
      section.chunks = in_section;
      Sha256Finish(&digest, section.digest.data());
      sections.push_back(section);
      Sha256Begin(&digest);
      in_section = 0;
    }
  }
  return sections;
}

ChunkIndex ChunkIndexOf(const ChunkList& list) {
  ChunkIndex index;
  // The digest is taken over the serialized list, so any change in the byte layout changes it.
  const std::string bytes = ChunkListBytes(list);
  Sha256Stream digest;
  Sha256Begin(&digest);
  Sha256Add(&digest, bytes.data(), bytes.size());
  Sha256Finish(&digest, index.list_digest.data());
  index.file_size = list.file_size;
  index.rule = list.rule;
  index.chunk_count = static_cast<uint32_t>(list.chunks.size());
  index.sections = ChunkListSections(list);
  return index;
}

std::string ChunkListHead(const ChunkIndex& index) {
  std::string head;
  AppendListHead(&head, index.file_size, index.rule, index.chunk_count);
  return head;
}

bool ParseChunkIndex(std::string_view bytes, ChunkIndex* out) {
  if (bytes.size() < kChunkIndexFixedBytes || bytes.size() > kChunkIndexCapBytes) return false;
  if (bytes.substr(0, kChunkIndexHeader.size()) != kChunkIndexHeader) return false;
  // The digest fills bytes 20 to 51, the list's head 52 to 91, and the section count 92 to 95,
  // with the section entries from 96 on. *out is filled along the way, so it may be partly written
  // when this returns false.
  std::memcpy(out->list_digest.data(), bytes.data() + 20, kSha256Bytes);
  // A scratch list that only receives the file size and rule; its chunks stay empty.
  ChunkList head;
  uint64_t count = 0;
  if (!ParseListHead(bytes.substr(52, kChunkListFixedBytes), &head, &count)) return false;
  out->file_size = head.file_size;
  out->rule = head.rule;
  out->chunk_count = static_cast<uint32_t>(count);
  const uint64_t sections = ReadLittle(bytes, 92, 4);
  if (sections == 0 || (bytes.size() - kChunkIndexFixedBytes) % kChunkIndexEntryBytes != 0 ||
      (bytes.size() - kChunkIndexFixedBytes) / kChunkIndexEntryBytes != sections)
    return false;
  out->sections.clear();
  out->sections.reserve(static_cast<size_t>(sections));
  uint64_t entries = 0;
  for (size_t i = 0; i < sections; ++i) {
    const size_t at = kChunkIndexFixedBytes + i * kChunkIndexEntryBytes;
    ChunkSection section;
    section.chunks = static_cast<uint32_t>(ReadLittle(bytes, at, 4));
    if (section.chunks == 0 || section.chunks > kMaxSectionChunks) return false;
    std::memcpy(section.digest.data(), bytes.data() + at + 4, kSha256Bytes);
    entries += section.chunks;
    out->sections.push_back(section);
  }
  // The minimum chunk size bounds how many chunks a file of this size can have.
  return entries == count && count <= out->file_size / out->rule.min_bytes + 1;
}

std::string ChunkIndexBytes(const ChunkIndex& index) {
  std::string out(kChunkIndexHeader);
  out.append(reinterpret_cast<const char*>(index.list_digest.data()), kSha256Bytes);
  // Lands at byte 52, after the 20-byte header and the 32-byte digest, where ParseChunkIndex looks
  // for it.
  out += ChunkListHead(index);
  AppendLittle(&out, index.sections.size(), 4);
  for (const ChunkSection& section : index.sections) {
    AppendLittle(&out, section.chunks, 4);
    out.append(reinterpret_cast<const char*>(section.digest.data()), kSha256Bytes);
  }
  return out;
}
