#include "update/disk_space_need.h"

#include <algorithm>
#include <cwchar>

uint64_t SpaceNeeded(const std::vector<DownloadSize>& files, size_t pending) {
  // Growth of the files already installed, and the partial files that may
  // exist together when file k's partial file is complete.
  int64_t installed_growth = 0;
  uint64_t waiting = 0;
  int64_t peak = 0;
  for (size_t k = 0; k < files.size(); ++k) {
    waiting += files[k].size;
    if (k > pending) {
      // File k - pending - 1 is surely moved into place by now.
      const DownloadSize& done = files[k - pending - 1];
      waiting -= done.size;
      installed_growth += static_cast<int64_t>(done.size) - static_cast<int64_t>(done.replaced);
    }
    peak = std::max(peak, installed_growth + static_cast<int64_t>(waiting));
  }
  // After the last install only the growth is left, which the peak covers.
  return static_cast<uint64_t>(peak);
}

std::wstring SpaceText(uint64_t bytes) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  wchar_t text[32];
  if (bytes < kGiB) {
    const uint64_t mib = std::max<uint64_t>(1, (bytes + kMiB - 1) / kMiB);
    if (mib < 1024) {
      swprintf(text, 32, L"%llu MB", static_cast<unsigned long long>(mib));
      return text;
    }
  }
  // Whole gigabytes apart, so ten times the rest cannot overflow.
  const uint64_t tenths = bytes / kGiB * 10 + ((bytes % kGiB) * 10 + kGiB - 1) / kGiB;
  swprintf(text, 32, L"%llu.%llu GB", static_cast<unsigned long long>(tenths / 10),
           static_cast<unsigned long long>(tenths % 10));
  return text;
}
