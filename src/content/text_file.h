#pragma once
// Small UTF-8 text files (news, links) as trimmed wide lines, and the UTF-8
// to UTF-16 conversion used wherever 8-bit text becomes a wide string.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kMaxTextFileBytes = 262144;  // byte-order mark included

// One wide string per line, split at LF and trimmed of spaces, tabs, CR and
// LF at both ends; blank lines stay as empty strings so line numbers hold. A
// leading UTF-8 byte-order mark is dropped; a final LF adds no empty line.
// A missing, unreadable or larger file gives an empty list.
std::vector<std::wstring> ReadTextLines(const std::wstring& path);

// Invalid sequences come out as U+FFFD; an empty input or a failed
// conversion gives an empty string.
std::wstring Utf8ToWide(std::string_view bytes);
