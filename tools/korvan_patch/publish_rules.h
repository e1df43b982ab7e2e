#pragma once
// What a patch may carry beyond the launcher's own path rules. The launcher
// accepts every manifest path that IsSafeManifestPath passes; these rules
// catch the names that pass there but can never be installed on a player's
// Windows machine, or that must never be served.
#include <string>
#include <string_view>
#include <vector>

// Empty when the path can be published; otherwise why not, naming the rule.
// Beyond the launcher's rules (which include Windows device names and the
// launcher's own ".korpart" partial files): "#" and "%", since the launcher
// builds each file's download address from the path unescaped; the device
// and console names COM0, LPT0, CONIN$ and CONOUT$; the launcher's resume
// records ("x.korpart.digest"); and names of the form of a Windows short
// name ("PROGRA~1"), which can stand for another file on a player's disk.
// The launcher's IsSafeManifestPath decides first; when it refuses, the
// offending segment and rule are found by asking it about the parts, so the
// explanation can never disagree with the launcher.
std::string PublishPathProblem(std::string_view path);

// Empty unless the path is a file the launcher or the game writes for each
// player on their own machine: the launcher's run log, hash cache and
// language choice and the game's configuration and locale files in config/
// (and the ".tmp" files they are replaced through), a ".old" file beside the
// launcher (where it keeps its backup during a self-update). Published, every
// player would download the operator's copy over their own at every start.
// Letter case is ignored, as Windows ignores it.
std::string PerPlayerFileProblem(std::string_view path);

// Windows folders ignore letter case, so "Data/a.txt" and "data/A.txt" would
// be one file there, and "Maps" the file would clash with "maps/x" the
// folder: players would download one over the other at every start. One
// message per clash, naming both paths.
std::vector<std::string> LetterCaseClashes(const std::vector<std::string>& paths);
