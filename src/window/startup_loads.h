#pragma once
// What the first frame needs, made by four threads at once while the
// interface thread creates the window (still hidden):
//   families  the font families, then the pictures of the news cards the
//             first frame shows (they need the next thread's share too)
//   pictures  the icons, the backs of the card pictures and the news
//             pictures those cards show
//   backdrop  the background picture, decoded
// and, at the finish, the background of the first frame on the interface
// thread, while the card pictures may still be coming. Under Wine the font
// families, the first picture decoder and the window each take 10 to 20 ms,
// and here they overlap (tests/bench/startup_bench.py times it); on Windows
// all of it is quick, and at once costs nothing. Between the start and the finish the interface thread
// draws nothing and reads none of what they make. A thread that cannot be
// made leaves its share to the finish, on the interface thread: slower,
// the same result.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "render/painter_inputs.h"

struct StartupLoads {
  NewsCarouselInput first_carousel;  // the carousel of the first frame
  // The pictures thread's share, which the card pictures need besides the
  // fonts. A mutex and a condition, not std::latch: the toolchain's latch
  // waits without a futex, and there a wake-up can be lost (a start that
  // hung before its first frame, its families thread waiting for ever).
  std::mutex card_parts_lock;
  std::condition_variable card_parts_changed;
  bool card_parts_ready = false;
  std::thread families, pictures, backdrop;
  bool families_left = false, pictures_left = false, backdrop_left = false;  // to the finish
};

// After GDI+ is started and the news, their picture files and the language
// are read, for the carousel the first frame will show.
void StartStartupLoads(StartupLoads* loads, const NewsCarouselInput& first_carousel);

// Waits for the threads (or does their share); everything they made is the
// interface thread's again. Meanwhile, once the background is decoded,
// makes the background of the first frame for the window (null: none).
void FinishStartupLoads(StartupLoads* loads, HWND window);
