/*
 * Obtains the two chunk lists an update compares: that of the wanted content and that of the
 * installed file. GetChunkLists uses a kept list if it has one; otherwise it fetches the index,
 * checks it against the manifest entry and has FetchWantedList rebuild the list. The installed
 * list comes first in that case, because its sections save fetching the same ones again. Lists are
 * kept under the digest of the file's content, so later calls can skip the work. An installed file
 * that cannot be read only leaves nothing to reuse, while a wanted list that cannot be had makes
 * the outcome kUnusable.
 */
#include "update/chunk_lists.h"

#include <atomic>
#include <map>

#include "content/text_file.h"
#include "update/chunk_download.h"
#include "update/chunk_plan.h"
#include "update/chunk_store.h"
#include "update/content_hash.h"
#include "update/entry_object.h"

namespace {

// Adds no separator, so one has to come from base_url or from the object path.
std::wstring ObjectUrl(const std::wstring& base_url, const std::string& hash) {
  return base_url + Utf8ToWide(ObjectPath(hash));
}

// The installed file's list by `rule`: the kept one when the hash cache
// vouches for the file's digest at its stamp, else cut from the file, whose
// digest the cache then records. Cutting reads the whole file, which the
// check's progress bar does not count: it happens once per installed file.
bool InstalledList(const WorkerContext& context, const ManifestEntry& entry, const std::wstring& target,
                   uint64_t size, uint64_t mtime, HashCache* cache, const ChunkRule& rule, ChunkList* list,
                   std::string* hash) {
  const std::string* cached = TrustedCachedHash(*cache, entry.path, size, mtime);
  // The rule must match as well: chunks cut by another rule have other boundaries and could not be
  // compared with the wanted ones.
  if (cached && LoadKeptChunkList(*cached, list) && list->rule == rule && list->file_size == size) {
    *hash = *cached;
    return true;
  }
  std::atomic<uint64_t> uncounted{0};
  // The copy still points at the same cancel flag, so a cancel reaches the read; only the progress
  // counter is replaced.
  WorkerContext reading = context;
  reading.progress = &uncounted;
  // On failure *list may still hold a kept list that was turned down above, which is why callers
  // clear it.
  if (!CutLocalFile(reading, target, rule, list, hash)) return false;
  (*cache)[entry.path] = HashCacheEntry{size, mtime, *hash};
  KeepChunkList(*hash, *list);
  return true;
}

// Rebuilds the list's bytes from the index: its head, then every section,
// from the installed list where that has it, else from the ranges fetched.
bool FetchWantedList(HttpSession* session, const WorkerContext& context, const std::wstring& base_url,
                     const ChunkIndex& index, const ChunkList& installed, ChunkLists* lists, std::string* why) {
  // Where each section the installed list has lies in its bytes.
  const std::string installed_bytes = installed.chunks.empty() ? std::string() : ChunkListBytes(installed);
  // Section digest to offset and length within installed_bytes.
  std::map<ChunkDigest, std::pair<uint64_t, uint64_t>> held;
  std::vector<ChunkSection> held_sections;
  // With another rule nothing is registered as held, and every section is fetched.
  if (!installed.chunks.empty() && installed.rule == index.rule) {
    uint64_t entry = 0;
    for (const ChunkSection& section : ChunkListSections(installed)) {
      // For sections of 100 and 50 entries, the first lies at 40 with 3600 bytes and the second at
      // 3640 with 1800. A repeated digest keeps its first place, which serves equally well since
      // the bytes are the same.
      held.emplace(section.digest, std::make_pair(ChunkEntriesOffset(entry), kChunkListEntryBytes * section.chunks));
      held_sections.push_back(section);
      entry += section.chunks;
    }
  }
  const std::wstring list_url = ObjectUrl(base_url, ToHex(index.list_digest.data(), index.list_digest.size()));
  // The offset just past the last entry is the list's full length: 40 + 36 * chunk_count.
  const uint64_t list_size = ChunkEntriesOffset(index.chunk_count);
  std::string bytes = ChunkListHead(index);
  bytes.reserve(static_cast<size_t>(list_size));
  // Shared by all the loops below: sections are appended strictly in index order, and each one
  // moves it on by one.
  size_t next_section = 0;
  for (const FetchRun& run : MissingSections(index, held_sections)) {
    // Sections before this run are ones the installed list has. held and held_sections are filled
    // together, so what MissingSections leaves out as held can be found here; at() would throw
    // otherwise.
    for (; next_section < run.first_item; ++next_section) {
      const auto& where = held.at(index.sections[next_section].digest);
      bytes.append(installed_bytes, static_cast<size_t>(where.first), static_cast<size_t>(where.second));
    }
    std::string fetched;
    bool ignored = false;
    lists->requests += 1;
    const bool got = HttpGetRangeOn(session, context, list_url, list_size, run.offset, run.bytes, &ignored,
                                    [&fetched](const unsigned char* data, uint32_t count) {
                                      fetched.append(reinterpret_cast<const char*>(data), count);
                                      return true;
                                    });
    // Cancel is excluded so that a stopped run does not begin another download.
    if (!got && ignored && !context.cancel->load()) {
      // A host without byte ranges: the list is small enough to take whole.
      std::string whole;
      lists->requests += 1;
      // The exact length is required, which also keeps the substr below inside the string.
      if (!HttpGetString(context, list_url, &whole, static_cast<size_t>(list_size)) || whole.size() != list_size) {
        *why = "the chunk list could not be fetched";
        return false;
      }
      fetched = whole.substr(static_cast<size_t>(run.offset), static_cast<size_t>(run.bytes));
    } else if (!got || fetched.size() != run.bytes) {
      *why = "sections of the chunk list could not be fetched (the http line says why)";
      return false;
    }
    lists->fetched_bytes += run.bytes;
    // Each section against the index, so a bad range is named as such.
    size_t at = 0;
    for (; next_section < run.first_item + run.items; ++next_section) {
      const ChunkSection& section = index.sections[next_section];
      // The slices stay within `fetched` because its size was checked against run.bytes, the
      // length of the run's sections.
      const size_t length = kChunkListEntryBytes * section.chunks;
      ChunkDigest digest;
      Sha256Stream stream;
      Sha256Begin(&stream);
      Sha256Add(&stream, fetched.data() + at, length);
      Sha256Finish(&stream, digest.data());
      if (digest != section.digest) {
        *why = "section " + std::to_string(next_section + 1) + " of the chunk list does not match the index";
        return false;
      }
      bytes.append(fetched, at, length);
      at += length;
    }
  }
  // Held sections after the last run. If nothing was missing, this loop copies them all and no
  // request is made.
  for (; next_section < index.sections.size(); ++next_section) {
    const auto& where = held.at(index.sections[next_section].digest);
    bytes.append(installed_bytes, static_cast<size_t>(where.first), static_cast<size_t>(where.second));
  }
  ChunkDigest digest;
  Sha256Stream stream;
  Sha256Begin(&stream);
  Sha256Add(&stream, bytes.data(), bytes.size());
  Sha256Finish(&stream, digest.data());
  // Checks what the section digests do not cover: the head, the order and the sections copied from
  // the installed list. Parsing runs only once the digest matches, so lists->wanted is not touched
  // by wrong bytes.
  if (digest != index.list_digest || !ParseChunkList(bytes, &lists->wanted)) {
    *why = "the chunk list rebuilt from its sections does not match the index";
    return false;
  }
  return true;
}

}  // namespace

