#pragma once
// Small UTF-8 text files (news, links) as trimmed wide lines. The line rules
// and the UTF-8 to UTF-16 conversion used wherever 8-bit text becomes a wide
// string are in text_lines.h.
#include <cstddef>
#include <string>
#include <vector>

#include "content/text_lines.h"

inline constexpr size_t kMaxTextFileBytes = 262144;  // byte-order mark included

// The file's lines as SplitTextLines gives them. A missing, unreadable or
// larger file gives an empty list.
std::vector<std::wstring> ReadTextLines(const std::wstring& path);
