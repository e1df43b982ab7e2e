/*
 * Holds the one status record that a run writes and other code reads. Texts are copied in and out
 * under a single mutex, while phase and flags are read and exchanged without it. The predicates at
 * the end turn phase and flags into what may be offered.
 */
#include "update/worker_status.h"

#include "core/run_log.h"

WorkerStatus worker_status;
std::mutex status_lock;

void SetStatusText(const std::wstring& text, const std::wstring& named_path) {
  std::lock_guard<std::mutex> lock(status_lock);
  // Text and path change under one lock, so a reader asking for both never gets one message with
  // another's path.
  worker_status.status_text = text;
  worker_status.status_path = named_path;
}

std::wstring GetStatusText() {
  std::lock_guard<std::mutex> lock(status_lock);
  return worker_status.status_text;
}

std::wstring GetStatusText(std::wstring* named_path) {
  std::lock_guard<std::mutex> lock(status_lock);
  *named_path = worker_status.status_path;
  return worker_status.status_text;
}

void SetPatchVersion(const std::wstring& version) {
  std::lock_guard<std::mutex> lock(status_lock);
  worker_status.patch_version = version;
}

std::wstring GetPatchVersion() {
  std::lock_guard<std::mutex> lock(status_lock);
  return worker_status.patch_version;
}

void FinishWorker(const WorkerReport& report, int code, int32_t final_phase, int files) {
  RunLog("worker done: code %d phase %d files %d", code, static_cast<int>(final_phase), files);
  // The phase goes first: whoever sees running cleared already finds the final phase. The message
  // is posted last, so its handler finds both set.
  worker_status.phase.exchange(final_phase);
  worker_status.running.exchange(false);
  PostMessageW(report.window, report.message, static_cast<WPARAM>(code),
               static_cast<LPARAM>(files));
}

bool PlayAllowed(int32_t phase, bool running, bool game_missing) {
  // An idle worker is not enough: a phase still at kPhaseConnect also refuses.
  return !running && phase != kPhaseConnect && !game_missing;
}

bool PlayAllowedNow() {
  return PlayAllowed(worker_status.phase.load(), worker_status.running.load(),
                     worker_status.game_missing.load());
}

bool TryAgainOffered(int32_t phase, bool running) {
  return !running && (phase == kPhaseOffline || phase == kPhaseBadSig || phase == kPhaseFailed ||
                      phase == kPhaseOlder || phase == kPhaseOutdated);
}
