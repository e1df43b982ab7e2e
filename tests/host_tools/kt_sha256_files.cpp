// Prints the SHA-256 of each file named on the command line, one
// "DIGEST PATH" line per file, fed to Sha256Stream in blocks of BLOCK bytes
// (first argument), so the tests can compare the publishing tool's digest
// with sha256sum's under every code path the CPU detection can choose.
//
//   kt_sha256_files BLOCK FILE...
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "update/content_hash.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const long block = std::atol(argv[1]);
  if (block <= 0) return 2;
  std::vector<unsigned char> buffer(static_cast<size_t>(block));
  for (int i = 2; i < argc; ++i) {
    std::FILE* file = std::fopen(argv[i], "rb");
    if (file == nullptr) return 1;
    Sha256Stream stream;
    Sha256Begin(&stream);
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
      Sha256Add(&stream, buffer.data(), got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return 1;
    std::printf("%s %s\n", Sha256FinishHex(&stream).c_str(), argv[i]);
  }
  return 0;
}
