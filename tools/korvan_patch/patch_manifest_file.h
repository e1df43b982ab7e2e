#pragma once
// Reading the manifest of a published patch folder without checking its
// signature or files: for summaries (release list, diff), not for trust.
#include <string>

#include "update/manifest.h"

// PATCH_DIR/manifest.txt parsed with the launcher's parser. False with a
// message when it is missing, unreadable, over the launcher's size limit or
// not a manifest the launcher accepts.
bool ReadPatchManifest(const std::string& patch_dir, PatchManifest* manifest, std::string* error);

// Seconds since 1970 of manifest.txt's last change: when the patch was published.
long long PatchPublishTime(const std::string& patch_dir);
