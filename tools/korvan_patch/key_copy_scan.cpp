#include "key_copy_scan.h"

#include <cstring>
#include <deque>

namespace {

constexpr size_t kShortestCopy = crypto_sign_SEEDBYTES;  // the raw seed; hex and base64 are longer
constexpr int kSkip = -1;   // a byte the form may carry between its letters
constexpr int kReset = -2;  // a byte the form never holds

bool IsFiller(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\0';
}

int HexLetter(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return IsFiller(c) ? kSkip : kReset;
}

// Both alphabets at once: "-" and "_" stand where "+" and "/" do.
int Base64Letter(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return IsFiller(c) ? kSkip : kReset;
}

// An Aho-Corasick automaton over letters 0..letters-1 for the patterns,
// with every transition filled in, then spread over the 256 byte values
// through letter_of. *accepting marks the states that end a pattern.
std::vector<uint8_t> BuildAutomaton(const std::vector<std::vector<int>>& patterns, int letters,
                                    int (*letter_of)(unsigned char), std::vector<bool>* accepting) {
  std::vector<int> go(static_cast<size_t>(letters), -1);
  std::vector<bool> ends(1, false);
  for (const std::vector<int>& pattern : patterns) {
    int state = 0;
    for (const int letter : pattern) {
      int& next = go[static_cast<size_t>(state * letters + letter)];
      if (next < 0) {
        next = static_cast<int>(ends.size());
        ends.push_back(false);
        go.resize(go.size() + static_cast<size_t>(letters), -1);
      }
      state = go[static_cast<size_t>(state * letters + letter)];
    }
    ends[static_cast<size_t>(state)] = true;
  }
  const size_t states = ends.size();
  std::vector<int> fail(states, 0);
  std::deque<int> queue;
  for (int letter = 0; letter < letters; ++letter) {
    int& next = go[static_cast<size_t>(letter)];
    if (next < 0) next = 0;
    else queue.push_back(next);
  }
  while (!queue.empty()) {
    const int state = queue.front();
    queue.pop_front();
    if (ends[static_cast<size_t>(fail[static_cast<size_t>(state)])]) ends[static_cast<size_t>(state)] = true;
    for (int letter = 0; letter < letters; ++letter) {
      int& next = go[static_cast<size_t>(state * letters + letter)];
      const int via_fail = go[static_cast<size_t>(fail[static_cast<size_t>(state)] * letters + letter)];
      if (next < 0) {
        next = via_fail;
      } else {
        fail[static_cast<size_t>(next)] = via_fail;
        queue.push_back(next);
      }
    }
  }
  std::vector<uint8_t> table(states * 256);
  for (size_t state = 0; state < states; ++state) {
    for (int byte = 0; byte < 256; ++byte) {
      const int letter = letter_of(static_cast<unsigned char>(byte));
      const int next = letter == kSkip    ? static_cast<int>(state)
                       : letter == kReset ? 0
                                          : go[state * static_cast<size_t>(letters) + static_cast<size_t>(letter)];
      table[state * 256 + static_cast<size_t>(byte)] = static_cast<uint8_t>(next);
    }
  }
  sodium_memzero(go.data(), go.size() * sizeof go[0]);
  *accepting = ends;
  return table;
}

int RawByte(unsigned char c) { return c; }

bool IsZeroWord(const unsigned char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word == 0;
}

uint8_t OnlyAcceptingState(const std::vector<bool>& accepting) {
  for (size_t state = 0; state < accepting.size(); ++state)
    if (accepting[state]) return static_cast<uint8_t>(state);
  return 0;
}

// The base64 letters that depend on the seed alone when it starts `offset`
// bytes (0 to 2) into a group of three: every 6-bit letter lying wholly
// within the seed's bits.
std::vector<int> Base64Core(const unsigned char (&seed)[crypto_sign_SEEDBYTES], int offset) {
  const int first_bit = 8 * offset;
  const int end_bit = first_bit + 8 * crypto_sign_SEEDBYTES;
  const auto bit = [&](int at) { return (seed[(at - first_bit) / 8] >> (7 - (at - first_bit) % 8)) & 1; };
  std::vector<int> letters;
  for (int start = 0; start + 6 <= end_bit; start += 6) {
    if (start < first_bit) continue;
    int letter = 0;
    for (int k = 0; k < 6; ++k) letter = letter << 1 | bit(start + k);
    letters.push_back(letter);
  }
  return letters;
}

void Wipe(std::vector<int>* letters) { sodium_memzero(letters->data(), letters->size() * sizeof(int)); }

}  // namespace

