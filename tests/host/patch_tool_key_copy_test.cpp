// A copy of the secret key in GAME_DIR, in any form it can be written in,
// stops korvan-patch publish with the file named; look-alikes do not.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/tool_harness.h"

namespace {

// Gives the file's whole text, not just the digits, because one case below publishes those exact
// bytes.
std::string KeyFileText() {
  std::string text;
  GetFile(TestSecretKeyPath(), &text);
  return text;
}

// The first 128 characters are 64 bytes of hex. In libsodium's layout the first 64 digits are the
// seed and the last 64 the public half; whatever follows digit 128, such as a line end, is cut
// off.
std::string SecretHex() { return KeyFileText().substr(0, 128); }

std::string SecretBytes() {
  std::string bytes(64, '\0');
  // The three nulls mean that no characters are skipped and no length or end pointer is wanted;
  // 128 digits fill the 64 bytes exactly.
  sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), SecretHex().data(), 128,
                 nullptr, nullptr, nullptr);
  return bytes;
}

// The length libsodium gives counts the terminating NUL: 64 bytes with padding make 88 characters,
// so 89 are reserved and the last is dropped.
std::string Base64(const std::string& bytes, int variant) {
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// The cast to unsigned char matters because toupper is undefined for negative values. The digits 0
// to 9 stay as they are.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The line end follows the last piece too, so 128 digits at width 32 give four complete lines. A
// width of zero would never end the loop.
std::string Wrapped(const std::string& text, size_t width, const std::string& line_end) {
  std::string out;
  for (size_t at = 0; at < text.size(); at += width) out += text.substr(at, width) + line_end;
  return out;
}

// Writes the little-endian byte order mark and then a zero byte after each character, so "ab"
// becomes FF FE 61 00 62 00. That is correct for ASCII text, which is what the hex case passes in.
std::string Utf16(const std::string& text) {
  std::string out = "\xff\xfe";
  for (const char c : text) out += std::string(1, c) + '\0';
  return out;
}

std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  randombytes_buf(bytes.data(), bytes.size());
  return bytes;
}

struct KeyForm {
  const char* what;
  std::string bytes;
  const char* form;  // as the message names it
};

std::vector<KeyForm> KeyForms() {
  const std::string hex = SecretHex();
  const std::string raw = SecretBytes();
  // The seed is enough to derive the whole Ed25519 key pair again, so a copy of these 32 bytes
  // alone must be refused as well.
  const std::string seed = raw.substr(0, 32);
  // Base64 turns three bytes into four characters, so the same key reads differently at each of
  // three offsets; the plain, "x" and "xy" cases cover all three. The read block cases lay the key
  // over offset 1 MiB: the seed has 10 bytes before it and 22 after, the hex 30 digits before and
  // 98 after, so a search of each 1 MiB block by itself would miss them.
  return {
      {"the key file's bytes", KeyFileText(), "as hex digits"},
      {"CR LF line end", hex + "\r\n", "as hex digits"},
      {"no line end", hex, "as hex digits"},
      {"upper-case hex", Upper(hex) + "\n", "as hex digits"},
      {"mixed-case hex", Upper(hex.substr(0, 40)) + hex.substr(40), "as hex digits"},
      {"only the secret half's hex", hex.substr(0, 64), "as hex digits"},
      {"hex wrapped in lines of 32", Wrapped(hex, 32, "\r\n"), "as hex digits"},
      {"hex pairs with spaces", Wrapped(hex, 2, " "), "as hex digits"},
      {"hex as UTF-16 text", Utf16(hex + "\r\n"), "as hex digits"},
      {"hex inside a configuration file", "[server]\nport=7000\nsigning_key = " + Upper(hex) + "\nmode=1\n",
       "as hex digits"},
      {"the raw 64 bytes", raw, "as raw bytes"},
      {"the raw 32-byte seed", seed, "as raw bytes"},
      {"raw bytes inside a large binary", Noise(3 << 20) + raw + Noise(1 << 20), "as raw bytes"},
      {"raw bytes across a read block", Noise((1 << 20) - 10) + seed + Noise(100), "as raw bytes"},
      {"base64 of the 64 bytes", Base64(raw, sodium_base64_VARIANT_ORIGINAL), "in base64"},
      {"base64 of the seed", Base64(seed, sodium_base64_VARIANT_ORIGINAL), "in base64"},
      {"URL-safe base64, no padding", Base64(raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING), "in base64"},
      {"base64 one byte into a stream", Base64("x" + raw + "tail", sodium_base64_VARIANT_ORIGINAL), "in base64"},
      {"base64 two bytes into a stream, wrapped at 76",
       Wrapped(Base64("xy" + raw, sodium_base64_VARIANT_ORIGINAL), 76, "\n"), "in base64"},
      {"hex across a read block", std::string((1 << 20) - 30, '#') + hex + "\n", "as hex digits"},
  };
}

}  // namespace

