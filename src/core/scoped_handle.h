#pragma once
// Owns one kernel handle and closes it when the scope ends, so "closed on
// every path" needs no bookkeeping. Either null or INVALID_HANDLE_VALUE means
// "nothing held", because CreateFileW and friends disagree about which they use.
#include <windows.h>

struct ScopedHandle {
  HANDLE handle = nullptr;

  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE h) : handle(h) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { Close(); }

  bool valid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

  // Closes now; returns whether the close succeeded (it reports late write errors).
  bool Close() {
    if (!valid()) return true;
    const BOOL ok = CloseHandle(handle);
    handle = nullptr;
    return ok != FALSE;
  }
};

// Owns one reference to a COM object, such as the stream SHCreateMemStream
// gives, and releases it when the scope ends.
template <typename T>
struct ScopedComRef {
  T* object = nullptr;

  ScopedComRef() = default;
  explicit ScopedComRef(T* p) : object(p) {}
  ScopedComRef(const ScopedComRef&) = delete;
  ScopedComRef& operator=(const ScopedComRef&) = delete;
  ~ScopedComRef() {
    if (object) object->Release();
  }
};
