#include <windows.h>

#include "core/startup.h"

// The window comes with its own change; until then the process ends after
// the single-instance check.
int RunInterface(HINSTANCE, int, HANDLE instance_mutex) {
  if (instance_mutex) CloseHandle(instance_mutex);
  return 0;
}
