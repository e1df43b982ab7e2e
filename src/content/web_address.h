#pragma once
// The one rule for a web address that the launcher hands to the shell, for
// the links file and the news cards alike. Platform-free, so the parsers
// that apply it are tested and fuzzed natively too.
#include <string_view>

// Begins with "https://" or "http://", written exactly so (no other scheme,
// no capitals, no bare host), and holds no control character, no space of
// any kind and no double quote. Such a text is one address and nothing more:
// it cannot carry a second line, a second argument or a quoted command line
// into the browser's start.
bool IsWebAddress(std::wstring_view url);
