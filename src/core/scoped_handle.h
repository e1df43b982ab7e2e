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

// Owns one GDI object (a bitmap, brush, pen or font) and deletes it when the
// scope ends. Release() hands it on to an owner that outlives the scope.
struct ScopedGdiObject {
  HGDIOBJ object = nullptr;

  ScopedGdiObject() = default;
  explicit ScopedGdiObject(HGDIOBJ o) : object(o) {}
  ScopedGdiObject(const ScopedGdiObject&) = delete;
  ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
  ~ScopedGdiObject() {
    if (object) DeleteObject(object);
  }

  HGDIOBJ Release() {
    HGDIOBJ held = object;
    object = nullptr;
    return held;
  }
};

// Owns a memory device context from CreateCompatibleDC.
struct ScopedMemoryDc {
  HDC dc = nullptr;

  explicit ScopedMemoryDc(HDC d) : dc(d) {}
  ScopedMemoryDc(const ScopedMemoryDc&) = delete;
  ScopedMemoryDc& operator=(const ScopedMemoryDc&) = delete;
  ~ScopedMemoryDc() {
    if (dc) DeleteDC(dc);
  }
};

// Holds a window's device context from GetDC until the scope ends.
struct ScopedWindowDc {
  HWND window = nullptr;
  HDC dc = nullptr;

  explicit ScopedWindowDc(HWND w) : window(w), dc(GetDC(w)) {}
  ScopedWindowDc(const ScopedWindowDc&) = delete;
  ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;
  ~ScopedWindowDc() {
    if (dc) ReleaseDC(window, dc);
  }
};

// Keeps an object selected into a device context for the scope and selects
// the one it replaced back at the end, so the object can then be deleted.
// `previous` is null when the selection failed.
struct ScopedSelection {
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;

  ScopedSelection(HDC d, HGDIOBJ object) : dc(d), previous(SelectObject(d, object)) {}
  ScopedSelection(const ScopedSelection&) = delete;
  ScopedSelection& operator=(const ScopedSelection&) = delete;
  ~ScopedSelection() {
    if (previous) SelectObject(dc, previous);
  }
};
