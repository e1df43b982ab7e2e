#pragma once
// Extended-length ("\\?\") forms of full paths. A game folder deep in a
// player's disk plus a 240-byte manifest path and ".korpart" passes the
// classic 260-character limit; the "\\?\" form lifts it to about 32,767
// characters. Plain string rules, no platform headers, so they are tested
// natively.
#include <string>
#include <string_view>

// The extended-length form of a path:
//   "C:\dir\file" or "C:/dir/file"      -> "\\?\C:\dir\file"
//   "\\server\share\dir" or "//server/share/dir" -> "\\?\UNC\server\share\dir"
//   already "\\?\..." or a device path "\\.\..." -> unchanged
//   anything relative ("dir\file", "C:file", "\dir") -> unchanged
// The prefix also switches off the system's own clean-up of the name, so the
// builder does that clean-up itself for the forms it prefixes: "/" becomes
// "\", repeated separators become one, "." segments go and ".." removes the
// segment before it (never the drive or the server and share).
std::wstring ExtendedLengthPath(std::wstring_view path);

// Whether ExtendedLengthPath gives this path its prefix, i.e. it is a full
// drive or UNC path (or already has the prefix).
bool IsExtendablePath(std::wstring_view path);
