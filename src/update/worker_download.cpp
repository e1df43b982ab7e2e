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

// Streams the body into the open partial file and the digest, the writing
// and hashing done by the download writer's helper while receiving goes on.
// True when the transfer and every write succeeded.
bool ReceiveInto(const ScopedHandle& partial, const ManifestEntry& entry, uint64_t* received,
                 std::string* digest_hex) {
  DownloadWriter writer;
  StartDownloadWriter(&writer, partial.handle);
  const bool transferred = HttpGet(
      patch_base_url + L"files/" + Utf8ToWide(entry.path),
      [&](const unsigned char* data, uint32_t count) {
        if (count > entry.size - *received) return false;  // longer than the manifest says
        if (!AddToDownload(&writer, data, count)) return false;  // a write failed: stop
        *received += count;
        return true;
      });
  // Waits for the helper, so the file holds every byte before it is checked.
  const bool written = FinishDownloadWriter(&writer, transferred, digest_hex);
  return transferred && written;
}

// Only a verified file is worth waiting for. Its data must be on disk before
// the move puts it under its final name: otherwise a power cut could leave a
// short file there that the cache then vouches for. A failed flush or close
// therefore fails the download.
bool FinishPartial(ScopedHandle* partial, bool keep) {
  const bool flushed = keep && FlushFileBuffers(partial->handle) != FALSE;
  const bool closed = partial->Close();
  return flushed && closed;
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

DownloadOutcome DownloadAndInstall(const ManifestEntry& entry, HashCache* cache, bool* self_updated) {
  const std::wstring target = ExtendedPath(GameFilePath(entry.path));
  const std::wstring partial = target + kPartialSuffix;
  const std::wstring shown_path = Utf8ToWide(entry.path);
  SetStatusText(BareFileName(entry.path));
  const size_t cut = target.find_last_of(L'\\');
  if (cut != std::wstring::npos) CreateFolderTree(target.substr(0, cut));  // a real problem shows next

  ScopedHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    SetStatusText(LocalizeFormat(L"Não consegui escrever {} (pasta só de leitura?)", shown_path));
    return DownloadOutcome::kFailed;
  }
  uint64_t received = 0;
  std::string digest_hex;
  const bool verified =
      ReceiveInto(file, entry, &received, &digest_hex) && received == entry.size && digest_hex == entry.hash;
  if (!FinishPartial(&file, verified)) {
    DeleteFileW(partial.c_str());
    if (worker_status.cancel_requested.load()) return DownloadOutcome::kCancelled;
    SetStatusText(LocalizeFormat(L"Falhou o download de {} (ficheiro incompleto ou alterado).", shown_path));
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
