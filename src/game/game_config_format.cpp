#include "game/game_config_format.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Token separators of a configuration line (LF never reaches a line).
bool IsTokenSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first two tokens of a line; the count is 0, 1 or 2.
int FirstTokens(std::string_view line, std::string_view* key, std::string_view* value) {
  int count = 0;
  size_t at = 0;
  while (count < 2) {
    while (at < line.size() && IsTokenSpace(line[at])) ++at;
    if (at == line.size()) break;
    const size_t start = at;
    while (at < line.size() && !IsTokenSpace(line[at])) ++at;
    (count == 0 ? *key : *value) = line.substr(start, at - start);
    ++count;
  }
  return count;
}

std::string_view FirstToken(std::string_view line) {
  std::string_view key, value;
  return FirstTokens(line, &key, &value) > 0 ? key : std::string_view();
}

// Editors that save "UTF-8 with signature" put these three bytes before the
// first key. They belong to the file, not to its first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Splits a leading byte-order mark off the text; returns it (or nothing).
std::string_view TakeByteOrderMark(std::string_view* text) {
  if (text->substr(0, kByteOrderMark.size()) != kByteOrderMark) return {};
  text->remove_prefix(kByteOrderMark.size());
  return kByteOrderMark;
}

bool IsBlank(std::string_view line, std::string_view blank_chars) {
  return line.find_first_not_of(blank_chars) == std::string_view::npos;
}

struct KeyLine {
  const char* key;
  std::string value;
};

// The seven keys in the order a save appends the ones the file lacks.
std::vector<KeyLine> KeyLines(const GameOptions& options) {
  return {
      {"WIDTH", std::to_string(options.width)},
      {"HEIGHT", std::to_string(options.height)},
      {"WINDOWED", options.windowed ? "1" : "0"},
      {"SHADOW_LEVEL", std::to_string(options.shadow_level)},
      {"FOG_LEVEL", std::to_string(options.fog_level)},
      {"MUSIC_VOLUME", FormatVolume(options.music_volume)},
      {"VOICE_VOLUME", FormatVolume(options.voice_volume)},
  };
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

std::vector<std::string> SplitConfigLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    size_t cut = end;
    // Text mode turns CR LF into LF; a CR before the end of the data stays.
    if (!last && cut > start && text[cut - 1] == '\r') --cut;
    lines.emplace_back(text.substr(start, cut - start));
    start = last ? end : end + 1;
  }
  return lines;
}

int32_t LeadingInteger(std::string_view token) {
  size_t at = 0;
  bool negative = false;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) negative = token[at++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; at < token.size() && IsDigit(token[at]); ++at) {
    value = std::min<int64_t>(value * 10 + (token[at] - '0'), kLimit);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

float LeadingFloat(std::string_view token) {
  // Take the decimal prefix ourselves so strtod never sees hexadecimal,
  // "inf" or "nan" forms, which this file does not have.
  size_t at = 0;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
  size_t digits = 0;
  for (; at < token.size() && IsDigit(token[at]); ++at) ++digits;
  if (at < token.size() && token[at] == '.') {
    ++at;
    for (; at < token.size() && IsDigit(token[at]); ++at) ++digits;
  }
  if (digits == 0) return 0.0f;
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    size_t exponent = at + 1;
    if (exponent < token.size() && (token[exponent] == '+' || token[exponent] == '-')) ++exponent;
    if (exponent < token.size() && IsDigit(token[exponent])) {
      at = exponent;
      while (at < token.size() && IsDigit(token[at])) ++at;
    }
  }
  const std::string prefix(token.substr(0, at));
  const double value = std::strtod(prefix.c_str(), nullptr);
  // Narrowing a double beyond the float range is undefined; such a file
  // gets the largest finite volume instead.
  return static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX));
}

std::string FormatVolume(float volume) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(volume));
  return text;
}

void ReadGameConfigText(std::string_view text, GameOptions* options) {
  TakeByteOrderMark(&text);
  options->windowed = false;
  for (const std::string& line : SplitConfigLines(text)) {
    std::string_view key, value;
    if (FirstTokens(line, &key, &value) < 2) continue;
    if (key == "WIDTH") {
      options->width = LeadingInteger(value);
    } else if (key == "HEIGHT") {
      options->height = LeadingInteger(value);
    } else if (key == "WINDOWED") {
      options->windowed = LeadingInteger(value) != 0;
    } else if (key == "MUSIC_VOLUME") {
      options->music_volume = LeadingFloat(value);
    } else if (key == "VOICE_VOLUME") {
      options->voice_volume = LeadingFloat(value);
    } else if (key == "SHADOW_LEVEL") {
      options->shadow_level = std::clamp(LeadingInteger(value), 0, kMaxShadowLevel);
    } else if (key == "FOG_LEVEL") {
      options->fog_level = std::clamp(LeadingInteger(value), 0, kMaxFogLevel);
    }
  }
}

std::string WriteGameConfigText(std::string_view old_text, const GameOptions& options) {
  const std::string_view mark = TakeByteOrderMark(&old_text);
  std::vector<std::string> lines;
  for (std::string& line : SplitConfigLines(old_text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!IsBlank(line, " \t")) lines.push_back(std::move(line));
  }
  for (const KeyLine& pair : KeyLines(options)) {
    const std::string standard = std::string(pair.key) + "\t\t\t\t" + pair.value;
    bool found = false;
    for (std::string& line : lines) {
      if (FirstToken(line) != pair.key) continue;
      line = standard;
      found = true;
    }
    if (!found) lines.push_back(standard);
  }
  return std::string(mark) + JoinLines(lines);
}

bool CompactGameConfigText(std::string_view text, std::string* compacted) {
  const std::string_view mark = TakeByteOrderMark(&text);
  std::vector<std::string> kept;
  bool blank_seen = false;
  for (std::string& line : SplitConfigLines(text)) {
    if (IsBlank(line, " \t\r")) {
      blank_seen = true;
    } else {
      kept.push_back(std::move(line));
    }
  }
  if (!blank_seen || kept.empty()) return false;
  *compacted = std::string(mark) + JoinLines(kept);
  return true;
}
