#pragma once
// The community's web pages that the top bar opens: a key ("register",
// "discord", ...) to a URL, read from launcher\links.txt so the operators can
// change them by publishing that file. Only the support invite is built in.
// Interface thread only.
#include <map>
#include <string>
#include <vector>

// Keys compare exactly and case-sensitively. A URL is empty or begins with
// "https://" or "http://"; an empty URL and a missing key both mean no link.
using LinkTable = std::map<std::wstring, std::wstring>;

extern LinkTable link_table;

// True for a URL the shell may be asked to open: it begins with "https://" or
// "http://", written exactly so (no other scheme, no capitals, no bare host).
bool IsWebAddress(const std::wstring& url);

// Applies the lines of a links file to the table in file order: blank lines,
// "#" comments and lines without "=" are skipped; "key = value" splits at the
// first "="; an empty or web-address value sets the key, anything else is
// ignored and leaves the key as it was.
void ApplyLinkLines(const std::vector<std::wstring>& lines, LinkTable& table);

// The built-in entries: "support" and "discord", both the support invite.
LinkTable BuiltInLinks();

std::wstring LinksFilePath();  // base_dir\launcher\links.txt

// Rebuilds link_table from the built-in entries and the links file. A
// missing, unreadable or oversized file leaves the built-in entries alone.
void LoadLinks();

// The key's URL, or an empty string when the key has none.
std::wstring LinkUrl(const std::wstring& key);