// All forms go into one publish, which shows that the tool goes on past the first copy and reports
// every file.
TEST(PatchToolKeyCopies, EveryFormOfTheSecretKeyIsRefusedWithTheFileNamed) {
  const std::vector<KeyForm> forms = KeyForms();
  HostTempDir dir;
  ASSERT_TRUE(PutFile(dir / "game/readme.txt", "a game"));
  for (size_t i = 0; i < forms.size(); ++i) {
    ASSERT_TRUE(PutFile(dir / "game/data/form" + std::to_string(i) + ".bin", forms[i].bytes));
  }
  const ToolRun run = RunPatchTool({"publish", dir / "game", dir / "patch", "--key", TestSecretKeyPath()});
  EXPECT_EQ(run.exit_code, 1);
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE(forms[i].what);
    const std::string line = "\"data/form" + std::to_string(i) + ".bin\" is or holds a copy of the secret key file";
    const size_t at = run.err.find(line);
    // This has to be an ASSERT: with npos as the start, the substr below would throw.
    ASSERT_NE(at, std::string::npos) << run.err;
    // The search stops at the end of this file's line, so a form named for another file can't
    // satisfy it.
    EXPECT_EQ(run.err.substr(at, run.err.find('\n', at) - at).find(forms[i].form) != std::string::npos, true)
        << run.err;
  }
  EXPECT_NE(run.err.find(std::to_string(forms.size()) + " file(s) in GAME_DIR hold the secret key; nothing was "
                                                        "published"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(PathExists(dir / "patch"));
  EXPECT_EQ(run.err.find(SecretHex().substr(0, 64)), std::string::npos);  // never in a message
}

TEST(PatchToolKeyCopies, LookAlikesArePublished) {
  const std::string hex = SecretHex();
  // Takes the secret half and changes one digit to another valid one, so the text still looks like
  // a key but can't match.
  std::string one_digit_off = hex.substr(0, 64);
  one_digit_off[20] = one_digit_off[20] == '0' ? '1' : '0';
  // Each entry is close to something the search looks for: the wrong half of the key, a wrong
  // digit, or several megabytes of random bytes.
  const std::vector<std::string> files = {
      hex.substr(64),                                       // the public half, which every launcher carries
      SecretBytes().substr(32),                             // the same, raw
      one_digit_off,                                        // another key
      Noise(4 << 20),
  };
  HostTempDir dir;
  for (size_t i = 0; i < files.size(); ++i) ASSERT_TRUE(PutFile(dir / "game/f" + std::to_string(i), files[i]));
  const ToolRun run = RunPatchTool({"publish", dir / "game", dir / "patch", "--key", TestSecretKeyPath()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
}

TEST(PatchToolKeyCopies, AFileSharedWithThePreviousReleaseIsSearchedToo) {
  // Same size as a file of the previous release, so it is hashed before it
  // is copied: the copy found on that reading still stops the publish.
  HostTempDir dir;
  const std::string hex = SecretHex();
  // The filler is as long as the hex and holds no key, so the first publish succeeds and leaves a
  // release to compare with.
  ASSERT_TRUE(PutFile(dir / "game/keys.txt", std::string(hex.size(), 'k')));
  ASSERT_EQ(RunPatchTool({"publish", dir / "game", dir / "r1", "--key", TestSecretKeyPath()}).exit_code, 0);
  // Name and size stay the same and only the content changes, so a check by size alone would take
  // the file for unchanged.
  ASSERT_TRUE(PutFile(dir / "game/keys.txt", hex));
  const ToolRun run = RunPatchTool(
      {"publish", dir / "game", dir / "r2", "--key", TestSecretKeyPath(), "--against", dir / "r1"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("\"keys.txt\" is or holds a copy of the secret key file"), std::string::npos) << run.err;
  EXPECT_FALSE(PathExists(dir / "r2"));
}
