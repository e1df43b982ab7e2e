// The status strip as the window fills its record and a real GDI+ paints
// it: what it says in each situation, where the layout puts it (the
// arithmetic itself is tests/pure/status_layout_test.cpp), its regions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/painters.h"
#include "render/status_layout.h"
#include "render/palette.h"
#include "render/text.h"
#include "support/painter_scope.h"
#include "support/frame_records.h"

// Turns each character from 128 up into '?', so that a failure message stays plain ASCII: "Oyun
// başlamaya hazır." prints as "Oyun ba?lamaya haz?r.". Two texts that differ only in such
// characters therefore print alike although they compare unequal.
inline std::string NarrowText(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// Failures name the fields that differ.
void PrintTo(const StatusTextLine& l, std::ostream* os) {
  *os << std::hex << l.dot << std::dec << " [" << NarrowText(l.percent) << "] [" << NarrowText(l.headline) << "] ["
      << NarrowText(l.detail) << "] [" << NarrowText(l.detail_path) << "] [" << NarrowText(l.message) << "] ["
      << NarrowText(l.message_path) << "] [" << NarrowText(l.size_line) << "] [" << NarrowText(l.speed) << "] " << l.action_id
      << " [" << NarrowText(l.action) << "] " << l.action_hovered;
}

namespace {

// The sizes in the strip count in this unit: 10 * kMiB of 100 * kMiB must read "10 MB / 100 MB".
constexpr uint64_t kMiB = 1048576;
constexpr uint32_t kBlack = 0x000000;

// One situation of the worker and the window, which Stage copies into the globals the panel reads.
// The tests fill it with positional brace lists, so the order of the fields matters:
// {kPhaseOffline, false, 0.0f, 0, 0, 0, 0, L"", 0, 1, -1, true} is language 1, nothing hovered, no
// game installed. A field added in the middle would shift the values of every longer list.
struct Staged {
  int32_t phase = kPhaseReady;
  bool running = false;
  // Where the bar stands before the frame. Painting moves it towards the phase's target, so
  // ui.shown_progress can differ from this afterwards.
  float shown = 1.0f;
  uint32_t current = 0, count = 0;
  uint64_t done = 0, total = 0;
  std::wstring status_text;
  double speed = 0;
  // The index put into current_language; here 0 is Portuguese, 1 English and 5 Turkish.
  int language = 0;
  // The id of the hit region under the mouse: 50 is repair, 51 the language chooser, 52 options,
  // 53 play and 54 the action of the text column. -1 is none.
  int hover = -1;
  bool game_missing = false;
};

// The common shorthand: a phase, the running flag, the shown progress, the counters.
Staged At(int32_t phase, bool running, float shown, uint32_t current = 0, uint32_t count = 0,
          uint64_t done = 0, uint64_t total = 0) {
  // What the parameters don't cover keeps its default: no status text, no speed, language 0,
  // nothing hovered, the game installed.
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

// Writes each field on every call, so a second Stage replaces the first one completely. It leaves
// alone ui.language_menu_open and ui.start_time, which a test sets itself. The status text goes in
// without a path: a test that needs one must call SetStatusText again after Stage.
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
  ui.speed_sample_bytes = s.done;  // sampled just now: the sizes and the speed agree with the counters
  ui.hover_id = s.hover;
  current_language.store(s.language);
}

// Stages the situation and paints one frame at the fixed time kTestNow. The regions are cleared
// first, so that hit_regions then holds this frame's alone, and the flush comes last, before a
// test reads pixels. The canvas is not cleared: a second call on the same target paints over the
// first, which is why tests that count ink use a new target for each picture.
void PaintPanel(PaintTarget& target, const Staged& s) {
  Stage(s);
  ClearHitRegions();
  PaintStatusPanelAt(target.g(), kTestNow);
  target.Flush();
}


// Needed around At, which leaves the language at 0 (Portuguese), wherever the expected words are
// English. It works on a copy, so the caller's Staged is unchanged.
Staged English(Staged s) {
  s.language = 1;
  return s;
}

// Takes the words from the record a frame would be painted from. Nothing is drawn, so a wrong
// sentence shows up here as text and not as a pixel count.
StatusTextLine LineOf(const Staged& s) {
  Stage(s);
  return TickRecord().picture.status.text;
}

// The strip's geometry with the three buttons left of play: they stand from
// x 608 (repair) to 742 (options), and the text column ends 16 left of them.
constexpr int kColumnRight = 592;
// The first row of the strip, where the check of the gap between column and buttons begins.
constexpr int kStripTop = 467;

// Builds the expected line in the order the strip is read. There is no parameter for message_path,
// which keeps its default, because Stage hands over the status text without a path.
StatusTextLine Says(Argb dot, std::wstring percent, std::wstring headline, std::wstring detail,
                    std::wstring detail_path, std::wstring message, std::wstring size_line, std::wstring speed,
                    int32_t action_id, std::wstring action, bool action_hovered) {
  StatusTextLine line;
  line.dot = dot;
  line.percent = std::move(percent);
  line.headline = std::move(headline);
  line.detail = std::move(detail);
  line.detail_path = std::move(detail_path);
  line.message = std::move(message);
  line.size_line = std::move(size_line);
  line.speed = std::move(speed);
  line.action_id = action_id;
  line.action = std::move(action);
  line.action_hovered = action_hovered;
  return line;
}

// Compares whole lines, so a field that should be empty is checked as strictly as one with words.
// With the game installed, an ended run tells in the detail how the installed files stand. With no
// game the headline is NOT INSTALLED, the detail is empty and the cause moves to the message. TRY
// AGAIN (54) appears only once the run has ended.
TEST(StatusPanel, EachSituationSaysWhatHappenedAndWhatToDo) {
  // Red is for a failed update and a bad signature; orange is for being offline and for a release
  // that was refused as older or out of date. The dot keeps the colour of its cause when the game
  // is missing too.
  const Argb red = Rgba(220, 80, 70, 255), orange = Rgba(220, 150, 80, 255);
  // Staged as the status text and expected back unchanged as the message, with the game installed
  // or not.
  const std::wstring reason = L"Download of pack/valdor.map failed (incomplete or changed file).";
  struct Case {
    const char* name;
    Staged staged;
    StatusTextLine expected;
  };
  // In the download case 10 of 100 MiB give 10 per cent, whatever the file count (2 of 3) says.
  // The time left is the remaining 90 MiB at 1.5 MiB/s, 60 seconds, written 1:00.
  const std::vector<Case> cases = {
      {"check counts, with the percentage",
       English(At(kPhaseCheck, true, 0.5f, 112, 225, 50, 100)),
       Says(Palette::Gold, L"50", L"CHECKING", L"Checking files (112/225)", L"", L"", L"", L"", -1, L"", false)},
      {"download: file and counts beside, sizes and speed under the track",
       {kPhaseDownload, true, 0.1f, 2, 3, 10 * kMiB, 100 * kMiB, L"a.pck", 1.5 * kMiB, 1},
       Says(Palette::Gold, L"10", L"DOWNLOADING", L"a.pck (2/3)", L"a.pck", L"", L"10 MB / 100 MB", L"1.5 MB/s \u00b7 1:00", -1, L"", false)},
      {"connecting: no percentage, no action",
       English(At(kPhaseConnect, true, 0.3f)),
       Says(Palette::Gold, L"", L"CONNECTING", L"Looking for updates\u2026", L"", L"", L"", L"", -1, L"", false)},
      {"ready: no percentage beside it",
       English(At(kPhaseReady, false, 1.0f)),
       Says(Rgba(120, 200, 110, 255), L"", L"READY", L"The game is ready to start.", L"", L"", L"", L"", -1, L"", false)},
      {"offline with the game: play on, try again offered",
       English(At(kPhaseOffline, false, 0.4f)),
       Says(orange, L"", L"OFFLINE", L"You can play with the current files.", L"", L"", L"", L"", 54, L"TRY AGAIN", false)},
      {"offline while a new run starts: no try again",
       English(At(kPhaseOffline, true, 0.4f)),
       Says(orange, L"", L"OFFLINE", L"You can play with the current files.", L"", L"", L"", L"", -1, L"", false)},
      {"failed update: the files may be out of date, the cause under it",
       {kPhaseFailed, false, 0.7f, 0, 0, 0, 0, reason, 0, 1},
       Says(red, L"", L"ERROR", L"The installed files may be out of date.", L"", reason, L"", L"", 54, L"TRY AGAIN", false)},
      {"bad signature with the game: the same, and why",
       English(At(kPhaseBadSig, false, 0.0f)),
       Says(red, L"", L"INVALID SIGNATURE", L"The installed files may be out of date.", L"", L"Update skipped for safety.", L"", L"", 54, L"TRY AGAIN", false)},
      {"first install offline",
       {kPhaseOffline, false, 0.0f, 0, 0, 0, 0, L"", 0, 1, -1, true},
       Says(orange, L"", L"NOT INSTALLED", L"", L"", L"No connection: check your internet and try again.", L"", L"", 54, L"TRY AGAIN", false)},
      {"first install with a bad signature",
       {kPhaseBadSig, false, 0.0f, 0, 0, 0, 0, L"", 0, 1, -1, true},
       Says(red, L"", L"NOT INSTALLED", L"", L"", L"Invalid signature: nothing was installed, for safety.", L"", L"", 54, L"TRY AGAIN", false)},
      {"first install failed half way, try again under the mouse",
       {kPhaseFailed, false, 0.3f, 0, 0, 0, 0, reason, 0, 1, 54, true},
       Says(red, L"", L"NOT INSTALLED", L"", L"", reason, L"", L"", 54, L"TRY AGAIN", true)},
      // Refused releases leave the installed game to play, and say why.
      {"an older release offered: the installed files are the newer ones",
       English(At(kPhaseOlder, false, 0.0f)),
       Says(orange, L"", L"OLDER RELEASE", L"The update server offered an older release.", L"", L"", L"", L"", 54, L"TRY AGAIN", false)},
      {"the server's release out of date, in Portuguese: the player may be behind",
       At(kPhaseOutdated, false, 0.0f),
       Says(orange, L"", L"SERVIDOR DESATUALIZADO", L"Os ficheiros instalados podem estar desatualizados.", L"",
            L"A versão do servidor está desatualizada.", L"", L"", 54, L"TENTAR DE NOVO", false)},
      {"the server's release out of date before a first install",
       {kPhaseOutdated, false, 0.0f, 0, 0, 0, 0, L"", 0, 1, -1, true},
       Says(orange, L"", L"NOT INSTALLED", L"", L"", L"The server's release is out of date.", L"", L"", 54, L"TRY AGAIN", false)},
      {"Turkish",
       {kPhaseReady, false, 1.0f, 0, 0, 0, 0, L"", 0, 5},
       Says(Rgba(120, 200, 110, 255), L"", L"HAZIR", L"Oyun başlamaya hazır.", L"", L"", L"", L"", -1, L"", false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Inside the loop, so that each case has its own scope around the globals that Stage writes.
    PainterScope scope;
    EXPECT_EQ(LineOf(c.staged), c.expected);
  }
}

// Ink of a row band of the left column.
int ColumnInk(const PaintTarget& t, int y0, int y1) { return t.canvas.InkCount(30, y0, kColumnRight + 2, y1, kBlack); }

// Paints a one-row and a three-row column on separate canvases and looks for ink in bands of rows.
// Both start out black, so any pixel that isn't black was painted by the panel.
TEST(StatusPanel, AFailureTakesRowsOfItsOwnAndPushesTheTrackDown) {
  PainterScope scope;
  // Long enough that the sentence with this path in it needs two rows of the column.
  const std::wstring path = L"data/terrain/highlands/northmarch/tile_set_northmarch_highlands_0001_winter.pck";
  PaintTarget one_row(kBlack), three_rows(kBlack);
  PaintPanel(one_row, At(kPhaseReady, false, 1.0f));
  Staged failed{kPhaseFailed, false, 0.4f, 0, 0, 0, 0, L"", 0, 4};
  // Stage has to come before LocalizeFormat, which is given no language: it relies on the language
  // 4 stored here.
  Stage(failed);
  SetStatusText(LocalizeFormat(L"Falhou o download de {} (ficheiro incompleto ou alterado).", path), path);
  // The finished sentence goes back into the struct because the next Stage writes status_text over
  // whatever SetStatusText had stored.
  failed.status_text = GetStatusText();
  ClearHitRegions();
  Stage(failed);
  // Puts the path back beside the sentence, since the Stage just above passed the text alone.
  SetStatusText(failed.status_text, path);
  {
    // PaintPanel can't be used here: it would call Stage again and lose the path. The record is
    // filled and painted by hand in its place.
    const FrameRecord record = TickRecord();
    PaintStatusPanel(three_rows.g(), record.picture.status, record.play_button);
    three_rows.Flush();
  }
  // One row: text at y 488, the track at 510, nothing between or below.
  EXPECT_GT(ColumnInk(one_row, 482, 494), 100);
  // The band is 540 pixels wide and 4 high, 2160 in all, so more than 1000 with ink means a track
  // runs along it and not just some stray text.
  EXPECT_GT(one_row.canvas.InkCount(40, 510, 580, 514, kBlack), 1000);
  EXPECT_EQ(ColumnInk(one_row, 516, 560), 0);
  // Three: the headline row and two rows of the cause, then the track at 521.
  EXPECT_GT(ColumnInk(three_rows, 474, 482), 50);
  EXPECT_GT(ColumnInk(three_rows, 488, 496), 200);
  EXPECT_GT(ColumnInk(three_rows, 502, 510), 100);
  // Eleven rows lower than the track of the one-row panel, which starts at 510.
  EXPECT_GT(three_rows.canvas.InkCount(40, 521, 580, 525, kBlack), 1000);
  EXPECT_EQ(three_rows.canvas.InkCount(40, 527, kColumnRight, 560, kBlack), 0);
  // Nothing of the column reaches the buttons.
  EXPECT_EQ(three_rows.canvas.InkCount(kColumnRight + 1, kStripTop, 605, 560, kBlack), 0);
}

// Walks the phases as plain integers, so it depends on their order: kPhaseConnect first,
// kPhaseFailed last, and from kPhaseOffline on those that offer another try. The game counts as
// installed throughout.
TEST(StatusPanel, RegionsOfTheButtonsInEveryStateAndTryAgainAfterAnEnd) {
  for (int32_t phase = kPhaseConnect; phase <= kPhaseFailed; ++phase) {
    for (bool running : {false, true}) {
      SCOPED_TRACE(testing::Message() << "phase " << phase << " running " << running);
      PainterScope scope;
      PaintTarget target(kBlack);
      PaintPanel(target, At(phase, running, 0.5f));
      // The text column comes first, so its action leads the list.
      const bool try_again = !running && phase >= kPhaseOffline;
      // An ASSERT, because the lines below index the list and would read past its end if a region
      // were missing.
      ASSERT_EQ(hit_regions.size(), try_again ? 5u : 4u);
      // Skips the action when there is one: offline and not running, repair is hit_regions[1] and
      // play hit_regions[4]; while running they are 0 and 3.
      const size_t first = try_again ? 1 : 0;
      if (try_again) {
        const HitRegion& action = hit_regions[0];
        EXPECT_EQ(action.id, 54);
        // Around its button, which ends the column.
        EXPECT_NEAR(action.x + action.width, kColumnRight + 3, 1);
        // Only a lower bound, as the width follows the translated words.
        EXPECT_GT(action.width, 40);
        EXPECT_GE(action.height, 24);
        // A button's face, not a bare word: its frame is drawn in gold.
        EXPECT_GT(MaxChannel(target.canvas, 16, static_cast<int>(action.x) + 3, static_cast<int>(action.y) + 3,
                             static_cast<int>(action.x) + 6, static_cast<int>(action.y + action.height) - 3),
                  150);
      }
      // The four buttons keep the same regions in every phase, running or not. A disabled button
      // still has its region, so a hit on it says nothing about whether it may act.
      EXPECT_TRUE(RegionIs(hit_regions[first + 0], 608, 486, 28, 28, 50));
      EXPECT_TRUE(RegionIs(hit_regions[first + 1], 642, 486, 66, 28, 51));
      EXPECT_TRUE(RegionIs(hit_regions[first + 2], 714, 486, 28, 28, 52));
      EXPECT_TRUE(RegionIs(hit_regions[first + 3], 756, 480, 188, 42, 53));
    }
  }
}

// The sizes stand at the left end under the track and the speed at the right end, so each is
// looked for in its own part of the same rows.
TEST(StatusPanel, SizesUnderTheTrackAndTheSpeedOnlyAboveOneBytePerSecond) {
  PainterScope scope;
  // A speed of exactly 1.0 is the edge of the rule: it has to be above one to be shown, so this
  // frame must have sizes but no speed.
  Staged s{kPhaseDownload, true, 0.1f, 2, 3, 10 * kMiB, 100 * kMiB, L"a.pck", 1.0, 1};
  PaintTarget slow(kBlack);
  PaintPanel(slow, s);
  EXPECT_GT(slow.canvas.InkCount(38, 522, 120, 535, kBlack), 30);    // "10 MB / 100 MB"
  EXPECT_EQ(slow.canvas.InkCount(480, 522, kColumnRight + 2, 535, kBlack), 0);  // no speed
  s.speed = 1.5 * kMiB;
  PaintTarget fast(kBlack);
  PaintPanel(fast, s);
  EXPECT_GT(fast.canvas.InkCount(480, 522, kColumnRight + 2, 535, kBlack), 30);
  EXPECT_EQ(fast.canvas.InkCount(kColumnRight + 2, 522, 605, 535, kBlack), 0);  // it ends at the column's end
}

TEST(StatusPanel, PercentageOnlyWhileTheBarCounts) {
  for (int32_t phase = kPhaseConnect; phase <= kPhaseFailed; ++phase) {
    SCOPED_TRACE(phase);
    PainterScope scope;
    PaintTarget target(kBlack);
    // Every phase gets the same counters, 50 of 100, so that the phase alone decides whether
    // figures appear. The running flag is set up to kPhaseDownload only.
    PaintPanel(target, At(phase, phase <= kPhaseDownload, 0.5f, 1, 2, 50, 100));
    // The 22-pixel figures reach below the dot, left of where the headline starts.
    const int figures = target.canvas.InkCount(38, 492, 50, 497, kBlack);
    if (phase == kPhaseCheck || phase == kPhaseDownload) EXPECT_GT(figures, 10);
    else EXPECT_EQ(figures, 0);
  }
}

// In the check phase the bar counts; its target is the counters'.
TEST(StatusPanel, PercentageRoundsThroughTheFrame) {
  // Works in thousandths to reach both sides of the half: 4 is 0.4 per cent and must look like 0,
  // 6 is 0.6 and must not, 996 is 99.6 and must look like 100.
  PainterScope scope;
  auto paint = [](uint64_t done) {
    auto target = std::make_unique<PaintTarget>(kBlack);
    // The shown progress starts where the counters already are, so easing has no distance to cover
    // and the figures depend on the counters alone.
    Staged s = At(kPhaseCheck, true, static_cast<float>(done) / 1000.0f, 1, 1, done, 1000);
    PaintPanel(*target, s);
    return target;
  };
  auto zero = paint(0), low = paint(4), one = paint(6), high = paint(996), full = paint(1000);
  // The band ends at row 506, above the track at 510. The fill does change length between these
  // pictures, and must not count as a difference.
  auto percent_band = [](const PaintTarget& a, const PaintTarget& b) {
    return DifferentPixels(a.canvas, b.canvas, 30, 470, 80, 506);
  };
  EXPECT_EQ(percent_band(*zero, *low), 0);
  EXPECT_GT(percent_band(*zero, *one), 0);
  EXPECT_EQ(percent_band(*high, *full), 0);
}

// Leftmost column of rows 481-491 that holds the dot's exact colour.
int DotColumn(const GdiCanvas& c, uint32_t rgb) {
  // GDI may still hold drawing calls in its batch; they have to reach the bitmap before its pixels
  // are read directly.
  GdiFlush();
  // Columns are the outer loop, so the first match is the leftmost one whatever its row. Blended
  // pixels at the dot's edge don't match the exact colour and are passed over.
  for (int x = 0; x < kColumnRight; ++x)
    for (int y = 481; y < 492; ++y)
      if (c.At(x, y) == rgb) return x;
  // No such pixel. Callers must rule this out before using the result as a position.
  return -1;
}

TEST(StatusPanel, WiderPercentagePushesDotAndHeadlineByItsMeasuredWidth) {
  PainterScope scope;
  PaintTarget hundred(kBlack), seven(kBlack);
  PaintPanel(hundred, At(kPhaseCheck, true, 1.0f, 1, 1, 100, 100));
  PaintPanel(seven, At(kPhaseCheck, true, 0.07f, 1, 1, 7, 100));
  const uint32_t gold = Rgb(214, 176, 108);
  const int dot100 = DotColumn(hundred.canvas, gold);
  const int dot7 = DotColumn(seven.canvas, gold);
  // The figures begin at 38, so the dot must lie right of that. This also stops the test when
  // DotColumn found nothing and returned -1.
  ASSERT_GT(dot7, 38);
  PaintTarget scratch(kBlack);
  Gdiplus::Font* font = GetFont(true, 22, kFontRegular);
  // Measures both texts from the same origin with the font of the figures. Only the difference is
  // used, so anything the two results have in common cancels out.
  const float shift = DrawLabel(scratch.g(), L"100", font, 0xFFFFFFFF, 0, 100, 0, 0) -
                      DrawLabel(scratch.g(), L"7", font, 0xFFFFFFFF, 0, 100, 0, 0);
  // Makes sure the two widths really differ; with a shift near zero the next check would pass for
  // a dot that never moves.
  EXPECT_GT(shift, 10);
  // DotColumn gives whole pixels and the measured shift is a fraction, hence the tolerance of one
  // pixel.
  EXPECT_NEAR(dot100 - dot7, shift, 1.0);
}

TEST(StatusPanel, OfflineFreezesTheBarAtFortyPercent) {
  PainterScope scope;
  PaintTarget target(kBlack);
  // Each call stages 0.4 again, and the frame has to hand it back as it was. In kPhaseReady the
  // same start would move to 0.508.
  for (int frame = 0; frame < 10; ++frame) PaintPanel(target, At(kPhaseOffline, false, 0.4f));
  EXPECT_FLOAT_EQ(ui.shown_progress, 0.4f);
  // The fill ends at 40 + 0.4 x 552 = 261; the track goes on beyond it.
  const uint32_t track = Rgb(60, 30, 26);
  // Compared with the track's colour and not with a colour of the fill, so the check is only about
  // where the fill ends.
  EXPECT_NE(target.canvas.At(150, 512), track);
  EXPECT_NE(target.canvas.At(255, 512), track);
  EXPECT_EQ(target.canvas.At(270, 512), track);
  EXPECT_EQ(target.canvas.At(580, 512), track);
  EXPECT_EQ(DotColumn(target.canvas, Rgb(220, 150, 80)) > 0, true);
}

// Each PaintPanel sets its own start value and runs one frame, so the three steps are independent
// of each other.
TEST(StatusPanel, BarEasesTowardsItsTarget) {
  PainterScope scope;
  PaintTarget target(kBlack);
  PaintPanel(target, At(kPhaseReady, false, 0.4f));
  // One frame covers 0.18 of the distance to the target. Ready aims at 1: 0.4 + 0.6 x 0.18 =
  // 0.508.
  EXPECT_NEAR(ui.shown_progress, 0.4 + 0.6 * 0.18, 1e-6);
  // Connecting again (a repair) drains it towards 0.
  PaintPanel(target, At(kPhaseConnect, true, 0.5f));
  // Connecting aims at 0: 0.5 less 0.18 of itself is 0.41.
  EXPECT_NEAR(ui.shown_progress, 0.41, 1e-6);
  // Counters ahead of their total aim at a full bar, not beyond it.
  PaintPanel(target, At(kPhaseDownload, true, 0.99999f, 1, 1, 200, 100));
  // 200 of 100 bytes count as 1. Easing alone would stop at about 0.9999918, which EXPECT_FLOAT_EQ
  // does not take for 1, so a gap this small has to be closed in one step.
  EXPECT_FLOAT_EQ(ui.shown_progress, 1.0f);
  // An unlimited ratio of 2 would carry the fill to 40 + 2 x 552 = 1144, far past the column.
  EXPECT_EQ(target.canvas.At(kColumnRight + 2, 512), kBlack);  // nothing right of the track
}

TEST(StatusPanel, HighlightAndSweepOnlyWhileWorking) {
  PainterScope scope;
  // The animations depend on the time since the start. With the frame's clock fixed at kTestNow
  // this makes it exactly one second, so the band and the segment stand at known places.
  ui.start_time = kTestNow - 1.0;  // band centre near x 240, sweep segment near x 200
  PaintTarget check(kBlack), offline(kBlack), connect(kBlack), still(kBlack);
  // 90 of 100 is also the 0.9 already shown, and the offline bar stays where it is, so both fills
  // end at the same place.
  PaintPanel(check, At(kPhaseCheck, true, 0.9f, 1, 1, 90, 100));
  PaintPanel(offline, At(kPhaseOffline, false, 0.9f));
  EXPECT_GT(DifferentPixels(check.canvas, offline.canvas, 40, 508, kColumnRight, 516), 50);
  // Both bars are empty here: connecting aims at 0, where it already stands, and offline keeps its
  // 0. That leaves the moving segment as the difference on the track.
  PaintPanel(connect, At(kPhaseConnect, true, 0.0f));
  PaintPanel(still, At(kPhaseOffline, false, 0.0f));
  EXPECT_GT(DifferentPixels(connect.canvas, still.canvas, 40, 508, kColumnRight, 516), 50);
  EXPECT_EQ(DifferentPixels(connect.canvas, still.canvas, 300, 508, kColumnRight, 516), 0);  // one 60 px segment
}

// Play needs three things at once: a phase other than connecting, no run in progress and an
// installed game. Hovering does not light a button that is disabled, which the two disabled cases
// with hover 53 check.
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
    // A point 14 pixels in from the button's left edge and 6 below its top. Its red tells the
    // faces apart: under 80 disabled, over 125 enabled, over 150 enabled and hovered.
    const int face_red = static_cast<int>(target.canvas.At(770, 486) >> 16);
    if (c.enabled) {
      // Counted in two strips beside the face, which spans x 756 to 944: one ends at 755, the
      // other starts at 945.
      EXPECT_GT(glow, 100);
      EXPECT_GT(face_red, c.hover == 53 ? 150 : 125);
    } else {
      EXPECT_EQ(glow, 0);
      EXPECT_LT(face_red, 80);
    }
  }
}

// The phase stays kPhaseDownload in all four pictures, so the running flag alone makes the icon
// dim.
TEST(StatusPanel, RepairIconDimAndDeafToTheMouseWhileRunning) {
  auto red_of_icon = [](bool running, int hover) {
    PainterScope scope;
    PaintTarget target(kBlack);
    Staged s = At(kPhaseDownload, running, 0.5f);
    s.hover = hover;
    PaintPanel(target, s);
    // Searches the 28 by 28 pixels of the repair button's region. The brightest red there belongs
    // to pixels the glyph covers fully, so blended edges don't disturb it.
    return MaxChannel(target.canvas, 16, 608, 486, 636, 514);
  };
  // A white glyph tinted (168, 150, 130) at alpha 90 over black: red 168 x 90 / 255.
  EXPECT_NEAR(red_of_icon(true, -1), 168 * 90 / 255, 3);
  // The hover must change nothing while a run is on; without one it lifts the red from 168 to 240,
  // as the last two checks show.
  EXPECT_EQ(red_of_icon(true, 50), red_of_icon(true, -1));
  EXPECT_NEAR(red_of_icon(false, -1), 168, 3);
  EXPECT_NEAR(red_of_icon(false, 50), 240, 3);
}

TEST(StatusPanel, WrenchAndGearSayWhatTheyDoUnderTheMouse) {
  struct Case {
    int hover;
    int language;
    bool labelled;
  } cases[] = {{50, 4, true}, {52, 4, true}, {52, 5, true}, {51, 1, false}, {-1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hover " << c.hover << " language " << c.language);
    PainterScope scope;
    PaintTarget target(kBlack);
    Staged s = At(kPhaseReady, false, 1.0f);
    s.hover = c.hover;
    s.language = c.language;
    PaintPanel(target, s);
    // These rows lie below the buttons, whose regions end at row 514. The band stops at x 745
    // because the play button's glow may begin at 746 and would count as ink.
    const int ink = target.canvas.InkCount(596, 530, 745, 545, kBlack);
    if (c.labelled) EXPECT_GT(ink, 60);
    else EXPECT_EQ(ink, 0);
    // Never over the text column.
    EXPECT_EQ(target.canvas.InkCount(0, 528, 595, 560, kBlack), 0);
  }
}

// The whole strip changes with the language, so the first two comparisons stay within the
// chooser's own region, x 642 to 708: the flag on the left, the label on the right.
TEST(StatusPanel, ChooserShowsTheCurrentLanguageAndLightsUp) {
  PainterScope scope;
  PaintTarget en(kBlack), de(kBlack), open(kBlack);
  PaintPanel(en, Staged{kPhaseReady, false, 1.0f, 0, 0, 0, 0, L"", 0, 1});
  PaintPanel(de, Staged{kPhaseReady, false, 1.0f, 0, 0, 0, 0, L"", 0, 4});
  EXPECT_GT(DifferentPixels(en.canvas, de.canvas, 646, 492, 668, 508), 20);  // the flag
  EXPECT_GT(DifferentPixels(en.canvas, de.canvas, 668, 490, 694, 510), 20);  // the label
  // Set after the first two pictures. Stage does not touch this flag, so it still holds when the
  // next PaintPanel paints the same language as the first picture.
  ui.language_menu_open = true;
  PaintPanel(open, Staged{kPhaseReady, false, 1.0f, 0, 0, 0, 0, L"", 0, 1});
  // GoldLight against TextLight: the blue channel drops from 206 to 154.
  EXPECT_GT(MaxChannel(en.canvas, 0, 670, 492, 692, 508), 190);
  // The limits of 190 and 170 lie between the two blues, so thin strokes that miss their full
  // colour by a little still fall on the right side.
  EXPECT_LT(MaxChannel(open.canvas, 0, 670, 492, 692, 508), 170);
}

}  // namespace
