/*
 * Builds containers byte by byte: old-version headers, version-3 headers and CVT files, each
 * followed by the given bytes, plus a byte pattern for filling banks. The little-endian writers
 * store into space that already exists, so every builder sizes its header first and appends the
 * banks last.
 */
#pragma once
// Containers laid out byte by byte in the tests, independent of the tool's writer.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace yfs::test {

// Writes the low 16 bits little-endian; b must already hold at + 2 bytes, because nothing here
// grows the vector, and higher bits of v are dropped.
inline void Le16At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Le32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// An old-version header with the given stored banks (already in stored form).
inline std::vector<uint8_t> OldContainer(char version, uint8_t scramble, uint16_t sum,
                                         const std::vector<std::vector<uint8_t>>& banks) {
  // Nine or more banks move the data start from 64 to 112. The size table needs 36 + 2n bytes, so
  // 8 banks fit in 64 (52 bytes), but 40 banks need 116, which is past 112.
  const size_t start = banks.size() <= 8 ? 64 : 112;
  // A hostile size table may run past the data start; the header grows to hold it.
  std::vector<uint8_t> b(std::max(start, 36 + 2 * banks.size()), ' ');
  std::memcpy(b.data(), "YARO FILE SYSTEM", 16);
  b[16] = 0;
  b[24] = uint8_t(version);
  b[25] = scramble;
  Le16At(b, 32, sum);
  // The count and each size are cut to 16 bits, so a bank of 0x10000 bytes is listed as 0.
  Le16At(b, 34, uint32_t(banks.size()));
  for (size_t i = 0; i < banks.size(); ++i) Le16At(b, 36 + 2 * i, uint32_t(banks[i].size()));
  for (const auto& bank : banks) b.insert(b.end(), bank.begin(), bank.end());
  return b;
}

// Holds a default for every version-3 header field, so a test sets only the fields it examines.
struct SV3 {
  uint8_t scramble = 0;
  uint8_t key[4] = {};
  uint16_t sum = 0;
  uint8_t ide = 1, atapi = 4, kernel = 7;
  uint32_t stride = 0x8000;
  uint32_t kernelAddress = 0x1234, kernelLength = 0x100;
  std::vector<std::pair<uint32_t, uint32_t>> reserved;
};

inline std::vector<uint8_t> V3Container(const SV3& h, const std::vector<std::vector<uint8_t>>& banks) {
  // The header is 56 fixed bytes, then 4 per bank size and 8 per reserved pair, all zero-filled: 2
  // banks and 1 pair make 72 bytes before the data.
  std::vector<uint8_t> b(56 + 4 * banks.size() + 8 * h.reserved.size(), 0);
  std::memcpy(b.data(), "YARO FILE SYSTEM", 16);
  b[24] = '3';
  b[25] = h.scramble;
  b[26] = h.ide;
  b[27] = h.atapi;
  std::memcpy(b.data() + 28, h.key, 4);
  Le16At(b, 32, h.sum);
  b[34] = h.kernel;
  Le32At(b, 36, uint32_t(banks.size()));
  Le32At(b, 40, h.stride);
  Le32At(b, 44, uint32_t(h.reserved.size()));
  Le32At(b, 48, h.kernelAddress);
  Le32At(b, 52, h.kernelLength);
  for (size_t i = 0; i < banks.size(); ++i) Le32At(b, 56 + 4 * i, uint32_t(banks[i].size()));
  for (size_t i = 0; i < h.reserved.size(); ++i) {
    Le32At(b, 56 + 4 * banks.size() + 8 * i, h.reserved[i].first);
    Le32At(b, 56 + 4 * banks.size() + 8 * i + 4, h.reserved[i].second);
  }
  for (const auto& bank : banks) b.insert(b.end(), bank.begin(), bank.end());
  return b;
}

// A CVT container: big-endian length, the name field, the image, two big-endian trailer words.
inline std::vector<uint8_t> CvtContainer(const std::string& name, const std::vector<uint8_t>& image, uint16_t sum,
                                         uint16_t trailer) {
  // The length counts the name field, the image and the two trailer words, but not its own 4
  // bytes: a 256-byte image gives 36 + 256 + 4 = 296.
  const uint32_t length = uint32_t(36 + image.size() + 4);
  std::vector<uint8_t> b(4 + 36, 0);
  b[0] = uint8_t(length >> 24);
  b[1] = uint8_t(length >> 16);
  b[2] = uint8_t(length >> 8);
  b[3] = uint8_t(length);
  // A name longer than 36 bytes is cut; a shorter one leaves the rest of the field zero.
  std::memcpy(b.data() + 4, name.data(), std::min<size_t>(name.size(), 36));
  b.insert(b.end(), image.begin(), image.end());
  b.push_back(uint8_t(sum >> 8));
  b.push_back(uint8_t(sum));
  b.push_back(uint8_t(trailer >> 8));
  b.push_back(uint8_t(trailer));
  return b;
}

inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  // The i >> 8 term shifts each 256-byte run by one, because 7 * 256 is a multiple of 256: i = 0
  // gives seed and i = 256 gives seed + 1, so the bytes don't repeat every 256.
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7 + (i >> 8));
  return v;
}

}  // namespace yfs::test
