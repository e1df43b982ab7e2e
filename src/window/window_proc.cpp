// Message handling of the main window. The switch only dispatches; each
// message has its own small handler below.
//
// Mouse, as a table of what the left button does:
//   down  over id P            pressed_id := P; volume slider (no list open) starts a drag
//   move  while dragging       the slider follows the cursor, nothing else
//   move  otherwise            hover_id := region under the cursor
//   up    after a drag         drag and press end; no click
//   up    over P               click on P (HandleClick)
//   up    over another id      HandleClick(-1) if a list or the language menu is open, else nothing
//   capture lost, cancel mode  drag and press end; the release that follows clicks nothing
#include "window/window_proc.h"

#include <windowsx.h>

#include <optional>

#include "content/news.h"
#include "core/command_line.h"
#include "core/run_log.h"
#include "core/scoped_handle.h"
#include "core/single_instance.h"
#include "render/frame.h"
#include "render/hit_regions.h"
#include "render/news_carousel.h"
#include "update/worker_status.h"
#include "window/carousel.h"
#include "window/click_actions.h"
#include "window/content_reload.h"
#include "window/frame_state.h"
#include "window/input_rules.h"
#include "window/options_panel.h"
#include "window/screenshot_mode.h"
#include "window/ui_state.h"
#include "window/update_runs.h"

namespace {

POINT ClientPoint(LPARAM lparam) { return POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }

bool IsVolumeSlider(int id) { return id == kOptionsMusicId || id == kOptionsEffectsId; }

// The record the last tick built; a paint before the first tick builds its own.
std::optional<FrameRecord> tick_record;

// Work for later frames waits this long after the start, so it never holds
// up the first ones (nor their way to the screen).
constexpr double kPaintAheadAfterSeconds = 0.5;

void OnCreate(HWND window) {
  ui.main_window = window;
  SetTimer(window, kInterfaceTimerId, kFramePeriodMs, nullptr);
  // main_window is set before the worker exists, so a repair or a relaunch
  // always finds the window. The run starts from the message loop, once the
  // first frame is on screen: nothing it does is needed for that frame, and
  // its connection, hashing and disk work would only slow it down.
  if (screenshot_request.state_name != L"frames" && !screenshot_request.simulate)
    PostMessageW(window, WM_START_UPDATE, 0, 0);
}

void OnDestroy(HWND window) {
  MarkLauncherClosing();  // however the window went; the usual ways marked it before
  RunLog("window destroyed (phase %d)", static_cast<int>(worker_status.phase.load()));
  worker_status.cancel_requested.store(true);
  KillTimer(window, kInterfaceTimerId);
  PostQuitMessage(0);
}

void OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc) PaintFrame(dc, tick_record ? *tick_record : FrameRecordAt(NowSeconds()), paint.rcPaint);
  EndPaint(window, &paint);
}

}  // namespace

void ComposeFirstFrame(HWND window) {
  // The record the first paint would have built; the paint then finds it composed.
  tick_record = FrameRecordAt(NowSeconds());
  ScopedWindowDc window_dc(window);
  if (window_dc.dc) ComposeFrame(window_dc.dc, *tick_record);
}

namespace {

bool OnSetCursor(HWND window, LPARAM lparam) {
  if (LOWORD(lparam) != HTCLIENT) return false;
  POINT point;
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  const int id = HitTest(point.x, point.y);
  SetCursor(LoadCursorW(nullptr, (id == -1 || id == kModalBlocker) ? IDC_ARROW : IDC_HAND));
  return true;
}

LRESULT OnNcHitTest(HWND window, LPARAM lparam) {
  POINT point = ClientPoint(lparam);  // screen coordinates here
  ScreenToClient(window, &point);
  const bool caption = DragsWindow(point.y, HitTest(point.x, point.y), ui.options_open,
                                   ui.language_menu_open, ui.detail_card);
  return caption ? HTCAPTION : HTCLIENT;
}

void OnMouseMove(HWND window, LPARAM lparam) {
  const POINT point = ClientPoint(lparam);
  if (ui.drag_id != -1) {
    SetVolumeFromCursor(ui.drag_id, point.x);
    return;
  }
  ui.hover_id = HitTest(point.x, point.y);
  TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window, 0};
  TrackMouseEvent(&track);
}

// A press or drag lasts only while the window holds the mouse: when the
// capture goes elsewhere (another window takes it, a menu or a dialog cancels
// the mode), the release may never come here, and a press left standing
// would drag on with no button down and swallow the next click.
void EndPress() {
  ui.drag_id = -1;
  ui.pressed_id = -1;
}

