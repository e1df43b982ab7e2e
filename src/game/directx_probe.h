#pragma once
// Whether the game will find the DirectX 9 extension library (D3DX,
// d3dx9_43.dll) it needs. The game may be built for another processor than
// the launcher (a 32-bit game beside the 64-bit launcher), and a library of
// the wrong kind is no library to it, so the probe follows the game's kind.
#include <cstdint>
#include <string>

struct DirectXPlaces {
  std::wstring game_dir;    // Korvan.exe and possibly its own copy of the library
  std::wstring system_dir;  // the system folder of the launcher's own kind (System32)
  std::wstring wow64_dir;   // the 32-bit system folder of 64-bit Windows; empty if none
};

struct DirectXLibrary {
  uint16_t game_machine = 0;  // the kind the probe looked for (PE machine value)
  std::wstring path;          // the library found, empty when none is there
};

// The game's kind is the machine field of Korvan.exe; a game that is missing,
// unreadable or of a kind other than 32- or 64-bit x86 counts as the
// launcher's own kind, so its start is tried and its own failure shown. The
// library is the game folder's d3dx9_43.dll when it is of the game's kind,
// else that of the game's system folder (system_dir for 64-bit, wow64_dir
// for 32-bit) when it is of that kind.
DirectXLibrary FindDirectX9Library(const DirectXPlaces& places);

// The system's places for the game folder of this launcher.
DirectXPlaces SystemDirectXPlaces();

// True when the game will find its library. One of the launcher's own kind
// must also load, from the place where it was found.
bool ProbeDirectX9();
