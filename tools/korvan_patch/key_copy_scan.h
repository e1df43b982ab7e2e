#pragma once
// Finds a copy of the secret key in a file's bytes, whatever form it was
// written in, while publish reads the file anyway (to copy and hash it).
//
// What is looked for is the key's 32-byte seed, the half that signs: the
// secret key file and every other writing of the key hold it. Its forms:
//   raw      the 32 bytes (also the start of the raw 64-byte secret key)
//   hex      its 64 digits in either case, with or without white space or
//            NUL bytes between them (line ends, a wrapped key, UTF-16 text)
//   base64   the 40 letters that depend on the seed alone, at each of the
//            three places it can start in a base64 stream, in the standard
//            and the URL-safe alphabet, with white space between them
// Each form is one automaton stepped byte by byte over the stream as it
// comes, block after block, so a copy split across blocks is found too.
// Between copies the bytes are skipped quickly: a byte no form can hold
// rules out every copy that would span it, 32 bytes (the shortest copy) at
// a time, and otherwise only a byte that can begin a form is stepped. The
// public half is not looked for: every launcher carries it.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The automata, built once per publish from the key. They encode the
// secret, so they are wiped when they go.
struct KeyCopyPatterns {
  std::vector<uint8_t> raw;     // state * 256 + byte -> state
  std::vector<uint8_t> hex;
  std::vector<uint8_t> base64;
  uint8_t raw_found = 0, hex_found = 0;  // the accepting state of the first two
  std::vector<uint8_t> base64_found;     // per state of the third (which has three patterns)
  // For the skip between copies, per byte: pass is 1 unless the byte moves
  // some automaton off its first state (it may begin a form); foreign is 1
  // when no form can hold it, so no copy spans it.
  uint8_t pass[256] = {};
  uint8_t foreign[256] = {};
  KeyCopyPatterns() = default;
  KeyCopyPatterns(const KeyCopyPatterns&) = delete;
  KeyCopyPatterns& operator=(const KeyCopyPatterns&) = delete;
  ~KeyCopyPatterns();
};

void MakeKeyCopyPatterns(const unsigned char (&seed)[crypto_sign_SEEDBYTES], KeyCopyPatterns* patterns);

// Where one file's scan stands between its blocks.
struct KeyCopyScan {
  const KeyCopyPatterns* patterns = nullptr;
  uint8_t raw = 0, hex = 0, base64 = 0;
  const char* found = nullptr;  // the form found ("as hex digits", ...), null while none was
};

// Feeds the next block of the file; scan->found is set once a copy is seen.
void ScanForKeyCopy(const unsigned char* data, size_t size, KeyCopyScan* scan);
