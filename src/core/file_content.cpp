/*
 * Reads whole files into memory and replaces them through a temporary file beside the target. Both
 * directions open the extended-length form of the path and hold the handle in a ScopedHandle, so
 * early returns close it too. A replacement runs in a fixed order: write, flush, close, move. Once
 * the temporary file is open, a failure in any of these steps leads to its deletion and a false
 * result.
 */
#include "core/file_content.h"

#include <windows.h>

#include <algorithm>

#include "core/paths.h"
#include "core/scoped_handle.h"

namespace {

bool WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile counts in a DWORD, so the remainder is capped before the cast; 2.5 MiB is offered
    // as 1 MiB, 1 MiB and 0.5 MiB.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

FileReadResult ReadFileContent(const std::wstring& path, size_t max_bytes, std::string* bytes) {
  bytes->clear();
  ScopedHandle file(CreateFileW(ExtendedPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileReadResult::kMissing
                                                                          : FileReadResult::kFailed;
  }
  LARGE_INTEGER size;
  // Checked before the buffer is sized, so an oversized file costs no memory; exactly max_bytes
  // still passes.
  if (!GetFileSizeEx(file.handle, &size) || size.QuadPart < 0 ||
      static_cast<unsigned long long>(size.QuadPart) > max_bytes)
    return FileReadResult::kFailed;
  bytes->resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes->size()) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1 << 30));
    if (!ReadFile(file.handle, bytes->data() + done, chunk, &got, nullptr)) {
      bytes->clear();
      return FileReadResult::kFailed;
    }
    if (got == 0) break;  // the file shrank while we read it
    done += got;
  }
  // After an early end only the bytes that arrived remain, and the result is still kRead.
  bytes->resize(done);
  return FileReadResult::kRead;
}

std::wstring ReplacementTempPath(const std::wstring& path) { return path + L".tmp"; }

bool ReplaceFileContent(const std::wstring& path, const std::string& bytes) {
  const std::wstring target = ExtendedPath(path);
  const std::wstring temp = ReplacementTempPath(target);
  bool written = false;
  {
    ScopedHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    // Flushed before the move, so a crash never leaves the target replaced by
    // a file whose content is still in a cache.
    written = WriteAll(file.handle, bytes) && FlushFileBuffers(file.handle);
    // The handle shares nothing, so it must be closed before the move; a late write error also
    // counts as failure.
    written = file.Close() && written;
  }
  if (written &&
      MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  DeleteFileW(temp.c_str());
  return false;
}
