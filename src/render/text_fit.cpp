#include "render/text_fit.h"

#include <algorithm>

namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr wchar_t kZeroWidthJoiner = 0x200D;

// Marks that belong to the character before them. The blocks of combining
// diacritics cover every mark the six languages can carry in decomposed form.
bool JoinsPrevious(wchar_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == kZeroWidthJoiner;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring TrimRight(std::wstring text) {
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  return text;
}

// The character boundaries strictly inside the text, in order.
std::vector<size_t> InnerBoundaries(const std::wstring& text, size_t from, size_t to) {
  std::vector<size_t> cuts;
  for (size_t i = from + 1; i < to; ++i)
    if (IsCharacterBoundary(text, i)) cuts.push_back(i);
  return cuts;
}

// The largest index of `cuts` for which fits(cuts[i]) holds, or -1; fits is
// taken to hold for a prefix of the cuts only (widths grow with the text).
template <typename Fits>
int LastFitting(const std::vector<size_t>& cuts, Fits fits) {
  int low = 0;
  int high = static_cast<int>(cuts.size()) - 1;
  int best = -1;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    if (fits(cuts[mid])) {
      best = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return best;
}

// The smallest index of `cuts` for which fits(cuts[i]) holds, or -1; fits is
// taken to hold for a suffix of the cuts only (later cuts keep less), so its
// opposite holds for a prefix.
template <typename Fits>
int FirstFitting(const std::vector<size_t>& cuts, Fits fits) {
  const int first = LastFitting(cuts, [&](size_t cut) { return !fits(cut); }) + 1;
  return first < static_cast<int>(cuts.size()) ? first : -1;
}

// The longest start of the text, cut at a character boundary, that fits
// with "…" after it; "…" alone or empty as FitTextLine says.
std::wstring CutWithEllipsis(const std::wstring& text, float width, const TextWidthFn& width_of) {
  const std::wstring ellipsis(1, kEllipsis);
  if (width_of(ellipsis) > width) return std::wstring();
  std::vector<size_t> cuts = InnerBoundaries(text, 0, text.size());
  cuts.push_back(text.size());
  auto shown = [&](size_t cut) { return TrimRight(text.substr(0, cut)) + kEllipsis; };
  const int best = LastFitting(cuts, [&](size_t cut) { return width_of(shown(cut)) <= width; });
  return best < 0 ? ellipsis : shown(cuts[best]);
}

// The last kept line of a paragraph that goes on: cut after its last whole
// word that leaves room for "…"; a single word too wide is cut inside.
std::wstring EndWithEllipsis(std::wstring line, float width, const TextWidthFn& width_of) {
  line = TrimRight(line);
  while (true) {
    const std::wstring candidate = line + kEllipsis;
    if (width_of(candidate) <= width) return candidate;
    const size_t blank = line.find_last_of(L" \t");
    if (blank == std::wstring::npos) return CutWithEllipsis(line, width, width_of);
    line = TrimRight(line.substr(0, blank));
    if (line.empty()) return CutWithEllipsis(std::wstring(), width, width_of);
  }
}

std::vector<std::wstring> SplitWords(const std::wstring& line) {
  std::vector<std::wstring> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t end = i;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end > i) words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

// Splits a word wider than the line into pieces that fit, the last piece
// returned to carry on the line. A piece holds at least one character, so a
// line narrower than one character still ends.
std::wstring SplitLongWord(std::wstring word, float width, const TextWidthFn& width_of,
                           std::vector<std::wstring>* lines) {
  while (width_of(word) > width) {
    const std::vector<size_t> cuts = InnerBoundaries(word, 0, word.size());
    if (cuts.empty()) break;
    const int best = LastFitting(cuts, [&](size_t cut) { return width_of(word.substr(0, cut)) <= width; });
    const size_t cut = cuts[best < 0 ? 0 : best];
    lines->push_back(word.substr(0, cut));
    word = word.substr(cut);
  }
  return word;
}

struct PathToken {
  size_t start = 0;
  size_t length = 0;
};

bool FindLongestPath(const std::wstring& text, PathToken* found) {
  bool any = false;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::wstring word = text.substr(i, end - i);
    if (word.find_first_of(L"/\\") != std::wstring::npos && (!any || end - i > found->length)) {
      *found = PathToken{i, end - i};
      any = true;
    }
    i = end;
  }
  return any;
}

}  // namespace

bool IsCharacterBoundary(const std::wstring& text, size_t index) {
  if (index == 0 || index >= text.size()) return true;
  const wchar_t before = text[index - 1];
  const wchar_t after = text[index];
  if (IsHighSurrogate(before) && IsLowSurrogate(after)) return false;
  if (JoinsPrevious(after)) return false;
  if (before == kZeroWidthJoiner) return false;
  return true;
}

std::wstring FitTextLine(const std::wstring& text, float width, const TextWidthFn& width_of) {
  if (text.empty() || width_of(text) <= width) return text;
  return CutWithEllipsis(text, width, width_of);
}

