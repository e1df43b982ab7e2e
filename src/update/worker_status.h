#pragma once
// The record the update worker and the interface share. Numbers and flags are
// single atomic words; the two strings are reachable only through the
// accessors, which take status_lock for the copy and nothing else.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

enum WorkerPhase : int32_t {
  kPhaseConnect = 0,   // fetching the manifest and its signature
  kPhaseCheck = 1,     // comparing local files with the manifest
  kPhaseDownload = 2,  // downloading and installing what differs
  kPhaseReady = 3,     // the folder matches the manifest
  kPhaseOffline = 4,   // manifest or signature could not be fetched
  kPhaseBadSig = 5,    // signature or manifest rejected; nothing changed
  kPhaseFailed = 6,    // a file could not be written, downloaded intact or installed
  kPhaseOlder = 7,     // the server offered an older release than the one accepted; nothing changed
  kPhaseOutdated = 8,  // the server's release record is past its expiry; nothing changed
};

// How a run's end is reported, wParam and lParam of `message`.
enum WorkerDoneCode : int {
  kDoneReady = 0,
  kDoneOffline = 1,
  kDoneBadSignature = 2,
  kDoneFailed = 3,
  kDoneRelaunch = 4,  // ready, and the launcher's own executable was replaced
  kDoneOlder = 5,     // an older release was offered and refused
  kDoneOutdated = 6,  // the server's release record has expired
};

// Where a run reports its end: `message` is posted (never sent) to `window`
// with the completion code as wParam and the files installed as lParam.
struct WorkerReport {
  HWND window = nullptr;
  UINT message = 0;
};

struct WorkerStatus {
  // writer: worker (each phase change), FinishWorker, screenshot mode; readers: painters, window
  std::atomic<int32_t> phase{kPhaseConnect};
  // writer: StartWorker sets, FinishWorker clears, screenshot mode; readers: painters, clicks, StartRepair
  std::atomic<bool> running{false};
  // writer: window destruction; readers: worker loops, HTTP transfer, hashing
  std::atomic<bool> cancel_requested{false};
  // writer: StartRepair; reader: the worker, once per run, which clears it
  std::atomic<bool> repair_requested{false};
  // writer: worker, screenshot mode; reader: status panel
  std::atomic<uint32_t> current_file{0};
  std::atomic<uint32_t> file_count{0};
  // writer: worker, hashing, download blocks, screenshot mode; reader: status panel
  std::atomic<uint64_t> bytes_done{0};
  std::atomic<uint64_t> bytes_total{0};
  // writer: the worker as a run ends (before its final phase), screenshot mode;
  // readers: status panel, play rules. Set when the run ended without the game
  // installed: no game executable in the folder, or a first install (none
  // when the run began) that did not finish.
  std::atomic<bool> game_missing{false};
  // Guarded by status_lock; use the accessors below.
  std::wstring status_text;
  std::wstring status_path;  // the path status_text names, if any: fitting keeps its file name
  std::wstring patch_version;
};

extern WorkerStatus worker_status;
extern std::mutex status_lock;

// The text, and the file path it names (empty when it names none).
void SetStatusText(const std::wstring& text, const std::wstring& named_path = std::wstring());
std::wstring GetStatusText();
std::wstring GetStatusText(std::wstring* named_path);
void SetPatchVersion(const std::wstring& version);
std::wstring GetPatchVersion();

// The one way a run ends with a report: logs "worker done: ...", stores the
// final phase, clears running, then posts the report's message, so whoever
// sees running false or gets the message also sees the phase.
void FinishWorker(const WorkerReport& report, int code, int32_t final_phase, int files);

// Whether the play button and Enter may start the game: no run in progress,
// past connecting, and the game installed.
bool PlayAllowed(int32_t phase, bool running, bool game_missing);
bool PlayAllowedNow();

// Whether the strip offers to try the update again: a run ended offline, with
// a refused manifest or release record or with a failed file, and no run is
// in progress: a cache may hand out a fresher record a moment later.
bool TryAgainOffered(int32_t phase, bool running);
