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
// manifest and signature, linked to manifest.txt and manifest.sig, then
// entry.txt. patch_fd is the patch folder holding those three and files/.
bool WriteObjectLayout(int patch_fd, const std::vector<ManifestEntry>& entries,
                       const std::string& manifest, const std::string& signature,
                       std::string* error);

// The release a publish is made against, for sharing what did not change.
struct PreviousRelease {
  int root_fd = -1;                              // its folder; not owned
  std::map<std::string, std::string> by_digest;  // SHA-256 -> one of its paths below files/
  std::map<uint64_t, int> sizes;                 // sizes it has, to skip hashing first
  bool links_refused = false;  // a link failed (another file system?): copy from then on
};

void IndexPreviousRelease(const PatchManifest& manifest, PreviousRelease* previous);

// When the previous release has a file with these bytes, hard-links it as
// files/<path> below files_fd and reads it back: true with *digest set when
// the link is in place and holds exactly `expected_hex`. False leaves no
// link behind (the caller copies instead).
bool LinkFromPrevious(PreviousRelease* previous, const std::string& expected_hex, uint64_t size,
                      int files_fd, const std::string& path, BlockBuffer* buffer,
                      FileDigest* digest);
