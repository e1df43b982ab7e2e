#include "window/options_panel.h"

#include <algorithm>

#include "game/game_launch.h"
#include "game/resolutions.h"
#include "window/ui_state.h"

namespace {

// Where the painter draws the slider of `slider_id`: the control of its row.
TrackRect LaidOutTrack(int slider_id) {
  for (int k = 0; k < kOptionsRowCount; ++k)
    if (kOptionsRows[k].id == slider_id) return TrackRect{kOptionsControlX, OptionsRowY(k) - 4, kOptionsControlWidth, 20};
  return TrackRect{};
}

}  // namespace

GameOptions edit_options;
TrackRect slider_tracks[2] = {LaidOutTrack(kOptionsMusicId), LaidOutTrack(kOptionsEffectsId)};
bool options_save_failed = false;

void OpenOptionsPanel() {
  edit_options = game_options;
  options_save_failed = false;
  ui.options_open = true;
}

namespace {

// A click while a list is open never does anything but pick and close.
void DropdownClick(int id) {
  if (id >= kDropdownEntryFirstId && id <= kDropdownEntryLastId) {
    const int i = id - kDropdownEntryFirstId;
    switch (ui.open_dropdown) {
      case kOptionsResolutionId:
        if (i < static_cast<int>(resolution_list.size())) {
          edit_options.width = resolution_list[i].width;
          edit_options.height = resolution_list[i].height;
        }
        break;
      case kOptionsShadowsId:
        edit_options.shadow_level = std::min(i, kMaxShadowLevel);
        break;
      case kOptionsViewDistanceId:
        edit_options.fog_level = std::min(i, kMaxFogLevel);
        break;
      default:
        break;
    }
  }
  ui.open_dropdown = -1;
}

}  // namespace

void OptionsPanelClick(int id) {
  if (ui.open_dropdown != -1) {
    DropdownClick(id);
    return;
  }
  switch (id) {
    case kOptionsFolderId:
      OpenGameFolder(ui.main_window);
      break;
    case kOptionsCloseId:
      ui.options_open = false;
      break;
    case kOptionsResolutionId:
    case kOptionsShadowsId:
    case kOptionsViewDistanceId:
      ui.open_dropdown = id;
      break;
    case kOptionsFullScreenId:
      edit_options.windowed = !edit_options.windowed;
      break;
    case kOptionsDefaultsId:
      edit_options = kDefaultGameOptions;
      break;
    case kOptionsSaveId:
      // The live options follow what is on disk. A write that fails leaves
      // the file as it was, so the panel stays open with its edits and says
      // so, rather than close on values the game will never read.
      options_save_failed = !SaveGameOptions(edit_options);
      if (options_save_failed) break;
      game_options = edit_options;
      ui.options_open = false;
      break;
    default:
      break;
  }
}

void SetVolumeFromCursor(int slider_id, int x) {
  if (slider_id != kOptionsMusicId && slider_id != kOptionsEffectsId) return;
  const TrackRect& track = slider_tracks[slider_id == kOptionsMusicId ? 0 : 1];
  float volume = 0;
  if (!VolumeAtCursor(track.x, track.width, x, &volume)) return;
  (slider_id == kOptionsMusicId ? edit_options.music_volume : edit_options.voice_volume) = volume;
}
