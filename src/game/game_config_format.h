#pragma once
// The line format of valdor.cfg as functions of the file's bytes, so every
// rule can be checked without touching a disk. The file is 8-bit text; its
// lines end in LF or CR LF when read and in CR LF when written. A UTF-8
// byte-order mark at its very start is no part of the first line: the three
// functions below that take the file's bytes skip it, and the two that give
// new bytes put it back in front.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_config.h"

// The file's lines as the platform's text mode reads them: every CR LF is a
// line end, a lone LF too; any other CR stays in the line. No empty line
// follows a final line end.
std::vector<std::string> SplitConfigLines(std::string_view text);

// Leading decimal integer (optional sign, digits) of a token; 0 without one.
// Saturates at the 32-bit limits.
int32_t LeadingInteger(std::string_view token);

// Leading decimal floating-point number (sign, digits with an optional point,
// optional exponent) of a token narrowed to float; 0 without one. Saturates
// at the largest finite float.
float LeadingFloat(std::string_view token);

// "%.3f": three decimals, a point as separator.
std::string FormatVolume(float volume);

// Applies the file's lines to *options. windowed becomes false first: an open
// file without a WINDOWED line means full screen. The last line of a key
// wins; the two levels are clamped; other keys and one-token lines are
// ignored.
void ReadGameConfigText(std::string_view text, GameOptions* options);

// The file's new bytes after a save over old_text (empty when there is no
// file): blank lines dropped, every line of a known key replaced by its
// standard form, keys the file lacks appended in the fixed order.
std::string WriteGameConfigText(std::string_view old_text, const GameOptions& options);

// The file without its blank lines (empty or only spaces, tabs and CRs),
// the other lines unchanged. Returns false when the file is to stay as it
// is: no blank line, or nothing but blank lines.
bool CompactGameConfigText(std::string_view text, std::string* compacted);
