// The download phase for one file: partial file, streamed digest, checks,
// and the move into place.
#include <windows.h>

#include <vector>

#include "content/text_file.h"
#include "core/languages.h"
#include "core/paths.h"
#include "core/scoped_handle.h"
#include "update/download_writer.h"
#include "update/http_client.h"
#include "update/local_file_check.h"
#include "update/self_update.h"
#include "update/worker.h"
#include "update/worker_status.h"
#include "update/worker_steps.h"

namespace {

std::wstring BareFileName(const std::string& manifest_path) {
  const size_t cut = manifest_path.rfind('/');
  return Utf8ToWide(cut == std::string::npos ? manifest_path : manifest_path.substr(cut + 1));
}

// What receiving one file came to.
struct Received {
  bool transferred = false;  // the transfer ended well and every block reached the file
  DWORD write_error = 0;     // why writing the partial file failed; 0 when it did not
};

// Streams the body into the open partial file and the digest, the writing
// and hashing done by the download writer's helper while receiving goes on.
Received ReceiveInto(const ScopedHandle& partial, const ManifestEntry& entry, DownloadWriter* writer,
                     uint64_t* received, std::string* digest_hex) {
  StartDownloadFile(writer, partial.handle);
  const bool transferred = HttpGetPieces(
      patch_base_url + L"files/" + Utf8ToWide(entry.path), entry.size, kHttpPieceBytes,
      [&](const unsigned char* data, uint32_t count) {
        if (count > entry.size - *received) return false;  // longer than the manifest says
        if (!AddToDownload(writer, data, count)) return false;  // a write failed: stop
        *received += count;
        return true;
      });
  // Waits for the helper, so the file holds every byte before it is checked.
  const bool written = FinishDownloadFile(writer, transferred, digest_hex);
  return Received{transferred && written, writer->write_error.load()};
}

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

// The failure text for a partial file that could not be created, written or
// flushed: a full disk says so; anything else may be a read-only folder.
std::wstring WriteFailureText(DWORD error, const std::wstring& shown_path) {
  if (IsDiskFull(error)) return LocalizeFormat(L"O disco está cheio: não consegui escrever {}.", shown_path);
  return LocalizeFormat(L"Não consegui escrever {} (pasta só de leitura?)", shown_path);
}

// The partial file, created or truncated. Its folder is made only when it is
// missing, so the common case costs one call.
HANDLE CreatePartial(const std::wstring& partial, const std::wstring& target) {
  const auto create = [&partial] {
    return CreateFileW(partial.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE file = create();
  if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PATH_NOT_FOUND) return file;
  const size_t cut = target.find_last_of(L'\\');
  if (cut == std::wstring::npos) return file;
  CreateFolderTree(target.substr(0, cut));  // a real problem shows in the next call
  return create();
}

}  // namespace

bool IsLauncherTarget(const std::wstring& target) {
  const std::wstring absolute = ExtendedPath(target);
  const std::wstring launcher = ExtendedPath(launcher_paths.exe_path);
  return CompareStringOrdinal(absolute.c_str(), static_cast<int>(absolute.size()), launcher.c_str(),
                              static_cast<int>(launcher.size()), TRUE) == CSTR_EQUAL;
}

InstallOutcome InstallVerifiedFile(const std::wstring& partial, const std::wstring& target,
                                   bool is_launcher) {
  if (is_launcher && !MoveLauncherAside()) {
    DeleteFileW(partial.c_str());
    return InstallOutcome::kLauncherNotMoved;
  }
  if (!MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(partial.c_str());
    // Without this the launcher would exist only under its backup name.
    if (is_launcher) RestoreLauncherBackup();
    return InstallOutcome::kNotReplaced;
  }
  return InstallOutcome::kInstalled;
}

DownloadOutcome DownloadAndInstall(const ManifestEntry& entry, HashCache* cache, bool* self_updated,
                                   DownloadWriter* writer) {
  const std::wstring target = ExtendedPath(GameFilePath(entry.path));
  const std::wstring partial = target + kPartialSuffix;
  const std::wstring shown_path = Utf8ToWide(entry.path);
  SetStatusText(BareFileName(entry.path));

  ScopedHandle file(CreatePartial(partial, target));
  if (!file.valid()) {
    SetStatusText(WriteFailureText(GetLastError(), shown_path));
    return DownloadOutcome::kFailed;
  }
  uint64_t received = 0;
  std::string digest_hex;
  const Received got = ReceiveInto(file, entry, writer, &received, &digest_hex);
  DWORD write_error = got.write_error;
  bool verified = got.transferred && received == entry.size && digest_hex == entry.hash;
  // Only a verified file is worth waiting for. Its data must be on disk
  // before the move puts it under its final name: otherwise a power cut
  // could leave a short file there that the cache then vouches for.
  if (verified && !FlushFileBuffers(file.handle)) {
    write_error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    verified = false;
  }
  const bool closed = file.Close();
  if (!verified || !closed) {
    DeleteFileW(partial.c_str());
    if (worker_status.cancel_requested.load()) return DownloadOutcome::kCancelled;
    // A file that could not be written is no bad download: say what failed.
    SetStatusText(write_error != 0
                      ? WriteFailureText(write_error, shown_path)
                      : LocalizeFormat(L"Falhou o download de {} (ficheiro incompleto ou alterado).", shown_path));
    return DownloadOutcome::kFailed;
  }

  const bool is_launcher = IsLauncherTarget(target);
  switch (InstallVerifiedFile(partial, target, is_launcher)) {
    case InstallOutcome::kLauncherNotMoved:
      SetStatusText(Localize(L"Não consegui atualizar o launcher."));
      return DownloadOutcome::kFailed;
    case InstallOutcome::kNotReplaced:
      SetStatusText(LocalizeFormat(
          L"Não consegui substituir {}. Fecha o jogo e abre o launcher outra vez.", shown_path));
      return DownloadOutcome::kFailed;
    case InstallOutcome::kInstalled:
      break;
  }
  if (is_launcher) *self_updated = true;
  FileStamp stamp;
  if (GetFileStamp(target, &stamp)) (*cache)[entry.path] = HashCacheEntry{stamp.size, stamp.mtime, entry.hash};
  return DownloadOutcome::kInstalled;
}
