/*
 * Parses decimal or 0x-prefixed hexadecimal numbers under a bound, address:length pairs and bare
 * hex bytes through one overflow-checked digit loop, and formats upper-case zero-padded hex and
 * CRLF text.
 */
#include "system/text_numbers.h"

#include <cstdio>

namespace yfs {

namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<uint64_t> ParseDigits(std::string_view digits, bool hex, uint64_t max) {
  if (digits.empty()) return std::nullopt;
  const uint64_t base = hex ? 16 : 10;
  uint64_t value = 0;
  for (char c : digits) {
    const int d = DigitValue(c, hex);
    if (d < 0) return std::nullopt;
    // Checked before it can wrap, so that no run of digits comes out small.
    if (value > (max - static_cast<uint64_t>(d)) / base) return std::nullopt;
    value = value * base + static_cast<uint64_t>(d);
  }
  return value;
}

}  // namespace

std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t max) {
  // "0x" alone is not taken as a prefix, so it is parsed as decimal and fails on the 'x'.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return ParseDigits(hex ? text.substr(2) : text, hex, max);
}

std::optional<SAddressLength> ParseAddressLength(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto address = ParseNumber(text.substr(0, colon), UINT32_MAX);
  const auto length = ParseNumber(text.substr(colon + 1), UINT32_MAX);
  if (!address || !length) return std::nullopt;
  return SAddressLength{static_cast<uint32_t>(*address), static_cast<uint32_t>(*length)};
}

std::optional<uint8_t> ParseHexByte(std::string_view text) {
  // At most two hex digits and no prefix; empty text fails in ParseDigits.
  if (text.size() > 2) return std::nullopt;
  const auto value = ParseDigits(text, true, 0xFF);
  if (!value) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

std::string HexText(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // A '\n' already preceded by '\r' is left alone, so text run through twice does not gain
    // doubled carriage returns.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace yfs
