// Composes one frame of the launcher with the news carousel caught at a
// chosen point of a slide and saves it as a PNG, for looking at what the
// screenshot mode cannot stage (it only shows the carousel at rest).
//
// Usage: kt_news_frame GAME_DIR OUT.png LANGUAGE SECONDS [DIRECTION] [CARD]
//   SECONDS    time since the slide began (0.32 and more: at rest again)
//   DIRECTION  +1 (default, towards the next card) or -1
//   CARD       the card the slide goes to (default 1)
// The worker phase shown is "ready". Needs a display.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "content/links.h"
#include "support/drawing_session.h"
#include "content/news.h"
#include "core/languages.h"
#include "core/paths.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/gdiplus_api.h"
#include "render/images.h"
#include "update/worker_status.h"
#include "window/frame_state.h"
#include "window/ui_state.h"

namespace {

bool SavePng(HBITMAP bitmap, const std::wstring& path) {
  UINT count = 0, bytes = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, bytes, codecs);
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(codecs[i].MimeType, L"image/png") != 0) continue;
    Gdiplus::Bitmap frame(bitmap, nullptr);
    return frame.Save(path.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
  }
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) return 2;
  launcher_paths.base_dir = argv[1];
  launcher_paths.exe_path = PathJoin(argv[1], L"kt_news_frame.exe");
  const int language = LanguageIndexOfCode(argv[3]);
  if (language >= 0) current_language.store(language);
  const double seconds = _wtof(argv[4]);
  const int direction = argc > 5 && _wtoi(argv[5]) < 0 ? -1 : 1;
  const int card = argc > 6 ? _wtoi(argv[6]) : 1;

  DrawingSession drawing;
  const double now = NowSeconds();
  ui.start_time = ui.last_card_change = ui.speed_sample_time = now - 5;
  worker_status.phase.store(kPhaseReady);
  ui.shown_progress = 1.0f;
  SetPatchVersion(L"0000.00.00-000");

  // The frame's copy goes to a memory target, not to the screen.
  int code = 3;
  HDC screen = GetDC(nullptr);
  HDC target = screen ? CreateCompatibleDC(screen) : nullptr;
  HBITMAP target_bitmap = screen ? CreateCompatibleBitmap(screen, kFrameWidth, kFrameHeight) : nullptr;
  if (target && target_bitmap) {
    HGDIOBJ previous = SelectObject(target, target_bitmap);
    ui.current_card = card;
    ui.slide_direction = direction;
    ui.slide_start = NowSeconds() - seconds;
    PaintFrame(target, FrameRecordAt(NowSeconds()));
    if (back_buffer.bitmap && SavePng(back_buffer.bitmap, argv[2])) code = 0;
    SelectObject(target, previous);
  }
  if (target_bitmap) DeleteObject(target_bitmap);
  if (target) DeleteDC(target);
  if (screen) ReleaseDC(nullptr, screen);
  return code;
}
