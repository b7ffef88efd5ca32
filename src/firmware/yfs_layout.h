#pragma once
// Where each field of a YFS container header lies, for the reader and the writer alike.
// Numbers are little-endian; the header begins with the magic text.

#include <cstddef>

namespace yfs::yfs_layout {

constexpr size_t kMagic = 0;      // "YARO FILE SYSTEM", 16 bytes
constexpr size_t kMagicEnd = 16;  // a zero byte
constexpr size_t kPadding = 17;   // blanks up to the version
constexpr size_t kPaddingLength = 7;
constexpr size_t kVersion = 24;       // ' ', '1', '2' or '3'
constexpr size_t kScramble = 25;      // non-zero: the banks are scrambled
constexpr size_t kIdeFlashType = 26;  // version 3
constexpr size_t kAtapiFlashType = 27;
constexpr size_t kKey = 28;  // 4 bytes; the bank key is made of them
constexpr size_t kKeyLength = 4;
constexpr size_t kCheckSum = 32;  // 16 bits

// Versions ' ', '1' and '2': a 16-bit bank count and a table of 16-bit bank sizes; the banks
// begin at 64, or at 112 when there are more than 8.
constexpr size_t kOldBankCount = 34;
constexpr size_t kOldSizeTable = 36;
constexpr size_t kOldSizeWidth = 2;
constexpr size_t kOldShortTableBanks = 8;
constexpr size_t kOldShortDataStart = 64;
constexpr size_t kOldLongDataStart = 112;

// Version 3: 32-bit fields, then a table of 32-bit bank sizes and one of reserved ranges
// (address, length) right after the fixed header.
constexpr size_t kKernelType = 34;
constexpr size_t kBankCount = 36;
constexpr size_t kStride = 40;
constexpr size_t kReservedCount = 44;
constexpr size_t kKernelBlockAddress = 48;
constexpr size_t kKernelBlockLength = 52;
constexpr size_t kSizeWidth = 4;
constexpr size_t kReservedWidth = 8;  // address, then length

}  // namespace yfs::yfs_layout
