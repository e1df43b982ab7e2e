/*
 * Pins down the format of launcher_log.txt in the configuration folder: time, process id in
 * brackets, message, CR LF. Tests that write a log take a fresh game folder first, so the file
 * holds nothing but their own lines and its exact size can be checked. LogText is the companion
 * that turns wide text into printable ASCII before it is passed to RunLog as %s.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

#include "core/run_log.h"
#include "support/temp_dir.h"

namespace {

// A failed read is not reported here; the callers' checks on the text have to catch it.
std::string ReadLog() {
  std::string bytes;
  ReadFileBytes(PathJoin(ConfigDir(), L"launcher_log.txt"), &bytes);
  return bytes;
}

TEST(RunLog, WritesTimePidAndMessageWithCrLf) {
  GameFolderScope game;
  RunLog("worker done: code %d phase %d files %d", 0, 3, 2);
  RunLog("start %ls (v2) args: %ls", L"KorvanLauncher.exe", L"\"C:\\g\\KorvanLauncher.exe\"");
  const std::string log = ReadLog();
  const std::string pid = std::to_string(GetCurrentProcessId());
  // Group 1 is the message. It excludes CR and LF, so one match cannot run over two lines.
  const std::regex line("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\[" + pid + "\\] ([^\r\n]*)\r\n");
  auto it = std::sregex_iterator(log.begin(), log.end(), line);
  ASSERT_NE(it, std::sregex_iterator());
  EXPECT_EQ((*it)[1], "worker done: code 0 phase 3 files 2");
  ++it;
  ASSERT_NE(it, std::sregex_iterator());
  EXPECT_EQ((*it)[1], "start KorvanLauncher.exe (v2) args: \"C:\\g\\KorvanLauncher.exe\"");
  // The second match must end exactly where the log ends, so nothing was written after it.
  EXPECT_EQ(log.size(), static_cast<size_t>((*it).position() + (*it).length()));
}

// The limit applies to the message alone: of 600 bytes 511 remain, and the line still ends in CR
// LF.
TEST(RunLog, CutsALongMessageTo511Bytes) {
  GameFolderScope game;
  const std::string long_text(600, 'x');
  RunLog("%s", long_text.c_str());
  const std::string log = ReadLog();
  const size_t start = log.find("] ") + 2;
  EXPECT_EQ(log.substr(start), std::string(511, 'x') + "\r\n");
}

// Unlike SetLanguage, logging must not bring the configuration folder back; FileExists also
// answers for folders.
TEST(RunLog, DropsTheLineWhenConfigIsMissing) {
  GameFolderScope game;
  ASSERT_TRUE(RemoveDirectoryW(ConfigDir().c_str()));
  RunLog("lost");
  EXPECT_FALSE(FileExists(ConfigDir()));
}

TEST(RunLog, TwoThreadsWriteWholeLines) {
  GameFolderScope game;
  std::thread other([] {
    for (int i = 0; i < 50; ++i) RunLog("%s", std::string(300, 'a').c_str());
  });
  for (int i = 0; i < 50; ++i) RunLog("%s", std::string(300, 'b').c_str());
  other.join();
  const std::string log = ReadLog();
  // A line that mixes both threads' letters matches neither alternative.
  const std::regex line("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\[\\d+\\] (a{300}|b{300})\r\n");
  size_t lines = 0;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    ++lines;
  EXPECT_EQ(lines, 100u);
  // The 16 counts the 12 characters of the time, " [" and "] ". With a four-digit process id a
  // line is 300 + 2 + 16 + 4 = 322 bytes, so 100 lines make 32200 and no stray bytes fit between
  // them.
  EXPECT_EQ(log.size(), lines * (300 + 2 + 16 + std::to_string(GetCurrentProcessId()).size()));
}

// Only the text before the first argument is checked, since what %ls makes of these characters
// depends on the locale.
TEST(RunLog, KeepsALineWhoseWideArgumentCannotBeNarrowed) {
  GameFolderScope game;
  RunLog("start %ls (v2) args: %ls", L"KorvanLauncher.exe", L"C:\\Jogos\\\x4E2D\x6587\\x.exe");
  EXPECT_NE(ReadLog().find("start "), std::string::npos);
}

TEST(LogText, EveryCharacterOutsidePrintableAsciiIsOneQuestionMark) {
  struct Case {
    std::wstring wide;
    std::string narrow;
  };
  const Case cases[] = {
      {L"C:\\Jogos\\Korvan\\KorvanLauncher.exe --x \"a b\"", "C:\\Jogos\\Korvan\\KorvanLauncher.exe --x \"a b\""},
      {L"C:\\oyun_\u011F\u0131\u015F\\KorvanLauncher.exe", "C:\\oyun_???\\KorvanLauncher.exe"},
      {L"Jogos\\A\u00E7\u00E3o", "Jogos\\A??o"},
      {L"\x4E2D\x6587", "??"},
      {L"a\xD83D\xDE00" L"b", "a?b"},       // one character, two UTF-16 units
      {L"a\xDE00\xD83D" L"b", "a??b"},      // lone surrogates count one each
      {L"line\r\nnext\tx\x7F", "line??next?x?"},
      {L"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.narrow);
    EXPECT_EQ(LogText(c.wide), c.narrow);
  }
}

TEST(RunLog, StartLineOfATurkishFolderIsWrittenWhole) {
  GameFolderScope game;
  const std::wstring command = L"\"C:\\oyun_\u011F\u0131\u015F\\KorvanLauncher.exe\" --from oyun_\u011F\u0131\u015F";
  RunLog("start %s (v2) args: %s", LogText(L"KorvanLauncher.exe").c_str(), LogText(command).c_str());
  const std::string log = ReadLog();
  const size_t start = log.find("] ") + 2;
  // Compares through to the CR LF, so a line cut at the first Turkish letter would fail.
  EXPECT_EQ(log.substr(start),
            "start KorvanLauncher.exe (v2) args: \"C:\\oyun_???\\KorvanLauncher.exe\" --from oyun_???\r\n");
}

}  // namespace
