/*
 * Checks the reader and writer of a small three-line text that names a manifest and its signature,
 * each by a 64-digit hash and a size. ParseEntryObject fills a PatchEntry or returns false, and
 * EntryObjectText turns the entry back into the same bytes. The constants at the top are shared by
 * the tests: one accepted text is read and written back, variations of it are refused, and last
 * the largest sizes are tried.
 */
#include "update/entry_object.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kA(64, 'a');
// Differs from kA, so a parser that filled both fields from the same line would be caught; it is
// still 63 + 1 = 64 lower-case hex digits.
const std::string kB = std::string(63, '0') + "f";
const std::string kGood = "KORVAN-ENTRY 1\nmanifest " + kA + " 812\nsignature " + kB + " 129\n";

TEST(EntryObject, ReadsTheThreeLines) {
  PatchEntry entry;
  ASSERT_TRUE(ParseEntryObject(kGood, &entry));
  EXPECT_EQ(entry.manifest.hash, kA);
  EXPECT_EQ(entry.manifest.size, 812u);
  EXPECT_EQ(entry.signature.hash, kB);
  EXPECT_EQ(entry.signature.size, 129u);
  EXPECT_EQ(EntryObjectText(entry), kGood);
  EXPECT_EQ(ObjectPath(kA), "objects/" + kA);
}

// Anything but the one spelling is refused: the launcher then falls back to
// manifest.txt, so a lenient reading would gain nothing and hide mistakes.
TEST(EntryObject, RefusesEveryOtherSpelling) {
  // Accepted lines for the cases below: where one is used as it is, the refusal has to come from
  // the rest of the text.
  const std::string m = "manifest " + kA + " 812\n";
  const std::string s = "signature " + kB + " 129\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"header only", "KORVAN-ENTRY 1\n"},
      {"another version", "KORVAN-ENTRY 2\n" + m + s},
      {"CR LF header", "KORVAN-ENTRY 1\r\n" + m + s},
      {"CR LF line", "KORVAN-ENTRY 1\n" + m + "signature " + kB + " 129\r\n"},
      {"no final LF", kGood.substr(0, kGood.size() - 1)},
      {"blank line after", kGood + "\n"},
      {"extra line", kGood + "comment\n"},
      {"lines swapped", "KORVAN-ENTRY 1\n" + s + m},
      {"signature missing", "KORVAN-ENTRY 1\n" + m},
      {"byte-order mark", "\xEF\xBB\xBFKORVAN-ENTRY 1\n" + m + s},
      {"upper-case digest", "KORVAN-ENTRY 1\nmanifest " + std::string(64, 'A') + " 812\n" + s},
      {"63 digits", "KORVAN-ENTRY 1\nmanifest " + kA.substr(1) + " 812\n" + s},
      {"65 digits", "KORVAN-ENTRY 1\nmanifest " + kA + "a 812\n" + s},
      {"two spaces", "KORVAN-ENTRY 1\nmanifest  " + kA + " 812\n" + s},
      {"no size", "KORVAN-ENTRY 1\nmanifest " + kA + "\n" + s},
      {"empty size", "KORVAN-ENTRY 1\nmanifest " + kA + " \n" + s},
      {"size zero", "KORVAN-ENTRY 1\nmanifest " + kA + " 0\n" + s},
      {"leading zero", "KORVAN-ENTRY 1\nmanifest " + kA + " 0812\n" + s},
      {"sign", "KORVAN-ENTRY 1\nmanifest " + kA + " +812\n" + s},
      {"trailing space", "KORVAN-ENTRY 1\nmanifest " + kA + " 812 \n" + s},
      {"manifest over its cap", "KORVAN-ENTRY 1\nmanifest " + kA + " 4194305\n" + s},
      {"signature over its cap", "KORVAN-ENTRY 1\n" + m + "signature " + kB + " 1025\n"},
      {"size past 64 bits", "KORVAN-ENTRY 1\nmanifest " + kA + " 99999999999999999999\n" + s},
      {"key without space", "KORVAN-ENTRY 1\nmanifest" + kA + " 812\n" + s},
      {"NUL inside", "KORVAN-ENTRY 1\n" + m + "signature " + kB + " " + std::string("12\0" "9\n", 4)},
  };
  for (const auto& c : cases) {
    PatchEntry entry;
    EXPECT_FALSE(ParseEntryObject(c.text, &entry)) << c.name;
  }
}

// Sizes equal to the limits must pass: 4194304 for the manifest and 1024 for the signature. The
// table above refuses 4194305 and 1025, so the two tests together pin each limit to a single
// value.
TEST(EntryObject, SizesUpToTheCapsAreRead) {
  PatchEntry entry;
  ASSERT_TRUE(ParseEntryObject(
      "KORVAN-ENTRY 1\nmanifest " + kA + " 4194304\nsignature " + kB + " 1024\n", &entry));
  EXPECT_EQ(entry.manifest.size, 4194304u);
  EXPECT_EQ(entry.signature.size, 1024u);
}

}  // namespace
