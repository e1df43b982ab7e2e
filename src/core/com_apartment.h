#pragma once
// A thread's COM apartment, entered by the constructor and left by the
// destructor. The interface thread's is single-threaded: the shell's
// ShellExecute* functions may hand a start to shell extensions that are COM
// objects, and require the calling thread to have initialised COM so; it
// enters it before the window exists and leaves it after the message loop,
// once every shell call is behind it. Start-up's picture thread takes a
// multithreaded one for the picture decoders.
#include <windows.h>
#include <objbase.h>

struct ComApartment {
  HRESULT result;

  explicit ComApartment(DWORD threading = COINIT_APARTMENTTHREADED)
      : result(CoInitializeEx(nullptr, threading | COINIT_DISABLE_OLE1DDE)) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  // S_FALSE (already initialised on this thread) also takes a reference to give back.
  ~ComApartment() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
};
