#pragma once
// The free space of the drive that holds the game folder.
#include <cstdint>
#include <vector>

// Bytes this user may still write on the game folder's drive (quotas
// counted), or false when the system cannot say.
using FreeSpaceProbe = bool (*)(uint64_t* free_bytes);
bool GameFolderFreeSpace(uint64_t* free_bytes);

// What the worker asks: GameFolderFreeSpace, or a test's stand-in.
extern FreeSpaceProbe free_space_probe;

struct ManifestEntry;

// Whether the drive has room for downloading these entries in this order
// (SpaceNeeded, the writer's pending installs counted); when it has not,
// *shortfall is how much more it needs. A drive whose free space cannot be
// read counts as roomy: the writes then say what is wrong. Logs the figures
// when the room is short or unknown.
bool EnoughSpaceForDownloads(const std::vector<const ManifestEntry*>& downloads, uint64_t* shortfall);
