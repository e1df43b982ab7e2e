/*
 * Reads a size-capped file whole, then splits it; a failed read gives no lines.
 */
#include "content/text_file.h"

#include "core/file_content.h"

std::vector<std::wstring> ReadTextLines(const std::wstring& path) {
  std::string bytes;
  if (ReadFileContent(path, kMaxTextFileBytes, &bytes) != FileReadResult::kRead) return {};
  return SplitTextLines(bytes);
}
