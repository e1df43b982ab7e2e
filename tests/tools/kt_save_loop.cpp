// Saves one of the launcher's files over and over with the launcher's own
// save, alternating between two contents, until it is killed: the kill test
// ends it at random moments. Before it starts saving it reports what the
// previous, killed, instance left and what the launcher's loader makes of it.
//
// Usage: kt_save_loop --game DIR --what config|cache|language|release [--check]
//   --check   report and exit without saving
// Prints, one per line:
//   tmp=N        the launcher's temporary copy of the file was there (1) or not (0)
//   tmp_after=N  the same after the launcher's start-up clean-up
//   file=X       the file's bytes: A or B (the two contents saved), F (the
//                configuration's first content), missing, or other
//   loaded=X     the loader's record: A, B, F, or other
//   saving       from here on it saves until killed
// Exit codes: 2 bad arguments, 4 the two contents are not stable under the save.
#include <sodium.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/file_content.h"
#include "core/languages.h"
#include "core/paths.h"
#include "core/startup.h"
#include "game/game_config.h"
#include "game/game_config_format.h"
#include "update/hash_cache.h"
#include "update/hash_cache_file.h"
#include "update/release_trust_file.h"

namespace {

// The configuration as a player might have it: every key the launcher edits,
// between settings it must keep.
const char kConfigFixture[] =
    "# settings of the game\r\nNAME=hero\r\nWIDTH=1024\r\nHEIGHT=768\r\nWINDOWED=1\r\n"
    "MUSIC_VOLUME=0.50\r\nVOICE_VOLUME=0.50\r\nSHADOW_LEVEL=3\r\nFOG_LEVEL=2\r\nKEYMAP=default\r\n";
const GameOptions kOptionsA{800, 600, true, 0.25f, 0.75f, 1, 0};
const GameOptions kOptionsB{1920, 1080, false, 1.0f, 0.0f, 5, 2};
constexpr int kLanguageA = 1;  // en
constexpr int kLanguageB = 4;  // de

// Big enough that a save takes a while: about 400 KiB.
HashCache MakeCache(int variant) {
  HashCache cache;
  for (int i = 0; i < 4000; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "data/folder%02d/file%05d.bin", i % 40, i);
    std::string hash(64, static_cast<char>('a' + (i + variant) % 6));
    cache[path] = HashCacheEntry{static_cast<uint64_t>(i * 7 + variant), 133500000000000000ull + i, hash};
  }
  return cache;
}

// The release state at two high-water marks, as the worker saves them.
ReleaseTrust MakeTrust(uint64_t sequence) {
  ReleaseTrust trust;
  trust.known = true;
  trust.generation = 1;
  trust.sequence = sequence;
  trust.expires = 1800000000 + static_cast<int64_t>(sequence);
  trust.record_sha256 = std::string(64, sequence % 2 ? 'a' : 'b');
  return trust;
}
const ReleaseTrust kTrustA = MakeTrust(41);
const ReleaseTrust kTrustB = MakeTrust(42);

const char* Name(bool a, bool b, bool f = false) { return a ? "A" : b ? "B" : f ? "F" : "other"; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (sodium_init() < 0) return 2;
  std::wstring game, what;
  bool check_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring flag = argv[i];
    if (flag == L"--game" && i + 1 < argc) game = argv[++i];
    else if (flag == L"--what" && i + 1 < argc) what = argv[++i];
    else if (flag == L"--check") check_only = true;
    else return 2;
  }
  if (game.empty()) return 2;
  launcher_paths.base_dir = game;
  launcher_paths.exe_path = PathJoin(game, L"KorvanLauncher.exe");
  SetCurrentDirectoryW(game.c_str());
  CreateFolderTree(ConfigDir());

  std::wstring path;
  std::string text_a, text_b, text_f;
  if (what == L"config") {
    path = GameConfigPath();
    text_f = kConfigFixture;
    text_a = WriteGameConfigText(text_f, kOptionsA);
    text_b = WriteGameConfigText(text_a, kOptionsB);
    if (WriteGameConfigText(text_b, kOptionsA) != text_a) return 4;
  } else if (what == L"cache") {
    path = HashCacheFilePath();
    text_a = FormatHashCacheText(MakeCache(0));
    text_b = FormatHashCacheText(MakeCache(1));
  } else if (what == L"release") {
    path = ReleaseTrustFilePath();
    text_a = ReleaseTrustText(kTrustA);
    text_b = ReleaseTrustText(kTrustB);
  } else if (what == L"language") {
    path = LanguageFilePath();
    text_a = std::string(kLanguages[kLanguageA].code) + "\r\n";
    text_b = std::string(kLanguages[kLanguageB].code) + "\r\n";
  } else {
    return 2;
  }

  const std::wstring temp = ReplacementTempPath(path);
  std::printf("tmp=%d\n", GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0);
  RemoveSaveLeftovers();
  std::printf("tmp_after=%d\n", GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0);
  std::string bytes;
  const FileReadResult read = ReadFileContent(path, 64 * 1024 * 1024, &bytes);
  if (read == FileReadResult::kMissing) std::printf("file=missing\n");
  else if (read != FileReadResult::kRead) std::printf("file=other\n");
  else std::printf("file=%s\n", Name(bytes == text_a, bytes == text_b, !text_f.empty() && bytes == text_f));

  // What the launcher itself would go on with.
  if (what == L"config") {
    LoadGameOptions();
    GameOptions fixture;
    ReadGameConfigText(text_f, &fixture);
    std::printf("loaded=%s\n", Name(game_options == kOptionsA, game_options == kOptionsB, game_options == fixture));
  } else if (what == L"cache") {
    const HashCache loaded = LoadHashCache();
    std::printf("loaded=%s\n", Name(FormatHashCacheText(loaded) == text_a, FormatHashCacheText(loaded) == text_b));
  } else if (what == L"release") {
    const ReleaseTrust loaded = LoadReleaseTrust();
    std::printf("loaded=%s\n", Name(loaded == kTrustA, loaded == kTrustB));
  } else {
    LoadLanguage();
    const int language = current_language.load();
    std::printf("loaded=%s\n", Name(language == kLanguageA, language == kLanguageB));
  }
  std::fflush(stdout);
  if (check_only) return 0;

  // A first content to start from, so that from here on the file always exists.
  if (read == FileReadResult::kMissing) ReplaceFileContent(path, what == L"config" ? text_f : text_a);
  std::printf("saving\n");
  std::fflush(stdout);
  const HashCache cache_a = MakeCache(0), cache_b = MakeCache(1);
  for (bool a = true;; a = !a) {
    if (what == L"config") SaveGameOptions(a ? kOptionsA : kOptionsB);
    else if (what == L"cache") SaveHashCache(a ? cache_a : cache_b);
    else if (what == L"release") SaveReleaseTrust(a ? kTrustA : kTrustB);
    else SetLanguage(current_language.load() == kLanguageA ? kLanguageB : kLanguageA);
  }
}
