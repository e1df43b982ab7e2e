/*
 * Turns the bytes of the news and links files into messages for the operator. CheckContentFiles
 * first builds a lowercase path-to-size table of the whole patch, then passes each file that
 * exists to CheckNews or CheckLinks, which append to one shared ContentReport. Both turn away
 * oversized input, then decode through TextLines, whose indexes At turns into line numbers. The
 * line walks explain what gets dropped, while ParseNewsLines and ApplyLinkLines settle what counts
 * as shown. A caller finds the path with FindContentPath and loads the bytes with ReadContentBytes
 * beforehand.
 */
#include "content_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <iterator>
#include <map>
#include <set>

#include "content/links_format.h"
#include "content/news_format.h"
#include "content/text_file.h"
#include "content/text_lines.h"
#include "content/web_address.h"
#include "core/ascii_text.h"
#include "tool_output.h"

namespace {

// The launcher's six interface languages, the suffixes its news keys take.
const char* const kLanguageCodes[] = {"pt", "en", "es", "fr", "de", "tr"};

// The links the top bar shows, with the two that are built in.
const wchar_t* const kShownLinkKeys[] = {L"register", L"wiki",    L"shop",
                                         L"support",  L"discord", L"instagram",
                                         L"tiktok",   L"youtube", L"facebook"};

// UTF-8 to the UTF-16 code units the launcher's wide strings hold on
// Windows, one unit per wchar_t, so lengths and character tests agree with
// it; each invalid sequence becomes U+FFFD, as the Windows conversion does.
std::wstring Utf8ToUtf16Units(std::string_view bytes) {
  std::wstring out;
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    size_t length = lead < 0x80         ? 1
                    : (lead >> 5) == 6  ? 2
                    : (lead >> 4) == 14 ? 3
                    : (lead >> 3) == 30 ? 4
                                        : 0;
    // The lead byte gives its low bits and each continuation byte adds six more: E2 82 AC starts
    // at 2, becomes 0x82, then 0x20AC, the euro sign.
    uint32_t code = length == 1   ? lead
                    : length == 2 ? (lead & 0x1F)
                    : length == 3 ? (lead & 0x0F)
                                  : (lead & 0x07);
    // The length test comes first so that a sequence cut off by the end of the input is not read
    // past it.
    bool valid = length != 0 && i + length <= bytes.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by sequence length. A code below its entry was written longer than needed: C0 80
    // decodes to 0, under the 0x80 that two bytes must reach, and is refused like the surrogate
    // range.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    valid =
        valid && code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!valid) {
      out += L'\xFFFD';
      // The bad lead and the continuation bytes after it are skipped together, so ED A0 80 (the
      // surrogate D800) leaves one U+FFFD, and i moves on by at least one.
      ++i;
      while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80) ++i;
      continue;
    }
    if (code >= 0x10000) {
      // Codes above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits
      // 0x3D give D83D and lower ten bits 0x200 give DE00.
      out += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(code);
    }
    i += length;
  }
  return out;
}

// ReadTextLines on bytes already read: BOM dropped, split at LF, trimmed.
std::vector<std::wstring> TextLines(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::wstring text = Utf8ToUtf16Units(bytes);
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(TrimBlanks(std::wstring_view(text).substr(start, end - start)));
    // Steps over the LF. Blank lines stay in the list so that indexes match the file, while an LF
    // at the very end adds no extra line.
    start = end + 1;
  }
  return lines;
}

std::string At(const ContentFile& file, size_t index) {
  return file.path + " line " + std::to_string(index + 1);
}

bool IsLanguageCode(std::wstring_view suffix) {
  for (const char* code : kLanguageCodes) {
    if (suffix.size() == 2 && suffix[0] == static_cast<wchar_t>(code[0]) &&
        suffix[1] == static_cast<wchar_t>(code[1])) {
      return true;
    }
  }
  return false;
}

