// Runs the launcher's update worker in-process against a test server and
// prints what happened, for the integration tests. A message-only window
// stands in for the main window: every run reports to it with WM_WORKER_DONE,
// and the window layer's repair and relaunch find it as main_window.
//
// Usage: kt_run_worker --base URL [options]
//   --game DIR           game folder (exe_path = DIR\KorvanLauncher.exe); by
//                        default the folder of this program, as the launcher does
//   --lang CODE          interface language of the status texts
//   --repair             start with StartRepair instead of StartWorker
//   --repair-during      call RepairGame right after the start, while running
//   --then-repair        after the first run ends, StartRepair and wait again
//   --cancel-at P:F:B    set cancel_requested once phase P, current_file >= F
//                        and bytes_done >= B are seen together
//   --relaunch           call Relaunch on completion code 4
//   --trace-phases       print "at_phase=P" as soon as each phase is seen, so a
//                        process killed mid-run still tells how far it got
//   --manifest-deadline MS  lower the connect phase's overall deadline
//   --receive-wait MS    lower the bound on each wait for body data
//   --now SECONDS        judge release records at this Unix time, not the clock's
//   --timeout SECONDS    give up waiting for the run (default 120; the tests
//                        pass one that fits the transfer they start)
//   --transfers N        files fetched at once instead of the build's setting
//   --free-bytes N       the game folder's drive has N bytes free, whatever it really has
// Prints one "key=value" line per fact, UTF-8:
//   done=CODE files=N hashed=N saves=N ms=N   one per WM_WORKER_DONE, in order,
//                              with the files hashed, cache saves and duration of that run
//   silent=1                   the run's thread ended without a message
//   window_destroyed=1         the window went away (Relaunch)
//   phase= running= current= count= done_bytes= total= status= version= game_missing=
//   hashed=N, hashed_file=PATH per file hashed, cache_saves=N (of the last run),
//                              from the counters the driver gives each run
//   peak_working_set= peak_pagefile=   bytes, for the memory benchmark
//   error=TEXT                 why no run could start (exit status 2 or 3)
#include <sodium.h>
#include <windows.h>
// after windows.h, which they need
#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/languages.h"
#include "core/paths.h"
#include "update/disk_space.h"
#include "update/http_client.h"
#include "update/worker.h"
#include "update/worker_status.h"
#include "window/ui_state.h"
#include "window/update_runs.h"

namespace {

// The run in progress counts into these; the second run of --then-repair
// gets them back at zero.
WorkerCounters counters;
std::wstring driver_base_url;  // --base, the server every run of this driver asks
std::vector<std::pair<WPARAM, LPARAM>> completions;
ULONGLONG run_started_ms = 0;
bool window_destroyed = false;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_WORKER_DONE) {
    completions.emplace_back(wparam, lparam);
    std::printf("done=%d files=%d hashed=%u saves=%u ms=%llu\n", static_cast<int>(wparam),
                static_cast<int>(lparam), counters.files_hashed.load(), counters.cache_saves.load(),
                GetTickCount64() - run_started_ms);
    std::fflush(stdout);
    return 0;
  }
  if (message == WM_DESTROY) {
    window_destroyed = true;
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

std::set<DWORD> ThreadIds() {
  std::set<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL ok = Thread32First(snap, &entry); ok; ok = Thread32Next(snap, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  CloseHandle(snap);
  return ids;
}

// Where a thread began, as the system records it: every std::thread begins
// at the runtime's one trampoline, thread-pool threads elsewhere.
void* StartAddressOf(HANDLE thread) {
  using QueryThread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const QueryThread query = reinterpret_cast<QueryThread>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
  constexpr int kThreadQuerySetWin32StartAddress = 9;
  void* address = nullptr;
  if (query) query(thread, kThreadQuerySetWin32StartAddress, &address, sizeof address, nullptr);
  return address;
}

void* ThreadStartOfStdThread() {
  static void* address = nullptr;
  if (!address) std::thread([] { address = StartAddressOf(GetCurrentThread()); }).join();
  return address;
}

// The thread a start created: the one id that was not there before it and
// that began as a std::thread. The run's HTTP calls start thread-pool
// threads of their own, which may outlive the run (one held by a server
// that never stops sending) and are none of the run's.
std::vector<HANDLE> NewThreads(const std::set<DWORD>& before) {
  std::vector<HANDLE> handles;
  for (DWORD id : ThreadIds()) {
    if (before.count(id)) continue;
    HANDLE h = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id);
    if (!h) continue;
    if (StartAddressOf(h) == ThreadStartOfStdThread()) handles.push_back(h);
    else CloseHandle(h);
  }
  return handles;
}

void CloseAll(std::vector<HANDLE>* handles) {
  for (HANDLE h : *handles) CloseHandle(h);
  handles->clear();
}

// The threads alive now, each held open: a held thread keeps its id, so no
// thread started later can take it. A thread that has just ended (the one
// ThreadStartOfStdThread joined) may still be listed for a moment; its id is
// left out, since the run's thread may be given it.
std::set<DWORD> LiveThreadIds(std::vector<HANDLE>* held) {
  std::set<DWORD> ids;
  for (DWORD id : ThreadIds()) {
    HANDLE h = OpenThread(SYNCHRONIZE, FALSE, id);
    if (!h) continue;
    if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
      ids.insert(id);
      held->push_back(h);
    } else {
      CloseHandle(h);
    }
  }
  return ids;
}