std::wstring FitTextLineAroundPath(const std::wstring& text, const std::wstring& path, float width,
                                   const TextWidthFn& width_of) {
  if (text.empty() || width_of(text) <= width) return text;
  PathToken token;
  const size_t at = path.empty() ? std::wstring::npos : text.find(path);
  if (at != std::wstring::npos) {
    token = PathToken{at, path.size()};
  } else if (!FindLongestPath(text, &token)) {
    return CutWithEllipsis(text, width, width_of);
  }
  const std::wstring before = text.substr(0, token.start);
  const std::wstring whole = text.substr(token.start, token.length);
  const std::wstring after = text.substr(token.start + token.length);
  const std::wstring ellipsis(1, kEllipsis);
  auto fits = [&](const std::wstring& shown) { return width_of(shown) <= width; };

  // The folders go from the front, one at a time, down to "…/name".
  const size_t last_separator = whole.find_last_of(L"/\\");
  std::wstring shortest = whole;
  if (last_separator != std::wstring::npos) {
    for (size_t s = whole.find_first_of(L"/\\"); s != std::wstring::npos; s = whole.find_first_of(L"/\\", s + 1)) {
      shortest = ellipsis + whole.substr(s);
      if (fits(before + shortest + after)) return before + shortest + after;
    }
  }
  // Then the rest of the sentence is cut after the name, at a character
  // boundary, as far as it must.
  auto cut_after = [&](const std::wstring& kept) -> std::wstring {
    if (!fits(kept + ellipsis)) return std::wstring();
    std::vector<size_t> cuts = InnerBoundaries(after, 0, after.size());
    auto shown = [&](size_t cut) { return kept + TrimRight(after.substr(0, cut)) + kEllipsis; };
    const int best = LastFitting(cuts, [&](size_t cut) { return fits(shown(cut)); });
    return best < 0 ? kept + ellipsis : shown(cuts[best]);
  };
  if (after.empty() && fits(before + shortest)) return before + shortest;
  std::wstring shown = cut_after(before + shortest);
  if (!shown.empty()) return shown;
  // Then what stands before the name.
  const std::wstring name = last_separator == std::wstring::npos ? whole : whole.substr(last_separator + 1);
  if (!before.empty()) {
    if (after.empty() && fits(ellipsis + name)) return ellipsis + name;
    shown = cut_after(ellipsis + name);
    if (!shown.empty()) return shown;
  }
  // Last, the name alone, losing its start.
  if (fits(name)) return name;
  const std::vector<size_t> starts = InnerBoundaries(name, 0, name.size());
  auto name_end = [&](size_t start) { return ellipsis + name.substr(start); };
  const int best = FirstFitting(starts, [&](size_t start) { return fits(name_end(start)); });
  if (best >= 0) return name_end(starts[best]);
  return fits(ellipsis) ? ellipsis : std::wstring();
}

std::vector<std::wstring> FitTextLines(const std::wstring& text, float width, int max_lines,
                                       const TextWidthFn& width_of) {
  std::vector<std::wstring> lines;
  // Line breaks and blanks at the end draw no empty lines.
  std::wstring body = text;
  while (!body.empty() && (IsBlank(body.back()) || body.back() == L'\n' || body.back() == L'\r'))
    body.pop_back();
  if (max_lines < 1 || body.empty()) return lines;
  // One more line than fits is enough to know the text goes on.
  auto overflowing = [&] { return static_cast<int>(lines.size()) > max_lines; };
  size_t start = 0;
  while (start <= body.size() && !overflowing()) {
    size_t end = body.find(L'\n', start);
    if (end == std::wstring::npos) end = body.size();
    std::wstring paragraph = body.substr(start, end - start);
    paragraph.erase(std::remove(paragraph.begin(), paragraph.end(), L'\r'), paragraph.end());
    std::wstring current;
    for (const std::wstring& word : SplitWords(paragraph)) {
      const std::wstring candidate = current.empty() ? word : current + L' ' + word;
      if (width_of(candidate) <= width) {
        current = candidate;
        continue;
      }
      if (!current.empty()) lines.push_back(current);
      current = SplitLongWord(word, width, width_of, &lines);
      if (overflowing()) break;
    }
    lines.push_back(current);
    start = end + 1;
  }
  if (overflowing()) {
    lines.resize(static_cast<size_t>(max_lines));
    lines.back() = EndWithEllipsis(lines.back(), width, width_of);
  }
  return lines;
}

std::vector<std::wstring> FitTextLinesAroundPath(const std::wstring& text, const std::wstring& path, float width,
                                                 int max_lines, const TextWidthFn& width_of) {
  const size_t at = path.empty() ? std::wstring::npos : text.find(path);
  if (at == std::wstring::npos) return FitTextLines(text, width, max_lines, width_of);
  const std::wstring before = text.substr(0, at);
  const std::wstring after = text.substr(at + path.size());
  // The path as it stands, then without its folders from the front, one at a time.
  std::vector<std::wstring> forms{path};
  for (size_t s = path.find_first_of(L"/\\"); s != std::wstring::npos; s = path.find_first_of(L"/\\", s + 1)) {
    std::wstring form = path.substr(s);
    form.insert(form.begin(), kEllipsis);
    forms.push_back(std::move(form));
  }
  for (const std::wstring& form : forms) {
    // One line more than allowed tells a text that goes on.
    std::vector<std::wstring> lines = FitTextLines(before + form + after, width, max_lines + 1, width_of);
    if (static_cast<int>(lines.size()) > max_lines) continue;
    // The path must stand on one line, not split inside its name.
    for (const std::wstring& line : lines)
      if (line.find(form) != std::wstring::npos) return lines;
  }
  return FitTextLines(before + forms.back() + after, width, max_lines, width_of);
}
