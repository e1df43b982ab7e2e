/*
 * Builds worker starts that report to the main window, and closes that window after a relaunch.
 */
#include "window/update_runs.h"

#include "core/build_config.h"
#include "update/self_update.h"
#include "window/ui_state.h"

WorkerStart MainWindowRun() {
  WorkerStart start;
  start.report = WorkerReport{ui.main_window, WM_WORKER_DONE};
  start.base_url = KORVAN_PATCH_BASE_URL_W;
  return start;
}

void RepairGame() {
  // A refused repair leaves the bar of the current run where it stands.
  if (StartRepair(MainWindowRun())) ui.shown_progress = 0;
}

void UpdateAgain() {
  WorkerStart start = MainWindowRun();
  start.name = "try again";
  StartWorker(start);
}

void Relaunch() {
  StartNewLauncher();
  CloseLauncherWindow(ui.main_window);
}
