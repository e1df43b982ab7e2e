/*
 * Checks that trimming a log to a byte budget keeps whole runs from its end, or whole lines when
 * even the last run is too long. LogOfRun builds runs whose exact sizes serve as budgets.
 */
#include "core/run_log_trim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives one start line and then the given number of worker lines, all ending in CR LF, so
// LogOfRun(333, 2) has three lines.
std::string LogOfRun(int pid, int lines) {
  std::string run = "10:00:00.000 [" + std::to_string(pid) + "] start KorvanLauncher.exe (v2) args: x\r\n";
  for (int i = 0; i < lines; ++i)
    run += "10:00:01.000 [" + std::to_string(pid) + "] worker done: code 0 phase 3 files " + std::to_string(i) +
           "\r\n";
  return run;
}

TEST(KeepLastRuns, KeepsTheLastRunsThatFitWhole) {
  const std::string a = LogOfRun(1, 3), b = LogOfRun(22, 5), c = LogOfRun(333, 2);
  const std::string log = a + b + c;
  struct Case {
    const char* name;
    size_t budget;
    std::string kept;
  } cases[] = {
      {"everything fits", log.size(), log},
      {"the last two runs", b.size() + c.size(), b + c},
      {"one byte short of two runs: the last one", b.size() + c.size() - 1, c},
      {"the last run alone", c.size(), c},
      // Longer than the budget, the last run keeps its last whole lines.
      {"part of the last run", c.size() - 1, c.substr(c.find('\n') + 1)},
      {"not a whole line", 5, ""},
  };
  for (const Case& k : cases) EXPECT_EQ(KeepLastRuns(log, k.budget), k.kept) << k.name;
}

// The budget covers fake and real exactly. If one of the fake lines began a run, the kept text
// would start there instead of at real.
TEST(KeepLastRuns, OnlyAStartLineInTheLogsLayoutBeginsARun) {
  const std::string fake = "a line mentioning ] start in its text\r\n"
                           "10:00:00.000 [x] start not a process id\r\n"
                           "10:00:00.000 [7] started nothing\r\n";
  const std::string real = LogOfRun(7, 1);
  const std::string log = LogOfRun(1, 1) + fake + real;
  EXPECT_EQ(KeepLastRuns(log, fake.size() + real.size()), real);
}

}  // namespace
