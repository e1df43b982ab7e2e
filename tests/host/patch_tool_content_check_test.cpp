// The news and links files of a patch, read as the launcher reads them:
// the launcher falls back on every one of these faults, so publish and
// verify both warn and neither refuses, and both say what the players will see.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/tool_harness.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

const std::string kHeader = "KORVAN-NEWS 1\n";
// The title has no language suffix, so the card counts for every language; "title.en" in one of
// the rows counts for English only. The escapes are the UTF-8 bytes of an accented letter.
const std::string kCard = "[card]\ntitle=Ol\xc3\xa1\n";

// One set of content files and what both commands must say about it. No exit code is listed
// because every row expects success from publish and from verify.
struct ContentCase {
  const char* what;
  Files files;          // below GAME_DIR, beside Korvan.exe
  // Looked for in the error output of publish but in the standard output of verify.
  const char* warning;  // a warning in publish's and verify's output; empty: none
  const char* note;     // what the players will see, in both outputs
};

// Each row starts from valid text where it can and adds one fault. Some rows are there to be
// accepted: the one with another letter case also has a byte order mark, a space and a carriage
// return around the header line, and a picture name whose case differs from the file's.
const ContentCase kCases[] = {
    {"no content files", {}, "", "no launcher/news.txt: the launcher shows its three built-in"},
    {"wrong first line",
     {{"launcher/news.txt", "KORVAN-NEWS 2\n" + kCard}},
     "the first line must be exactly \"KORVAN-NEWS 1\", it is \"KORVAN-NEWS 2\"",
     ""},
    {"no header at all",
     {{"launcher/news.txt", "title=Hello\n"}},
     "three built-in cards instead",
     ""},
    {"only untitled cards",
     {{"launcher/news.txt", kHeader + "[card]\ntext=no title\n"}},
     "gives no card with a title",
     ""},
    {"title in English only",
     {{"launcher/news.txt", kHeader + "[card]\ntitle.en=Hello\n"}},
     "gives no titled card in pt, es, fr, de, tr",
     "news cards: 0 in pt, es, fr, de, tr; 1 in en"},
    {"one card without a title",
     {{"launcher/news.txt", kHeader + kCard + "[card]\n[card]\ntext=untitled\ntitle=\n" + kCard}},
     "line 5: this card has no title", "2 news card(s) in every language"},
    {"link without a scheme",
     {{"launcher/news.txt", kHeader + kCard + "link=www.korvan.com\n"}},
     "line 4: link \"www.korvan.com\" is not a web address",
     "1 news card(s) in every language"},
    {"link in a variant",
     {{"launcher/news.txt", kHeader + kCard + "link.de=ftp://x\n"}},
     "line 4: link \"ftp://x\" is not a web address",
     ""},
    {"picture name with a way up",
     {{"launcher/news.txt", kHeader + kCard + "image=../x.jpg\n"}},
     "picture name \"../x.jpg\" is refused",
     ""},
    {"picture not in the patch",
     {{"launcher/news.txt", kHeader + kCard + "image=news_9.jpg\n"}},
     "picture \"launcher/news_9.jpg\" is not in the patch",
     ""},
    {"empty picture",
     {{"launcher/news.txt", kHeader + kCard + "image=a.png\n"}, {"launcher/a.png", ""}},
     "\"launcher/a.png\" is empty or larger than 8 MiB",
     ""},
    {"thirteen cards",
     {{"launcher/news.txt",
       [] {
         // Thirteen equal cards are one more than the launcher shows, so the warning states 13
         // while the note states 12. The lambda is called on the spot because the table needs a
         // finished string.
         std::string text = kHeader;
         for (int i = 0; i < 13; ++i) text += kCard;
         return text;
       }()}},
     "gives 13 cards; the launcher shows only the first 12",
     "12 news card(s) in every language"},
    {"good news in another letter case",
     {{"Launcher/NEWS.txt", "\xEF\xBB\xBFKORVAN-NEWS 1 \r\n" + kCard + "image=News_1.JPG\n" +
                                "link=https://korvan.example.com/a\n"},
      {"launcher/news_1.jpg", "jpeg"}},
     "",
     "Launcher/NEWS.txt: the launcher will show 1 news card(s) in every language"},
    {"link value not a web address",
     {{"launcher/links.txt", "shop = shop.korvan.com\n"}},
     "links.txt line 1: the value of \"shop\" is not a web address",
     "show 2 of its 9 links"},
    {"link with a space",
     {{"launcher/links.txt", "wiki=https://wiki.example.com/a b\n"}},
     "the value of \"wiki\" is not a web address",
     ""},
    {"good links",
     {{"launcher/links.txt", "# ours\nshop=https://shop.example.com/\nsupport=\n"}},
     "",
     "launcher/links.txt: the launcher will show 2 of its 9 links"},
    {"unknown key is only noted",
     {{"launcher/links.txt", "Shop=https://shop.example.com/\n"}},
     "",
     "\"Shop\" is not a link the launcher shows"},
};

TEST(PatchToolContentChecks, FaultsAreWarningsInPublishAndVerifyAndCountsAreStated) {
  for (const ContentCase& c : kCases) {
    SCOPED_TRACE(c.what);
    HostTempDir dir;
    // Gives every row at least one file. Without it the row with no content files would publish an
    // empty GAME_DIR, which is refused before any content is looked at.
    ASSERT_TRUE(PutFile(dir / "game/Korvan.exe", "the game"));
    for (const auto& [path, bytes] : c.files) ASSERT_TRUE(PutFile(dir / "game/" + path, bytes));
    const ToolRun publish =
        RunPatchTool({"publish", dir / "game", dir / "patch", "--key", TestSecretKeyPath()});
    // ASSERT rather than EXPECT, because verify below needs the patch this run has written.
    ASSERT_EQ(publish.exit_code, 0) << publish.err;
    const ToolRun verify =
        RunPatchTool({"verify", dir / "patch", "--public-key", kTestPublicKeyHex});
    EXPECT_EQ(verify.exit_code, 0) << verify.out;
    // verify marks the faults that make it fail with "problem:", so this and the exit code
    // together show that content faults stay warnings.
    EXPECT_EQ(verify.out.find("problem:"), std::string::npos) << verify.out;
    if (*c.warning == '\0') {
      // Narrower than the check on verify: publish is tested only for warnings that begin with the
      // launcher folder, while verify may print none of any kind.
      EXPECT_EQ(publish.err.find("warning: launcher/"), std::string::npos) << publish.err;
      EXPECT_EQ(verify.out.find("warning:"), std::string::npos) << verify.out;
    } else {
      EXPECT_NE(publish.err.find(c.warning), std::string::npos) << publish.err;
      EXPECT_NE(verify.out.find("warning: "), std::string::npos) << verify.out;
      EXPECT_NE(verify.out.find(c.warning), std::string::npos) << verify.out;
      // Besides the warning itself, verify has to mention the warnings again in its summary, so
      // that they are not missed in a long output.
      EXPECT_NE(verify.out.find("warning(s) above"), std::string::npos) << verify.out;
    }
    // The notes are on the error output of both commands, unlike verify's warnings, which are on
    // its standard output.
    EXPECT_NE(publish.err.find(c.note), std::string::npos) << publish.err;
    EXPECT_NE(verify.err.find(c.note), std::string::npos) << verify.err;
  }
}

}  // namespace
