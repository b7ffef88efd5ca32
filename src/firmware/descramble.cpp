/*
 * Applies the byte-wise bank transform: each byte becomes the state plus a position term minus the
 * byte, with the state multiplied by F after every group of eight.
 */
#include "firmware/descramble.h"

#include "firmware/yfs_layout.h"

namespace yfs {

namespace {
constexpr uint8_t Position(size_t j) { return static_cast<uint8_t>(j * kScramblePositionMultiplier); }
}  // namespace

void DescrambleBank(uint8_t* bytes, size_t count, uint8_t state) {
  // Whole groups of eight share one state; the inner loop has no branch and vectorises.
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // Since s - (s - b) equals b, running the same call twice restores the bytes.
    for (size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<uint8_t>(state + Position(j) - bytes[i + j]);
    state = static_cast<uint8_t>(state * kScrambleStateMultiplier);
  }
  // The tail restarts its positions at 0 with the last state.
  for (size_t j = 0; i + j < count; ++j) bytes[i + j] = static_cast<uint8_t>(state + Position(j) - bytes[i + j]);
}

void DescrambleBankSeeded(uint8_t* bytes, size_t count) {
  if (count == 0) return;
  DescrambleBank(bytes, count, static_cast<uint8_t>(bytes[0] + kScrambleSeedAddend));
}

uint8_t GetBankKey(const uint8_t* header) {
  const uint8_t* key = header + yfs_layout::kKey;
  return static_cast<uint8_t>((key[1] - key[2]) * key[0] + key[3]);
}

}  // namespace yfs
