/*
 * Parses news lines into card fields in one pass. Once the header matches, each "[card]" line
 * closes the card before it and opens another, and the key lines after it fill the open card
 * through ApplyField, which checks links and picture names. A key with a language suffix is first
 * cut to its base key, so a variant and its plain key write the same field.
 */
#include "content/news_format.h"

#include <cwctype>

#include "content/web_address.h"
#include "core/ascii_text.h"

namespace {

// The language code is two ASCII letters; compared with the wide suffix
// character by character, exactly.
bool EqualsCode(std::wstring_view suffix, std::string_view code) {
  if (suffix.size() != code.size()) return false;
  for (size_t i = 0; i < code.size(); ++i)
    if (suffix[i] != static_cast<wchar_t>(static_cast<unsigned char>(code[i]))) return false;
  return true;
}

// Operators write a line break in a one-line value as backslash + "n".
std::wstring WithLineBreaks(const std::wstring& value) {
  std::wstring out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // Testing i + 1 first keeps a backslash at the very end as it is, like one before any other
    // letter.
    if (value[i] == L'\\' && i + 1 < value.size() && value[i + 1] == L'n') {
      out += L'\n';
      ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

void ApplyField(NewsCardFields& card, const std::wstring& key, const std::wstring& value) {
  if (key == L"tag") {
    card.tag = value;
  } else if (key == L"title") {
    card.title = value;
  } else if (key == L"date") {
    card.date = value;
  } else if (key == L"text") {
    card.text = WithLineBreaks(value);
  } else if (key == L"link") {
    // A refused address leaves the link of an earlier line in place.
    if (IsWebAddress(value)) card.link = value;
  } else if (key == L"image") {
    if (IsSafeImageName(value)) card.image_name = value;
  }
  // Any other key does nothing, which lets operators write notes as lines.
}

}  // namespace

bool IsSafeImageName(const std::wstring& name) {
  if (name.empty() || name.size() > kMaxImageNameChars) return false;
  if (name.find(L"..") != std::wstring::npos) return false;
  for (wchar_t c : name) {
    const bool allowed = c == L'_' || c == L'-' || c == L'.' ||
                         std::iswalnum(static_cast<std::wint_t>(c)) != 0;
    if (!allowed) return false;
  }
  return true;
}

std::vector<NewsCardFields> ParseNewsLines(const std::vector<std::wstring>& lines,
                                           std::string_view language_code) {
  std::vector<NewsCardFields> cards;
  // The empty test must come first, since lines[0] needs a line to exist.
  if (lines.empty() || TrimBlanks(lines[0]) != kNewsHeader) return cards;

  NewsCardFields card;
  bool open = false;
  auto close_card = [&] {
    // Drops an untitled card; the reset that follows also gives the moved-from card a known state.
    if (open && !card.title.empty()) cards.push_back(std::move(card));
    card = NewsCardFields{};
  };

  for (size_t i = 1; i < lines.size(); ++i) {
    const std::wstring line = TrimBlanks(lines[i]);
    if (line == L"[card]") {
      close_card();
      open = true;
      continue;
    }
    const size_t equals = line.find(L'=');
    if (!open || equals == std::wstring::npos) continue;

    std::wstring key = TrimBlanks(std::wstring_view(line).substr(0, equals));
    const std::wstring value = TrimBlanks(std::wstring_view(line).substr(equals + 1));
    // "title.en" gives the suffix "en" and the key "title"; with "title.en.x" the suffix is
    // "en.x", which matches no two-letter code.
    const size_t point = key.find(L'.');
    if (point != std::wstring::npos) {
      // A variant for one language, and never one that would blank the field.
      if (!EqualsCode(std::wstring_view(key).substr(point + 1), language_code) || value.empty())
        continue;
      key.resize(point);
    }
    ApplyField(card, key, value);
  }
  // No "[card]" line follows the last card, so it is closed here.
  close_card();

  // Cut after parsing, so untitled cards do not use up places.
  if (cards.size() > kMaxNewsCards) cards.resize(kMaxNewsCards);
  return cards;
}
