#pragma once
// The format of launcher\links.txt as plain text rules: lines in, table out.
// No platform headers, so the rules build natively for tests, fuzzing and the
// publishing tool; reading the file and the built-in entries live in links.h.
//
//   # a comment              also after leading blanks
//   shop = https://...       key = value, split at the first "="
//   support =                an empty value takes a link away
#include <map>
#include <string>
#include <vector>

// Keys compare exactly and case-sensitively. A URL is empty or passes
// IsWebAddress; an empty URL and a missing key both mean no link.
using LinkTable = std::map<std::wstring, std::wstring>;

// Applies the lines of a links file to the table in file order: blank lines,
// "#" comments and lines without "=" are skipped; "key = value" splits at the
// first "="; an empty or web-address value sets the key, anything else is
// ignored and leaves the key as it was.
void ApplyLinkLines(const std::vector<std::wstring>& lines, LinkTable& table);
