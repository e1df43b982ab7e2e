#pragma once
// Where the options panel's pieces sit and what its values read as: pure
// arithmetic of the options and the resolution list, shared by the painter
// and the click rules, and buildable natively.
#include <cstdint>
#include <string>

#include "game/game_config.h"
#include "game/resolutions.h"
#include "render/hit_ids.h"

// The list cannot scroll: only this many entries are shown and pickable.
inline constexpr int kDropdownMaxShown = 9;

// Labels of the level values, as interface-text keys.
inline constexpr const wchar_t* kShadowLevelKeys[kMaxShadowLevel + 1] = {
    L"Desligadas", L"Muito baixas", L"Baixas", L"Médias", L"Altas", L"Muito altas"};
inline constexpr const wchar_t* kFogLevelKeys[kMaxFogLevel + 1] = {L"Perto", L"Médio", L"Longe"};

enum class OptionsRowKind { kDropdown, kSwitch, kSlider, kButton };

struct OptionsRow {
  const wchar_t* label_key;
  OptionsRowKind kind;
  int id;
};

inline constexpr int kOptionsRowCount = 7;
inline constexpr OptionsRow kOptionsRows[kOptionsRowCount] = {
    {L"Resolução", OptionsRowKind::kDropdown, kOptionsResolutionId},
    {L"Ecrã inteiro", OptionsRowKind::kSwitch, kOptionsFullScreenId},
    {L"Volume da música", OptionsRowKind::kSlider, kOptionsMusicId},
    {L"Volume dos efeitos", OptionsRowKind::kSlider, kOptionsEffectsId},
    {L"Sombras", OptionsRowKind::kDropdown, kOptionsShadowsId},
    {L"Distância de visão", OptionsRowKind::kDropdown, kOptionsViewDistanceId},
    {L"Verificar ficheiros", OptionsRowKind::kButton, kOptionsRepairId},
};

// Reference y of row k: 126, 164, ... 354. Separator at y - 8, label centre
// and control centre at y + 6.
inline constexpr float OptionsRowY(int row) { return 126.0f + 38.0f * static_cast<float>(row); }

// Left edge and width of every row's control, and so of the slider tracks.
inline constexpr float kOptionsControlX = 490;
inline constexpr float kOptionsControlWidth = 198;

// The volume a cursor at client x gives on a track: its place on the track,
// clamped to 0..1, in steps of 0.05. A track without width (nothing painted
// yet) gives nothing: false.
bool VolumeAtCursor(float track_x, float track_width, int x, float* volume);

// A volume as the panel shows it: rounded percent, halves away from zero, "%".
std::wstring VolumePercentText(float volume);

// "1920 x 1080".
std::wstring ResolutionText(int32_t width, int32_t height);

// The launcher's version, then " · patch " and the accepted manifest's
// version when there is one.
std::wstring VersionLineText(const std::wstring& version_label, const std::wstring& patch_version);

// The open list of dropdown 72, 76 or 77 under its field.
struct DropdownLayout {
  int row = 0;        // owning row
  int count = 0;      // entries it has
  int shown = 0;      // entries drawn, at most kDropdownMaxShown
  int selected = 0;   // index of the entry matching the options
  float top = 0;      // 2 pixels below the field
  float height = 0;   // 22 per shown entry plus 8
};

// False for an id that owns no list.
bool LayoutDropdown(int dropdown_id, const GameOptions& options, const ResolutionList& resolutions,
                    DropdownLayout* layout);

// Top of entry i of a laid-out list; entries are 22 high with 4 pixels of
// margin above the first.
inline constexpr float DropdownEntryTop(const DropdownLayout& layout, int i) {
  return layout.top + 4.0f + 22.0f * static_cast<float>(i);
}
