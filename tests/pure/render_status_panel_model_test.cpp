#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "render/status_panel_model.h"

namespace {

constexpr uint64_t kMiB = 1048576;

TEST(StatusPanelModel, PercentRoundsHalvesAwayFromZero) {
  struct Case {
    float shown;
    const wchar_t* text;
  } cases[] = {
      {0.0f, L"0"},   {0.004f, L"0"},   {0.006f, L"1"},    {0.07f, L"7"},  {0.125f, L"13"},
      {0.4f, L"40"},  {0.994f, L"99"},  {0.996f, L"100"},  {1.0f, L"100"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentText(c.shown), c.text) << c.shown;
}

TEST(StatusPanelModel, FractionIsClampedToTheTrack) {
  struct Case {
    uint64_t done, total;
    double fraction;
  } cases[] = {
      {0, 0, 0},           {5, 0, 0},  // no total yet
      {0, 10, 0},          {5, 10, 0.5},  {10, 10, 1},
      {15, 10, 1},  // done ahead of a total about to be replaced
      {UINT64_MAX, 1, 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ProgressFraction(c.done, c.total), c.fraction) << c.done;
  EXPECT_FLOAT_EQ(FillWidth(0.5f, 430), 215);
  EXPECT_FLOAT_EQ(FillWidth(1.2f, 430), 430);  // a staged value beyond 1 still ends at the track's end
  EXPECT_FLOAT_EQ(FillWidth(-0.1f, 430), 0);
}

TEST(StatusPanelModel, EasingClosesEighteenPercentAndSnaps) {
  EXPECT_FLOAT_EQ(EaseTowards(0, 1), 0.18f);
  EXPECT_FLOAT_EQ(EaseTowards(1, 0), 0.82f);
  EXPECT_FLOAT_EQ(EaseTowards(0.4f, 0.4), 0.4f);
  EXPECT_FLOAT_EQ(EaseTowards(0.998f, 1), 1.0f);  // 0.00164 left after the step: snaps
  EXPECT_NEAR(EaseTowards(0.997f, 1), 0.99754f, 1e-6);  // 0.00246 left: not yet
  EXPECT_NEAR(EaseTowards(0.99f, 1), 0.9918f, 1e-6);  // 0.0082 left: no snap
  // From 0 towards 1 the bar reaches the snap distance in a bounded number of frames.
  float shown = 0;
  int frames = 0;
  while (shown != 1.0f && frames < 100) shown = EaseTowards(shown, 1), ++frames;
  EXPECT_EQ(shown, 1.0f);
  EXPECT_LT(frames, 40);
}

TEST(StatusPanelModel, SpeedSamplesEveryHalfSecondWithHalfWeight) {
  uint64_t bytes = 0;
  double time = 10.0;
  double speed = 0;
  const SpeedSampler sampler{bytes, time, speed};
  SampleSpeed(sampler, 4 * kMiB, 10.5);  // not more than 0.5 s yet
  EXPECT_EQ(speed, 0);
  EXPECT_EQ(time, 10.0);
  SampleSpeed(sampler, 4 * kMiB, 11.0);  // 4 MiB in 1 s
  EXPECT_DOUBLE_EQ(speed, 2.0 * kMiB);
  EXPECT_EQ(bytes, 4 * kMiB);
  EXPECT_EQ(time, 11.0);
  SampleSpeed(sampler, 6 * kMiB, 12.0);  // 2 MiB/s: 0.5 x 2 + 0.5 x 2
  EXPECT_DOUBLE_EQ(speed, 2.0 * kMiB);
  SampleSpeed(sampler, 1 * kMiB, 13.0);  // counter restarted: the sample counts as 0
  EXPECT_DOUBLE_EQ(speed, 1.0 * kMiB);
  EXPECT_EQ(bytes, 1 * kMiB);
}

TEST(StatusPanelModel, SpeedLineAndRemainingTime) {
  struct Case {
    double speed;
    uint64_t done, total;
    const wchar_t* line;
  } cases[] = {
      {1.5 * kMiB, 10 * kMiB, 100 * kMiB, L"1.5 MB/s \u00b7 1:00"},
      {1.5 * kMiB, 10 * kMiB, 10 * kMiB + 1, L"1.5 MB/s \u00b7 0:00"},
      {10.0 * kMiB, 0, 6010 * kMiB, L"10.0 MB/s \u00b7 10:01"},
      {0.5 * kMiB, 0, 30 * kMiB, L"0.5 MB/s \u00b7 1:00"},
      {1.5 * kMiB, 120 * kMiB, 100 * kMiB, L"1.5 MB/s \u00b7 0:00"},  // done past total: no negative time
      {2.0, 0, UINT64_MAX, L"0.0 MB/s \u00b7 35791394:07"},  // capped at INT_MAX seconds
      {1.0, 0, 100, L""},
      {0.5, 0, 100, L""},
      {0.0, 0, 100, L""},
  };
  for (const Case& c : cases) EXPECT_EQ(SpeedLineText(c.speed, c.done, c.total), c.line) << c.speed;
  EXPECT_EQ(RemainingSeconds(0, 90 * kMiB, 1.5 * kMiB), 60);
  EXPECT_EQ(RemainingSeconds(0, UINT64_MAX, 2.0), INT_MAX);
  EXPECT_EQ(RemainingSeconds(5, 4, 100.0), 0);
}

TEST(StatusPanelModel, HighlightBandCrossesTheFillAndStartsOver) {
  const float fill = 200;  // cycle of (200 + 120) / 260 s
  EXPECT_FLOAT_EQ(HighlightCentre(0, fill, 40), -20);           // 60 px left of the fill's start
  EXPECT_FLOAT_EQ(HighlightCentre(1.0, fill, 40), 40 + 260 - 60);
  EXPECT_NEAR(HighlightCentre(320.0 / 260 - 1e-9, fill, 40), 40 + 320 - 60, 1e-3);  // 60 px past the end
  EXPECT_NEAR(HighlightCentre(320.0 / 260 + 0.1, fill, 40), -20 + 26, 1e-3);        // over again
}

TEST(StatusPanelModel, ConnectingSweepCycle) {
  struct Case {
    double elapsed;
    float x, width;
  } cases[] = {
      {0.0, 40, 60},   {0.1, 40, 60},  // rests at the track's start for 0.2 s
      {0.5, 100, 60},  {2.0, 400, 60},
      {2.2, 440, 30},  // shrinks against the end
      {2.4, 480, -10},  // beyond the end: not drawn
      {2.55 + 0.5, 100, 60},
  };
  for (const Case& c : cases) {
    const SweepSegment s = ConnectingSweep(c.elapsed, 40, 430);
    EXPECT_NEAR(s.x, c.x, 1e-3) << c.elapsed;
    EXPECT_NEAR(s.width, c.width, 1e-3) << c.elapsed;
  }
}

TEST(StatusPanelModel, GlowSwingsBetweenItsBounds) {
  // sin = 0 at t = 0: g = 17; layer n has (5 - n) x g / 4.
  EXPECT_EQ(GlowLayerAlpha(0, 4), 4);
  EXPECT_EQ(GlowLayerAlpha(0, 1), 17);
  const double peak = 3.14159265358979 / 2 / 2.4;  // sin = 1: g = 24
  EXPECT_EQ(GlowLayerAlpha(peak, 1), 24);
  EXPECT_EQ(GlowLayerAlpha(peak, 4), 6);
  const double trough = 3 * 3.14159265358979 / 2 / 2.4;  // sin = -1: g = 10
  EXPECT_EQ(GlowLayerAlpha(trough, 1), 10);
  EXPECT_EQ(GlowLayerAlpha(trough, 3), 5);
}

}  // namespace