// The caller must pass the installed file's current size and mtime, since they decide whether a
// cached digest is believed. *why is set with kUnusable, though a cancel may leave a text there
// too.
ChunkListsOutcome GetChunkLists(HttpSession* session, const WorkerContext& context, const std::wstring& base_url,
                                const ManifestEntry& entry, const std::wstring& target, bool installed_exists,
                                uint64_t installed_size, uint64_t installed_mtime, HashCache* cache,
                                ChunkLists* lists, std::string* why) {
  *lists = ChunkLists();
  // A cancel makes requests and reads fail like any other error, so it is looked up last and
  // overrides the outcome.
  const auto cancelled_or = [&context](ChunkListsOutcome outcome) {
    return context.cancel->load() ? ChunkListsOutcome::kCancelled : outcome;
  };
  // A list kept under the content's digest is that content's list.
  if (LoadKeptChunkList(entry.hash, &lists->wanted) && lists->wanted.file_size == entry.size) {
    // The installed file is cut by the wanted list's own rule so that equal content gives equal
    // chunks. A failure still returns kGot: the wanted list alone is enough to fetch everything.
    if (installed_exists && !InstalledList(context, entry, target, installed_size, installed_mtime, cache,
                                           lists->wanted.rule, &lists->installed, &lists->installed_hash))
      lists->installed = ChunkList();
    return cancelled_or(ChunkListsOutcome::kGot);
  }
  std::string index_bytes;
  lists->requests += 1;
  if (!HttpGetString(context, ObjectUrl(base_url, entry.chunks_hash), &index_bytes,
                     static_cast<size_t>(entry.chunks_size))) {
    *why = "its chunk index could not be fetched (the http line says why)";
    return cancelled_or(ChunkListsOutcome::kUnusable);
  }
  lists->fetched_bytes += index_bytes.size();
  ChunkIndex index;
  // Size and digest are checked before parsing, so the parser only sees the bytes the manifest
  // names.
  if (index_bytes.size() != entry.chunks_size || Sha256Hex(index_bytes) != entry.chunks_hash) {
    *why = "its chunk index does not match the manifest";
    return ChunkListsOutcome::kUnusable;
  }
  if (!ParseChunkIndex(index_bytes, &index) || index.file_size != entry.size) {
    *why = "its chunk index is not one for this file";
    return ChunkListsOutcome::kUnusable;
  }
  // Runs before FetchWantedList, which takes sections from the installed list.
  if (installed_exists && !InstalledList(context, entry, target, installed_size, installed_mtime, cache, index.rule,
                                         &lists->installed, &lists->installed_hash)) {
    if (context.cancel->load()) return ChunkListsOutcome::kCancelled;
    lists->installed = ChunkList();  // unreadable: nothing to copy from it
  }
  if (!FetchWantedList(session, context, base_url, index, lists->installed, lists, why))
    return cancelled_or(ChunkListsOutcome::kUnusable);
  // Kept only after the rebuilt list has matched the index, and under the file's digest rather
  // than the list's, which is the key looked up at the top.
  KeepChunkList(entry.hash, lists->wanted);
  return ChunkListsOutcome::kGot;
}
