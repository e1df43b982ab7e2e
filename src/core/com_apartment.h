#pragma once
// The interface thread's COM apartment. The shell's ShellExecute* functions
// may hand a start to shell extensions that are COM objects, and require the
// calling thread to have initialised COM, single-threaded: the interface
// thread enters its apartment before the window exists and leaves it after
// the message loop, once every shell call is behind it.
#include <windows.h>
#include <objbase.h>

struct ComApartment {
  HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  ComApartment() = default;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  // S_FALSE (already initialised on this thread) also takes a reference to give back.
  ~ComApartment() {
    if (SUCCEEDED(result)) CoUninitialize();
  }
};
