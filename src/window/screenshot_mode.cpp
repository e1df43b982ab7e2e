#include "window/screenshot_mode.h"

#include <cwchar>
#include <memory>
#include <vector>

#include "core/command_line.h"
#include "core/languages.h"
#include "core/scoped_handle.h"
#include "render/frame.h"
#include "render/gdiplus_api.h"
#include "render/hit_ids.h"
#include "update/disk_space_need.h"
#include "update/worker_status.h"
#include "window/frame_state.h"
#include "window/options_panel.h"
#include "window/ui_state.h"

using namespace Gdiplus;

namespace {

constexpr uint64_t kMiB = 1048576;
constexpr int kFramesRunSkippedTicks = 20;
// 4.2 MB/s: the 780 MiB left of the staged download then take 3:05.
constexpr double kStagedBytesPerSecond = 4.2 * 1048576;  // about two thirds of a second of warming up

struct FramesRun {
  int ticks = 0;
  std::vector<std::unique_ptr<Bitmap>> images;
};
FramesRun frames_run;

bool FindPngEncoder(CLSID* clsid) {
  UINT count = 0;
  UINT bytes = 0;
  if (GetImageEncodersSize(&count, &bytes) != Ok || bytes == 0) return false;
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  if (GetImageEncoders(count, bytes, codecs) != Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  }
  return false;
}

// One tick's worth: the state moved on to `now`, then its frame.
void PaintOnWindow(HWND window, double now) {
  AdvanceFrameState(now);
  ScopedWindowDc window_dc(window);
  if (window_dc.dc) PaintFrame(window_dc.dc, FrameRecordAt(now));
}

// The last frame as a 24-bit picture of its own.
std::unique_ptr<Bitmap> CopyLastFrame() {
  if (!back_buffer.bitmap) return nullptr;
  Bitmap frame(back_buffer.bitmap, nullptr);
  if (frame.GetLastStatus() != Ok) return nullptr;
  std::unique_ptr<Bitmap> copy(frame.Clone(0, 0, kFrameWidth, kFrameHeight, PixelFormat24bppRGB));
  if (copy && copy->GetLastStatus() != Ok) copy.reset();
  return copy;
}

void StageFramesRunDownload(int tick) {
  const uint64_t total = 600 * kMiB;
  worker_status.phase.store(kPhaseDownload);
  worker_status.running.store(true);
  worker_status.file_count.store(3);
  worker_status.current_file.store(2);
  worker_status.bytes_total.store(total);
  worker_status.bytes_done.store(std::min<uint64_t>(static_cast<uint64_t>(tick) * 5 * kMiB, total));
  SetStatusText(L"valdor_patch_w21_etc.pck");
}

void SaveFramesRun() {
  CLSID png;
  const bool have_encoder = FindPngEncoder(&png);
  for (size_t i = 0; i < frames_run.images.size(); ++i) {
    const std::wstring name = FrameFileName(screenshot_request.output_path, static_cast<int>(i));
    if (have_encoder && !name.empty()) frames_run.images[i]->Save(name.c_str(), &png, nullptr);
    frames_run.images[i].reset();
  }
  frames_run.images.clear();
}

void FramesRunTick(HWND window) {
  ++frames_run.ticks;
  StageFramesRunDownload(frames_run.ticks);
  PaintOnWindow(window, NowSeconds());
  if (frames_run.ticks > kFramesRunSkippedTicks) {
    std::unique_ptr<Bitmap> image = CopyLastFrame();
    if (image) frames_run.images.push_back(std::move(image));
  }
  if (static_cast<int>(frames_run.images.size()) < kFramesRunImages) return;
  SaveFramesRun();
  CloseLauncherWindow(window);
}

// How long a single shot waits after the start: with a staged worker only
// for the window to settle, with a real one for it to reach its state.
double ShotWaitSeconds() { return screenshot_request.simulate ? 1.0 : 6.0; }

bool SingleShotDue() {
  const double t = NowSeconds() - ui.start_time;
  return t > ShotWaitSeconds() && (!worker_status.running.load() || t > 25.0);
}

void StageSimulatedWorker() {
  const StagedPhase staged = StagedPhaseFor(screenshot_request.state_name);
  worker_status.phase.store(staged.phase);
  worker_status.running.store(staged.running);
  worker_status.game_missing.store(staged.game_missing);
  ui.shown_progress = staged.shown_progress;
  SetPatchVersion(L"0000.00.00-000");
  worker_status.file_count.store(225);
  worker_status.current_file.store(112);
  worker_status.bytes_total.store(1300 * kMiB);
  worker_status.bytes_done.store(520 * kMiB);
  // The speed as a running download would have settled on it, sampled just
  // now so that no new sample falls in the shot: without this the first
  // sample sees all 520 MiB arrive at once, or none, and every shot differs.
  ui.speed_bytes_per_sec = kStagedBytesPerSecond;
  ui.speed_sample_bytes = 520 * kMiB;
  ui.speed_sample_time = NowSeconds();
  if (staged.disk_full) {
    SetStatusText(LocalizeFormat(L"O disco está cheio: faltam {} para esta atualização.", SpaceText(2577 * kMiB)));
  } else if (staged.phase == kPhaseFailed) {
    const std::wstring path = staged.long_path
                                  ? L"data/terrain/highlands/northmarch/tile_set_northmarch_highlands_0001_winter.pck"
                                  : L"pack/valdor.map";
    SetStatusText(LocalizeFormat(L"Falhou o download de {} (ficheiro incompleto ou alterado).", path), path);
  } else {
    SetStatusText(L"valdor_patch_w21_etc.pck");
  }
}

void StageLayer(const std::wstring& state) {
  if (state == L"options") {
    OpenOptionsPanel();
  } else if (state == L"lang") {
    ui.language_menu_open = true;
  } else if (state == L"detail") {
    ui.detail_card = ui.current_card;
  } else if (state == L"drop") {
    ui.open_dropdown = screenshot_request.simulate ? kOptionsShadowsId : kOptionsResolutionId;
    OpenOptionsPanel();
  }
}

void SaveLastFrame(const std::wstring& path) {
  if (!back_buffer.bitmap) return;
  Bitmap frame(back_buffer.bitmap, nullptr);
  CLSID png;
  if (frame.GetLastStatus() == Ok && FindPngEncoder(&png)) frame.Save(path.c_str(), &png, nullptr);
}

}  // namespace

