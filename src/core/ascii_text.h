#pragma once
// The few ASCII rules on text that the launcher's parsers and the publishing
// tool's checks share, written once so the two sides cannot drift. No
// platform headers: the tool and the fuzzers build it natively.
#include <string>
#include <string_view>

// The text without spaces, tabs, CR and LF at either end: what every line of
// the news and links files, and each side of its "=", is trimmed of.
std::wstring TrimBlanks(std::wstring_view text);

// A to Z as a to z, every other byte (UTF-8 sequences included) as it is: the
// letter case Windows ignores in the printable ASCII of manifest paths.
std::string LowerAscii(std::string_view text);