// The launcher's parser says only which cards it keeps; what it drops on
// the way is found by walking the lines as it does, asking the same rules.
void CheckNewsLines(const ContentFile& file, const std::vector<std::wstring>& lines,
                    const std::map<std::string, uint64_t>& sizes, ContentReport* report) {
  // Stays true once the first "[card]" is seen; settings above it belong to no card and are
  // skipped.
  bool open = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == L"[card]") {
      open = true;
      continue;
    }
    const size_t equals = lines[i].find(L'=');
    if (!open || equals == std::wstring::npos) continue;
    std::wstring key = TrimBlanks(std::wstring_view(lines[i]).substr(0, equals));
    const std::wstring value = TrimBlanks(std::wstring_view(lines[i]).substr(equals + 1));
    // Splits at the first point: "title.pt" has the suffix "pt", but "title.pt.en" has "pt.en" and
    // is reported. A point at the very end leaves an empty suffix, reported too.
    const size_t point = key.find(L'.');
    if (point != std::wstring::npos) {
      if (!IsLanguageCode(std::wstring_view(key).substr(point + 1))) {
        report->notes.push_back(At(file, i) + ": " + Quoted(WideToUtf8(key)) +
                                " names no language of the launcher (pt, en, es, fr, de, tr "
                                "after the point); the line is ignored");
        continue;
      }
      if (value.empty()) continue;
      key.resize(point);
    }
    // The order matters: only a name that IsSafeImageName accepts reaches the last branch, where
    // it is joined to a path and looked up.
    if (key == L"link" && !IsWebAddress(value)) {
      report->warnings.push_back(At(file, i) + ": link " + Quoted(WideToUtf8(value)) +
                                 " is not a web address (https:// or http://, no spaces or "
                                 "quotes); the launcher drops it");
    } else if (key == L"image" && !IsSafeImageName(value)) {
      report->warnings.push_back(At(file, i) + ": picture name " + Quoted(WideToUtf8(value)) +
                                 " is refused (1 to 64 letters, digits, \"_\", \"-\" or \".\", "
                                 "no \"..\"); the card shows the default picture");
    } else if (key == L"image") {
      // The table's keys were lowercased by CheckContentFiles, so "Banner.PNG" has to be sought as
      // "launcher/banner.png".
      const auto found = sizes.find("launcher/" + LowerAscii(WideToUtf8(value)));
      if (found == sizes.end()) {
        report->warnings.push_back(At(file, i) + ": picture " +
                                   Quoted("launcher/" + WideToUtf8(value)) +
                                   " is not in the patch; the card shows the default picture");
      } else if (found->second == 0 || found->second > kMaxImageFileBytes) {
        report->warnings.push_back(At(file, i) + ": picture " +
                                   Quoted("launcher/" + WideToUtf8(value)) +
                                   " is empty or larger than 8 MiB, which the launcher does not "
                                   "load; the card shows the default picture");
      }
    }
  }
}

// Each card on its own through the launcher's parser: one it keeps in no
// language has no title and is dropped. Returns how many cards are kept in
// some language.
size_t CheckCardTitles(const ContentFile& file, const std::vector<std::wstring>& lines,
                       ContentReport* report) {
  size_t titled = 0;
  for (size_t start = 1; start < lines.size(); ++start) {
    if (lines[start] != L"[card]") continue;
    size_t end = start + 1;
    while (end < lines.size() && lines[end] != L"[card]") ++end;
    std::vector<std::wstring> alone = {lines[0]};
    alone.insert(alone.end(), lines.begin() + static_cast<ptrdiff_t>(start),
                 lines.begin() + static_cast<ptrdiff_t>(end));
    bool kept = false;
    for (const char* code : kLanguageCodes) kept = kept || !ParseNewsLines(alone, code).empty();
    if (kept) {
      ++titled;
    } else if (end > start + 1) {  // two "[card]" lines in a row make no card at all
      report->warnings.push_back(At(file, start) +
                                 ": this card has no title, so the launcher does not show it");
    }
  }
  return titled;
}

// A file that is too large or has a wrong first line gets that one warning and no more, as the
// launcher uses none of it. Otherwise the line walk comes first, then the counts for each
// language.
void CheckNews(const ContentFile& file, const std::map<std::string, uint64_t>& sizes,
               ContentReport* report) {
  const std::string builtin = "; the launcher shows its three built-in cards instead";
  if (file.bytes.size() > kMaxTextFileBytes) {
    report->warnings.push_back(file.path + " is larger than " + std::to_string(kMaxTextFileBytes) +
                               " bytes, so the launcher does not read it" + builtin);
    return;
  }
  const std::vector<std::wstring> lines = TextLines(file.bytes);
  if (lines.empty() || lines[0] != kNewsHeader) {
    report->warnings.push_back(
        file.path + ": the first line must be exactly \"KORVAN-NEWS 1\", it is " +
        Quoted(lines.empty() ? std::string() : WideToUtf8(lines[0]).substr(0, 80)) + builtin);
    return;
  }
  CheckNewsLines(file, lines, sizes, report);
  std::map<size_t, std::string> by_count;  // cards shown -> languages
  size_t total_cards = 0;
  for (const char* code : kLanguageCodes) {
    const size_t shown = ParseNewsLines(lines, code).size();
    // Groups languages by equal counts: 3 cards in pt and en and 2 elsewhere give 2 -> "es, fr,
    // de, tr" and 3 -> "pt, en". A single entry therefore means that every language shows the same
    // number.
    std::string& languages = by_count[shown];
    languages += (languages.empty() ? "" : ", ") + std::string(code);
    if (shown == 0) continue;
    total_cards = std::max(total_cards, shown);
  }
  // Stops here so that the per-language warning at the end does not repeat that every language is
  // empty.
  if (total_cards == 0) {
    report->warnings.push_back(file.path + " gives no card with a title" + builtin);
    return;
  }
  const size_t titled = CheckCardTitles(file, lines, report);
  // Each card was parsed alone, so this count is not held down by a limit applied to the list as a
  // whole.
  if (titled > kMaxNewsCards) {
    report->warnings.push_back(file.path + " gives " + std::to_string(titled) +
                               " cards; the launcher shows only the first " +
                               std::to_string(kMaxNewsCards));
  }
  if (by_count.size() == 1) {
    report->notes.push_back(file.path + ": the launcher will show " +
                            std::to_string(by_count.begin()->first) +
                            " news card(s) in every language");
  } else {
    std::string counts;
    for (const auto& [shown, languages] : by_count) {
      counts += (counts.empty() ? "" : "; ") + std::to_string(shown) + " in " + languages;
    }
    report->notes.push_back(file.path + ": the launcher will show news cards: " + counts);
  }
  // At least one language has a card by now, so a zero entry names just the ones left without; the
  // map's keys are unique, which makes it one warning at most.
  for (const auto& [shown, languages] : by_count) {
    if (shown == 0) {
      report->warnings.push_back(file.path + " gives no titled card in " + languages +
                                 ", where the launcher shows its built-in cards instead");
    }
  }
}

