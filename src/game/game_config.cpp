#include "game/game_config.h"

#include "core/paths.h"
#include "game/file_content.h"
#include "game/game_config_format.h"
#include "game/resolutions.h"

GameOptions game_options;

std::wstring GameConfigPath() { return PathJoin(ConfigDir(), L"valdor.cfg"); }

void LoadGameOptions() {
  std::string text;
  if (ReadFileContent(GameConfigPath(), &text) == FileReadResult::kRead) {
    ReadGameConfigText(text, &game_options);
  }
  resolution_list = BuildResolutionList(PrimaryDisplayModes(), game_options.width, game_options.height);
}

bool SaveGameOptions(const GameOptions& options) {
  const std::wstring path = GameConfigPath();
  std::string old_text;
  // A file that exists but cannot be read is not rewritten: writing the seven
  // keys alone over it would throw away every other setting of the game.
  if (ReadFileContent(path, &old_text) == FileReadResult::kFailed) return false;
  CreateFolderTree(ConfigDir());
  return ReplaceFileContent(path, WriteGameConfigText(old_text, options));
}

void CompactGameConfig() {
  const std::wstring path = GameConfigPath();
  std::string text, compacted;
  if (ReadFileContent(path, &text) != FileReadResult::kRead) return;
  if (CompactGameConfigText(text, &compacted)) ReplaceFileContent(path, compacted);
}