bool StartTracked(bool repair, std::vector<HANDLE>* run_threads) {
  CloseAll(run_threads);
  ThreadStartOfStdThread();  // before the snapshot: its thread is no run's
  std::vector<HANDLE> held;
  const std::set<DWORD> before = LiveThreadIds(&held);
  run_started_ms = GetTickCount64();
  const WorkerStart start{.report = WorkerReport{ui.main_window, WM_WORKER_DONE},
                          .counters = &counters,
                          .base_url = driver_base_url};
  bool started;
  if (repair) {
    StartRepair(start);
    started = worker_status.running.load();
  } else {
    started = StartWorker(start);
  }
  *run_threads = NewThreads(before);
  CloseAll(&held);
  return started;
}

// Pumps messages until the count of completions reaches `want`, the window is
// gone, the run's thread has ended (after a cancel), or the deadline passes.
void Pump(size_t want, ULONGLONG deadline, const std::vector<HANDLE>& run_threads, bool stop_on_thread_end) {
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      DispatchMessageW(&msg);
    }
    if (completions.size() >= want || window_destroyed) return;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    if (stop_on_thread_end && !run_threads.empty() &&
        WaitForMultipleObjects(static_cast<DWORD>(run_threads.size()), run_threads.data(), TRUE, 0) ==
            WAIT_OBJECT_0) {
      // The thread is gone; anything it posted is already in the queue.
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      return;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

unsigned long long staged_free_bytes = 0;
bool StagedFreeSpace(uint64_t* free_bytes) {
  *free_bytes = staged_free_bytes;
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (sodium_init() < 0) {
    std::printf("error=sodium_init failed\n");
    return 2;
  }
  std::wstring base, game, lang;
  bool repair = false, repair_during = false, then_repair = false, relaunch = false, trace = false;
  int cancel_phase = -1;
  unsigned cancel_file = 0;
  unsigned long long cancel_bytes = 0;
  double timeout = 120;
  for (int i = 1; i < argc; ++i) {
    const std::wstring flag = argv[i];
    const bool has_value = i + 1 < argc;
    if (flag == L"--base" && has_value) base = argv[++i];
    else if (flag == L"--game" && has_value) game = argv[++i];
    else if (flag == L"--lang" && has_value) lang = argv[++i];
    else if (flag == L"--timeout" && has_value) timeout = _wtof(argv[++i]);
    else if (flag == L"--transfers" && has_value) worker_transfers = static_cast<size_t>(_wtoi(argv[++i]));
    else if (flag == L"--manifest-deadline" && has_value)
      manifest_phase_deadline_ms = static_cast<uint32_t>(_wtoi(argv[++i]));
    else if (flag == L"--receive-wait" && has_value)
      http_receive_wait_ms = static_cast<uint32_t>(_wtoi(argv[++i]));
    else if (flag == L"--now" && has_value)
      release_clock_override = static_cast<int64_t>(_wtoi64(argv[++i]));
    else if (flag == L"--cancel-at" && has_value) {
      if (swscanf(argv[++i], L"%d:%u:%llu", &cancel_phase, &cancel_file, &cancel_bytes) != 3) return 2;
    } else if (flag == L"--repair") repair = true;
    else if (flag == L"--repair-during") repair_during = true;
    else if (flag == L"--then-repair") then_repair = true;
    else if (flag == L"--relaunch") relaunch = true;
    else if (flag == L"--trace-phases") trace = true;
    else if (flag == L"--free-bytes" && has_value) {
      staged_free_bytes = _wcstoui64(argv[++i], nullptr, 10);
      free_space_probe = StagedFreeSpace;
    } else return 2;
  }
  if (base.empty()) return 2;

  if (game.empty()) {
    InitLauncherPaths();
  } else {
    launcher_paths.base_dir = game;
    launcher_paths.exe_path = PathJoin(game, L"KorvanLauncher.exe");
    SetCurrentDirectoryW(game.c_str());
  }
  CreateFolderTree(ConfigDir());
  driver_base_url = base;
  if (!lang.empty()) {
    const int index = LanguageIndexOfCode(lang);
    if (index < 0) return 2;
    current_language.store(index);
  }

  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"KtRunWorker";
  RegisterClassW(&window_class);
  ui.main_window = CreateWindowExW(0, L"KtRunWorker", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   window_class.hInstance, nullptr);
  if (!ui.main_window) {
    std::printf("error=no message window (%lu)\n", GetLastError());
    return 3;
  }

  std::atomic<bool> watching{cancel_phase >= 0 || trace};
  std::thread watcher([&] {
    int traced = -1;
    while (watching.load()) {
      const int phase = worker_status.phase.load();
      if (trace && phase != traced) {
        traced = phase;
        std::printf("at_phase=%d\n", phase);
        std::fflush(stdout);
      }
      if (cancel_phase >= 0 && phase == cancel_phase && worker_status.current_file.load() >= cancel_file &&
          worker_status.bytes_done.load() >= cancel_bytes) {
        worker_status.cancel_requested.store(true);
        return;
      }
      Sleep(1);
    }
  });

  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout * 1000);
  std::vector<HANDLE> run_threads;
  if (!StartTracked(repair, &run_threads)) std::printf("started=0\n");
  if (repair_during) {
    // A run is in progress: a repair request must change nothing.
    ui.shown_progress = 0.5f;
    RepairGame();
    std::printf("repair_during_running=%d\nrepair_during_flag=%d\nrepair_during_progress_kept=%d\n",
                worker_status.running.load() ? 1 : 0, worker_status.repair_requested.load() ? 1 : 0,
                ui.shown_progress == 0.5f ? 1 : 0);
  }
  Pump(1, deadline, run_threads, true);
  if (relaunch && !completions.empty() && completions.back().first == kDoneRelaunch) {
    Relaunch();
    Pump(2, GetTickCount64() + 60000, run_threads, false);
  }
  if (then_repair && completions.size() == 1 && !window_destroyed) {
    counters.files_hashed.store(0);
    counters.cache_saves.store(0);
    counters.hashed_paths.clear();
    std::printf("repair_started=%d\n", StartTracked(true, &run_threads) ? 1 : 0);
    Pump(2, deadline, run_threads, true);
  }
  // After its report the thread only has to return, which takes moments; the
  // bound is for a thread that never does, on however busy a machine.
  const bool ended = run_threads.empty() ||
                     WaitForMultipleObjects(static_cast<DWORD>(run_threads.size()), run_threads.data(),
                                            TRUE, 60000) == WAIT_OBJECT_0;
  if (ended && completions.size() < (then_repair ? 2u : 1u) && !window_destroyed) std::printf("silent=1\n");
  if (!ended) std::printf("timeout=1\n");
  if (window_destroyed) std::printf("window_destroyed=1\n");
  watching.store(false);
  watcher.join();

  std::printf("phase=%d\nrunning=%d\ncancelled=%d\ncurrent=%u\ncount=%u\ndone_bytes=%llu\ntotal=%llu\n",
              static_cast<int>(worker_status.phase.load()), worker_status.running.load() ? 1 : 0,
              worker_status.cancel_requested.load() ? 1 : 0, worker_status.current_file.load(),
              worker_status.file_count.load(),
              static_cast<unsigned long long>(worker_status.bytes_done.load()),
              static_cast<unsigned long long>(worker_status.bytes_total.load()));
  std::printf("status=%s\nversion=%s\n", Utf8(GetStatusText()).c_str(), Utf8(GetPatchVersion()).c_str());
  std::printf("game_missing=%d\n", worker_status.game_missing.load() ? 1 : 0);
  std::printf("hashed=%u\ncache_saves=%u\n", counters.files_hashed.load(),
              counters.cache_saves.load());
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
    std::printf("peak_working_set=%llu\npeak_pagefile=%llu\n",
                static_cast<unsigned long long>(memory.PeakWorkingSetSize),
                static_cast<unsigned long long>(memory.PeakPagefileUsage));
  if (ended)
    for (const std::wstring& f : counters.hashed_paths)
      std::printf("hashed_file=%s\n", Utf8(f).c_str());
  std::fflush(stdout);
  CloseAll(&run_threads);
  if (!window_destroyed) DestroyWindow(ui.main_window);
  // A cancelled run may still sit in a receive wait; do not wait for it.
  ExitProcess(0);
}