// Walks the lines to explain the faulty ones, then applies them all to a table to count the
// result, so the final number follows ApplyLinkLines and not this walk.
void CheckLinks(const ContentFile& file, ContentReport* report) {
  if (file.bytes.size() > kMaxTextFileBytes) {
    report->warnings.push_back(file.path + " is larger than " + std::to_string(kMaxTextFileBytes) +
                               " bytes, so the launcher does not read it; only its built-in "
                               "support link works");
    return;
  }
  const std::vector<std::wstring> lines = TextLines(file.bytes);
  std::set<std::wstring> shown_keys(std::begin(kShownLinkKeys), std::end(kShownLinkKeys));
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] == L'#') continue;
    const size_t equals = lines[i].find(L'=');
    if (equals == std::wstring::npos) continue;
    const std::wstring key = TrimBlanks(std::wstring_view(lines[i]).substr(0, equals));
    const std::wstring value = TrimBlanks(std::wstring_view(lines[i]).substr(equals + 1));
    // An empty value is not held to the address rule: "shop=" gets no warning, though an unknown
    // key still gets its note.
    if (!value.empty() && !IsWebAddress(value)) {
      report->warnings.push_back(At(file, i) + ": the value of " + Quoted(WideToUtf8(key)) +
                                 " is not a web address (https:// or http://, no spaces or "
                                 "quotes); the launcher ignores the line");
    } else if (shown_keys.count(key) == 0) {
      report->notes.push_back(At(file, i) + ": " + Quoted(WideToUtf8(key)) +
                              " is not a link the launcher shows (register, wiki, shop, "
                              "support, discord, instagram, tiktok, youtube, facebook)");
    }
  }
  // The built-in support invite stands in for the launcher's own URL.
  LinkTable table = {{L"support", L"https://built-in"}, {L"discord", L"https://built-in"}};
  ApplyLinkLines(lines, table);
  size_t shown = 0;
  for (const wchar_t* key : kShownLinkKeys) shown += table[key].empty() ? 0 : 1;
  report->notes.push_back(file.path + ": the launcher will show " + std::to_string(shown) +
                          " of its " + std::to_string(std::size(kShownLinkKeys)) + " links");
}

}  // namespace

// wanted must be lowercase, as only the patch's side is folded: "Launcher/News.TXT" matches
// kNewsPath. The first match wins, and its path comes back in its own letter case.
std::string FindContentPath(const std::vector<PatchFileInfo>& files, const char* wanted) {
  for (const PatchFileInfo& file : files) {
    if (LowerAscii(file.path) == wanted) return file.path;
  }
  return std::string();
}

// The locale is set before either check runs; it is a process-wide setting and stays changed after
// the return.
ContentReport CheckContentFiles(const std::vector<PatchFileInfo>& files,
                                const std::optional<ContentFile>& news,
                                const std::optional<ContentFile>& links) {
  // Letters beyond ASCII in picture names are classified as on Windows.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::map<std::string, uint64_t> sizes;
  // Paths that differ only in letter case share one entry, and the last one's size is kept.
  for (const PatchFileInfo& file : files) sizes[LowerAscii(file.path)] = file.size;
  ContentReport report;
  if (news) {
    CheckNews(*news, sizes, &report);
  } else {
    report.notes.push_back(std::string("no ") + kNewsPath +
                           ": the launcher shows its three built-in news cards");
  }
  if (links) {
    CheckLinks(*links, &report);
  } else {
    report.notes.push_back(std::string("no ") + kLinksPath +
                           ": the launcher shows only its built-in support link");
  }
  return report;
}

bool ReadContentBytes(int fd, std::string* bytes, std::string* error) {
  // One byte beyond the limit is enough for the size tests in the checks, so a huge file is not
  // read whole.
  bytes->assign(kMaxTextFileBytes + 1, '\0');
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = ErrnoText(errno);
      return false;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  // Cuts off the unused zero padding. After a failed read the padding is still there, so bytes
  // must not be used then.
  bytes->resize(done);
  return true;
}
