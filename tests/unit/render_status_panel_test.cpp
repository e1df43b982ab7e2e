// The status strip painted by a real GDI+, checked against the regions it
// registers and against the text line laid out by hand from its rules.
#include <gtest/gtest.h>

#include <string>

#include "render/painters.h"
#include "render/palette.h"
#include "render/text.h"
#include "support/painter_scope.h"
#include "support/frame_records.h"

namespace {

constexpr uint64_t kMiB = 1048576;
constexpr uint32_t kBlack = 0x000000;

struct Staged {
  int32_t phase = kPhaseReady;
  bool running = false;
  float shown = 1.0f;
  uint32_t current = 0, count = 0;
  uint64_t done = 0, total = 0;
  std::wstring status_text;
  double speed = 0;
  int language = 0;
  int hover = -1;
  bool game_missing = false;
};

// The common shorthand: a phase, the running flag, the shown progress, the counters.
Staged At(int32_t phase, bool running, float shown, uint32_t current = 0, uint32_t count = 0,
          uint64_t done = 0, uint64_t total = 0) {
  Staged s;
  s.phase = phase;
  s.running = running;
  s.shown = shown;
  s.current = current;
  s.count = count;
  s.done = done;
  s.total = total;
  return s;
}

void Stage(const Staged& s) {
  worker_status.phase.store(s.phase);
  worker_status.running.store(s.running);
  worker_status.current_file.store(s.current);
  worker_status.file_count.store(s.count);
  worker_status.bytes_done.store(s.done);
  worker_status.bytes_total.store(s.total);
  SetStatusText(s.status_text);
  worker_status.game_missing.store(s.game_missing);
  ui.shown_progress = s.shown;
  ui.speed_bytes_per_sec = s.speed;
  ui.hover_id = s.hover;
  current_language.store(s.language);
}

void PaintPanel(PaintTarget& target, const Staged& s) {
  Stage(s);
  ClearHitRegions();
  PaintStatusPanelAt(target.g(), kTestNow);
  target.Flush();
}

// The text line drawn by hand with the toolkit from its layout rules: the
// percentage, "%", the dot, the headline, the detail line and the speed line.
struct TextLine {
  std::wstring percent, headline, detail, speed;
  Argb dot;
  bool download = false;
  std::wstring action = {};  // "try again" at the line's end
  bool action_hovered = false;
};

void PaintReference(PaintTarget& target, const TextLine& line) {
  Gdiplus::Graphics& g = target.g();
  const float w1 = DrawLabel(g, line.percent, GetFont(true, 22, kFontRegular), Palette::TextLight, 38, 487, 0, 0);
  const float w2 = DrawLabel(g, L"%", GetFont(true, 12, kFontRegular), Palette::TextLight, 38 + w1 + 2, 490, 0, 0);
  const float xd = 38 + w1 + 16 + w2;
  Gdiplus::SolidBrush dot{Gdiplus::Color(line.dot)};
  g.FillEllipse(&dot, xd, 485.0f, 6.0f, 6.0f);
  const float w3 = DrawLabel(g, line.headline, GetFont(false, 9, kFontBold), Palette::TextLight, xd + 11, 488, 0, 0);
  const float xh = xd + 11 + w3 + 12;
  float detail_width = 470 - xh - (line.download ? 90 : 0);
  if (!line.action.empty())
    detail_width -= 12 + DrawLabel(g, line.action, GetFont(false, 9, kFontBold),
                                   line.action_hovered ? Palette::GoldLight : Palette::Gold, 470, 488, 2, 0);
  DrawLabel(g, line.detail, GetFont(false, 9, kFontRegular), Palette::TextMuted, xh, 488, 0, detail_width);
  if (!line.speed.empty())
    DrawLabel(g, line.speed, GetFont(false, 8, kFontRegular), Palette::TextMuted, 470, 488, 2, 0);
  target.Flush();
}

// The band of the text line, above the track and left of the icons.
int TextLineDifference(const PaintTarget& a, const PaintTarget& b) {
  return DifferentPixels(a.canvas, b.canvas, 0, 466, 480, 506);
}

TEST(StatusPanel, TextLineFollowsItsLayoutRules) {
  const std::wstring long_name = L"pack/a_rather_long_file_name_of_the_game_client_w21.pck";
  struct Case {
    const char* name;
    Staged staged;
    TextLine expected;
  } cases[] = {
      {"check in English with the counts",
       {kPhaseCheck, true, 0.5f, 112, 225, 50, 100, L"", 0, 1},
       {L"50", L"CHECKING", L"Checking files (112/225)", L"", Palette::Gold}},
      {"check in Portuguese",
       {kPhaseCheck, true, 0.5f, 112, 225, 50, 100, L"", 0, 0},
       {L"50", L"A VERIFICAR", L"A verificar ficheiros (112/225)", L"", Palette::Gold}},
      {"download with the speed line",
       {kPhaseDownload, true, 0.1f, 2, 3, 10 * kMiB, 100 * kMiB, L"data/a.pck", 1.5 * kMiB, 1},
       {L"10", L"DOWNLOADING", L"data/a.pck (2/3)", L"1.5 MB/s \u00b7 1:00", Palette::Gold, true}},
      {"download: a long name is cut 90 pixels early, also without a speed line",
       {kPhaseDownload, true, 0.1f, 2, 3, 10 * kMiB, 100 * kMiB, long_name, 1.0, 1},
       {L"10", L"DOWNLOADING", long_name + L" (2/3)", L"", Palette::Gold, true}},
      {"download with the counters momentarily ahead of the total",
       {kPhaseDownload, true, 1.0f, 3, 3, 120 * kMiB, 100 * kMiB, L"x.pck", 1.5 * kMiB, 1},
       {L"100", L"DOWNLOADING", L"x.pck (3/3)", L"1.5 MB/s \u00b7 0:00", Palette::Gold, true}},
      {"download with an empty status text",
       {kPhaseDownload, true, 0.1f, 1, 3, 10 * kMiB, 100 * kMiB, L"", 0, 1},
       {L"10", L"DOWNLOADING", L" (1/3)", L"", Palette::Gold, true}},
      {"ready in Turkish",
       {kPhaseReady, false, 1.0f, 0, 0, 0, 0, L"", 0, 5},
       {L"100", L"HAZIR", L"Oyun başlamaya hazır.", L"", Rgba(120, 200, 110, 255)}},
      {"failed shows the worker's text unchanged, and the way to try again",
       {kPhaseFailed, false, 0.4f, 0, 0, 0, 0, L"Download von x fehlgeschlagen.", 0, 4},
       {L"40", L"FEHLER", L"Download von x fehlgeschlagen.", L"", Rgba(220, 80, 70, 255), false,
        L"WIEDERHOLEN"}},
      {"offline with the current files",
       {kPhaseOffline, false, 0.4f, 0, 0, 0, 0, L"", 0, 1},
       {L"40", L"OFFLINE", L"You can play with the current files.", L"", Rgba(220, 150, 80, 255), false,
        L"TRY AGAIN"}},
      {"offline, try again under the mouse",
       {kPhaseOffline, false, 0.4f, 0, 0, 0, 0, L"", 0, 1, 54},
       {L"40", L"OFFLINE", L"You can play with the current files.", L"", Rgba(220, 150, 80, 255), false,
        L"TRY AGAIN", true}},
      {"offline before a first install",
       {kPhaseOffline, false, 0.0f, 0, 0, 0, 0, L"", 0, 1, -1, true},
       {L"0", L"NOT INSTALLED", L"No connection: check your internet and try again.", L"",
        Rgba(220, 150, 80, 255), false, L"TRY AGAIN"}},
      {"a first install failed half way",
       {kPhaseFailed, false, 0.3f, 0, 0, 0, 0, L"Download of x failed.", 0, 1, -1, true},
       {L"30", L"NOT INSTALLED", L"Download of x failed.", L"", Rgba(220, 80, 70, 255), false, L"TRY AGAIN"}},
      {"offline while a new run starts: no try again",
       {kPhaseOffline, true, 0.4f, 0, 0, 0, 0, L"", 0, 1},
       {L"40", L"OFFLINE", L"You can play with the current files.", L"", Rgba(220, 150, 80, 255)}},
      {"bad signature",
       {kPhaseBadSig, false, 0.0f, 0, 0, 0, 0, L"", 0, 1},
       {L"0", L"INVALID SIGNATURE", L"Update skipped for safety.", L"", Rgba(220, 80, 70, 255)}},
      // Refused releases leave the installed game to play, and say why.
      {"an older release offered",
       {kPhaseOlder, false, 0.0f, 0, 0, 0, 0, L"", 0, 1},
       {L"0", L"OLDER RELEASE", L"The update server offered an older release.", L"", Rgba(220, 150, 80, 255)}},
      {"the server's release out of date, in Portuguese",
       {kPhaseOutdated, false, 0.0f, 0, 0, 0, 0, L"", 0, 0},
       {L"0", L"SERVIDOR DESATUALIZADO", L"A versão do servidor está desatualizada.", L"",
        Rgba(220, 150, 80, 255)}},
      {"the server's release out of date before a first install",
       {kPhaseOutdated, false, 0.0f, 0, 0, 0, 0, L"", 0, 1, -1, true},
       {L"0", L"NOT INSTALLED", L"The server's release is out of date.", L"", Rgba(220, 150, 80, 255)}},
      {"connecting",
       {kPhaseConnect, true, 0.0f, 0, 0, 0, 0, L"", 0, 1},
       {L"0", L"CONNECTING", L"Looking for updates\u2026", L"", Palette::Gold}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PainterScope scope;
    current_language.store(c.staged.language);
    PaintTarget panel(kBlack), reference(kBlack);
    PaintPanel(panel, c.staged);
    PaintReference(reference, c.expected);
    EXPECT_GT(panel.canvas.InkCount(0, 466, 480, 506, kBlack), 300);  // text was drawn at all
    EXPECT_EQ(TextLineDifference(panel, reference), 0);
  }
}

TEST(StatusPanel, SpeedLineOnlyAboveOneBytePerSecond) {
  PainterScope scope;
  Staged s{kPhaseDownload, true, 0.1f, 2, 3, 10 * kMiB, 100 * kMiB, L"a.pck", 1.0, 1};
  PaintTarget slow(kBlack);
  PaintPanel(slow, s);
  EXPECT_EQ(slow.canvas.InkCount(380, 476, 471, 500, kBlack), 0);  // nothing where the line would end
  s.speed = 1.5 * kMiB;
  PaintTarget fast(kBlack);
  PaintPanel(fast, s);
  EXPECT_GT(fast.canvas.InkCount(380, 476, 471, 500, kBlack), 50);
  EXPECT_EQ(fast.canvas.InkCount(472, 476, 488, 500, kBlack), 0);  // it ends at x = 470
}

// In the offline phase the bar is frozen, so the staged value is the one shown.
TEST(StatusPanel, PercentageRoundsThroughTheFrame) {
  PainterScope scope;
  auto paint = [](float shown) {
    auto target = std::make_unique<PaintTarget>(kBlack);
    PaintPanel(*target, At(kPhaseOffline, false, shown));
    return target;
  };
  auto zero = paint(0), low = paint(0.004f), one = paint(0.006f), high = paint(0.996f), full = paint(1.0f);
  EXPECT_EQ(TextLineDifference(*zero, *low), 0);
  EXPECT_GT(TextLineDifference(*zero, *one), 0);
  EXPECT_EQ(TextLineDifference(*high, *full), 0);
}

// Leftmost column of rows 486-490 that holds the dot's exact colour.
int DotColumn(const GdiCanvas& c, uint32_t rgb) {
  GdiFlush();
  for (int x = 0; x < 480; ++x)
    for (int y = 486; y < 491; ++y)
      if (c.At(x, y) == rgb) return x;
  return -1;
}

TEST(StatusPanel, WiderPercentagePushesDotAndHeadlineByItsMeasuredWidth) {
  PainterScope scope;
  PaintTarget hundred(kBlack), seven(kBlack);
  // A bad signature: a short detail and nothing at the line's end.
  PaintPanel(hundred, At(kPhaseBadSig, false, 1.0f));
  PaintPanel(seven, At(kPhaseBadSig, false, 0.07f));
  const uint32_t red = Rgb(220, 80, 70);
  const int dot100 = DotColumn(hundred.canvas, red);
  const int dot7 = DotColumn(seven.canvas, red);
  ASSERT_GT(dot7, 38);
  PaintTarget scratch(kBlack);
  Gdiplus::Font* font = GetFont(true, 22, kFontRegular);
  const float shift = DrawLabel(scratch.g(), L"100", font, 0xFFFFFFFF, 0, 100, 0, 0) -
                      DrawLabel(scratch.g(), L"7", font, 0xFFFFFFFF, 0, 100, 0, 0);
  EXPECT_GT(shift, 10);
  EXPECT_NEAR(dot100 - dot7, shift, 1.0);
  // Everything right of the dot moved with it: the headline and detail of the
  // "100" frame are those of the "7" frame shifted by the dot's shift.
  const int moved = dot100 - dot7;
  int differing = 0;
  GdiFlush();
  for (int y = 476; y < 500; ++y)
    for (int x = dot7 + 8; x < 440 - moved; ++x)
      if (seven.canvas.At(x, y) != hundred.canvas.At(x + moved, y)) ++differing;
  EXPECT_LT(differing, 40);  // sub-pixel placement may differ at the glyph edges
  EXPECT_GT(seven.canvas.InkCount(dot7 + 8, 476, 440, 500, kBlack), 300);
}

TEST(StatusPanel, RegionsFiftyToFiftyThreeInEveryStateAndTryAgainAfterAnEnd) {
  for (int32_t phase = kPhaseConnect; phase <= kPhaseFailed; ++phase) {
    for (bool running : {false, true}) {
      SCOPED_TRACE(testing::Message() << "phase " << phase << " running " << running);
      PainterScope scope;
      PaintTarget target(kBlack);
      PaintPanel(target, At(phase, running, 0.5f));
      // The text line comes first, so its action leads the list.
      const bool try_again = !running && (phase == kPhaseOffline || phase == kPhaseFailed);
      ASSERT_EQ(hit_regions.size(), try_again ? 5u : 4u);
      const size_t first = try_again ? 1 : 0;
      if (try_again) {
        const HitRegion& action = hit_regions[0];
        EXPECT_EQ(action.id, 54);
        // Around its text, ending a few pixels past x 470 and left of the repair icon.
        EXPECT_NEAR(action.x + action.width, 474, 1);
        EXPECT_GT(action.width, 30);
        EXPECT_LT(action.x, 440);
        EXPECT_LE(action.y, 480);
        EXPECT_GE(action.y + action.height, 496);
      }
      EXPECT_TRUE(RegionIs(hit_regions[first + 0], 490, 486, 30, 28, 50));
      EXPECT_TRUE(RegionIs(hit_regions[first + 1], 642, 486, 66, 28, 51));
      EXPECT_TRUE(RegionIs(hit_regions[first + 2], 714, 486, 28, 28, 52));
      EXPECT_TRUE(RegionIs(hit_regions[first + 3], 756, 480, 188, 42, 53));
    }
  }
}

TEST(StatusPanel, OfflineFreezesTheBarAtFortyPercent) {
  PainterScope scope;
  PaintTarget target(kBlack);
  for (int frame = 0; frame < 10; ++frame) PaintPanel(target, At(kPhaseOffline, false, 0.4f));
  EXPECT_FLOAT_EQ(ui.shown_progress, 0.4f);
  // The fill ends at 40 + 0.4 x 430 = 212; the track goes on beyond it.
  const uint32_t track = Rgb(60, 30, 26);
  EXPECT_NE(target.canvas.At(150, 512), track);
  EXPECT_NE(target.canvas.At(205, 512), track);
  EXPECT_EQ(target.canvas.At(220, 512), track);
  EXPECT_EQ(target.canvas.At(460, 512), track);
  EXPECT_EQ(DotColumn(target.canvas, Rgb(220, 150, 80)) > 0, true);
}

TEST(StatusPanel, BarEasesTowardsItsTarget) {
  PainterScope scope;
  PaintTarget target(kBlack);
  PaintPanel(target, At(kPhaseReady, false, 0.4f));
  EXPECT_NEAR(ui.shown_progress, 0.4 + 0.6 * 0.18, 1e-6);
  // Connecting again (a repair) drains it towards 0.
  PaintPanel(target, At(kPhaseConnect, true, 0.5f));
  EXPECT_NEAR(ui.shown_progress, 0.41, 1e-6);
  // Counters ahead of their total aim at a full bar, not beyond it.
  PaintPanel(target, At(kPhaseDownload, true, 0.99999f, 1, 1, 200, 100));
  EXPECT_FLOAT_EQ(ui.shown_progress, 1.0f);
  EXPECT_EQ(target.canvas.At(472, 512), kBlack);  // nothing right of the track
}

TEST(StatusPanel, HighlightAndSweepOnlyWhileWorking) {
  PainterScope scope;
  ui.start_time = kTestNow - 1.0;  // band centre near x 240, sweep segment near x 200
  PaintTarget check(kBlack), offline(kBlack), connect(kBlack), ready(kBlack);
  PaintPanel(check, At(kPhaseCheck, true, 0.9f, 1, 1, 90, 100));
  PaintPanel(offline, At(kPhaseOffline, false, 0.9f));
  EXPECT_GT(DifferentPixels(check.canvas, offline.canvas, 40, 508, 470, 516), 50);
  PaintPanel(connect, At(kPhaseConnect, true, 0.0f));
  PaintPanel(ready, At(kPhaseReady, false, 0.0f));  // eases to 0.18 and draws its fill
  PaintTarget bare(kBlack);
  PaintPanel(bare, At(kPhaseBadSig, false, 0.0f));
  EXPECT_GT(DifferentPixels(connect.canvas, bare.canvas, 40, 508, 470, 516), 50);
  EXPECT_EQ(DifferentPixels(connect.canvas, bare.canvas, 300, 508, 470, 516), 0);  // one 60 px segment
}

TEST(StatusPanel, PlayButtonDisabledWithoutGlowWhileConnectingOrRunning) {
  struct Case {
    const char* name;
    int32_t phase;
    bool running;
    int hover;
    bool enabled;
    bool game_missing = false;
  } cases[] = {
      {"connect without a worker", kPhaseConnect, false, -1, false},
      {"offline before a first install", kPhaseOffline, false, -1, false, true},
      {"a first install failed half way", kPhaseFailed, false, 53, false, true},
      {"failed, the game installed", kPhaseFailed, false, -1, true},
      {"download running", kPhaseDownload, true, -1, false},
      {"repair starting from ready", kPhaseReady, true, 53, false},
      {"ready", kPhaseReady, false, -1, true},
      {"offline", kPhaseOffline, false, -1, true},
      {"ready, hovered", kPhaseReady, false, 53, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PainterScope scope;
    PaintTarget target(kBlack);
    Staged s = At(c.phase, c.running, 0.5f);
    s.hover = c.hover;
    s.game_missing = c.game_missing;
    PaintPanel(target, s);
    // Glow lies only outside the button's face.
    const int glow = target.canvas.InkCount(746, 470, 755, 532, kBlack) +
                     target.canvas.InkCount(945, 470, 954, 532, kBlack);
    const int face_red = static_cast<int>(target.canvas.At(770, 486) >> 16);
    if (c.enabled) {
      EXPECT_GT(glow, 100);
      EXPECT_GT(face_red, c.hover == 53 ? 150 : 125);
    } else {
      EXPECT_EQ(glow, 0);
      EXPECT_LT(face_red, 80);
    }
  }
}

TEST(StatusPanel, RepairIconDimAndDeafToTheMouseWhileRunning) {
  auto red_of_icon = [](bool running, int hover) {
    PainterScope scope;
    PaintTarget target(kBlack);
    Staged s = At(kPhaseDownload, running, 0.5f);
    s.hover = hover;
    PaintPanel(target, s);
    return MaxChannel(target.canvas, 16, 490, 486, 520, 514);
  };
  // A white glyph tinted (168, 150, 130) at alpha 90 over black: red 168 x 90 / 255.
  EXPECT_NEAR(red_of_icon(true, -1), 168 * 90 / 255, 3);
  EXPECT_EQ(red_of_icon(true, 50), red_of_icon(true, -1));
  EXPECT_NEAR(red_of_icon(false, -1), 168, 3);
  EXPECT_NEAR(red_of_icon(false, 50), 240, 3);
}

TEST(StatusPanel, ChooserShowsTheCurrentLanguageAndLightsUp) {
  PainterScope scope;
  PaintTarget en(kBlack), de(kBlack), open(kBlack);
  PaintPanel(en, Staged{kPhaseReady, false, 1.0f, 0, 0, 0, 0, L"", 0, 1});
  PaintPanel(de, Staged{kPhaseReady, false, 1.0f, 0, 0, 0, 0, L"", 0, 4});
  EXPECT_GT(DifferentPixels(en.canvas, de.canvas, 646, 492, 668, 508), 20);  // the flag
  EXPECT_GT(DifferentPixels(en.canvas, de.canvas, 668, 490, 694, 510), 20);  // the label
  ui.language_menu_open = true;
  PaintPanel(open, Staged{kPhaseReady, false, 1.0f, 0, 0, 0, 0, L"", 0, 1});
  // GoldLight against TextLight: the blue channel drops from 206 to 154.
  EXPECT_GT(MaxChannel(en.canvas, 0, 670, 492, 692, 508), 190);
  EXPECT_LT(MaxChannel(open.canvas, 0, 670, 492, 692, 508), 170);
}

}  // namespace
