#pragma once
// The launcher's own file version, as its version resource states it (what
// Explorer shows in the file's properties): two launchers of one label
// ("v2") but different builds tell themselves apart in the run log.
#include <string>

// "2.0.0.1", or "unknown" when the running module has no version resource.
std::string LauncherFileVersion();
