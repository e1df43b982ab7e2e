#include "content/web_address.h"

#include <gtest/gtest.h>

#include <string>

TEST(IsWebAddress, SchemeAsWrittenAndNothingThatEndsTheAddress) {
  struct Case {
    std::wstring url;
    bool web;
  };
  const Case cases[] = {
      {L"https://k.example", true},
      {L"http://k.example/news?id=3&x=y#top", true},
      {L"https://", true},
      {L"https://wiki.example/p\u00e1gina/Schindler's", true},
      {L"https://k.example/%20%22", true},  // escaped forms are the address's own business
      {L"https:/k.example", false},
      {L"Https://k.example", false},
      {L"HTTPS://k.example", false},
      {L" https://k.example", false},
      {L"ftp://k.example", false},
      {L"javascript:alert(1)", false},
      {L"k.example", false},
      {L"", false},
      // One address and nothing after it: no line, argument or quote breaks.
      {L"https://k.example\rwiki=https://w.example", false},
      {L"https://k.example\n", false},
      {L"https://k.example/a b", false},
      {L"https://k.example/\t", false},
      {L"https://k.example/\"--arg", false},
      {std::wstring(L"https://k.example/") + L'\0' + L"x", false},
      {L"https://k.example/\x7F", false},
      {L"https://k.example/\x85", false},    // next line (C1)
      {L"https://k.example/\x9B", false},    // C1 control sequence introducer
      {L"https://k.example/\x00A0x", false}, // no-break space
      {L"https://k.example/\x2003x", false}, // em space
      {L"https://k.example/\x2028x", false}, // line separator
      {L"https://k.example/\x3000x", false}, // ideographic space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.url));
    EXPECT_EQ(IsWebAddress(c.url), c.web);
  }
}
