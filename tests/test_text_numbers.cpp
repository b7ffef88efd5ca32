/*
 * Pins the text helpers to fixed tables. ParseNumber takes only bare decimal or 0x/0X hex no
 * larger than the given maximum. ParseAddressLength wants exactly one colon, and ParseHexByte
 * wants one or two hex digits. HexText pads but never truncates, and WithCrLf turns lone line
 * feeds into CR LF.
 */
#include <gtest/gtest.h>

#include "system/text_numbers.h"

namespace yfs {
namespace {

TEST(TextNumbers, NumbersReadTheSameEverywhere) {
  const struct {
    const char* text;
    uint64_t max;
    // An empty optional marks text that must be refused, whatever the maximum.
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", 10, 0},
      {"4096", UINT32_MAX, 4096},
      {"0x1000", UINT32_MAX, 4096},
      {"0XfFfF", 0xFFFF, 0xFFFF},
      {"010", 100, 10},  // decimal, not octal
      {"4294967295", UINT32_MAX, UINT32_MAX},
      {"4294967296", UINT32_MAX, std::nullopt},
      {"0x100000000", UINT32_MAX, std::nullopt},
      {"99999999999999999999999", UINT64_MAX, std::nullopt},  // would wrap
      {"0x10000", 0xFFFF, std::nullopt},
      {"", 10, std::nullopt},
      {"0x", 10, std::nullopt},
      {"-1", UINT64_MAX, std::nullopt},
      {"+1", 10, std::nullopt},
      {" 1", 10, std::nullopt},
      {"1 ", 10, std::nullopt},
      {"12a", 1000, std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(ParseNumber(k.text, k.max), k.value) << '"' << k.text << '"';
}

TEST(TextNumbers, RangesBytesHexAndLineEnds) {
  const auto range = ParseAddressLength("0x200:32");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->address, 0x200u);
  EXPECT_EQ(range->length, 32u);
  // The last case shows the address must fit in 32 bits even when the length is small.
  for (const char* bad : {"0x200", ":32", "0x200:", "1:2:3", "0x100000000:1"}) {
    EXPECT_FALSE(ParseAddressLength(bad)) << bad;
  }

  EXPECT_EQ(ParseHexByte("5"), 0x05);
  EXPECT_EQ(ParseHexByte("Ff"), 0xFF);
  for (const char* bad : {"", "100", "0x5", "g"}) EXPECT_FALSE(ParseHexByte(bad)) << bad;

  EXPECT_EQ(HexText(0xAB, 4), "00AB");
  EXPECT_EQ(HexText(0x12345, 4), "12345");
  EXPECT_EQ(HexText(0, 2), "00");

  EXPECT_EQ(WithCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(WithCrLf("\n"), "\r\n");
  // A lone CR stays as it is, and an existing CR LF pair is not doubled.
  EXPECT_EQ(WithCrLf("\r\r\n"), "\r\r\n");
}

}  // namespace
}  // namespace yfs
