#include "firmware/descramble.h"

namespace yfs {

void DescrambleBank(uint8_t* bytes, size_t count, uint8_t state) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t position = static_cast<uint8_t>((i % 8) * kScramblePositionMultiplier);
    bytes[i] = static_cast<uint8_t>(state + position - bytes[i]);
    if (i % 8 == 7) state = static_cast<uint8_t>(state * kScrambleStateMultiplier);
  }
}

void DescrambleBankSeeded(uint8_t* bytes, size_t count) {
  if (count == 0) return;
  DescrambleBank(bytes, count, static_cast<uint8_t>(bytes[0] + kScrambleSeedAddend));
}

uint8_t GetBankKey(const uint8_t* header) {
  return static_cast<uint8_t>((header[29] - header[30]) * header[28] + header[31]);
}

}  // namespace yfs
