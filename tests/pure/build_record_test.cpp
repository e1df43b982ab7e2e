/*
 * Checks that a key and a patch URL can be read back out of a Windows executable image, and that a
 * malformed image is refused with a telling reason. The tests build images in memory with the
 * fake-executable helpers and pass them to FindBuildRecord, or pass bare record bytes to
 * ParseBuildRecord. Both answer with an empty string on success and a problem text otherwise.
 */
#include "core/build_record.h"

#include <gtest/gtest.h>

#include <string>

#include "core/build_config.h"
#include "support/fake_executable.h"

namespace {

const std::string kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kUrl = "https://patch.example.com/game/patch/";

// Overwrites in place, so the record keeps its length and only the chosen field is wrong. The
// key's 64 digits start at offset 32 and end at 96, which puts offset 100 inside the URL.
std::string Damaged(size_t offset, std::string bytes) {
  std::string record = RecordBytes(kKey, kUrl);
  record.replace(offset, bytes.size(), bytes);
  return record;
}

std::string Word(uint32_t value) {
  std::string out(4, '\0');
  PutFakeWord(out, 0, value);
  return out;
}

TEST(BuildRecord, LauncherImageGivesBackItsKeyAndUrl) {
  BuildRecord record;
  EXPECT_EQ(FindBuildRecord(FakeLauncher(kKey, kUrl), &record), "");
  EXPECT_EQ(record.key_hex, kKey);
  EXPECT_EQ(record.base_url, kUrl);

  // The scheme's 8 bytes and the closing path's 7 make up the 15 subtracted, so this URL sits
  // exactly at the limit.
  const std::string longest =
      "https://" + std::string(kMaxBuildRecordUrlBytes - 15, 'a') + "/patch/";
  EXPECT_EQ(FindBuildRecord(FakeLauncher(kKey, longest), &record), "");
  EXPECT_EQ(record.base_url, longest);
}

TEST(BuildRecord, RecordOfThisBuildHoldsItsSettings) {
  BuildRecord record;
  const std::string bytes = RecordBytes(KORVAN_PATCH_PUBLIC_KEY_HEX, KORVAN_PATCH_BASE_URL);
  EXPECT_EQ(ParseBuildRecord(bytes, &record), "");
  EXPECT_EQ(record.key_hex, KORVAN_PATCH_PUBLIC_KEY_HEX);
  EXPECT_EQ(record.base_url, KORVAN_PATCH_BASE_URL);
}

struct BadImage {
  const char* what;
  std::string image;
  const char* problem;  // part of the reader's answer
};

TEST(BuildRecord, AnythingButOneWholeRecordIsRefusedWithTheReason) {
  const std::string good = FakeLauncher(kKey, kUrl);
  std::string bad_pe = good;
  bad_pe[64] = 'X';
  std::string far_pe = good;
  // The word at 0x3C is the offset of the PE header. With a value this close to the 32-bit limit,
  // adding 24 in 32-bit arithmetic would wrap to 8 and seem to lie inside the file.
  PutFakeWord(far_pe, 0x3C, 0xFFFFFFF0u);
  std::string many_sections = good;
  PutFakeWord(many_sections, 64 + 6, 0xFFFF, 2);
  std::string beyond_end = good;
  // From the PE header at 64, skip 24 bytes of signature and file header, 240 of optional header
  // and the first 40-byte section entry; the raw offset is 20 bytes into the second.
  PutFakeWord(beyond_end, 64 + 24 + 240 + 40 + 20, 0x7FFFFFF0u);  // raw offset of .korvan
  const BadImage cases[] = {
      {"empty file", "", "not a Windows executable"},
      {"text file", "#!/bin/sh\necho launcher\n" + std::string(100, ' '),
       "not a Windows executable"},
      {"no PE signature", bad_pe, "not a Windows executable"},
      {"PE offset past the end", far_pe, "not a Windows executable"},
      {"section table past the end", many_sections, "not a Windows executable"},
      {"cut inside the headers", good.substr(0, 200), "not a Windows executable"},
      {"no record section", FakeExecutable({{".text", "code"}, {".data", "data"}}),
       "carries no build record"},
      {"similar section name", FakeExecutable({{".korvan2", RecordBytes(kKey, kUrl)}}),
       "carries no build record"},
      {"two record sections",
       FakeExecutable({{".korvan", RecordBytes(kKey, kUrl)}, {".korvan", RecordBytes(kKey, kUrl)}}),
       "2 build record sections"},
      {"record section too small",
       FakeExecutable({{".korvan", RecordBytes(kKey, kUrl).substr(0, 500)}}), "too small"},
      {"record past the end of the file", beyond_end, "too small"},
      {"wrong magic", FakeExecutable({{".korvan", Damaged(0, "korvan")}}), "does not start with"},
      {"later format", FakeExecutable({{".korvan", Damaged(16, Word(2))}}), "format version 2"},
      {"short key", FakeExecutable({{".korvan", Damaged(20, Word(63))}}), "impossible lengths"},
      {"no URL", FakeExecutable({{".korvan", Damaged(24, Word(0))}}), "impossible lengths"},
      {"URL longer than its field", FakeExecutable({{".korvan", Damaged(24, Word(929))}}),
       "impossible lengths"},
      {"reserved word set", FakeExecutable({{".korvan", Damaged(28, Word(1))}}),
       "impossible lengths"},
      {"upper-case key", FakeExecutable({{".korvan", Damaged(32, "ABCDEF")}}), "lowercase hex"},
      {"space in the URL", FakeExecutable({{".korvan", Damaged(100, " ")}}), "non-printable"},
      {"bytes after the URL", FakeExecutable({{".korvan", Damaged(1000, "x")}}), "after the URL"},
  };
  for (const BadImage& c : cases) {
    BuildRecord record;
    // An image accepted by mistake gives an empty answer, which cannot contain the expected text,
    // so it fails here as well.
    EXPECT_NE(FindBuildRecord(c.image, &record).find(c.problem), std::string::npos)
        << c.what << ": " << FindBuildRecord(c.image, &record);
    // A refusal must not leave a half-read key in the caller's record.
    EXPECT_EQ(record.key_hex, "") << c.what;
  }
}

}  // namespace
