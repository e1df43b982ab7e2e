#include "window/frame_state.h"

#include <algorithm>
#include <string>
#include <utility>

#include "content/links.h"
#include "content/news.h"
#include "core/languages.h"
#include "render/hit_ids.h"
#include "render/news_layout.h"
#include "render/palette.h"
#include "render/status_layout.h"
#include "render/status_panel_model.h"
#include "update/worker_status.h"
#include "window/carousel.h"
#include "window/click_actions.h"
#include "window/options_panel.h"
#include "window/strip_buttons.h"
#include "window/ui_state.h"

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
    {Rgba(220, 150, 80, 255), L"VERSÃO ANTIGA", L"O servidor de atualizações ofereceu uma versão mais antiga."},
    {Rgba(220, 150, 80, 255), L"SERVIDOR DESATUALIZADO", L"A versão do servidor está desatualizada."},
};

const PhaseLook& LookOf(int32_t phase) {
  if (phase < kPhaseConnect || phase > kPhaseOutdated) phase = kPhaseConnect;
  return kPhaseLooks[phase];
}

// One load per counter; they may disagree for a frame (the worker moves on
// between loads), which the model clamps rather than draws.
struct WorkerNumbers {
  int32_t phase = 0;
  bool running = false;
  bool game_missing = false;
  uint32_t current = 0, count = 0;
  uint64_t done = 0, total = 0;
};

WorkerNumbers LoadWorkerNumbers() {
  return WorkerNumbers{
      .phase = worker_status.phase.load(),
      .running = worker_status.running.load(),
      .game_missing = worker_status.game_missing.load(),
      .current = worker_status.current_file.load(),
      .count = worker_status.file_count.load(),
      .done = worker_status.bytes_done.load(),
      .total = worker_status.bytes_total.load(),
  };
}

std::wstring Counts(uint32_t current, uint32_t count) {
  return L" (" + std::to_wstring(current) + L"/" + std::to_wstring(count) + L")";
}

// Where the bar is heading: the counters while they count, full when ready,
// frozen where it stood when a run failed, empty while connecting.
double ProgressTarget(const WorkerNumbers& w) {
  switch (w.phase) {
    case kPhaseCheck:
    case kPhaseDownload:
      return ProgressFraction(w.done, w.total);
    case kPhaseReady:
      return 1;
    case kPhaseOffline:
    case kPhaseBadSig:
    case kPhaseFailed:
    case kPhaseOlder:
    case kPhaseOutdated:
      return ui.shown_progress;
    default:
      return 0;
  }
}

// The highlight and the sweep move in every frame of the working phases.
bool TrackMoves(int32_t phase) {
  return phase == kPhaseConnect || phase == kPhaseCheck || phase == kPhaseDownload;
}

// What the strip says in each situation: the phase's headline and dot, a
// detail beside the headline or a message under it, and the way on. A
// percentage only while the bar counts; after a run that changed nothing or
// stopped half way, that the files may be out of date, or, without a game,
// that it is not installed, always with the cause and a way to try again.
StatusTextLine TextLine(const WorkerNumbers& w) {
  StatusTextLine line;
  line.dot = LookOf(w.phase).dot;
  line.headline = Localize(LookOf(w.phase).headline);
  const bool not_installed = w.game_missing && w.phase >= kPhaseOffline;
  if (not_installed) line.headline = Localize(L"NÃO INSTALADO");
  switch (w.phase) {
    case kPhaseCheck:
      line.percent = PercentText(ui.shown_progress);
      line.detail = Localize(L"A verificar ficheiros") + Counts(w.current, w.count);
      break;
    case kPhaseDownload:
      line.percent = PercentText(ui.shown_progress);
      line.detail_path = GetStatusText();  // the file's name
      line.detail = line.detail_path + Counts(w.current, w.count);
      {
        // As of the speed's last sample (twice a second), like the speed
        // itself: a line that changed with every block would be painted
        // again in every frame. A sample from before the download began
        // (bytes_done restarts there) counts as what has come since.
        const uint64_t sampled = std::min(ui.speed_sample_bytes, w.done);
        line.size_line = DownloadSizeText(sampled, w.total);
        line.speed = SpeedLineText(ui.speed_bytes_per_sec, sampled, w.total);
      }
      break;
    case kPhaseOffline:
      // Without a game there are no current files to play with.
      if (not_installed) line.message = Localize(L"Sem ligação: verifica a internet e tenta de novo.");
      else line.detail = Localize(LookOf(w.phase).detail);
      break;
    case kPhaseBadSig:
      if (not_installed) {
        line.message = Localize(L"Assinatura inválida: nada foi instalado, por segurança.");
      } else {
        line.detail = Localize(L"Os ficheiros instalados podem estar desatualizados.");
        line.message = Localize(LookOf(w.phase).detail);
      }
      break;
    case kPhaseOlder:
      // The installed files are newer than what was offered: nothing is behind.
      if (not_installed) line.message = Localize(LookOf(w.phase).detail);
      else line.detail = Localize(LookOf(w.phase).detail);
      break;
    case kPhaseOutdated:
      // The server's own record is stale, so the player may be behind without knowing.
      if (!not_installed) line.detail = Localize(L"Os ficheiros instalados podem estar desatualizados.");
      line.message = Localize(LookOf(w.phase).detail);
      break;
    case kPhaseFailed:
      if (!not_installed) line.detail = Localize(L"Os ficheiros instalados podem estar desatualizados.");
      line.message = GetStatusText(&line.message_path);  // already in the language it was made in
      break;
    default:
      line.detail = Localize(LookOf(w.phase).detail);
      break;
  }
  if (TryAgainOffered(w.phase, w.running)) {
    line.action_id = kHitTryAgain;
    line.action = Localize(L"TENTAR DE NOVO");
    line.action_hovered = HoverFor(HoverOwner::kStatusLine, ui.hover_id) == kHitTryAgain;
  }
  return line;
}

