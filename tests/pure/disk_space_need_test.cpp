#include "update/disk_space_need.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(SpaceNeeded, CountsPartialFilesBesideTheFilesTheyReplace) {
  struct Case {
    const char* name;
    std::vector<DownloadSize> files;
    size_t pending;
    uint64_t needed;
  } cases[] = {
      {"nothing to download", {}, 16, 0},
      {"first install: every byte is new", {{100, 0}, {200, 0}, {300, 0}}, 16, 600},
      // The old file stays until its new one is complete, then goes.
      {"one file replaced", {{100, 80}}, 16, 100},
      // Installed in order, each freeing its old copy: only one partial file
      // at a time beyond the growth so far.
      {"in turn, nothing pending", {{100, 100}, {100, 100}, {100, 100}}, 0, 100},
      {"in turn, growing", {{100, 50}, {100, 50}, {100, 50}}, 0, 200},
      // Pending installs keep their partial files and their old copies.
      {"one install pending", {{100, 100}, {100, 100}, {100, 100}}, 1, 200},
      {"all pending", {{100, 100}, {100, 100}, {100, 100}}, 16, 300},
      // A shrinking file frees room for the ones after it.
      {"a file that shrinks", {{10, 500}, {300, 0}}, 0, 10},
      {"shrinking before a big one, nothing pending", {{10, 500}, {20, 0}, {600, 0}}, 0, 600 + 20 - 490},
  };
  for (const Case& c : cases) EXPECT_EQ(SpaceNeeded(c.files, c.pending), c.needed) << c.name;
}

TEST(SpaceText, RoundsUpInTheSpeedLinesUnits) {
  struct Case {
    uint64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {1, L"1 MB"},
      {kMiB, L"1 MB"},
      {kMiB + 1, L"2 MB"},
      {350 * kMiB, L"350 MB"},
      {kGiB - 1, L"1.0 GB"},
      {kGiB, L"1.0 GB"},
      {kGiB + 1, L"1.1 GB"},
      {13 * kGiB / 10, L"1.3 GB"},
      {40 * kGiB, L"40.0 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(SpaceText(c.bytes), c.text) << c.bytes;
}

}  // namespace
