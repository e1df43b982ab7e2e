#include "update/handshake_turns.h"

#include <gtest/gtest.h>

namespace {

bool NeverAsked() {
  ADD_FAILURE() << "a free turn waited";
  return true;
}

bool GiveUp() { return true; }

void Take(HandshakeTurns* turns, int count) {
  for (int i = 0; i < count; ++i) ASSERT_TRUE(TakeHandshakeTurn(turns, NeverAsked));
}

void End(HandshakeTurns* turns, int count, bool went_out = true) {
  for (int i = 0; i < count; ++i) EndHandshakeTurn(turns, went_out);
}

// Turns that run at once, taken until the next one must wait.
int FreeTurns(HandshakeTurns* turns) {
  int taken = 0;
  while (taken < 64 && TakeHandshakeTurn(turns, GiveUp)) ++taken;
  End(turns, taken, false);
  return taken;
}

// Until a handshake breaks, no request waits for another.
TEST(HandshakeTurns, AllRunAtOnceWhileNoneBroke) {
  HandshakeTurns turns;
  Take(&turns, 16);
  End(&turns, 16);
  EXPECT_EQ(FreeTurns(&turns), 64);
}

// When one breaks, those still running finish before the next starts.
TEST(HandshakeTurns, AfterABreakTheRunningOnesFinishFirst) {
  HandshakeTurns turns;
  Take(&turns, 3);
  EndHandshakeTurn(&turns, false);  // the one that broke
  EXPECT_EQ(HandshakeBrokeOff(&turns), 2);
  int asked = 0;
  EXPECT_TRUE(TakeHandshakeTurn(&turns, [&] {
    ++asked;
    EndHandshakeTurn(&turns, true);  // one of the two still running ends meanwhile
    return false;
  }));
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(TakeHandshakeTurn(&turns, GiveUp));  // the turn just taken runs
}

// One at a time after a break, one more after each run of clean turns, never
// as many as were at once when it broke; a turn that failed on the way is
// no proof of anything, and a later break lowers the ceiling again.
TEST(HandshakeTurns, ThePaceRisesAfterCleanTurnsUpToBelowTheBreak) {
  HandshakeTurns turns;
  Take(&turns, 4);
  End(&turns, 1, false);
  EXPECT_EQ(HandshakeBrokeOff(&turns), 3);  // four were at once
  End(&turns, 3, false);                    // and broke too
  EXPECT_EQ(FreeTurns(&turns), 1);

  const struct {
    int clean;
    int failed;
    int free_after;
  } steps[] = {
      {kCleanTurnsPerStep - 1, 0, 1},
      {0, 5, 1},  // failed ones do not count
      {1, 0, 2},
      {kCleanTurnsPerStep, 0, 3},
      {kCleanTurnsPerStep * 3, 0, 3},  // never four at once again
  };
  for (const auto& step : steps) {
    for (int i = 0; i < step.clean; ++i) {
      Take(&turns, 1);
      End(&turns, 1, true);
    }
    for (int i = 0; i < step.failed; ++i) {
      Take(&turns, 1);
      End(&turns, 1, false);
    }
    EXPECT_EQ(FreeTurns(&turns), step.free_after) << step.clean << " clean, " << step.failed << " failed";
  }

  Take(&turns, 2);
  End(&turns, 1, false);
  EXPECT_EQ(HandshakeBrokeOff(&turns), 1);  // two at once broke: one at a time for good
  End(&turns, 1);
  for (int i = 0; i < kCleanTurnsPerStep * 2; ++i) {
    Take(&turns, 1);
    End(&turns, 1, true);
  }
  EXPECT_EQ(FreeTurns(&turns), 1);
}

}  // namespace
