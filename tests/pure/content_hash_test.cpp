/*
 * Pins the hex and SHA-256 helpers to known answers, then checks that the incremental stream
 * agrees with the one-shot hash. A stream goes through Sha256Begin, any number of Sha256Add calls
 * and one Sha256FinishHex, and each round here starts a new one.
 */
#include "update/content_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(ToHex, TwoLowercaseDigitsPerByteHighNibbleFirst) {
  // 0x0F must keep its leading zero and become 0f, or the text would no longer be two digits per
  // byte.
  const unsigned char bytes[] = {0x00, 0xAB, 0xFF, 0x10, 0x0F};
  EXPECT_EQ(ToHex(bytes, 3), "00abff");
  EXPECT_EQ(ToHex(bytes, 5), "00abff100f");
  EXPECT_EQ(ToHex(bytes, 0), "");
}

TEST(Sha256Hex, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), kEmptySha256Hex);
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The published test vectors of two blocks and of a million bytes.
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Sha256Hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
                      "klmnopqrlmnopqrsmnopqrstnopqrstu"),
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
  EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  EXPECT_EQ(Sha256Hex(std::string("a\0b", 3)),
            Sha256Hex(std::string("a\0b", 3)));  // NULs are data, not terminators
  // A hash that stopped at the NUL would see only the letter a in both inputs and give equal
  // digests.
  EXPECT_NE(Sha256Hex(std::string("a\0b", 3)), Sha256Hex("a"));
}

// The download feeds blocks of whatever size the server sends; any split of
// the same bytes must give the one-shot digest.
TEST(Sha256Stream, AnySplitGivesTheOneShotDigest) {
  std::string data(200000, '\0');
  uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  const std::string expected = Sha256Hex(data);
  // SHA-256 works on 64-byte blocks: 63 and 65 leave a remainder to carry into the next call, 64
  // leaves none, and 262144 exceeds the 200000 bytes, so everything goes in at once.
  for (const size_t block : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{4096},
                             size_t{262144}}) {
    Sha256Stream stream;
    Sha256Begin(&stream);
    for (size_t at = 0; at < data.size(); at += block)
      Sha256Add(&stream, data.data() + at, std::min(block, data.size() - at));
    EXPECT_EQ(Sha256FinishHex(&stream), expected) << block;
  }
  Sha256Stream empty;
  Sha256Begin(&empty);
  // Adding zero bytes must leave the stream as it was just after Sha256Begin.
  Sha256Add(&empty, data.data(), 0);
  EXPECT_EQ(Sha256FinishHex(&empty), kEmptySha256Hex);
}

}  // namespace
