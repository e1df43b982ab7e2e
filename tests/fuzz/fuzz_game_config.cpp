// valdor.cfg. Options saved over a file read back as saved (volumes as
// their three decimals), a second save keeps them, the byte-order mark
// survives, and compaction changes no setting and leaves no
// blank line.
#include <string>

#include "fuzz_support.h"
#include "game/game_config_format.h"

namespace {

bool IsBlankLine(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = FuzzBytes(data, size);
  const bool bom = text.substr(0, 3) == "\xEF\xBB\xBF";
  GameOptions read;
  ReadGameConfigText(text, &read);
  FUZZ_CHECK(read.shadow_level >= 0 && read.shadow_level <= kMaxShadowLevel);
  FUZZ_CHECK(read.fog_level >= 0 && read.fog_level <= kMaxFogLevel);

  const std::string saved = WriteGameConfigText(text, read);
  // (A line of its own that holds just those three bytes may come to stand
  // first when the blank lines before it go: then the file has a mark.)
  if (bom) FUZZ_CHECK(saved.substr(0, 3) == "\xEF\xBB\xBF");
  GameOptions back;
  ReadGameConfigText(saved, &back);
  FUZZ_CHECK(back.width == read.width && back.height == read.height && back.windowed == read.windowed);
  FUZZ_CHECK(back.shadow_level == read.shadow_level && back.fog_level == read.fog_level);
  FUZZ_CHECK(back.music_volume == LeadingFloat(FormatVolume(read.music_volume)));
  FUZZ_CHECK(back.voice_volume == LeadingFloat(FormatVolume(read.voice_volume)));
  // A second save keeps the settings (it may take one more CR off a line
  // that ends in several, as every save does).
  GameOptions twice;
  ReadGameConfigText(WriteGameConfigText(saved, back), &twice);
  FUZZ_CHECK(twice == back);

  std::string compacted;
  if (CompactGameConfigText(text, &compacted)) {
    if (bom) FUZZ_CHECK(compacted.substr(0, 3) == "\xEF\xBB\xBF");
    std::string_view body = compacted;
    if (bom) body.remove_prefix(3);
    for (const std::string& line : SplitConfigLines(body)) FUZZ_CHECK(!IsBlankLine(line));
    // Settings stay, unless the mark's three bytes also open a later line:
    // brought to the front, that line would lose them as a mark.
    if (text.find("\xEF\xBB\xBF", bom ? 3 : 0) == std::string_view::npos) {
      GameOptions before, after;
      ReadGameConfigText(text, &before);
      ReadGameConfigText(compacted, &after);
      FUZZ_CHECK(before == after);
    }
  }
  return 0;
}
