// The DirectX probe follows the game's kind, with small images of both
// machines standing in for the game, its own library and the system's.
#include "game/directx_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "game/pe_machine.h"
#include "support/small_pe.h"
#include "support/temp_dir.h"

namespace {

// What lies in one place: nothing, an image of a machine, or a file that is
// no image at all.
constexpr uint16_t kNone = 0;
// The cases use neither this value nor kNone as a machine type, so a single number can describe
// whatever lies in a place.
constexpr uint16_t kJunk = 1;

// Returns void because ASSERT_TRUE needs that. A failed write leaves only this function; the test
// itself goes on, already marked as failed.
void Put(const std::wstring& path, uint16_t content) {
  if (content == kNone) return;
  ASSERT_TRUE(WriteFileBytes(path, content == kJunk ? std::string(4096, 'x') : SmallPe(content)));
}

TEST(DirectXProbe, LooksForTheGamesKindInTheGameFolderThenItsSystemFolder) {
  constexpr uint16_t k32 = kMachineI386;
  constexpr uint16_t k64 = kMachineAmd64;
  // The order must match the expected array in the loop below, which is indexed by these values.
  enum Found { kNothing, kGameFolder, kSystem, kWow64 };
  struct Case {
    const char* name;
    uint16_t game, game_library, system_library, wow64_library;
    // The machine the probe must report, even when no library is found.
    uint16_t kind;
    Found found;
  };
  // A library counts only if its machine matches the game's. With a 32-bit game and 64-bit copies
  // in the game folder and System32, both are passed over and the path stays empty. A game that is
  // missing, damaged or of another machine is probed as 64-bit, the launcher's own kind.
  const Case cases[] = {
      {"64-bit game, system library", k64, kNone, k64, kNone, k64, kSystem},
      {"64-bit game, its own library first", k64, k64, k64, kNone, k64, kGameFolder},
      {"64-bit game, a 32-bit copy beside it does not hide the system's", k64, k32, k64, k32, k64, kSystem},
      {"64-bit game, only a 32-bit system library", k64, kNone, kNone, k32, k64, kNothing},
      {"32-bit game ships its own 32-bit library", k32, k32, kNone, kNone, k32, kGameFolder},
      {"32-bit game, the 32-bit system folder", k32, kNone, k64, k32, k32, kWow64},
      {"32-bit game, a 64-bit copy beside it does not count", k32, k64, k64, kNone, k32, kNothing},
      {"32-bit game, a 64-bit library in the wrong system folder", k32, kNone, kNone, k64, k32, kNothing},
      {"a library that is no image is not one", k64, kJunk, kJunk, kNone, k64, kNothing},
      {"no game: probed as the launcher's kind", kNone, kNone, k64, k32, k64, kSystem},
      {"a damaged game: probed as the launcher's kind", kJunk, kNone, k64, k32, k64, kSystem},
      {"a game of another processor: probed as the launcher's kind", 0xAA64, kNone, k64, kNone, k64, kSystem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    // All three places lie under the temporary folder, so the libraries installed on the test
    // machine cannot affect the result.
    const DirectXPlaces places{root / L"game", root / L"System32", root / L"SysWOW64"};
    for (const std::wstring* folder : {&places.game_dir, &places.system_dir, &places.wow64_dir})
      ASSERT_TRUE(CreateDirectoryW(folder->c_str(), nullptr));
    Put(PathJoin(places.game_dir, L"Korvan.exe"), c.game);
    // The library has the same name in all three places, so only the folder and the machine inside
    // the file tell the copies apart.
    Put(PathJoin(places.game_dir, L"d3dx9_43.dll"), c.game_library);
    Put(PathJoin(places.system_dir, L"d3dx9_43.dll"), c.system_library);
    Put(PathJoin(places.wow64_dir, L"d3dx9_43.dll"), c.wow64_library);
    const DirectXLibrary library = FindDirectX9Library(places);
    EXPECT_EQ(library.game_machine, c.kind);
    // The first entry is empty because kNothing is 0 and an unsuccessful probe must leave the path
    // empty.
    const std::wstring expected[] = {L"", PathJoin(places.game_dir, L"d3dx9_43.dll"),
                                     PathJoin(places.system_dir, L"d3dx9_43.dll"),
                                     PathJoin(places.wow64_dir, L"d3dx9_43.dll")};
    EXPECT_EQ(library.path, expected[c.found]);
  }
}

// An empty wow64_dir stands for a system without that folder.
TEST(DirectXProbe, NoWow64FolderMeansNo32BitSystemLibrary) {
  TempDir root;
  const DirectXPlaces places{root / L"game", root / L"System32", L""};
  ASSERT_TRUE(CreateDirectoryW(places.game_dir.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(places.system_dir.c_str(), nullptr));
  Put(PathJoin(places.game_dir, L"Korvan.exe"), kMachineI386);
  // This copy has the machine the game needs, so only its folder rules it out: System32 is not
  // searched for a 32-bit game.
  Put(PathJoin(places.system_dir, L"d3dx9_43.dll"), kMachineI386);
  EXPECT_EQ(FindDirectX9Library(places).path, L"");
}

// Here the real places are asked for. The game folder must come from launcher_paths, which the
// scope points at a temporary folder, and the system folder must be the one Windows reports.
TEST(DirectXProbe, SystemPlacesAreTheSystemFolders) {
  GameFolderScope game;
  const DirectXPlaces places = SystemDirectXPlaces();
  EXPECT_EQ(places.game_dir, launcher_paths.base_dir);
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  EXPECT_EQ(places.system_dir, system);
  // The launcher is 64-bit, so it always runs on 64-bit Windows, which has
  // the 32-bit system folder.
  EXPECT_NE(places.wow64_dir, L"");
  // If both were the same folder, a 32-bit game would be probed in the 64-bit system folder.
  EXPECT_NE(places.wow64_dir, places.system_dir);
}

}  // namespace
