/*
 * Turns option values into the panel's texts, a cursor position into a volume, and a dropdown id
 * into the geometry of its list. It keeps no state, so the same arguments give the same result to
 * painting and to clicks.
 */
#include "render/options_panel_layout.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

bool VolumeAtCursor(float track_x, float track_width, int x, float* volume) {
  // Written this way round, the test also turns away a width that is not a number.
  if (!(track_width > 0)) return false;
  const float t = std::clamp((static_cast<float>(x) - track_x) / track_width, 0.0f, 1.0f);
  *volume = std::round(t * 20.0f) / 20.0f;
  return true;
}

std::wstring VolumePercentText(float volume) {
  // In double, so that a volume the file gave near the float range cannot
  // overflow the rounding; + 0.0 turns a rounded -0 into 0.
  const double percent = std::round(static_cast<double>(volume) * 100.0) + 0.0;
  // The largest float times 100 has 41 digits, well within this buffer.
  wchar_t text[400];
  std::swprintf(text, sizeof text / sizeof text[0], L"%.0f%%", percent);
  return text;
}

std::wstring ResolutionText(int32_t width, int32_t height) {
  return std::to_wstring(width) + L" x " + std::to_wstring(height);
}

std::wstring VersionLineText(const std::wstring& version_label, const std::wstring& patch_version) {
  if (patch_version.empty()) return version_label;
  return version_label + L" \u00B7 patch " + patch_version;
}

// The result is built in l and copied out only on success, so an unknown id leaves *layout
// untouched. The row numbers must match the order of kOptionsRows.
bool LayoutDropdown(int dropdown_id, const GameOptions& options, const ResolutionList& resolutions,
                    DropdownLayout* layout) {
  DropdownLayout l;
  switch (dropdown_id) {
    case kOptionsResolutionId: {
      l.row = 0;
      l.count = static_cast<int>(resolutions.size());
      const DisplayResolution configured{options.width, options.height};
      const auto found = std::find(resolutions.begin(), resolutions.end(), configured);
      // A resolution that is not listed marks the first entry.
      l.selected = found == resolutions.end() ? 0 : static_cast<int>(found - resolutions.begin());
      break;
    }
    case kOptionsShadowsId:
      l.row = 4;
      l.count = kMaxShadowLevel + 1;
      l.selected = std::clamp(options.shadow_level, 0, kMaxShadowLevel);
      break;
    case kOptionsViewDistanceId:
      l.row = 5;
      l.count = kMaxFogLevel + 1;
      l.selected = std::clamp(options.fog_level, 0, kMaxFogLevel);
      break;
    default:
      return false;
  }
  // selected is not limited to the shown entries; at 9 or above no drawn entry is marked.
  l.shown = std::min(l.count, kDropdownMaxShown);
  l.top = OptionsRowY(l.row) + 18;
  l.height = 22.0f * static_cast<float>(l.shown) + 8;
  *layout = l;
  return true;
}
