#pragma once
// The complete check of a published patch folder that `verify` prints and
// that the release commands rely on before they serve a folder.
#include <cstddef>
#include <cstdint>
#include <string>

struct VerifyOptions {
  bool print_problems = true;  // each problem as a "problem: " line on standard output
  bool show_progress = true;   // the hashing meter on standard error
  bool allow_development = false;  // launchers with the development key or a local URL pass
};

struct VerifyOutcome {
  size_t problems = 0;
  size_t warnings = 0;  // news and links faults: the launcher falls back, nothing is refused
  size_t files = 0;     // entries of a manifest that parsed
  uint64_t bytes = 0;   // their listed sizes, summed
  std::string version;  // the manifest's version line, empty without one
  std::string open_error;
};

// False only when the folder cannot be opened (open_error says why); every
// other fault is counted in problems, and the folder verifies when that is 0.
bool VerifyPatchFolder(const std::string& patch_dir, const std::string& public_hex,
                       const VerifyOptions& options, VerifyOutcome* outcome);
