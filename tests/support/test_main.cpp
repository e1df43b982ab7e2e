#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 2;
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
#ifdef _WIN32
  // The verdict is printed; what is left is tearing down globals that hold
  // GDI+ pictures and fonts. Under a loaded Wine that teardown has hung a
  // finished test process now and then, turning a pass into a time-out, so
  // the process ends here. The launcher's own exit is covered by the
  // integration tests, which close the real window.
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#endif
  return result;
}
