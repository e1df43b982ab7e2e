// Prints HashFile's digest of each file named on the command line, one
// "DIGEST PATH" line per file (the path as given), so the tests can compare
// the launcher's digest with sha256sum's under every code path the CPU
// detection can choose.
//
//   kt_hash_files FILE...
#include <cstdio>
#include <string>

#include "support/standalone_context.h"
#include "update/file_hash.h"

int wmain(int argc, wchar_t** argv) {
  StandaloneContext run;
  for (int i = 1; i < argc; ++i) {
    std::string hex;
    if (!HashFile(run.context, argv[i], &hex)) return 1;
    std::printf("%s %ls\n", hex.c_str(), argv[i]);
  }
  return 0;
}
