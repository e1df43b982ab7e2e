// The news file: its bytes (after a first byte that picks the interface
// language) through the text rules and the news rules. No card lacks a
// title, no link breaks the web address rule, no picture name leaves the
// folder, and the cards written back out as a file read back the same.
#include <string>
#include <vector>

#include "content/news_format.h"
#include "content/text_lines.h"
#include "content/web_address.h"
#include "fuzz_support.h"

namespace {

const char* const kCodes[] = {"pt", "en", "es", "fr", "de", "tr"};

std::wstring EscapedLineBreaks(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) out += c == L'\n' ? std::wstring(L"\\n") : std::wstring(1, c);
  return out;
}

std::string NewsText(const std::vector<NewsCardFields>& cards) {
  std::wstring text = L"KORVAN-NEWS 1\n";
  for (const NewsCardFields& card : cards) {
    text += L"[card]\ntag=" + card.tag + L"\ntitle=" + card.title + L"\ndate=" + card.date +
            L"\ntext=" + EscapedLineBreaks(card.text) + L"\nlink=" + card.link + L"\nimage=" +
            card.image_name + L"\n";
  }
  return WideToUtf8(text);
}

bool Same(const NewsCardFields& a, const NewsCardFields& b) {
  return a.tag == b.tag && a.title == b.title && a.date == b.date && a.text == b.text && a.link == b.link &&
         a.image_name == b.image_name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* code = kCodes[data[0] % 6];
  const std::vector<NewsCardFields> cards = ParseNewsLines(SplitTextLines(FuzzBytes(data + 1, size - 1)), code);
  FUZZ_CHECK(cards.size() <= kMaxNewsCards);
  for (const NewsCardFields& card : cards) {
    FUZZ_CHECK(!card.title.empty());
    if (!card.link.empty()) {
      FUZZ_CHECK(IsWebAddress(card.link));
      FUZZ_CHECK(HasWebScheme(card.link) && !HoldsAddressBreak(card.link));
    }
    if (!card.image_name.empty()) {
      FUZZ_CHECK(IsSafeImageName(card.image_name));
      FUZZ_CHECK(card.image_name.size() <= kMaxImageNameChars);
      FUZZ_CHECK(card.image_name.find(L"..") == std::wstring::npos);
      FUZZ_CHECK(card.image_name.find_first_of(L"/\\:") == std::wstring::npos);
    }
  }
  const std::vector<NewsCardFields> again = ParseNewsLines(SplitTextLines(NewsText(cards)), code);
  FUZZ_CHECK(again.size() == cards.size());
  for (size_t i = 0; i < cards.size(); ++i) FUZZ_CHECK(Same(again[i], cards[i]));
  return 0;
}