StagedPhase StagedPhaseFor(const std::wstring& state_name) {
  struct Row {
    const wchar_t* name;
    int phase;
  };
  static constexpr Row kRows[] = {
      {L"connect", kPhaseConnect}, {L"check", kPhaseCheck},   {L"download", kPhaseDownload},
      {L"offline", kPhaseOffline}, {L"badsig", kPhaseBadSig}, {L"failed", kPhaseFailed},
      {L"older", kPhaseOlder},     {L"outdated", kPhaseOutdated},
  };
  // A connecting, checking or downloading launcher always has its worker
  // running; staged without the flag, the picture would show a state no
  // player sees (play button lit and repair enabled in the middle of a download).
  for (const Row& row : kRows)
    if (state_name == row.name) return StagedPhase{row.phase, 0.4f, row.phase <= kPhaseDownload};
  if (state_name == L"failed_path") return StagedPhase{kPhaseFailed, 0.4f, false, false, true};
  // A first install offline has nothing to show on the bar; one that failed
  // half way stands where it failed.
  if (state_name == L"first_offline") return StagedPhase{kPhaseOffline, 0.0f, false, true};
  if (state_name == L"first_failed") return StagedPhase{kPhaseFailed, 0.4f, false, true, true};
  if (state_name == L"first_failed_short") return StagedPhase{kPhaseFailed, 0.4f, false, true, false};
  if (state_name == L"first_badsig") return StagedPhase{kPhaseBadSig, 0.0f, false, true};
  if (state_name == L"failed_disk") return StagedPhase{kPhaseFailed, 0.0f, false, false, false, true};
  return StagedPhase{kPhaseReady, 1.0f, false};
}

std::wstring FrameFileName(const std::wstring& prefix, int index) {
  wchar_t buffer[260];
  const int length = swprintf(buffer, 260, L"%ls_%02d.png", prefix.c_str(), index);
  if (length < 0 || length > 259) return std::wstring();
  return std::wstring(buffer, static_cast<size_t>(length));
}

bool ScreenshotTick(HWND window) {
  if (screenshot_request.state_name == L"frames") {
    FramesRunTick(window);
    return false;
  }
  if (!SingleShotDue()) return true;
  if (screenshot_request.simulate) StageSimulatedWorker();
  StageLayer(screenshot_request.state_name);
  // Two ticks, as the shots have always been taken: the first moves the
  // staged state on (the eased bar, a finished slide), the second is the
  // picture. Both at the moment the wait ended, not when the tick came: the
  // glow and the track's band then stand where they stood in every earlier
  // shot of the state, and shots of one build compare pixel for pixel. That
  // moment lies before the staged speed sample, so no new sample falls in.
  const double now = ui.start_time + ShotWaitSeconds();
  PaintOnWindow(window, now);
  PaintOnWindow(window, now);
  SaveLastFrame(screenshot_request.output_path);
  CloseLauncherWindow(window);
  return false;
}
