// The links file: its bytes through the text rules and the links rules. No
// address kept breaks the web address rule, and the table written back out
// as a file reads back the same.
#include <string>

#include "content/links_format.h"
#include "content/text_lines.h"
#include "content/web_address.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LinkTable table;
  ApplyLinkLines(SplitTextLines(FuzzBytes(data, size)), table);
  // Written with a byte-order mark, so that a first key which itself begins
  // with U+FEFF is not taken for one.
  std::wstring text = L"\uFEFF";
  for (const auto& [key, url] : table) {
    if (!url.empty()) {
      FUZZ_CHECK(IsWebAddress(url));
      FUZZ_CHECK(HasWebScheme(url) && !HoldsAddressBreak(url));
    }
    FUZZ_CHECK(key.find(L'=') == std::wstring::npos);
    text += key + L"=" + url + L"\n";
  }
  LinkTable again;
  ApplyLinkLines(SplitTextLines(WideToUtf8(text)), again);
  FUZZ_CHECK(again == table);
  return 0;
}
