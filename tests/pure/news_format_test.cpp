#include "content/news_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::wstring>;

// One card per line as "title|tag|date|text|link|image", cards joined by
// " / ", so a case states its whole expected result at a glance.
std::wstring Describe(const std::vector<NewsCardFields>& cards) {
  std::wstring out;
  for (const NewsCardFields& c : cards) {
    if (!out.empty()) out += L" / ";
    out += c.title + L"|" + c.tag + L"|" + c.date + L"|" + c.text + L"|" + c.link + L"|" +
           c.image_name;
  }
  return out;
}

Lines WithHeader(Lines body) {
  body.insert(body.begin(), L"KORVAN-NEWS 1");
  return body;
}

struct ParseCase {
  const char* name;
  Lines lines;
  const char* language;
  std::wstring cards;  // Describe() of the expected result
};

TEST(ParseNewsLines, FileFormat) {
  const ParseCase cases[] = {
      // The first line.
      {"header with trailing space and CR", {L"KORVAN-NEWS 1 \r", L"[card]", L"title=A"}, "pt",
       L"A|||||"},
      {"other version number", {L"KORVAN-NEWS 2", L"[card]", L"title=A"}, "pt", L""},
      {"lower-case header", {L"korvan-news 1", L"[card]", L"title=A"}, "pt", L""},
      {"header not on the first line", {L"", L"KORVAN-NEWS 1", L"[card]", L"title=A"}, "pt", L""},
      {"no lines", {}, "pt", L""},
      {"header only", {L"KORVAN-NEWS 1"}, "pt", L""},

      // Cards and their closing.
      {"lines before the first card ignored", WithHeader({L"title=X", L"[card]", L"title=A"}),
       "pt", L"A|||||"},
      {"only untitled cards", WithHeader({L"[card]", L"text=a", L"[card]", L"tag=b"}), "pt", L""},
      {"two card lines in a row", WithHeader({L"[card]", L"[card]", L"title=A", L"[card]",
                                              L"[card]", L"title=B"}),
       "pt", L"A||||| / B|||||"},
      {"untitled card between titled ones",
       WithHeader({L"[card]", L"title=A", L"[card]", L"text=x", L"[card]", L"title=C"}), "pt",
       L"A||||| / C|||||"},
      {"title emptied again drops the card", WithHeader({L"[card]", L"title=A", L"title="}), "pt",
       L""},
      {"card marker is exact", WithHeader({L"[card]", L"title=A", L"[Card]", L"title=B"}), "pt",
       L"B|||||"},
      {"padded card marker", WithHeader({L"[card]", L"title=A", L"  [card]\t", L"title=B"}), "pt",
       L"A||||| / B|||||"},

      // Keys and values.
      {"all fields", WithHeader({L"[card]", L"tag=EVENTO", L"title=A", L"date=amanhã", L"text=t",
                                 L"link=https://k.example/n", L"image=n1.jpg"}),
       "pt", L"A|EVENTO|amanhã|t|https://k.example/n|n1.jpg"},
      {"split at the first equals sign", WithHeader({L"[card]", L"title=a=b"}), "pt",
       L"a=b|||||"},
      {"key and value trimmed", WithHeader({L"[card]", L"title \t=  A b \t"}), "pt", L"A b|||||"},
      {"line without equals ignored", WithHeader({L"[card]", L"title A", L"title=A"}), "pt",
       L"A|||||"},
      {"keys are case-sensitive", WithHeader({L"[card]", L"title=A", L"Title=B", L"TEXT=x"}), "pt",
       L"A|||||"},
      {"unknown keys have no effect", WithHeader({L"[card]", L"# note=x", L"title=A", L"author=me"}),
       "pt", L"A|||||"},
      {"later line replaces earlier", WithHeader({L"[card]", L"title=A", L"title=B"}), "pt",
       L"B|||||"},
      {"empty plain value clears the field", WithHeader({L"[card]", L"title=A", L"tag=x", L"tag="}),
       "pt", L"A|||||"},

      // Language variants.
      {"variant after the plain key, English", WithHeader({L"[card]", L"title=Olá",
                                                          L"title.en=Hello"}),
       "en", L"Hello|||||"},
      {"variant after the plain key, Portuguese", WithHeader({L"[card]", L"title=Olá",
                                                             L"title.en=Hello"}),
       "pt", L"Olá|||||"},
      {"variant after the plain key, German", WithHeader({L"[card]", L"title=Olá",
                                                         L"title.en=Hello"}),
       "de", L"Olá|||||"},
      {"variant before the plain key", WithHeader({L"[card]", L"title.en=Hello", L"title=Olá"}),
       "en", L"Olá|||||"},
      {"empty variant does not erase", WithHeader({L"[card]", L"title=Olá", L"title.en="}), "en",
       L"Olá|||||"},
      {"suffix with a second point, pt", WithHeader({L"[card]", L"title=A", L"title.pt.x=B"}),
       "pt", L"A|||||"},
      {"suffix with a second point, en", WithHeader({L"[card]", L"title=A", L"title.en.x=B"}),
       "en", L"A|||||"},
      {"suffix compared exactly", WithHeader({L"[card]", L"title=A", L"title.EN=B", L"title.en =C"}),
       "en", L"C|||||"},
      {"empty suffix", WithHeader({L"[card]", L"title=A", L"title.=B"}), "en", L"A|||||"},
      {"variant alone titles the card in its language only",
       WithHeader({L"[card]", L"title.fr=Salut"}), "fr", L"Salut|||||"},
      {"variant alone in another language", WithHeader({L"[card]", L"title.fr=Salut"}), "tr", L""},
      {"variant of an unknown key", WithHeader({L"[card]", L"title=A", L"colour.en=red"}), "en",
       L"A|||||"},

      // Text.
      {"backslash n becomes a line break", WithHeader({L"[card]", L"title=A", L"text=one\\ntwo"}),
       "pt", L"A|||one\ntwo||"},
      {"several breaks and a lone backslash",
       WithHeader({L"[card]", L"title=A", L"text=a\\n\\nb\\c\\"}), "pt", L"A|||a\n\nb\\c\\||"},
      {"break in a title stays literal", WithHeader({L"[card]", L"title=a\\nb"}), "pt",
       L"a\\nb|||||"},

      // Links.
      {"https kept", WithHeader({L"[card]", L"title=A", L"link=https://korvan.example"}), "pt",
       L"A||||https://korvan.example|"},
      {"http kept", WithHeader({L"[card]", L"title=A", L"link=http://korvan.example"}), "pt",
       L"A||||http://korvan.example|"},
      {"host only ignored", WithHeader({L"[card]", L"title=A", L"link=korvan.example/news"}), "pt",
       L"A|||||"},
      {"capitalised scheme ignored", WithHeader({L"[card]", L"title=A", L"link=HTTPS://k.example"}),
       "pt", L"A|||||"},
      {"other scheme ignored", WithHeader({L"[card]", L"title=A", L"link=file:///c:/x"}), "pt",
       L"A|||||"},
      {"bad link keeps the earlier one",
       WithHeader({L"[card]", L"title=A", L"link=https://a.example", L"link=javascript:x",
                   L"link="}),
       "pt", L"A||||https://a.example|"},
      {"link holding a CR and the next line ignored",
       WithHeader({L"[card]", L"title=A", L"link=https://a.example\rimage=x.jpg"}), "pt", L"A|||||"},
      {"link with a space or a quote ignored",
       WithHeader({L"[card]", L"title=A", L"link=https://a.example/ x", L"link=https://a\"b"}), "pt",
       L"A|||||"},
      {"link variant", WithHeader({L"[card]", L"title=A", L"link=https://a.example",
                                   L"link.en=https://a.example/en"}),
       "en", L"A||||https://a.example/en|"},

      // Picture names.
      {"plain name", WithHeader({L"[card]", L"title=A", L"image=news_01.jpg"}), "pt",
       L"A|||||news_01.jpg"},
      {"name climbing out refused", WithHeader({L"[card]", L"title=A", L"image=../x.jpg"}), "pt",
       L"A|||||"},
      {"refused name keeps the earlier one",
       WithHeader({L"[card]", L"title=A", L"image=a.png", L"image=sub/b.png"}), "pt",
       L"A|||||a.png"},
      {"later accepted name replaces", WithHeader({L"[card]", L"title=A", L"image=a.png",
                                                   L"image=b.png"}),
       "pt", L"A|||||b.png"},
      {"image variant", WithHeader({L"[card]", L"title=A", L"image=a.png", L"image.es=es.png"}),
       "es", L"A|||||es.png"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(ParseNewsLines(c.lines, c.language)), c.cards);
  }
}