KeyCopyPatterns::~KeyCopyPatterns() {
  sodium_memzero(raw.data(), raw.size());
  sodium_memzero(hex.data(), hex.size());
  sodium_memzero(base64.data(), base64.size());
}

void MakeKeyCopyPatterns(const unsigned char (&seed)[crypto_sign_SEEDBYTES], KeyCopyPatterns* patterns) {
  std::vector<std::vector<int>> raw(1), hex(1), base64;
  for (const unsigned char byte : seed) {
    raw[0].push_back(byte);
    hex[0].push_back(byte >> 4);
    hex[0].push_back(byte & 15);
  }
  for (int offset = 0; offset < 3; ++offset) base64.push_back(Base64Core(seed, offset));
  std::vector<bool> accepting;
  patterns->raw = BuildAutomaton(raw, 256, RawByte, &accepting);
  patterns->raw_found = OnlyAcceptingState(accepting);
  patterns->hex = BuildAutomaton(hex, 16, HexLetter, &accepting);
  patterns->hex_found = OnlyAcceptingState(accepting);
  patterns->base64 = BuildAutomaton(base64, 64, Base64Letter, &accepting);
  patterns->base64_found.assign(accepting.begin(), accepting.end());
  for (std::vector<int>* letters : {&raw[0], &hex[0], &base64[0], &base64[1], &base64[2]}) Wipe(letters);
  for (int byte = 0; byte < 256; ++byte) {
    const bool starts = patterns->raw[static_cast<size_t>(byte)] != 0 ||
                        patterns->hex[static_cast<size_t>(byte)] != 0 ||
                        patterns->base64[static_cast<size_t>(byte)] != 0;
    patterns->pass[byte] = starts ? 0 : 1;
    const unsigned char c = static_cast<unsigned char>(byte);
    patterns->foreign[byte] = HexLetter(c) == kReset && Base64Letter(c) == kReset ? 1 : 0;
  }
  for (const unsigned char byte : seed) patterns->foreign[byte] = 0;
}

void ScanForKeyCopy(const unsigned char* data, size_t size, KeyCopyScan* scan) {
  if (scan->found) return;
  const KeyCopyPatterns& patterns = *scan->patterns;
  const uint8_t* raw = patterns.raw.data();
  const uint8_t* hex = patterns.hex.data();
  const uint8_t* base64 = patterns.base64.data();
  const uint8_t* pass = patterns.pass;
  const uint8_t* foreign = patterns.foreign;
  const bool zeros_pass = pass[0] != 0;
  size_t r = scan->raw, h = scan->hex, b = scan->base64;
  for (size_t i = 0; i < size;) {
    if ((r | h | b) == 0) {
      // Every automaton at its start, so a copy can only begin at i or
      // later. One beginning within the next kShortestCopy bytes would hold
      // the last of them: a byte there that no form holds rules them all
      // out. Runs of zero bytes (padding) change no state unless the seed
      // begins with one; otherwise only a byte that can begin a copy is
      // stepped. (On real files this branching loop is faster than a
      // branch-free sum of the probes; only uniform noise favours the latter.)
      for (;;) {
        if (i + kShortestCopy <= size && foreign[data[i + kShortestCopy - 1]]) {
          i += kShortestCopy;
        } else if (i + 8 <= size && zeros_pass && IsZeroWord(data + i)) {
          i += 8;
        } else if (i < size && pass[data[i]]) {
          ++i;
        } else {
          break;
        }
      }
      if (i == size) break;
    }
    const size_t c = data[i++];
    r = raw[r * 256 + c];
    h = hex[h * 256 + c];
    b = base64[b * 256 + c];
    if (r == patterns.raw_found) scan->found = "as raw bytes";
    else if (h == patterns.hex_found) scan->found = "as hex digits";
    else if (patterns.base64_found[b]) scan->found = "in base64";
    if (scan->found) break;
  }
  scan->raw = static_cast<uint8_t>(r);
  scan->hex = static_cast<uint8_t>(h);
  scan->base64 = static_cast<uint8_t>(b);
}
