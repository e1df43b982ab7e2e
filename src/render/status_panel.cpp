// The bottom strip: the update's progress and texts, then the track and the
// controls (status_panel_bar.cpp, status_panel_controls.cpp).
#include <bit>
#include <optional>
#include <string>

#include "core/languages.h"
#include "render/fonts.h"
#include "render/frame_snapshots.h"
#include "render/hit_ids.h"
#include "render/hit_regions.h"
#include "render/painters.h"
#include "render/palette.h"
#include "render/status_panel_model.h"
#include "render/status_panel_parts.h"
#include "render/text.h"
#include "update/worker_status.h"
#include "window/ui_state.h"

using namespace Gdiplus;

namespace {

struct PhaseLook {
  Argb dot;
  const wchar_t* headline;  // Portuguese key
  const wchar_t* detail;    // Portuguese key; null: built from the counters or the status text
};

const PhaseLook kPhaseLooks[] = {
    {Palette::Gold, L"A LIGAR", L"A procurar atualizações…"},
    {Palette::Gold, L"A VERIFICAR", nullptr},
    {Palette::Gold, L"A DESCARREGAR", nullptr},
    {Rgba(120, 200, 110, 255), L"PRONTO", L"O jogo está pronto a começar."},
    {Rgba(220, 150, 80, 255), L"SEM LIGAÇÃO", L"Podes jogar com os ficheiros atuais."},
    {Rgba(220, 80, 70, 255), L"ASSINATURA INVÁLIDA", L"Atualização ignorada por segurança."},
    {Rgba(220, 80, 70, 255), L"ERRO", nullptr},
};

const PhaseLook& LookOf(int32_t phase) {
  if (phase < kPhaseConnect || phase > kPhaseFailed) phase = kPhaseConnect;
  return kPhaseLooks[phase];
}

std::wstring Counts(uint32_t current, uint32_t count) {
  return L" (" + std::to_wstring(current) + L"/" + std::to_wstring(count) + L")";
}

std::wstring DetailText(int32_t phase, uint32_t current, uint32_t count, bool game_missing,
                        std::wstring* named_path) {
  switch (phase) {
    case kPhaseCheck:
      return Localize(L"A verificar ficheiros") + Counts(current, count);
    case kPhaseDownload:
      return GetStatusText() + Counts(current, count);
    case kPhaseFailed:
      return GetStatusText(named_path);  // already in the language it was made in
    case kPhaseOffline:
      // Without a game there are no current files to play with.
      if (game_missing) return Localize(L"Sem ligação: verifica a internet e tenta de novo.");
      return Localize(LookOf(phase).detail);
    default:
      return Localize(LookOf(phase).detail);
  }
}

// A run that ended offline or failed can be tried again from the line itself.
bool OffersTryAgain(int32_t phase, bool running) {
  return !running && (phase == kPhaseOffline || phase == kPhaseFailed);
}

// Where the bar is heading: the counters while they count, full when ready,
// frozen where it stood when a run failed, empty while connecting.
double ProgressTarget(int32_t phase, uint64_t done, uint64_t total) {
  switch (phase) {
    case kPhaseCheck:
    case kPhaseDownload:
      return ProgressFraction(done, total);
    case kPhaseReady:
      return 1;
    case kPhaseOffline:
    case kPhaseBadSig:
    case kPhaseFailed:
      return ui.shown_progress;
    default:
      return 0;
  }
}

// The texts of the line, made before it is drawn: they are also the record
// its kept picture is looked up by.
StatusTextLine MakeTextLine(float shown, int32_t phase, bool running, uint32_t current, uint32_t count,
                            uint64_t done, uint64_t total) {
  const bool game_missing = worker_status.game_missing.load();
  StatusTextLine line;
  line.phase = phase;
  line.percent = PercentText(shown);
  const bool not_installed = game_missing && (phase == kPhaseOffline || phase == kPhaseFailed);
  line.headline = Localize(not_installed ? L"NÃO INSTALADO" : LookOf(phase).headline);
  line.detail = DetailText(phase, current, count, game_missing, &line.detail_path);
  if (phase == kPhaseDownload) line.speed = SpeedLineText(ui.speed_bytes_per_sec, done, total);
  if (OffersTryAgain(phase, running)) {
    line.action = Localize(L"TENTAR DE NOVO");
    line.action_hovered = ui.hover_id == kHitTryAgain;
  }
  return line;
}

// The line's boxes lie between the separator (y 466) and the track (y 510),
// left of the repair icon; the controls and the play button right of it.
SnapshotCache<StatusTextLine> text_line_snapshot{{0, 467, 480, 43}, 4, {}};
// At rest the track shows only the fill, kept by its width bit for bit.
SnapshotCache<uint32_t> track_snapshot{{0, 510, 480, 50}, 2, {}};
SnapshotCache<StripControlsInput> controls_snapshot{{480, 467, 265, 93}, 16, {}};
// The glow takes a few dozen different looks in its cycle.
SnapshotCache<PlayButtonInput> play_button_snapshot{
    {kPlayButtonArea.x, kPlayButtonArea.y, kPlayButtonArea.width, kPlayButtonArea.height}, 64, {}};

// The highlight and the sweep move in every frame of the working phases.
bool TrackMoves(int32_t phase) {
  return phase == kPhaseConnect || phase == kPhaseCheck || phase == kPhaseDownload;
}

bool PlayEnabled() { return PlayAllowedNow(); }

// Gap between the detail and the action, and the action's reach around its
// text for the mouse.
constexpr float kActionGap = 12;
constexpr float kActionMargin = 4;

void PaintTextLine(Graphics& g, const StatusTextLine& line) {
  const int32_t phase = line.phase;
  // Each piece is measured, so a wider percentage or headline pushes the rest.
  const float w1 = DrawLabel(g, line.percent, GetFont(true, 22, kFontRegular), Palette::TextLight,
                             38, 487, kAlignLeft, 0);
  const float w2 = DrawLabel(g, L"%", GetFont(true, 12, kFontRegular), Palette::TextLight, 38 + w1 + 2,
                             490, kAlignLeft, 0);
  const float dot_x = 38 + w1 + 16 + w2;
  SolidBrush dot{Color(LookOf(phase).dot)};
  g.FillEllipse(&dot, dot_x, 485.0f, 6.0f, 6.0f);

  const float w3 = DrawLabel(g, line.headline, GetFont(false, 9, kFontBold),
                             Palette::TextLight, dot_x + 11, 488, kAlignLeft, 0);
  const float detail_x = dot_x + 11 + w3 + 12;
  // The download keeps 90 pixels free for the speed line, shown or not.
  float detail_width = 470 - detail_x;
  if (phase == kPhaseDownload) detail_width -= 90;
  if (!line.action.empty()) {
    // The action ends where the speed line would; the detail gives way to it.
    const Font* font = GetFont(false, 9, kFontBold);
    const float w = DrawLabel(g, line.action, font, line.action_hovered ? Palette::GoldLight : Palette::Gold,
                              470, 488, kAlignRight, 0);
    AddHitRegion(470 - w - kActionMargin, 478, w + 2 * kActionMargin, 20, kHitTryAgain);
    detail_width -= w + kActionGap;
  }
  // A failure names a file: the player needs its name above the rest, so the
  // sentence is fitted around it.
  const Font* detail_font = GetFont(false, 9, kFontRegular);
  if (phase == kPhaseFailed)
    DrawLabelAroundPath(g, line.detail, line.detail_path, detail_font, Palette::TextMuted, detail_x, 488,
                        kAlignLeft, detail_width);
  else
    DrawLabel(g, line.detail, detail_font, Palette::TextMuted, detail_x, 488, kAlignLeft, detail_width);

  if (!line.speed.empty())
    DrawLabel(g, line.speed, GetFont(false, 8, kFontRegular), Palette::TextMuted, 470, 488, kAlignRight, 0);
}

}  // namespace

