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

// The install of x.pck from its open partial file.
std::unique_ptr<InstallJob> JobOf(HANDLE file, const std::wstring& partial, const std::wstring& target,
                                  const std::string& hash, uint64_t size, bool transferred) {
  std::unique_ptr<InstallJob> job(new InstallJob);
  job->file = file;
  job->partial = partial;
  job->target = target;
  job->manifest_path = "x.pck";
  job->hash = hash;
  job->size = size;
  job->transferred = transferred;
  return job;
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
    QueueInstall(&writer, JobOf(file, partial, target, Sha256FinishHex(&digest), content.size(), true));
    const std::vector<InstallResult> results = TakeInstallResults(&writer, true);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].step, InstallStep::kInstalled);
    std::string installed;
    ASSERT_TRUE(ReadFileBytes(target, &installed));
    EXPECT_EQ(installed, content);
  }
}

std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + seed);
  return bytes;
}

// A file continued from the chunks its partial file held, with bytes copied
// from the installed file (not progress) and bytes fetched (progress), and
// what is left of a partial file that does not end installed: its verified
// part when it is kept for the next run, nothing when the whole of it is
// known to be wrong.
TEST(DownloadWriter, ContinuedFilesAndWhatIsKeptOfThoseThatFail) {
  const std::string content = Pattern(600000, 7);
  const uint64_t held = 100000;
  const struct {
    const char* name;
    bool transferred;
    bool wrong_digest;
    bool abandoned;
    InstallStep step;
    uint64_t kept;  // bytes of the partial file afterwards; UINT64_MAX: installed
  } cases[] = {
      {"installed", true, false, false, InstallStep::kInstalled, UINT64_MAX},
      {"cut short: the verified part is kept", false, false, false, InstallStep::kBadDownload, 350000},
      {"whole but wrong: nothing is kept", true, true, false, InstallStep::kBadDownload, 0},
      {"abandoned for a whole download: no failure", false, false, true, InstallStep::kAbandoned, 350000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    StandaloneContext run;
    const std::wstring partial = dir / L"x.pck.korpart";
    const std::wstring target = dir / L"x.pck";
    ASSERT_TRUE(WriteFileBytes(partial, content.substr(0, held)));
    DownloadWriter writer(run.context);
    const HANDLE file = CreateFileW(partial.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end = {};
    end.QuadPart = static_cast<LONGLONG>(held);
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    DownloadStart start;
    start.held_bytes = held;
    Sha256Begin(&start.digest);
    Sha256Add(&start.digest, content.data(), held);
    StartDownloadFile(&writer, file, 0, &start);
    const auto add = [&](size_t from, size_t count, bool counted) {
      return AddToDownload(&writer, reinterpret_cast<const unsigned char*>(content.data()) + from,
                           static_cast<uint32_t>(count), 0, counted);
    };
    ASSERT_TRUE(add(held, 200000, false));  // copied
    ASSERT_TRUE(add(300000, c.transferred ? 300000 : 100000, true));  // fetched
    std::unique_ptr<InstallJob> job = JobOf(file, partial, target, c.wrong_digest ? std::string(64, '0') : Sha256Hex(content),
                                            content.size(), c.transferred);
    job->keep_partial = true;
    job->keep_bytes = 350000;  // what the caller verified
    job->abandoned = c.abandoned;
    QueueInstall(&writer, std::move(job));
    const std::vector<InstallResult> results = TakeInstallResults(&writer, true);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].step, c.step);
    EXPECT_EQ(run.progress.load(), c.transferred ? 300000u : 100000u);
    std::string bytes;
    if (c.kept == UINT64_MAX) {
      ASSERT_TRUE(ReadFileBytes(target, &bytes));
      EXPECT_EQ(bytes, content);
      EXPECT_EQ(GetFileAttributesW(partial.c_str()), INVALID_FILE_ATTRIBUTES);
    } else if (c.kept == 0) {
      EXPECT_EQ(GetFileAttributesW(partial.c_str()), INVALID_FILE_ATTRIBUTES);
    } else {
      ASSERT_TRUE(ReadFileBytes(partial, &bytes));
      EXPECT_EQ(bytes, content.substr(0, static_cast<size_t>(c.kept)));
    }
    // An abandoned file does not stop the writer: the next one goes on.
    EXPECT_EQ(writer.failed.load(), c.step != InstallStep::kInstalled && c.step != InstallStep::kAbandoned);
  }
}

}  // namespace
