#pragma once
// The interface thread's state. Only the interface thread touches it, so its
// fields are plain; main_window is written before the worker starts.
#include <windows.h>

#include <cstdint>

// Seconds since boot from the 64-bit tick count: the time base of every
// animation, immune to changes of the wall clock.
double NowSeconds();

struct UiState {
  HWND main_window = nullptr;     // set by WM_CREATE; the worker posts its completion here
  int32_t hover_id = -1;          // hit region under the mouse
  int32_t pressed_id = -1;        // hit region where the left button went down
  int32_t drag_id = -1;           // volume slider being dragged (74 or 75)
  int32_t open_dropdown = -1;     // open options dropdown (72, 76 or 77)
  int32_t detail_card = -1;       // news card shown in the detail view
  bool language_menu_open = false;
  bool options_open = false;
  int32_t current_card = 0;       // card in the centre of the carousel
  int32_t slide_direction = 0;    // -1 or +1 while a slide runs
  double slide_start = 0;
  double last_card_change = 0;    // the auto-advance counts from here
  double start_time = 0;
  float shown_progress = 0;       // eased towards the real progress
  uint64_t speed_sample_bytes = 0;
  double speed_sample_time = 0;
  double speed_bytes_per_sec = 0;
};

extern UiState ui;

// Ends the launcher's window, marking the launcher closing first
// (MarkLauncherClosing), so that a start meanwhile waits for it to end.
void CloseLauncherWindow(HWND window);
