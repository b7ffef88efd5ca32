/*
 * Tests DescrambleBank, DescrambleBankSeeded and GetBankKey byte by byte against
 * kScrambleStateMultiplier, kScramblePositionMultiplier and kScrambleSeedAddend.
 */
#include <gtest/gtest.h>

#include "container_builder.h"
#include "firmware/descramble.h"

namespace yfs {
namespace {

TEST(Descrambler, IsItsOwnInverseForAnyLength) {
  // The lengths lie around the 8-byte step and include zero; descrambling twice must restore the
  // input, while the check that the bytes changed is made only for more than one byte.
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 64u, 1001u}) {
    const auto plain = test::Pattern(n, 0x11);
    auto bytes = plain;
    DescrambleBank(bytes.data(), n, 0x9C);
    if (n > 1) {
      EXPECT_NE(bytes, plain);
    }
    DescrambleBank(bytes.data(), n, 0x9C);
    EXPECT_EQ(bytes, plain) << n;
  }
}

TEST(Descrambler, StateStepsAfterEveryEighthByte) {
  std::vector<uint8_t> zeros(24, 0);
  const uint8_t s = 0x10;
  DescrambleBank(zeros.data(), zeros.size(), s);
  const uint8_t s1 = uint8_t(s * kScrambleStateMultiplier);
  const uint8_t s2 = uint8_t(s1 * kScrambleStateMultiplier);
  // On zero input each output byte is the key stream itself: byte i of a group of eight is the
  // state plus i times the position multiplier.
  EXPECT_EQ(zeros[0], s);
  EXPECT_EQ(zeros[7], uint8_t(s + 7 * kScramblePositionMultiplier));
  EXPECT_EQ(zeros[8], s1);  // the ninth byte uses the state times F once
  EXPECT_EQ(zeros[15], uint8_t(s1 + 7 * kScramblePositionMultiplier));
  EXPECT_EQ(zeros[16], s2);
  // A byte is subtracted from the key stream, not added.
  std::vector<uint8_t> one = {0x01};
  DescrambleBank(one.data(), 1, s);
  // 0x10 - 0x01 gives 0x0F.
  EXPECT_EQ(one[0], uint8_t(s - 1));
}

TEST(Descrambler, MethodOneAlwaysYieldsTheSeedAddendFirst) {
  for (uint8_t first : {0x00, 0x7F, 0xFF}) {
    auto bank = test::Pattern(40, 0x33);
    bank[0] = first;
    auto expected = bank;
    // The seeded form is the plain form with seed first + addend, so byte 0 becomes (first +
    // addend) - first, the addend.
    DescrambleBank(expected.data(), expected.size(), uint8_t(first + kScrambleSeedAddend));
    DescrambleBankSeeded(bank.data(), bank.size());
    EXPECT_EQ(bank[0], kScrambleSeedAddend);
    EXPECT_EQ(bank, expected);
  }
  std::vector<uint8_t> empty;
  DescrambleBankSeeded(empty.data(), 0);
}

TEST(Descrambler, KeyFormula) {
  uint8_t header[32] = {};
  header[28] = 0x07;
  header[29] = 0x50;
  header[30] = 0x20;
  header[31] = 0x09;
  // (0x50 - 0x20) * 7 + 9 = 345, which wraps to 0x59.
  EXPECT_EQ(GetBankKey(header), uint8_t((0x50 - 0x20) * 7 + 9));
  header[30] = 0x50;  // equal bytes 29 and 30: byte 31 itself
  header[28] = 0xEE;
  EXPECT_EQ(GetBankKey(header), 0x09);
  header[29] = 0x00;
  header[30] = 0x01;
  header[28] = 0x03;
  // (0x00 - 0x01) * 3 + 9 = 6.
  EXPECT_EQ(GetBankKey(header), uint8_t(-3 + 9));  // wraps modulo 256
}

}  // namespace
}  // namespace yfs
