#pragma once
// What a release folder may hold: the files its manifest lists below files/,
// and the few entries of the table in release_entries.cpp. verify (and so
// release switch and list) names everything else, and every symbolic link,
// wherever it is: a link is followed by the web server, so a release with
// one could serve a file from outside it, or lose it when the release it
// points into is pruned.
#include <set>
#include <string>
#include <vector>

// The name a release command writes release.txt under before it renames it
// into place; one left behind was never served.
inline constexpr const char kRecordLeftoverPrefix[] = ".release.txt.tmp-";

struct ReleaseListing {
  std::set<std::string> files;    // manifest paths
  std::set<std::string> folders;  // every folder those paths need, "a" and "a/b" for "a/b/c"
};

ReleaseListing ListingOf(const std::vector<std::string>& manifest_paths);

// Every entry of the open release folder that is neither listed nor allowed,
// every symbolic link and every entry of the wrong kind, one message each.
// Listed files themselves, manifest.txt and manifest.sig are left to the
// checks that read them.
std::vector<std::string> ReleaseEntryProblems(int release_fd, const ReleaseListing& listing);
