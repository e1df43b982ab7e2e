#include "window/startup_loads.h"

#include <system_error>

#include "core/com_apartment.h"
#include "core/scoped_handle.h"
#include "render/fonts.h"
#include "render/frame.h"
#include "render/images.h"
#include "render/news_card_pictures.h"
#include "render/news_carousel.h"

namespace {

void LoadFamilies(StartupLoads* loads) {
  CreateFontFamilies();
  {
    std::unique_lock<std::mutex> hold(loads->card_parts_lock);
    loads->card_parts_changed.wait(hold, [loads] { return loads->card_parts_ready; });
  }
  PrepareShownCardPictures(loads->first_carousel);
}

// The picture decoders may be COM objects: the thread has an apartment.
void LoadPictures(StartupLoads* loads) {
  const ComApartment com(COINIT_MULTITHREADED);
  LoadEmbeddedIcons();
  PrepareNewsCardBacks();
  LoadEmbeddedNewsPictures();
  DecodeShownNewsPictures(loads->first_carousel);
  {
    const std::lock_guard<std::mutex> hold(loads->card_parts_lock);
    loads->card_parts_ready = true;
  }
  loads->card_parts_changed.notify_all();
}

void LoadBackdrop() {
  const ComApartment com(COINIT_MULTITHREADED);
  LoadBackgroundImage();
}

// A thread for the work, or false when none can be made.
template <typename Work>
bool StartThread(std::thread* thread, Work work) {
  try {
    *thread = std::thread(work);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void Join(std::thread* thread) {
  if (thread->joinable()) thread->join();
}

}  // namespace

void StartStartupLoads(StartupLoads* loads, const NewsCarouselInput& first_carousel) {
  loads->first_carousel = first_carousel;
  loads->pictures_left = !StartThread(&loads->pictures, [loads] { LoadPictures(loads); });
  // Without the pictures thread, the card pictures would wait for the
  // finish: both are left to it, in order.
  loads->families_left =
      loads->pictures_left || !StartThread(&loads->families, [loads] { LoadFamilies(loads); });
  loads->backdrop_left = !StartThread(&loads->backdrop, LoadBackdrop);
}

void FinishStartupLoads(StartupLoads* loads, HWND window) {
  if (loads->backdrop_left) LoadBackdrop();
  Join(&loads->backdrop);
  if (window) {
    ScopedWindowDc window_dc(window);
    if (window_dc.dc) PrepareFrameBackground(window_dc.dc);
  }
  if (loads->pictures_left) LoadPictures(loads);
  if (loads->families_left) LoadFamilies(loads);
  Join(&loads->pictures);
  Join(&loads->families);
}
