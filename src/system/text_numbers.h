#pragma once
// Numbers, ranges and line ends in the texts users write (command lines, drive files,
// parameter files), and hexadecimal in the texts the program writes. One reading everywhere:
// decimal, or hexadecimal after "0x"; no sign, no blanks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yfs {

std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t max);

struct SAddressLength {
  uint32_t address = 0;
  uint32_t length = 0;
};
// "ADDRESS:LENGTH", each a number of 32 bits.
std::optional<SAddressLength> ParseAddressLength(std::string_view text);

// One or two hexadecimal digits, without "0x" (sense bytes: "5/24/00").
std::optional<uint8_t> ParseHexByte(std::string_view text);

// Upper-case hexadecimal with at least `digits` digits, without "0x".
std::string HexText(uint64_t value, int digits);

// LF line ends become CR LF (the parameter text reader splits at CR LF only); CR LF stays.
std::string WithCrLf(std::string_view text);

}  // namespace yfs