TEST(ParseNewsLines, KeepsTheFirstTwelveCards) {
  Lines lines = {L"KORVAN-NEWS 1"};
  for (int i = 1; i <= 15; ++i) {
    lines.push_back(L"[card]");
    lines.push_back(L"title=card " + std::to_wstring(i));
  }
  const std::vector<NewsCardFields> cards = ParseNewsLines(lines, "pt");
  ASSERT_EQ(cards.size(), kMaxNewsCards);
  EXPECT_EQ(cards.front().title, L"card 1");
  EXPECT_EQ(cards.back().title, L"card 12");
}

TEST(ParseNewsLines, UntitledCardsDoNotCountTowardsTwelve) {
  Lines lines = {L"KORVAN-NEWS 1"};
  for (int i = 1; i <= 14; ++i) {
    lines.push_back(L"[card]");
    if (i % 2 == 0) lines.push_back(L"title=card " + std::to_wstring(i));
  }
  const std::vector<NewsCardFields> cards = ParseNewsLines(lines, "pt");
  ASSERT_EQ(cards.size(), 7u);
  EXPECT_EQ(cards.back().title, L"card 14");
}

struct NameCase {
  std::wstring name;
  bool safe;
};

TEST(IsSafeImageName, Table) {
  const NameCase cases[] = {
      {L"news_01.jpg", true},
      {L"a", true},
      {L"A-b_c.d.png", true},
      {L".png", true},
      {std::wstring(64, L'x'), true},
      {std::wstring(65, L'x'), false},
      {std::wstring(60, L'x') + L".png", true},
      {std::wstring(61, L'x') + L".png", false},
      {L"", false},
      {L"..", false},
      {L"a..png", false},
      {L"../news.jpg", false},
      {L"..\\news.jpg", false},
      {L"sub/news.jpg", false},
      {L"sub\\news.jpg", false},
      {L"/news.jpg", false},
      {L"c:news.jpg", false},
      {L"news.jpg:stream", false},
      {L"news 01.jpg", false},
      {L"news\t.jpg", false},
      {L"news*.jpg", false},
      {L"news?.jpg", false},
      {L"news%20.jpg", false},
      {L"news~1.jpg", false},
      {L"new\"s.jpg", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(IsSafeImageName(c.name), c.safe);
  }
}

}  // namespace
