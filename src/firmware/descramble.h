#pragma once
// The bank descrambler of YFS containers. The routine is its own inverse, so the same calls
// scramble banks when containers are produced.

#include <cstddef>
#include <cstdint>

namespace yfs {

constexpr uint8_t kScramblePositionMultiplier = 0x3B;  // M
constexpr uint8_t kScrambleStateMultiplier = 0x2D;     // F
constexpr uint8_t kScrambleSeedAddend = 0x02;          // C

// Method 2: a starting state given by the container's key.
void DescrambleBank(uint8_t* bytes, size_t count, uint8_t state);
// Method 1: the starting state is the bank's first stored byte plus C, so a descrambled bank
// always begins with C.
void DescrambleBankSeeded(uint8_t* bytes, size_t count);
// The key of method 2 from a version-'3' header (at least 32 bytes).
uint8_t GetBankKey(const uint8_t* header);

}  // namespace yfs
