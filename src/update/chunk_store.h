#pragma once
// The chunk lists of the player's own large files, kept in
// config\launcher_chunks\<the file's SHA-256>, one file each in the chunk
// list format. The hash cache (launcher_cache.txt, whose format this leaves
// alone) says which digest an installed file has; the list kept under that
// digest then says which chunks it holds, so an update of a large file does
// not read the whole installed file to find them. A list is named by the
// content it describes, so it never goes stale: a file that changed has
// another digest. What a kept list says is checked all the same, chunk by
// chunk, before any of its bytes are used. Only the worker thread calls these.
#include <set>
#include <string>

#include "update/chunk_list.h"

std::wstring KeptChunkListFolder();  // base_dir\config\launcher_chunks

// The list kept for the content with this digest; false when there is none
// or it is unreadable or malformed.
bool LoadKeptChunkList(const std::string& file_hash, ChunkList* list);

// Keeps a list, replacing the file in one move. False when it could not be
// written (the next update then reads the installed file instead).
bool KeepChunkList(const std::string& file_hash, const ChunkList& list);

// Deletes every kept list but those of these digests, and the leftovers of
// writes that a killed launcher did not finish.
void ForgetChunkListsBut(const std::set<std::string>& file_hashes);