// The strip's buttons as their rows say, lit under the mouse or while
// their layer is open, with the hovered one's label.
StripControlsInput StripControls(int32_t language) {
  StripControlsInput input;
  input.language = language;
  const int32_t hovered = HoverFor(HoverOwner::kStripControls, ui.hover_id);
  for (int i = 0; i < kStripButtonCount; ++i) {
    const StripButton& row = kStripButtons[i];
    const bool enabled = !row.enabled || row.enabled();
    const bool under_mouse = hovered == row.id;
    input.buttons.push_back(StripButtonInput{
        .id = row.id,
        .icon = row.icon,
        .enabled = enabled,
        .lit = (enabled && under_mouse) || (row.open && row.open()),
        .hover_label = under_mouse && row.hover_label ? Localize(row.hover_label) : L"",
    });
  }
  return input;
}

StatusPanelInput StatusPanel(const WorkerNumbers& w, int32_t language, double now) {
  const bool moves = TrackMoves(w.phase);
  return StatusPanelInput{
      .text = TextLine(w),
      .track =
          ProgressTrackInput{
              .shown = ui.shown_progress,
              .highlight = moves,
              .sweep = w.phase == kPhaseConnect,
              .elapsed = moves ? now - ui.start_time : 0,
          },
      .controls = StripControls(language),
  };
}

PlayButtonInput PlayButton(const WorkerNumbers& w, int32_t language, double now) {
  const bool enabled = PlayAllowed(w.phase, w.running, w.game_missing);
  PlayButtonInput input{
      .language = language,
      .enabled = enabled,
      .lit = enabled && HoverFor(HoverOwner::kPlayButton, ui.hover_id) == kHitPlay,
  };
  if (enabled)
    for (int n = 1; n <= kPlayGlowLayers; ++n)
      input.glow[n - 1] = static_cast<uint8_t>(GlowLayerAlpha(now - ui.start_time, n));
  return input;
}

TopBarInput TopBar(int32_t language) {
  TopBarInput input{.language = language, .hover_id = HoverFor(HoverOwner::kTopBar, ui.hover_id)};
  for (int i = 0; i < kCommunityIconCount; ++i) input.linked[i] = !LinkUrl(kCommunityLinkKeys[i]).empty();
  return input;
}

NewsCarouselInput Carousel(int32_t language, double now) {
  // A slide that has run its time shows the cards at rest.
  const SlideProgress progress = SlideProgressAt(ui.slide_direction, ui.slide_start, now);
  const int32_t direction = progress.finished ? 0 : ui.slide_direction;
  return NewsCarouselInput{
      .news_list_version = news_list_version,
      .current_card = ui.current_card,
      .language = language,
      .read_more_hovered = HoverFor(HoverOwner::kNewsCarousel, ui.hover_id) == kHitReadMore,
      .slide_direction = direction,
      .slide_offset = static_cast<float>(direction) * (1 - progress.eased),
  };
}

LanguageMenuInput LanguageMenu(int32_t language) {
  if (!ui.language_menu_open) return {};
  return LanguageMenuInput{
      .open = true,
      .language = language,
      .hover_id = HoverFor(HoverOwner::kLanguageMenu, ui.hover_id),
  };
}

OptionsPanelInput OptionsPanel(const WorkerNumbers& w, int32_t language) {
  if (!ui.options_open) return {};
  return OptionsPanelInput{
      .open = true,
      .language = language,
      .hover_id = HoverFor(HoverOwner::kOptionsPanel, ui.hover_id),
      .open_dropdown = ui.open_dropdown,
      .edit = edit_options,
      .save_failed = options_save_failed,
      .checking = w.running,
      .patch_version = GetPatchVersion(),
  };
}

NewsDetailInput NewsDetail(int32_t language) {
  if (ui.detail_card < 0) return {};
  return NewsDetailInput{
      .card = ui.detail_card,
      .news_list_version = news_list_version,
      .language = language,
      .hover_id = HoverFor(HoverOwner::kNewsDetail, ui.hover_id),
  };
}

}  // namespace

void EndFinishedSlide(double now) {
  if (ui.slide_direction != 0 && SlideProgressAt(ui.slide_direction, ui.slide_start, now).finished)
    ui.slide_direction = 0;
}

void AdvanceFrameState(double now) {
  EndFinishedSlide(now);
  if (AutoAdvanceDue(NewsCardCount(), now)) StepCarouselWith(+1, NewsCardCount(), now);
  const WorkerNumbers w = LoadWorkerNumbers();
  ui.shown_progress = EaseTowards(ui.shown_progress, ProgressTarget(w));
  SampleSpeed({ui.speed_sample_bytes, ui.speed_sample_time, ui.speed_bytes_per_sec}, w.done, now);
}

FrameRecord FrameRecordAt(double now) {
  const WorkerNumbers w = LoadWorkerNumbers();
  const int32_t language = current_language.load();
  return FrameRecord{
      .now = now,
      .picture =
          FramePicture{
              .top_bar = TopBar(language),
              .carousel = Carousel(language, now),
              .status = StatusPanel(w, language, now),
              .language_menu = LanguageMenu(language),
              .options = OptionsPanel(w, language),
              .detail = NewsDetail(language),
          },
      .play_button = PlayButton(w, language, now),
  };
}
