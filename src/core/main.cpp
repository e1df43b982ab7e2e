/*
 * Hands the Windows entry call to RunLauncher and returns its result.
 */
#include <windows.h>

#include "core/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  return RunLauncher(instance, show_command);
}