void PaintStatusPanel(Graphics& g, double now) {
  const double elapsed = now - ui.start_time;
  // One load per counter; they may disagree for a frame (the worker moves on
  // between loads), which the model clamps rather than draws.
  const int32_t phase = worker_status.phase.load();
  const bool running = worker_status.running.load();
  const uint32_t current = worker_status.current_file.load();
  const uint32_t count = worker_status.file_count.load();
  const uint64_t done = worker_status.bytes_done.load();
  const uint64_t total = worker_status.bytes_total.load();

  ui.shown_progress = EaseTowards(ui.shown_progress, ProgressTarget(phase, done, total));
  const float shown = ui.shown_progress;
  SampleSpeed({ui.speed_sample_bytes, ui.speed_sample_time, ui.speed_bytes_per_sec}, done, now);

  PaintThroughSnapshot(g, text_line_snapshot, MakeTextLine(shown, phase, running, current, count, done, total),
                       PaintTextLine);
  if (TrackMoves(phase)) {
    PaintProgressTrack(g, shown, phase, elapsed);
  } else {
    PaintThroughSnapshot(g, track_snapshot, std::bit_cast<uint32_t>(FillWidth(shown)),
                         [shown, phase, elapsed](Graphics& graphics, uint32_t) {
                           PaintProgressTrack(graphics, shown, phase, elapsed);
                         });
  }
  PaintThroughSnapshot(g, controls_snapshot, StripControlsInputNow(running), PaintStripControls);
  PaintPlayButtonArea(g, now);
}

PlayButtonInput PlayButtonAreaInputNow(double now) {
  return PlayButtonInputNow(PlayEnabled(), now - ui.start_time);
}

void PaintPlayButtonArea(Graphics& g, double now) {
  PaintThroughSnapshot(g, play_button_snapshot, PlayButtonAreaInputNow(now), PaintPlayButton);
}

bool RestorePlayButtonArea(HDC frame, double now) {
  const Snapshot* kept = FindSnapshot(play_button_snapshot, PlayButtonAreaInputNow(now));
  return kept && RestoreSnapshotPixels(frame, play_button_snapshot.area, *kept);
}

std::optional<StatusPanelInput> StatusPanelInputNow() {
  const int32_t phase = worker_status.phase.load();
  if (TrackMoves(phase)) return std::nullopt;
  const bool running = worker_status.running.load();
  const uint32_t current = worker_status.current_file.load();
  const uint32_t count = worker_status.file_count.load();
  const uint64_t done = worker_status.bytes_done.load();
  const uint64_t total = worker_status.bytes_total.load();
  // The step the next frame would take; a bar still on its way moves.
  const float shown = EaseTowards(ui.shown_progress, ProgressTarget(phase, done, total));
  if (shown != ui.shown_progress) return std::nullopt;
  return StatusPanelInput{MakeTextLine(shown, phase, running, current, count, done, total),
                          std::bit_cast<uint32_t>(FillWidth(shown)), StripControlsInputNow(running)};
}

void ReleaseStatusPanelSnapshots() {
  ReleaseSnapshots(text_line_snapshot);
  ReleaseSnapshots(track_snapshot);
  ReleaseSnapshots(controls_snapshot);
  ReleaseSnapshots(play_button_snapshot);
}
