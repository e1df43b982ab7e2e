/*
 * Checks how the launcher's links file becomes the global link_table, which LinkUrl then reads by
 * key. A load starts again from two built-in entries, support and discord, both holding the
 * build's support URL, and lets key=value lines replace them or add others. LinksFilePath()
 * follows the temporary game folder, so a GameFolderScope must exist before a links file is
 * written or loaded. The scheme test is also checked on its own, through IsWebAddress.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/links.h"
#include "core/build_config.h"
#include "support/temp_dir.h"

namespace {

const std::wstring kInvite = KORVAN_SUPPORT_URL_W;

// One links file (or none) and the whole table it must give.
struct LinksCase {
  const char* name;
  // Separate from bytes because a missing file and an empty one both have no bytes, yet are
  // different cases.
  bool write_file;
  std::string bytes;
  // Compared as a whole, so an entry that should have been ignored fails the case just as a
  // missing one does.
  LinkTable expected;
};

TEST(LoadLinks, FilesGiveTheirTables) {
  const LinksCase cases[] = {
      {"no file: only the built-in invite", false, "",
       {{L"support", kInvite}, {L"discord", kInvite}}},
      {"empty file", true, "", {{L"support", kInvite}, {L"discord", kInvite}}},
      {"support emptied, discord keeps the invite", true, "support=\n",
       {{L"support", L""}, {L"discord", kInvite}}},
      {"both built-in links emptied", true, "support=\ndiscord=\n",
       {{L"support", L""}, {L"discord", L""}}},
      {"other scheme and bare host are ignored", true,
       "shop=ftp://shop.example\nshop=www.shop.example\nwiki=javascript:alert(1)\n",
       {{L"support", kInvite}, {L"discord", kInvite}}},
      {"capitalised scheme is not a web address", true, "youtube=HTTPS://yt.example\nshop=Http://s\n",
       {{L"support", kInvite}, {L"discord", kInvite}}},
      {"capitalised key is a separate key", true, "SHOP=https://shop.example\n",
       {{L"support", kInvite}, {L"discord", kInvite}, {L"SHOP", L"https://shop.example"}}},
      {"comments, also after leading blanks", true,
       "#shop=https://a.example\n  \t# shop=https://b.example\n",
       {{L"support", kInvite}, {L"discord", kInvite}}},
      {"split at the first '=': the value keeps the second", true,
       "wiki=https://wiki.example/?page=start\n",
       {{L"support", kInvite}, {L"discord", kInvite}, {L"wiki", L"https://wiki.example/?page=start"}}},
      {"key and value trimmed; a later line wins", true,
       "shop \t= https://a.example  \nshop=http://b.example\n",
       {{L"support", kInvite}, {L"discord", kInvite}, {L"shop", L"http://b.example"}}},
      {"a rejected value leaves the earlier one", true, "shop=https://a.example\nshop=mailto:x@y\n",
       {{L"support", kInvite}, {L"discord", kInvite}, {L"shop", L"https://a.example"}}},
      {"lines without '=' and blank lines are skipped", true,
       "\n\nregister https://r.example\n\ninstagram=https://i.example\n",
       {{L"support", kInvite}, {L"discord", kInvite}, {L"instagram", L"https://i.example"}}},
      {"byte-order mark and CR LF", true,
       "\xEF\xBB\xBF" "tiktok=https://t.example\r\nsupport=https://help.example\r\n",
       {{L"support", L"https://help.example"}, {L"discord", kInvite}, {L"tiktok", L"https://t.example"}}},
      {"CR-only line ends: one line, whose value is no address", true,
       "shop=https://s.example\rwiki=https://w.example\r",
       {{L"support", kInvite}, {L"discord", kInvite}}},
      {"a value with a space, a quote or a tab is no address", true,
       "shop=https://s.example/a b\nwiki=https://w.example/\"x\nyoutube=https://y.example/\tz\n",
       {{L"support", kInvite}, {L"discord", kInvite}}},
      {"unused keys are kept", true, "forum=https://f.example\n",
       {{L"support", kInvite}, {L"discord", kInvite}, {L"forum", L"https://f.example"}}},
      {"UTF-8 in a URL", true, "wiki=https://wiki.example/p\xC3\xA1gina\n",
       {{L"support", kInvite}, {L"discord", kInvite}, {L"wiki", L"https://wiki.example/p\u00e1gina"}}},
      {"oversized file counts as missing", true,
       "shop=https://s.example\n" + std::string(262144, '#'),
       {{L"support", kInvite}, {L"discord", kInvite}}},
  };
  for (const LinksCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolderScope game;
    if (c.write_file) {
      CreateFolderTree(game.dir / L"launcher");
      ASSERT_TRUE(WriteFileBytes(LinksFilePath(), c.bytes));
    }
    // LoadLinks must replace the table, not merge into it: this entry is in no expected table, so
    // it fails the case if it survives.
    link_table = {{L"stale", L"https://stale.example"}};
    LoadLinks();
    EXPECT_EQ(link_table, c.expected);
  }
}

// The second file drops shop and empties support. LinkUrl gives an empty string for both, so its
// callers cannot tell a missing key from an emptied one, whereas discord, which the file does not
// mention, is back at the built-in invite.
TEST(LoadLinks, FileIsReadAgainOnEveryLoad) {
  GameFolderScope game;
  CreateFolderTree(game.dir / L"launcher");
  ASSERT_TRUE(WriteFileBytes(LinksFilePath(), "shop=https://a.example\n"));
  LoadLinks();
  EXPECT_EQ(LinkUrl(L"shop"), L"https://a.example");
  ASSERT_TRUE(WriteFileBytes(LinksFilePath(), "support=\n"));
  LoadLinks();
  EXPECT_EQ(LinkUrl(L"shop"), L"");
  EXPECT_EQ(LinkUrl(L"support"), L"");
  EXPECT_EQ(LinkUrl(L"discord"), kInvite);
}

TEST(IsWebAddress, OnlyTheTwoSchemesAsWritten) {
  struct Case {
    const wchar_t* url;
    bool web;
  } cases[] = {
      {L"https://a.example", true}, {L"http://a.example", true},  {L"https://", true},
      {L"HTTPS://a.example", false}, {L"Http://a.example", false}, {L"a.example", false},
      {L"ftp://a.example", false},  {L"file:///C:/x", false},     {L" https://a.example", false},
      {L"https:/a.example", false}, {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.web) << c.url;
}

}  // namespace
