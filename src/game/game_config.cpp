#include "game/game_config.h"

#include "core/file_content.h"
#include "core/paths.h"
#include "game/game_config_format.h"
#include "game/resolutions.h"

GameOptions game_options;

namespace {
// The settings file is a few hundred bytes; anything past this is not a
// configuration file to load into memory.
constexpr size_t kMaxGameConfigBytes = 16 * 1024 * 1024;
}  // namespace

std::wstring GameConfigPath() { return PathJoin(ConfigDir(), L"valdor.cfg"); }

void LoadGameOptions() {
  std::string text;
  if (ReadFileContent(GameConfigPath(), kMaxGameConfigBytes, &text) == FileReadResult::kRead) {
    ReadGameConfigText(text, &game_options);
  }
  resolution_list = BuildResolutionList(PrimaryDisplayModes(), game_options.width, game_options.height);
}

bool SaveGameOptions(const GameOptions& options) {
  const std::wstring path = GameConfigPath();
  std::string old_text;
  // A file that exists but cannot be read is not rewritten: writing the seven
  // keys alone over it would throw away every other setting of the game.
  if (ReadFileContent(path, kMaxGameConfigBytes, &old_text) == FileReadResult::kFailed) return false;
  CreateFolderTree(ConfigDir());
  return ReplaceFileContent(path, WriteGameConfigText(old_text, options));
}

void CompactGameConfig() {
  const std::wstring path = GameConfigPath();
  std::string text, compacted;
  if (ReadFileContent(path, kMaxGameConfigBytes, &text) != FileReadResult::kRead) return;
  if (CompactGameConfigText(text, &compacted)) ReplaceFileContent(path, compacted);
}
