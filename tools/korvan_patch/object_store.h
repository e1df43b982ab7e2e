#pragma once
// The layout for caches that publish writes next to files/: every file also
// under objects/<its SHA-256> (a hard link, no second copy), the manifest and
// signature as objects too, and entry.txt naming those two. Objects never
// change their bytes, so a cache may keep them for ever; entry.txt is the one
// name whose bytes change at a switch.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "file_digest.h"
#include "update/manifest.h"

// objects/<hash> for every entry, linked to files/<path>, and for the
// manifest and signature, linked to manifest.txt and manifest.sig; patch_fd
// is the patch folder holding those two and files/ (and objects/ already,
// when the chunk objects went there first). *entry_text gets the
// entry.txt that names them, for the caller to write last.
bool LinkObjectLayout(int patch_fd, const std::vector<ManifestEntry>& entries,
                      const std::string& manifest, const std::string& signature,
                      std::string* entry_text, std::string* error);

// The release a publish is made against, for sharing what did not change.
struct PreviousRelease {
  int root_fd = -1;                              // its folder; not owned
  int objects_fd = -1;                           // its objects/ folder, -1 without one; not owned
  std::map<std::string, std::string> by_digest;  // SHA-256 -> one of its paths below files/
  std::map<uint64_t, int> sizes;                 // sizes it has, to skip hashing first
  bool links_refused = false;  // a link failed (another file system?): copy from then on
};

void IndexPreviousRelease(const PatchManifest& manifest, PreviousRelease* previous);

// When the previous release has a file with these bytes, hard-links it as
// files/<path> below files_fd and reads it back: true with *digest set when
// the link is in place and holds exactly `expected_hex`. False leaves no
// link behind (the caller copies instead). With chunks given, the read-back
// also cuts the file into its chunk list.
bool LinkFromPrevious(PreviousRelease* previous, const std::string& expected_hex, uint64_t size,
                      int files_fd, const std::string& path, BlockBuffer* buffer,
                      FileDigest* digest, ChunkList* chunks = nullptr);

// What verify says about the layout for caches. A patch without entry.txt
// is a plain one and has nothing to check. With it, entry.txt must name
// exactly these manifest and signature bytes, and objects/<hash> must hold
// the manifest, the signature and every listed file: the same file as its
// plain name (a hard link), or else bytes with that digest (read in full).
std::vector<std::string> ObjectLayoutProblems(int patch_fd, const PatchManifest& manifest,
                                              const std::string& manifest_text,
                                              const std::string& signature, BlockBuffer* buffer);

// Before a switch from the release served now (served_real) to target_real:
// every object the served release's entry.txt and manifest name (the chunk
// indexes and lists of its large files included), and that
// the target lacks, is hard-linked into the target's objects/. A player whose
// cache still hands out the old entry.txt then finds every object it names
// at the origin, and ends on the old release instead of failing. Nothing to
// do when either release has no entry.txt. *linked counts the links made;
// false with *error when a link could not be made (the switch may still go
// ahead: such players fail until their cached entry.txt expires).
bool CarryServedObjects(const std::string& served_real, const std::string& target_real,
                        size_t* linked, std::string* error);