void OnLButtonDown(HWND window, LPARAM lparam) {
  // Captured first: taking the capture from elsewhere ends that press, not this one.
  SetCapture(window);
  const POINT point = ClientPoint(lparam);
  ui.pressed_id = HitTest(point.x, point.y);
  if (ui.open_dropdown == -1 && IsVolumeSlider(ui.pressed_id)) {
    ui.drag_id = ui.pressed_id;
    SetVolumeFromCursor(ui.drag_id, point.x);
  }
}

void OnLButtonUp(LPARAM lparam) {
  const int pressed = ui.pressed_id;
  const bool dragged = ui.drag_id != -1;
  EndPress();
  // Released after the press is read: releasing sends WM_CAPTURECHANGED,
  // which ends whatever press is still standing.
  ReleaseCapture();
  if (dragged) return;  // a slider drag; no click
  const POINT point = ClientPoint(lparam);
  const int click = ClickOnRelease(pressed, HitTest(point.x, point.y),
                                   ui.open_dropdown != -1 || ui.language_menu_open);
  if (click != kNoClick) HandleClick(click);
}

void OnCaptureChanged(HWND window, LPARAM lparam) {
  if (reinterpret_cast<HWND>(lparam) != window) EndPress();
}

bool LaunchAllowedByKey() {
  return PlayAllowedNow() && !ui.options_open && ui.detail_card < 0;
}

void OnKeyDown(WPARAM key) {
  switch (key) {
    case VK_ESCAPE:
      switch (EscapeTarget(ui.open_dropdown, ui.detail_card, ui.options_open, ui.language_menu_open)) {
        case EscapeCloses::kDropdown: ui.open_dropdown = -1; break;
        case EscapeCloses::kDetail: ui.detail_card = -1; break;
        case EscapeCloses::kOptions: ui.options_open = false; break;  // the panel's edits are dropped
        case EscapeCloses::kLanguageMenu: ui.language_menu_open = false; break;
        case EscapeCloses::kNothing: break;
      }
      break;
    case VK_RETURN:
      if (LaunchAllowedByKey()) PlayGame();
      break;
    case VK_LEFT: StepCarousel(-1); break;
    case VK_RIGHT: StepCarousel(+1); break;
    default: break;
  }
}

void OnTimer(HWND window) {
  if (!screenshot_request.output_path.empty() && !ScreenshotTick(window)) return;
  // The tick's one reading of the clock: what moves is judged at this moment.
  const double now = NowSeconds();
  AdvanceFrameState(now);
  tick_record = FrameRecordAt(now);
  // The next slide's pictures, one a tick, once the first frames are up.
  if (now - ui.start_time >= kPaintAheadAfterSeconds) PrepareCarouselAhead(tick_record->picture.carousel);
  // A frame identical to the one on screen is not composed again, and where
  // only the play button's glow moved only its area is: an idle window then
  // costs next to nothing between ticks that change something.
  RECT area;
  if (FrameAreaToRepaint(area, *tick_record)) InvalidateRect(window, &area, FALSE);
}

void OnWorkerDone(WPARAM code) {
  if (code == kDoneReady) {
    ReloadContent();  // the update may have brought new news and links files
  } else if (code == kDoneRelaunch) {
    Relaunch();
  }
  // Offline, bad signature, failed: the next frame shows the final phase.
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_DESTROY: OnDestroy(window); return 0;
    case WM_PAINT: OnPaint(window); return 0;
    case WM_ERASEBKGND: return 1;  // the frame covers every pixel
    case WM_SETCURSOR:
      if (OnSetCursor(window, lparam)) return TRUE;
      break;
    case WM_NCHITTEST: return OnNcHitTest(window, lparam);
    case WM_KEYDOWN: OnKeyDown(wparam); return 0;
    case WM_TIMER: OnTimer(window); return 0;
    case WM_MOUSEMOVE: OnMouseMove(window, lparam); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(window, lparam); return 0;
    case WM_LBUTTONUP: OnLButtonUp(lparam); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(window, lparam); return 0;
    case WM_CANCELMODE:
      EndPress();
      break;  // the default processing releases the capture
    case WM_MOUSELEAVE: ui.hover_id = -1; return 0;
    case WM_WORKER_DONE: OnWorkerDone(wparam); return 0;
    case WM_START_UPDATE: StartWorker(MainWindowRun()); return 0;
    case WM_CLOSE:
      // Alt+F4 and the taskbar: the default processing destroys the window.
      MarkLauncherClosing();
      break;
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}
