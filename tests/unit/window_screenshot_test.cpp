/*
 * Checks two helpers of the screenshot mode by their return values alone: the name given to a
 * numbered frame, and the worker state staged for a picture of a given name. Neither test sets any
 * shared state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "update/worker_status.h"
#include "window/screenshot_mode.h"

namespace {

TEST(FrameFileName, NumbersFramesAndRefusesNamesOver259Characters) {
  EXPECT_EQ(FrameFileName(L"shot", 0), L"shot_00.png");
  EXPECT_EQ(FrameFileName(L"C:\\out\\shot", 89), L"C:\\out\\shot_89.png");
  // 252 letters and the 7 added characters make exactly 259, the longest name accepted. One letter
  // more makes 260, and the result is an empty name, not a shortened one.
  const std::wstring fits(259 - 7, L'a');  // "_NN.png" is 7 characters
  EXPECT_EQ(FrameFileName(fits, 5).size(), 259u);
  EXPECT_EQ(FrameFileName(fits + L"a", 5), L"");
  EXPECT_EQ(FrameFileName(std::wstring(1000, L'a'), 5), L"");
}

// Names match by exact case: "Failed" is not "failed" and falls back to the ready state, as
// "options" and the empty name do. Ready shows full progress, and the worker counts as running for
// connect, check and download alone.
TEST(StagedPhaseFor, PhaseNamesStageTheirPhaseAtFortyPercentWithAWorkingWorker) {
  struct Case {
    const wchar_t* name;
    int phase;
    float progress;
    bool running;
  } cases[] = {
      {L"connect", kPhaseConnect, 0.4f, true},    {L"check", kPhaseCheck, 0.4f, true},
      {L"download", kPhaseDownload, 0.4f, true},  {L"offline", kPhaseOffline, 0.4f, false},
      {L"badsig", kPhaseBadSig, 0.4f, false},     {L"failed", kPhaseFailed, 0.4f, false},
      {L"older", kPhaseOlder, 0.4f, false},       {L"outdated", kPhaseOutdated, 0.4f, false},
      {L"ready", kPhaseReady, 1.0f, false},       {L"options", kPhaseReady, 1.0f, false},
      {L"", kPhaseReady, 1.0f, false},            {L"Failed", kPhaseReady, 1.0f, false},
  };
  for (const Case& c : cases) {
    const StagedPhase staged = StagedPhaseFor(c.name);
    EXPECT_EQ(staged.phase, c.phase) << static_cast<const void*>(c.name);
    EXPECT_FLOAT_EQ(staged.shown_progress, c.progress);
    EXPECT_EQ(staged.running, c.running);
    EXPECT_FALSE(staged.game_missing);
  }
}

TEST(StagedPhaseFor, FirstInstallsAndALongPathAreStatesOfTheirOwn) {
  struct Case {
    const wchar_t* name;
    int phase;
    float progress;
    bool game_missing;
    bool long_path;
    // Has a default so that the one row about a full disk is the only one to name it.
    bool disk_full = false;
  } cases[] = {
      {L"failed_path", kPhaseFailed, 0.4f, false, true},
      {L"failed_disk", kPhaseFailed, 0.0f, false, false, true},
      {L"first_offline", kPhaseOffline, 0.0f, true, false},
      {L"first_badsig", kPhaseBadSig, 0.0f, true, false},
      {L"first_failed", kPhaseFailed, 0.4f, true, true},
      {L"first_failed_short", kPhaseFailed, 0.4f, true, false},
  };
  for (const Case& c : cases) {
    const StagedPhase staged = StagedPhaseFor(c.name);
    EXPECT_EQ(staged.phase, c.phase);
    EXPECT_FLOAT_EQ(staged.shown_progress, c.progress);
    // No state in this table has a working worker, so the rows carry no column for it.
    EXPECT_FALSE(staged.running);
    EXPECT_EQ(staged.game_missing, c.game_missing);
    EXPECT_EQ(staged.long_path, c.long_path);
    EXPECT_EQ(staged.disk_full, c.disk_full);
  }
}

}  // namespace
