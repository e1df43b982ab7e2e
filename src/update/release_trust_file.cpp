/*
 * Keeps the accepted release state in a small text file, and tells a file that does not exist from
 * one that cannot be used.
 */
#include "update/release_trust_file.h"

#include <windows.h>

#include "core/file_content.h"
#include "core/paths.h"

std::wstring ReleaseTrustFilePath() { return PathJoin(ConfigDir(), L"launcher_release.txt"); }

ReleaseTrust LoadReleaseTrust() {
  std::string text;
  switch (ReadFileContent(ReleaseTrustFilePath(), kReleaseRecordCapBytes, &text)) {
    case FileReadResult::kMissing:
      return ReleaseTrust();
    case FileReadResult::kRead: {
      ReleaseTrust trust;
      if (ParseReleaseTrust(text, &trust)) return trust;
      return UnreadableReleaseTrust();
    }
    // Covers every other read result, so a failed read is not mistaken for a first run.
    default:
      return UnreadableReleaseTrust();
  }
}

bool SaveReleaseTrust(const ReleaseTrust& trust) {
  CreateFolderTree(ConfigDir());
  return ReplaceFileContent(ReleaseTrustFilePath(), ReleaseTrustText(trust));
}
