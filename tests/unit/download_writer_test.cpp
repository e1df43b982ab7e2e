#include "update/download_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/standalone_context.h"
#include "support/temp_dir.h"
#include "update/content_hash.h"

namespace {

// How long the helper thread may take to write what it was handed: only a
// hang reaches it.
constexpr ULONGLONG kHangMs = 120000;

uint64_t SizeOnDisk(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

bool SizeReaches(const std::wstring& path, uint64_t size) {
  const ULONGLONG end = GetTickCount64() + kHangMs;
  while (SizeOnDisk(path) < size && GetTickCount64() < end) Sleep(5);
  return SizeOnDisk(path) == size;
}

struct Step {
  uint32_t bytes;         // a received block
  ULONGLONG now_ms;       // when it came, on the caller's clock
  uint64_t on_disk;       // what must have been handed to the disk after it
};

// A server that pauses leaves the bytes of the last read where the writer
// put them: they must be on disk when the read ended a block of the body,
// even after a slot went over part full because the link was slow.
TEST(DownloadWriter, BytesReachTheDiskAtEveryBlockEndAndAfterTheHandOverTime) {
  constexpr uint32_t kBlock = kWriterSlotBytes;
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"whole blocks", {{kBlock, 0, kBlock}, {kBlock, 1, 2 * kBlock}}},
      {"a slow start, then reads to the block's end",
       {{8192, 0, 0}, {8192, kWriterHandOverMs, 16384}, {kBlock - 16384, kWriterHandOverMs + 1, kBlock},
        {kBlock, kWriterHandOverMs + 2, 2 * kBlock}}},
      {"one read across a block's end",
       {{8192, 0, 0}, {8192, kWriterHandOverMs, 16384}, {kBlock, kWriterHandOverMs + 1, kBlock},
        {16384, kWriterHandOverMs + 2, kBlock}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    StandaloneContext run;
    const std::wstring partial = dir / L"x.pck.korpart";
    const std::wstring target = dir / L"x.pck";
    std::string content;
    for (const Step& step : c.steps) {
      const size_t from = content.size();
      content.resize(from + step.bytes);
      for (size_t i = from; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + 7);
    }
    DownloadWriter writer(run.context);
    const HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    StartDownloadFile(&writer, file, 0);
    size_t offset = 0;
    for (const Step& step : c.steps) {
      ASSERT_TRUE(AddToDownload(&writer, reinterpret_cast<const unsigned char*>(content.data()) + offset,
                                step.bytes, step.now_ms));
      offset += step.bytes;
      EXPECT_TRUE(SizeReaches(partial, step.on_disk)) << "after " << offset << " bytes: " << SizeOnDisk(partial);
    }
    Sha256Stream digest;
    Sha256Begin(&digest);
    Sha256Add(&digest, reinterpret_cast<const unsigned char*>(content.data()), content.size());
    std::unique_ptr<InstallJob> job(new InstallJob);
    job->file = file;
    job->partial = partial;
    job->target = target;
    job->manifest_path = "x.pck";
    job->hash = Sha256FinishHex(&digest);
    job->size = content.size();
    job->transferred = true;
    QueueInstall(&writer, std::move(job));
    const std::vector<InstallResult> results = TakeInstallResults(&writer, true);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].step, InstallStep::kInstalled);
    std::string installed;
    ASSERT_TRUE(ReadFileBytes(target, &installed));
    EXPECT_EQ(installed, content);
  }
}

}  // namespace
