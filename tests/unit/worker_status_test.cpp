#include "update/worker_status.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace {

// A message-only window stands in for the main window: it has a real queue
// on this thread, which is what the worker posts to from its own thread.
// The message is one the worker has no name for: it posts what it was given.
constexpr UINT kDoneMessage = WM_APP + 17;

struct MessageWindow {
  HWND hwnd = CreateWindowExW(0, L"STATIC", L"worker status test", 0, 0, 0, 0, 0, HWND_MESSAGE,
                              nullptr, nullptr, nullptr);
  MessageWindow() = default;
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;
  ~MessageWindow() {
    if (hwnd) DestroyWindow(hwnd);
  }
};

class FinishWorkerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(window_.hwnd, nullptr); }
  void TearDown() override {
    worker_status.phase.store(kPhaseConnect);
    worker_status.running.store(false);
  }
  GameFolderScope folder_;
  MessageWindow window_;
};

TEST_F(FinishWorkerTest, PostsCodeAndCountAfterPhaseAndRunning) {
  struct DoneCase {
    int code;
    int32_t phase;
    int files;
  };
  const DoneCase cases[] = {
      {kDoneOffline, kPhaseOffline, 0},
      {kDoneReady, kPhaseReady, 0},
      {kDoneRelaunch, kPhaseReady, 3},
      {kDoneBadSignature, kPhaseBadSig, 0},
      {kDoneFailed, kPhaseFailed, 0},
  };
  for (const DoneCase& c : cases) {
    worker_status.phase.store(kPhaseDownload);
    worker_status.running.store(true);
    std::thread worker([&] {
      FinishWorker(WorkerReport{window_.hwnd, kDoneMessage}, c.code, c.phase, c.files);
    });
    worker.join();

    // Whoever sees the message also sees the final phase and running cleared.
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, window_.hwnd, kDoneMessage, kDoneMessage, PM_REMOVE)) << c.code;
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(c.code));
    EXPECT_EQ(msg.lParam, static_cast<LPARAM>(c.files));
    EXPECT_EQ(worker_status.phase.load(), c.phase);
    EXPECT_FALSE(worker_status.running.load());
    EXPECT_FALSE(PeekMessageW(&msg, window_.hwnd, kDoneMessage, kDoneMessage, PM_REMOVE))
        << "one message per run";
  }

  std::string log;
  ASSERT_TRUE(ReadFileBytes(PathJoin(ConfigDir(), L"launcher_log.txt"), &log));
  EXPECT_NE(log.find("] worker done: code 1 phase 4 files 0\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] worker done: code 0 phase 3 files 0\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] worker done: code 4 phase 3 files 3\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] worker done: code 2 phase 5 files 0\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] worker done: code 3 phase 6 files 0\r\n"), std::string::npos) << log;
}

}  // namespace
