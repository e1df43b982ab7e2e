#pragma once
// The buttons of the status strip left of the play button, in their order
// from left to right. One row is all a button needs besides its id
// (render/hit_ids.h, inside the kStripControls rows of kHoverOwners) and its
// texts (core/ui_text_table.cpp): the frame lists the rows
// (window/frame_state.cpp), the strip lays them out and draws them
// (render/status_layout.cpp), and a click on one runs its row's action
// (HandleClick). Interface thread only.
#include <cstdint>

struct StripButton {
  int32_t id;
  const char* icon;            // IconSet key; null: the language chooser (flag, code, chevron)
  const wchar_t* hover_label;  // Portuguese key of its label under the mouse; null: none
  bool (*enabled)();           // whether a click acts now; null: always (drawn dim when not)
  bool (*open)();              // its layer is open, which lights it; null: never
  void (*click)();
};

extern const StripButton kStripButtons[];
extern const int kStripButtonCount;

// The row of the id; null for any other id.
const StripButton* StripButtonOf(int32_t id);
