/*
 * Checks which signature texts, manifest bytes and key texts the manifest verification accepts. A
 * fixture loads the test key and signs one small manifest before each of its tests, which then
 * vary one input and keep the others. Most checks pass the key explicitly, so they hold whichever
 * key the build trusts; the built-in key is tested only when it is the test key.
 */
#include "update/signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "support/test_key.h"

namespace {

const std::string kManifest =
    "KORVAN-PATCH 1\nversion 1\nfile " + std::string(64, 'a') + " 3 a.txt\n";

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char can hold.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

class ManifestSignature : public testing::Test {
 protected:
  void SetUp() override {
    key_ = LoadTestSigningKey();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
    // unloaded key.
    ASSERT_TRUE(key_.loaded) << "tests/keys/test_patch_key.secret not readable";
    sig_ = SignHex(key_, kManifest);
  }
  TestSigningKey key_;
  std::string sig_;
};

TEST_F(ManifestSignature, BuiltInKeyIsTheTestKeysPublicHalf) {
  if (key_.public_hex != PatchPublicKey)
    GTEST_SKIP() << "this build trusts another key: " << PatchPublicKey;
  EXPECT_EQ(std::strlen(PatchPublicKey), 64u);
  EXPECT_TRUE(VerifyManifestSignature(kManifest, sig_));
}

TEST_F(ManifestSignature, SignatureTexts) {
  struct SigCase {
    const char* name;
    std::string text;
    bool ok;
  };
  const std::string lower = sig_;
  // Only LF, CR and space may follow the digits; a tab or NUL may not. A colon in place of a digit
  // keeps the length at 128, so a length check alone would miss it, and it comes right after 9 in
  // ASCII. The changed digit becomes 1 if it was 0 and otherwise 0, so it really differs.
  const SigCase cases[] = {
      {"128 digits", lower, true},
      {"LF", lower + "\n", true},
      {"CR LF", lower + "\r\n", true},
      {"run of LF CR space", lower + " \r\n \n\n  ", true},
      {"upper-case", Upper(lower), true},
      {"mixed case", Upper(lower.substr(0, 64)) + lower.substr(64), true},
      {"leading space", " " + lower, false},
      {"leading LF", "\n" + lower, false},
      {"trailing tab", lower + "\t", false},
      {"trailing NUL", lower + std::string(1, '\0'), false},
      {"126 digits", lower.substr(0, 126), false},
      {"127 digits", lower.substr(0, 127), false},
      {"130 digits", lower + "00", false},
      {"colon inserted", lower.substr(0, 64) + ":" + lower.substr(64), false},
      {"colon replacing a digit", lower.substr(0, 64) + ":" + lower.substr(65), false},
      {"space between digits", lower.substr(0, 64) + " " + lower.substr(64), false},
      {"prefix", "ed25519:" + lower, false},
      {"0x prefix", "0x" + lower, false},
      {"second line", lower + "\nabc\n", false},
      {"second signature", lower + "\n" + lower + "\n", false},
      {"empty", "", false},
      {"only newline", "\n", false},
      {"one digit changed", lower.substr(0, 10) + (lower[10] == '0' ? "1" : "0") + lower.substr(11),
       false},
      {"other manifest's signature", SignHex(key_, kManifest + "#"), false},
  };
  for (const SigCase& c : cases) {
    EXPECT_EQ(VerifyManifestSignatureWithKey(kManifest, c.text, key_.public_hex), c.ok) << c.name;
    if (key_.public_hex == PatchPublicKey) {
      EXPECT_EQ(VerifyManifestSignature(kManifest, c.text), c.ok) << c.name;
    }
  }
}

// What is signed is the body byte for byte: nothing is trimmed or normalised.
TEST_F(ManifestSignature, AnyChangedManifestByteFails) {
  std::string no_final_newline = kManifest;
  no_final_newline.pop_back();
  std::string crlf = kManifest;
  crlf.replace(crlf.find('\n'), 1, "\r\n");
  std::string flipped = kManifest;
  // Index 20 is the o of "version"; flipping its lowest bit makes it n, so the length stays the
  // same.
  flipped[20] ^= 0x01;
  const std::string manifests[] = {kManifest + "\n", no_final_newline, crlf, flipped,
                                   "\xEF\xBB\xBF" + kManifest, kManifest.substr(1), ""};
  for (const std::string& changed : manifests) {
    EXPECT_FALSE(VerifyManifestSignatureWithKey(changed, sig_, key_.public_hex)) << changed;
  }
  // The unchanged manifest still verifies, which ties the refusals above to the changed bytes.
  EXPECT_TRUE(VerifyManifestSignatureWithKey(kManifest, sig_, key_.public_hex));
}

TEST_F(ManifestSignature, KeyTexts) {
  std::string other = key_.public_hex;
  other[0] = other[0] == '0' ? '1' : '0';
  EXPECT_FALSE(VerifyManifestSignatureWithKey(kManifest, sig_, other));
  EXPECT_FALSE(VerifyManifestSignatureWithKey(kManifest, sig_, key_.public_hex.substr(0, 62)));
  EXPECT_FALSE(VerifyManifestSignatureWithKey(kManifest, sig_, key_.public_hex + "00"));
  // Unlike a signature text, a key text may not end in a newline.
  EXPECT_FALSE(VerifyManifestSignatureWithKey(kManifest, sig_, key_.public_hex + "\n"));
  EXPECT_FALSE(VerifyManifestSignatureWithKey(kManifest, sig_, ""));
}

TEST(DecodeSignatureText, GivesTheSignatureBytes) {
  std::string text;
  for (int i = 0; i < 64; ++i) {
    char pair[3];
    // The largest value is 63 * 3 = 189, or BD, so each one fits a byte and two digits. Small ones
    // such as 0F also test the leading zero.
    std::snprintf(pair, sizeof pair, "%02X", i * 3);
    text += pair;
  }
  unsigned char signature[kSignatureBytes] = {};
  ASSERT_TRUE(DecodeSignatureText(text + "\r\n", signature));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(signature[i], i * 3) << i;
}

}  // namespace
