// The options panel's picture and hit regions. The order of registration is
// what makes the panel work: its controls come after the body's blocker, and
// the open list comes after everything, so HitTest (last region wins) finds
// the list first, then the controls, then the blocker.
#include <algorithm>
#include <string>

#include "core/languages.h"
#include "core/product_names.h"
#include "game/resolutions.h"
#include "render/fonts.h"
#include "render/gdiplus_api.h"
#include "render/hit_regions.h"
#include "render/images.h"
#include "render/painters.h"
#include "render/palette.h"
#include "render/shapes.h"
#include "render/text.h"
#include "render/widgets.h"
#include "render/options_panel_layout.h"

using namespace Gdiplus;

namespace {

// The panel covers x 290 to 710 and y 64 to 496. Coordinates written as plain numbers below are
// absolute, so moving the panel means moving them too.
constexpr float kPanelX = 290, kPanelY = 64, kPanelWidth = 420, kPanelHeight = 432;
constexpr float kFieldX = kOptionsControlX, kFieldWidth = kOptionsControlWidth;
// A value in a field or a list ends clear of the chevron or the check mark.
constexpr float kValueMaxWidth = 160;

void Line(Graphics& g, Argb colour, float width, float x0, float y0, float x1, float y1) {
  Pen pen{Color(colour), width};
  g.DrawLine(&pen, x0, y0, x1, y1);
}

// x and y are the top left corner of the disc's bounding square, so centring it on a point takes
// off half the size, as the slider does with end - 6.
void Disc(Graphics& g, Argb colour, float x, float y, float size) {
  SolidBrush brush{Color(colour)};
  g.FillEllipse(&brush, x, y, size, size);
}

// The levels are clamped before they index the key tables, so an edit value outside the range
// shows the nearest level instead of reading past the array. A resolution is written from the edit
// itself and shows even when resolution_list lacks it.
std::wstring DropdownValueText(const OptionsPanelInput& in, int id) {
  switch (id) {
    case kOptionsResolutionId:
      return ResolutionText(in.edit.width, in.edit.height);
    case kOptionsShadowsId:
      return LocalizeIn(in.language, kShadowLevelKeys[std::clamp(in.edit.shadow_level, 0, kMaxShadowLevel)]);
    default:
      return LocalizeIn(in.language, kFogLevelKeys[std::clamp(in.edit.fog_level, 0, kMaxFogLevel)]);
  }
}

// i is an unchecked index, so it must stay below the count LayoutDropdown gives for the same
// dropdown; PaintOpenList keeps to that by looping to list.shown.
std::wstring DropdownEntryText(const OptionsPanelInput& in, int dropdown_id, int i) {
  switch (dropdown_id) {
    case kOptionsResolutionId:
      return ResolutionText(resolution_list[i].width, resolution_list[i].height);
    case kOptionsShadowsId:
      return LocalizeIn(in.language, kShadowLevelKeys[i]);
    default:
      return LocalizeIn(in.language, kFogLevelKeys[i]);
  }
}

void PaintHeader(Graphics& g, const OptionsPanelInput& in) {
  DrawModalBackdrop(g, 130);
  DrawPanelBox(g, kPanelX, kPanelY, kPanelWidth, kPanelHeight);
  AddHitRegion(kPanelX, kPanelY, kPanelWidth, kPanelHeight, kModalBlocker);

  DrawLabel(g, LocalizeIn(in.language, L"OPÇÕES DO JOGO"), GetFont(true, 14, kFontBold), Palette::Ink, 312, 94,
            kAlignLeft, 516 - 312 - 8);
  DrawButton(g, LocalizeIn(in.language, L"ABRIR PASTA DO JOGO"), 516, 82, 146, 24, false, kOptionsFolderId, "folder",
             in.hover_id);

  const bool close_hovered = in.hover_id == kOptionsCloseId;
  Disc(g, close_hovered ? Rgba(160, 52, 40, 255) : Rgba(132, 40, 32, 255), 670, 83, 22);
  DrawTintedIcon(g, "close", 681, 94, Palette::TextLight, 0.8f);
  // Two pixels larger than the disc on each side: the disc spans x 670 to 692, the region 668 to
  // 694.
  AddHitRegion(668, 81, 26, 26, kOptionsCloseId);
}

void PaintDropdownField(Graphics& g, const OptionsPanelInput& in, int id, float y) {
  // An open list keeps its field lit after the mouse has moved on to the entries.
  const bool lit = in.hover_id == id || in.open_dropdown == id;
  FillRoundedRect(g, lit ? Rgba(130, 44, 36, 255) : Rgba(110, 36, 30, 255), kFieldX, y - 4, kFieldWidth,
                  20, 3);
  DrawLabel(g, DropdownValueText(in, id), GetFont(false, 9, kFontRegular), Palette::TextLight, 500, y + 6,
            kAlignLeft, kValueMaxWidth);
  DrawTintedIcon(g, "chev", 676, y + 6, Palette::TextLight, 0.8f);
  AddHitRegion(kFieldX, y - 4, kFieldWidth, 20, id);
}

void PaintFullScreenSwitch(Graphics& g, const OptionsPanelInput& in, float y) {
  const bool on = !in.edit.windowed;
  FillRoundedRect(g, on ? Rgba(132, 40, 32, 255) : Rgba(140, 120, 100, 255), kFieldX, y - 2, 30, 16, 8);
  // The knob stays 2 pixels inside the track, which runs from 490 to 520: it spans 506 to 518 when
  // on and 492 to 504 when off.
  Disc(g, Palette::Parchment, on ? 506.0f : 492.0f, y, 12);
  AddHitRegion(486, y - 6, 40, 24, kOptionsFullScreenId);
}

// The knob is centred on the end of the filled part: at volume 0.5 end is 490 + 198 * 0.5 = 589
// and the knob spans 583 to 595. An id other than kOptionsMusicId shows voice_volume.
void PaintVolumeSlider(Graphics& g, const OptionsPanelInput& in, int id, float y) {
  const bool music = id == kOptionsMusicId;
  const float v = music ? in.edit.music_volume : in.edit.voice_volume;
  const float end = kFieldX + kFieldWidth * v;  // beyond the track for a file's volume above 1
  Line(g, Rgba(150, 120, 90, 255), 2, kFieldX, y + 6, kFieldX + kFieldWidth, y + 6);
  Line(g, Rgba(110, 36, 30, 255), 2, kFieldX, y + 6, end, y + 6);
  Disc(g, Palette::Parchment, end - 6, y, 12);
  Pen outline{Color(Rgba(110, 90, 70, 255)), 1};
  g.DrawEllipse(&outline, end - 6, y, 12.0f, 12.0f);
  DrawLabel(g, VolumePercentText(v), GetFont(false, 8, kFontRegular), Palette::TextMuted, 692, y - 4,
            kAlignRight, 0);
  // Six pixels beyond the track at both ends, so the region takes in the whole knob at volume 0
  // (484 to 496) and at 1 (682 to 694).
  AddHitRegion(484, y - 4, 210, 20, id);
}

void PaintRows(Graphics& g, const OptionsPanelInput& in) {
  const Font* label_font = GetFont(false, 10, kFontRegular);
  for (int k = 0; k < kOptionsRowCount; ++k) {
    const OptionsRow& row = kOptionsRows[k];
    const float y = OptionsRowY(k);
    Line(g, Rgba(200, 175, 140, 255), 1, 308, y - 8, 692, y - 8);
    DrawLabel(g, LocalizeIn(in.language, row.label_key), label_font, Palette::Ink, 312, y + 6, kAlignLeft,
              kFieldX - 312 - 8);
    switch (row.kind) {
      case OptionsRowKind::kDropdown:
        PaintDropdownField(g, in, row.id, y);
        break;
      case OptionsRowKind::kSwitch:
        PaintFullScreenSwitch(g, in, y);
        break;
      case OptionsRowKind::kSlider:
        PaintVolumeSlider(g, in, row.id, y);
        break;
      case OptionsRowKind::kButton: {
        const wchar_t* label = in.checking ? L"A VERIFICAR…" : L"REPARAR FICHEIROS";
        DrawButton(g, LocalizeIn(in.language, label), kFieldX, y - 4, kFieldWidth, 20, false, row.id, "repair", in.hover_id);
        break;
      }
    }
  }
}

void PaintFooter(Graphics& g, const OptionsPanelInput& in) {
  // The notice fits between the last row, whose control ends at y 370, and the buttons at 452.
  if (in.save_failed)
    DrawLabel(g, LocalizeIn(in.language, L"Não consegui guardar as opções. Verifica a pasta do jogo."),
              GetFont(false, 9, kFontBold), Rgba(150, 50, 40, 255), 312, 426, kAlignLeft, 376);
  DrawLabel(g, VersionLineText(kVersionLabel, in.patch_version), GetFont(false, 8, kFontRegular),
            Palette::TextMuted, 312, 467, kAlignLeft, 160);
  DrawButton(g, LocalizeIn(in.language, L"PREDEFINIÇÃO"), 480, 452, 100, 30, false, kOptionsDefaultsId, "", in.hover_id);
  DrawButton(g, LocalizeIn(in.language, L"GUARDAR"), 594, 452, 100, 30, true, kOptionsSaveId, "", in.hover_id);
}

void PaintOpenList(Graphics& g, const OptionsPanelInput& in) {
  DropdownLayout list;
  // An id that owns no list leaves both the picture and the regions as they were.
  if (!LayoutDropdown(in.open_dropdown, in.edit, resolution_list, &list)) return;
  FillRoundedRect(g, Rgba(36, 14, 12, 250), kFieldX, list.top, kFieldWidth, list.height, 4);
  StrokeRoundedRect(g, Rgba(110, 60, 44, 255), kFieldX, list.top, kFieldWidth, list.height, 4, 1);
  const Font* font = GetFont(false, 9, kFontRegular);
  for (int i = 0; i < list.shown; ++i) {
    const float top = DropdownEntryTop(list, i);
    // The id carries the entry's place in the list, so ids follow the order of resolution_list or
    // of the level keys.
    const int id = kDropdownEntryFirstId + i;
    const bool selected = i == list.selected;
    // Selection is tested before hover, so the chosen entry keeps its own fill under the mouse.
    if (selected) {
      FillRoundedRect(g, Rgba(80, 32, 28, 255), 494, top, 190, 22, 3);
    } else if (in.hover_id == id) {
      FillRoundedRect(g, Rgba(64, 26, 22, 255), 494, top, 190, 22, 3);
    }
    DrawLabel(g, DropdownEntryText(in, in.open_dropdown, i), font,
              selected ? Palette::TextLight : Rgba(220, 200, 180, 255), 502, top + 11, kAlignLeft,
              kValueMaxWidth);
    if (selected) DrawTintedIcon(g, "check", 672, top + 11, Palette::Gold, 0.8f);
    // Regions 22 high at a step of 22 touch without overlapping, so no click between two entries
    // falls through to the rows beneath.
    AddHitRegion(494, top, 190, 22, id);
  }
}

}  // namespace

void PaintOptionsPanel(Graphics& g, const OptionsPanelInput& input) {
  PaintHeader(g, input);
  PaintRows(g, input);
  PaintFooter(g, input);
  // The list has to cover the footer's notice as well as the rows: the one for shadows reaches
  // from y 296 to 436, over the two rows below it and the notice at 426.
  if (input.open_dropdown != -1) PaintOpenList(g, input);
}
