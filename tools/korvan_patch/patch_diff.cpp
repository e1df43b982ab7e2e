/*
 * Compares two parsed manifests path by path and prints the outcome. DiffManifests indexes both by
 * exact path, sorts every new path into added, changed or unchanged, and then collects the old
 * paths that the new manifest lacks. Along the way it totals what an up-to-date player has to
 * fetch. PrintPatchDiff computes its list sizes from the same entries and takes the download
 * totals as they were counted.
 */
#include "patch_diff.h"

#include <map>

#include "core/ascii_text.h"
#include "tool_output.h"

namespace {

// Later lines of the same path win, as they do when the launcher installs them.
std::map<std::string, const ManifestEntry*> ByPath(const PatchManifest& manifest) {
  // The map holds pointers into manifest.entries, so the manifest must outlive it and its entries
  // must not be moved meanwhile.
  std::map<std::string, const ManifestEntry*> out;
  for (const ManifestEntry& entry : manifest.entries) out[entry.path] = &entry;
  return out;
}

std::string SizeText(uint64_t bytes) {
  // The exact count comes first and the rounded form is added from 1024 up: 1023 gives just "1023
  // bytes".
  return std::to_string(bytes) + " bytes" +
         (bytes >= 1024 ? " (" + ByteCountText(bytes) + ")" : std::string());
}

uint64_t Sum(const std::vector<DiffEntry>& entries, bool new_sizes) {
  uint64_t total = 0;
  for (const DiffEntry& e : entries) total += new_sizes ? e.new_size : e.old_size;
  return total;
}

}  // namespace

PatchDiff DiffManifests(const PatchManifest& old_manifest, const PatchManifest& new_manifest) {
  PatchDiff diff;
  const auto old_paths = ByPath(old_manifest);
  const auto new_paths = ByPath(new_manifest);
  std::map<std::string, const ManifestEntry*> old_folded;
  // Exact paths decide what is new; this second index, keyed by lower-cased path, serves only to
  // find a new path's twin under another letter case.
  for (const auto& [path, entry] : old_paths) old_folded[LowerAscii(path)] = entry;
  for (const auto& [path, entry] : new_paths) {
    const auto old = old_paths.find(path);
    if (old == old_paths.end()) {
      DiffEntry added{path, 0, entry->size, ""};
      const auto twin = old_folded.find(LowerAscii(path));
      // A matching name is not enough: with a different hash or size the player must still fetch
      // the file, so it counts as a download.
      if (twin != old_folded.end() && twin->second->hash == entry->hash &&
          twin->second->size == entry->size) {
        added.same_file_as = twin->second->path;
      } else {
        ++diff.download_files;
        diff.download_bytes += entry->size;
      }
      // Twins are listed as added too, so the added total can exceed the download: a 1000-byte
      // twin plus a 500-byte changed file gives 1000 bytes added but 500 to download.
      diff.added.push_back(added);
    } else if (old->second->hash != entry->hash || old->second->size != entry->size) {
      diff.changed.push_back({path, old->second->size, entry->size, ""});
      ++diff.download_files;
      diff.download_bytes += entry->size;
    } else {
      ++diff.unchanged_files;
      diff.unchanged_bytes += entry->size;
    }
  }
  // This lookup is by exact case, so renaming Data/a.pak to data/a.pak shows up both here and in
  // added.
  for (const auto& [path, entry] : old_paths) {
    if (new_paths.count(path) == 0) diff.dropped.push_back({path, entry->size, 0, ""});
  }
  return diff;
}

void PrintPatchDiff(const PatchDiff& diff, const std::string& old_version,
                    const std::string& new_version, std::FILE* out) {
  std::fprintf(out, "from version %s to version %s\n", Quoted(old_version).c_str(),
               Quoted(new_version).c_str());
  std::fprintf(out, "new files: %zu, %s\n", diff.added.size(),
               SizeText(Sum(diff.added, true)).c_str());
  for (const DiffEntry& e : diff.added) {
    std::fprintf(out, "  %s  %llu\n", Quoted(e.path).c_str(),
                 static_cast<unsigned long long>(e.new_size));
    if (!e.same_file_as.empty()) {
      std::fprintf(out,
                   "    (the same bytes as %s, which a player's Windows folder already "
                   "holds under this name: not downloaded)\n",
                   Quoted(e.same_file_as).c_str());
    }
  }
  std::fprintf(out, "changed files: %zu, %s; before: %s\n", diff.changed.size(),
               SizeText(Sum(diff.changed, true)).c_str(),
               SizeText(Sum(diff.changed, false)).c_str());
  for (const DiffEntry& e : diff.changed) {
    std::fprintf(out, "  %s  %llu -> %llu\n", Quoted(e.path).c_str(),
                 static_cast<unsigned long long>(e.old_size),
                 static_cast<unsigned long long>(e.new_size));
  }
  std::fprintf(out,
               "no longer listed: %zu, %s; these stay on players' disks (the launcher never "
               "deletes files)\n",
               diff.dropped.size(), SizeText(Sum(diff.dropped, false)).c_str());
  for (const DiffEntry& e : diff.dropped) {
    std::fprintf(out, "  %s  %llu\n", Quoted(e.path).c_str(),
                 static_cast<unsigned long long>(e.old_size));
  }
  std::fprintf(out, "unchanged files: %zu, %s\n", diff.unchanged_files,
               SizeText(diff.unchanged_bytes).c_str());
  std::fprintf(out, "a player up to date with the old patch downloads %zu file(s), %s\n",
               diff.download_files, SizeText(diff.download_bytes).c_str());
  std::fflush(out);
}
