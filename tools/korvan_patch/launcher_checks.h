#pragma once
// What a launcher executable may carry into a patch. Every player who
// updates installs it and from then on trusts only its key and asks only its
// server, so a launcher built for another key strands them (they refuse the
// very next patch), and one built with the development key hands their
// machines to anyone holding this repository.
#include <string>
#include <string_view>
#include <vector>

#include "launcher_file.h"

inline constexpr std::string_view kLauncherFileName = "KorvanLauncher.exe";

// A path whose file name is the launcher's, in any letter case, in any folder.
bool IsLauncherPath(std::string_view path);

// Why players could never reach this base URL: a loopback, private,
// link-local or otherwise non-public address, or a name only a local
// network resolves. Empty for an address on the public internet.
std::string NonPublicUrlReason(std::string_view base_url);

// Each refusal of one launcher, a sentence naming the file (its manifest
// path) and both keys. signing_hex is the public key that signs the patch.
// With allow_development the development key and non-public URLs pass.
std::vector<std::string> LauncherProblems(const std::string& path, const LauncherFile& launcher,
                                          const std::string& signing_hex, bool allow_development);

// The refusal for a file under the launcher's name without a usable record;
// problem is what ReadLauncherFile said.
std::string UnreadableLauncherProblem(const std::string& path, const std::string& problem,
                                      const std::string& signing_hex);
