/*
 * Decides whether the game's D3DX library is present by comparing processor kinds read from file
 * headers. ProbeDirectX9 gathers the folders, lets FindDirectX9Library search them for a library
 * matching the game executable, and loads the result as a test only when launcher and game are of
 * one kind. Nothing is kept between calls, so each probe looks at the disk anew.
 */
#include "game/directx_probe.h"

#include <windows.h>

#include "core/paths.h"
#include "core/scoped_handle.h"
#include "core/product_names.h"
#include "game/pe_machine.h"

namespace {

constexpr wchar_t kLibraryName[] = L"d3dx9_43.dll";

#if defined(__x86_64__) || defined(_M_X64)
constexpr uint16_t kLauncherMachine = kMachineAmd64;
#else
constexpr uint16_t kLauncherMachine = kMachineI386;
#endif

// Returns 0 when the file cannot be opened or read; a short read passes on only the bytes that
// arrived.
uint16_t FileMachine(const std::wstring& path) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return 0;
  char head[kPeHeadBytes];
  DWORD got = 0;
  if (!ReadFile(file.handle, head, sizeof head, &got, nullptr)) return 0;
  return PeMachine(std::string_view(head, got));
}

std::wstring SystemFolder(UINT(WINAPI* query)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH];
  const UINT length = query(buffer, MAX_PATH);
  // On a short buffer these calls return the size needed, not a length, so such a result must not
  // reach the string constructor.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(buffer, length);
}

}  // namespace

DirectXLibrary FindDirectX9Library(const DirectXPlaces& places) {
  DirectXLibrary found;
  found.game_machine = FileMachine(PathJoin(places.game_dir, kGameExecutable));
  // After this the kind is never 0, so a missing library, which reads as 0, cannot match below.
  if (found.game_machine != kMachineI386 && found.game_machine != kMachineAmd64)
    found.game_machine = kLauncherMachine;
  const std::wstring& system = found.game_machine == kMachineAmd64 ? places.system_dir : places.wow64_dir;
  for (const std::wstring* folder : {&places.game_dir, &system}) {
    if (folder->empty()) continue;
    const std::wstring candidate = PathJoin(*folder, kLibraryName);
    // A 64-bit copy beside a 32-bit game is passed over, and the search goes on to wow64_dir.
    if (FileMachine(candidate) == found.game_machine) {
      found.path = candidate;
      break;
    }
  }
  return found;
}

DirectXPlaces SystemDirectXPlaces() {
  DirectXPlaces places;
  places.game_dir = launcher_paths.base_dir;
  places.system_dir = SystemFolder(GetSystemDirectoryW);
  // Fails on 32-bit Windows, which has no second system folder.
  places.wow64_dir = SystemFolder(GetSystemWow64DirectoryW);
  return places;
}

bool ProbeDirectX9() {
  const DirectXLibrary library = FindDirectX9Library(SystemDirectXPlaces());
  if (library.path.empty()) return false;
  // A library of the launcher's own kind can be tried for real; its
  // dependencies come from its own folder and the system folder only.
  if (library.game_machine != kLauncherMachine) return true;
  HMODULE module = LoadLibraryExW(library.path.c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return false;
  FreeLibrary(module);
  return true;
}
