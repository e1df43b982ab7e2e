#pragma once
// The text of manifest.txt and its detached signature, as the launcher reads
// them: the header, the version line when there is one, the release-key line
// when the release trusts one, one file line per entry in the order given,
// each followed by its chunks line when it has a chunk index, LF line ends;
// the signature as 128 lowercase hex digits and LF over exactly those bytes.
#include <optional>
#include <string>
#include <vector>

#include "key_files.h"
#include "update/manifest.h"

// The lines before the file lines.
struct ManifestHead {
  std::optional<std::string> version;
  std::string release_key;  // 64 lowercase hex digits; empty: no release-key line
  uint64_t release_key_generation = 0;
};

std::string ManifestText(const ManifestHead& head, const std::vector<ManifestEntry>& entries);

// The length ManifestText would have, from the sizes alone, so that a patch
// over the launcher's manifest cap is refused before any file is copied. A
// file large enough for a chunk list counts with the longest chunks line
// there can be, so this is at most a few bytes a large file too long.
size_t ManifestTextLength(const ManifestHead& head, const std::vector<std::string>& paths,
                          const std::vector<uint64_t>& sizes);

// What manifest.sig holds for the manifest bytes.
std::string SignatureFileText(const std::string& manifest, const SecretKey& key);

// Empty when the text can go on the version line; otherwise why not. A line
// end would start a line of its own (a forged file line, even) and a control
// byte has no business on a player's screen.
std::string VersionTextProblem(const std::string& version);
