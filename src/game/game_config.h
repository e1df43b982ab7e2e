#pragma once
// The seven settings of the game's own configuration file (config\valdor.cfg)
// that the launcher edits. Declarations only, so the platform-free line
// format and its tests can share the record.
#include <cstdint>
#include <string>

struct GameOptions {
  int32_t width = 1024;       // "WIDTH", pixels; not checked
  int32_t height = 768;       // "HEIGHT", pixels; not checked
  bool windowed = true;       // "WINDOWED"
  float music_volume = 0.5f;  // "MUSIC_VOLUME", nominally 0 to 1, kept as read
  float voice_volume = 0.5f;  // "VOICE_VOLUME", the effects volume
  int32_t shadow_level = 3;   // "SHADOW_LEVEL", 0 to kMaxShadowLevel
  int32_t fog_level = 2;      // "FOG_LEVEL" (view distance), 0 to kMaxFogLevel
  bool operator==(const GameOptions&) const = default;
};

inline constexpr int32_t kMaxShadowLevel = 5;
inline constexpr int32_t kMaxFogLevel = 2;

// The options panel's DEFAULTS button restores exactly these.
inline constexpr GameOptions kDefaultGameOptions{};

// The live options: defaults until LoadGameOptions, then changed only by the
// options panel's save. Interface thread only.
extern GameOptions game_options;

// base_dir\config\valdor.cfg
std::wstring GameConfigPath();

// Fills game_options from the file (a missing or unreadable file leaves them
// as they are) and rebuilds resolution_list. Called once at start-up.
void LoadGameOptions();

// Writes the seven keys into the file, keeping every other line in place and
// dropping blank lines. The new content is complete on disk before it
// replaces the old, so a failure leaves the old file as it was; false then.
bool SaveGameOptions(const GameOptions& options);

// Drops blank lines before a game start; a file with nothing but blank lines,
// or none at all, is left alone.
void CompactGameConfig();
