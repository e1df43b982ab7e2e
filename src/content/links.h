#pragma once
// The community's web pages that the top bar opens: a key ("register",
// "discord", ...) to a URL, read from launcher\links.txt so the operators can
// change them by publishing that file. Only the support invite is built in.
// Interface thread only.
#include <string>

#include "content/links_format.h"
#include "content/web_address.h"

extern LinkTable link_table;

// The built-in entries: "support" and "discord", both the support invite.
LinkTable BuiltInLinks();

std::wstring LinksFilePath();  // base_dir\launcher\links.txt

// Rebuilds link_table from the built-in entries and the links file. A
// missing, unreadable or oversized file leaves the built-in entries alone.
void LoadLinks();

// The key's URL, or an empty string when the key has none.
std::wstring LinkUrl(const std::wstring& key);
