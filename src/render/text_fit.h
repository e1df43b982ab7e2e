#pragma once
// How a text is fitted into its box before it is drawn: whole lines only,
// cut at a whole word or at a character boundary, ending in "…". The same on
// every platform, because it never relies on the drawing library's own
// trimming. Takes the width of a piece of text from the caller, so it has no
// platform headers and is tested natively as well.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

inline constexpr wchar_t kEllipsis = L'\u2026';

// Width in pixels of a piece of text as the caller's font lays it out.
using TextWidthFn = std::function<float(const std::wstring&)>;

// Whether a cut between text[index - 1] and text[index] keeps every
// character whole: never inside a UTF-16 surrogate pair, never before a
// combining mark, a variation selector or a zero-width joiner (nor after the
// joiner). Both ends of the text are boundaries.
bool IsCharacterBoundary(const std::wstring& text, size_t index);

// The text when it fits the width; otherwise its longest start, cut at a
// character boundary and stripped of trailing blanks, with "…" appended, that
// fits; "…" alone when no character does; empty when not even "…" fits.
std::wstring FitTextLine(const std::wstring& text, float width, const TextWidthFn& width_of);

// As FitTextLine, for a sentence that names a file: the file name is what
// the reader needs, so the sentence is fitted around it. `path` is the path
// as the text holds it ("/" or a backslash between its parts); empty, the longest
// blank-separated word holding a separator is taken. A text that does not fit
// first loses the path's folders from the front, at a separator
// ("…/textures/valdor.map", then "…/valdor.map"); then the sentence after
// the name is cut ("Download of …/valdor.map fail…"); then what comes before
// the name gives way to "…"; last the name itself is cut from its front.
std::wstring FitTextLineAroundPath(const std::wstring& text, const std::wstring& path, float width,
                                   const TextWidthFn& width_of);

// The text wrapped at blanks into lines of at most `width`, and at line
// breaks ("\n"; "\r" is dropped). A word wider than a line is split at
// character boundaries. When more than `max_lines` lines result, the first
// `max_lines` are kept and the last of them is cut after its last whole word
// that leaves room for "…", which is appended. Empty when max_lines < 1.
std::vector<std::wstring> FitTextLines(const std::wstring& text, float width, int max_lines,
                                       const TextWidthFn& width_of);

// As FitTextLines, for a text that names the file at `path` (as the text
// holds it): the whole text when it fits, else the path loses its folders
// from the front ("…/north/valdor.map", then "…/valdor.map") until the text
// fits with the path on one line; failing that, the shortest form is fitted
// as any text. A path the text does not hold changes nothing.
std::vector<std::wstring> FitTextLinesAroundPath(const std::wstring& text, const std::wstring& path, float width,
                                                 int max_lines, const TextWidthFn& width_of);
