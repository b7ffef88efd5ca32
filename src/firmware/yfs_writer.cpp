/*
 * Builds containers from a raw image, the inverse of the reader. PackYFS checks the length, takes
 * the given checksum or the image's own, and hands the work to PackOld for versions ' ', '1' and
 * '2' or to PackV3 for '3'. Both size out first and then fill it, with PutCommonHead writing the
 * fields they share. The finished container then goes through the reader's
 * DescribeContainerProblem, so nothing the reader would refuse is returned. PackCvtFile lays out a
 * 36-byte name field, the image and two big-endian trailer words.
 */
#include "firmware/yfs_writer.h"

#include <cstring>

#include "firmware/bytes.h"
#include "firmware/descramble.h"
#include "firmware/firmware.h"
#include "firmware/yfs_layout.h"
#include "system/text_numbers.h"

namespace yfs {

namespace {

namespace L = yfs_layout;

std::string Hex(unsigned value) { return "0x" + HexText(value, 2); }

// out must already be sized past the checksum at 32; the key bytes and version-specific fields are
// left to the caller.
void PutCommonHead(std::vector<uint8_t>& out, char version, uint8_t scramble, uint16_t checkSum) {
  std::memcpy(out.data() + L::kMagic, kYfsMagic, kYfsMagicLength);
  out[L::kMagicEnd] = 0;
  std::memset(out.data() + L::kPadding, ' ', L::kPaddingLength);
  out[L::kVersion] = static_cast<uint8_t>(version);
  out[L::kScramble] = scramble;
  PutLe16(out.data() + L::kCheckSum, checkSum);
}

bool PackOld(const uint8_t* image, size_t length, const SPackOptions& o, uint16_t sum, std::vector<uint8_t>& out,
             std::string& error) {
  // Rounds up, so a 65537-byte image needs 2 banks.
  const size_t banks = (length + kOldBankStride - 1) / kOldBankStride;
  if (banks > kOldMaxBanks) {
    error = "an image of " + std::to_string(banks) + " banks does not fit an old header (38 at most)";
    return false;
  }
  std::vector<uint16_t> sizes;
  for (size_t i = 0; i < banks; ++i) {
    const uint8_t* bank = image + i * kOldBankStride;
    // Only the last bank can be shorter than the stride.
    size_t size = std::min<size_t>(kOldBankStride, length - i * kOldBankStride);
    // Stored sizes are 16 bits: trailing zeros are left out, as the reader puts them back.
    while (size > 0 && bank[size - 1] == 0) --size;
    // Only a full 65536-byte bank whose last byte is non-zero gets here.
    if (size > 0xFFFF) {
      error = "bank " + std::to_string(i) + " ends with a non-zero byte at 0xFFFF, which a 16-bit size cannot carry";
      return false;
    }
    // With method 1, every non-empty bank must begin with kScrambleSeedAddend.
    if (o.scramble && size > 0 && bank[0] != kScrambleSeedAddend) {
      error = "bank " + std::to_string(i) + " begins with " + Hex(bank[0]) +
              "; method 1 can only carry banks that "
              "begin with " +
              Hex(kScrambleSeedAddend);
      return false;
    }
    sizes.push_back(static_cast<uint16_t>(size));
  }
  // The 16-bit size table starts at 36: 8 banks end it at 52, inside 64, and 38 banks end it
  // exactly at 112.
  const size_t dataStart = banks <= L::kOldShortTableBanks ? L::kOldShortDataStart : L::kOldLongDataStart;
  size_t total = dataStart;
  for (auto s : sizes) total += s;
  // Blank fill also covers the gap between the size table and the data start.
  out.assign(total, ' ');
  PutCommonHead(out, o.version, o.scramble ? 1 : 0, sum);
  PutLe16(out.data() + L::kOldBankCount, static_cast<uint16_t>(banks));
  for (size_t i = 0; i < banks; ++i) PutLe16(out.data() + L::kOldSizeTable + L::kOldSizeWidth * i, sizes[i]);
  size_t position = dataStart;
  for (size_t i = 0; i < banks; ++i) {
    uint8_t* stored = out.data() + position;
    std::memcpy(stored, image + i * kOldBankStride, sizes[i]);
    if (o.scramble && sizes[i] > 0) {
      // The stored first byte is free; it fixes the key stream of the bank.
      DescrambleBank(stored, sizes[i], static_cast<uint8_t>(o.key[0] + kScrambleSeedAddend));
    }
    position += sizes[i];
  }
  return true;
}

bool PackV3(const uint8_t* image, size_t length, const SPackOptions& o, uint16_t sum, std::vector<uint8_t>& out,
            std::string& error) {
  // A zero stride would divide by zero in the bank count below.
  if (o.stride == 0) {
    error = "the bank stride must not be 0";
    return false;
  }
  const size_t banks = (length + o.stride - 1) / o.stride;
  // For example, a 1 MiB image with stride 65536 and 2 reserved blocks gives 56 + 4*16 + 8*2 = 136
  // header bytes.
  const size_t tables = kV3HeaderLength + L::kSizeWidth * banks + L::kReservedWidth * o.reserved.size();
  if (tables > kMaxHeaderLength) {
    error = "a header of " + std::to_string(banks) + " banks and " + std::to_string(o.reserved.size()) +
            " reserved blocks is larger than 1 MiB";
    return false;
  }
  out.assign(tables + length, 0);
  PutCommonHead(out, '3', o.scramble ? 2 : 0, sum);
  out[L::kIdeFlashType] = o.ideFlashType;
  out[L::kAtapiFlashType] = o.atapiFlashType;
  std::memcpy(out.data() + L::kKey, o.key.data(), L::kKeyLength);
  out[L::kKernelType] = o.kernelType;
  PutLe32(out.data() + L::kBankCount, static_cast<uint32_t>(banks));
  PutLe32(out.data() + L::kStride, o.stride);
  PutLe32(out.data() + L::kReservedCount, static_cast<uint32_t>(o.reserved.size()));
  PutLe32(out.data() + L::kKernelBlockAddress, o.kernelBlockAddress);
  PutLe32(out.data() + L::kKernelBlockLength, o.kernelBlockLength);
  // GetBankKey reads the header in out, so it must follow the writes of the key and the other
  // fields.
  const uint8_t key = GetBankKey(out.data());
  size_t position = tables;
  for (size_t i = 0; i < banks; ++i) {
    // An image of 100000 bytes with stride 65536 gives banks of 65536 and 34464 bytes.
    const size_t size = std::min<size_t>(o.stride, length - i * o.stride);
    PutLe32(out.data() + kV3HeaderLength + L::kSizeWidth * i, static_cast<uint32_t>(size));
    std::memcpy(out.data() + position, image + i * o.stride, size);
    if (o.scramble) DescrambleBank(out.data() + position, size, key);
    position += size;
  }
  // The reserved table sits right after the bank size table and ends where the bank data begins.
  uint8_t* r = out.data() + kV3HeaderLength + L::kSizeWidth * banks;
  for (size_t i = 0; i < o.reserved.size(); ++i) {
    PutLe32(r + L::kReservedWidth * i, o.reserved[i].Address);
    PutLe32(r + L::kReservedWidth * i + 4, o.reserved[i].Length);
  }
  return true;
}

}  // namespace

bool PackYFS(const uint8_t* image, size_t length, const SPackOptions& options, std::vector<uint8_t>& out,
             std::string& error) {
  if (length == 0) {
    error = "the image is empty";
    return false;
  }
  if (length > kMaxImageLength) {
    error = "the image is larger than 64 MiB";
    return false;
  }
  const uint16_t sum = options.checkSum.value_or(GetCheckSum(image, length));
  bool packed = false;
  switch (options.version) {
    case '3':
      packed = PackV3(image, length, options, sum, out, error);
      break;
    case ' ':
    case '1':
    case '2':
      packed = PackOld(image, length, options, sum, out, error);
      break;
    default:
      error = "header version must be ' ', '1', '2' or '3'";
      return false;
  }
  if (!packed) return false;
  // Whatever the reader would refuse is refused here, in the reader's own words.
  const std::string problem = DescribeContainerProblem(out.data(), out.size());
  if (!problem.empty()) {
    error = "the container would not read back: " + problem;
    // Clearing out means a refused container never reaches the caller half-valid.
    out.clear();
    return false;
  }
  return true;
}

bool PackCvtFile(const uint8_t* image, size_t length, const std::string& name, std::optional<uint16_t> checkSum,
                 uint16_t trailerWord, std::vector<uint8_t>& out, std::string& error) {
  // rfind at position 0 tests the prefix; 35 characters at most leave at least one zero byte in
  // the 36-byte field.
  if (name.rfind(kCvtSignature, 0) != 0 || name.size() > kCvtNameField - 1) {
    error = "a CVT name begins with \"Philips\" and has at most 35 characters";
    return false;
  }
  if (length > kMaxImageLength) {
    error = "the image is larger than 64 MiB";
    return false;
  }
  // Zero fill pads the name field; unlike PackYFS an empty image is accepted here, giving a
  // 40-byte file.
  out.assign(kCvtNameField + length + 4, 0);
  std::memcpy(out.data(), name.data(), name.size());
  if (length) std::memcpy(out.data() + kCvtNameField, image, length);
  // The trailer words are big-endian, unlike the little-endian YFS header.
  PutBe16(out.data() + kCvtNameField + length, checkSum.value_or(GetCheckSum(image, length)));
  PutBe16(out.data() + kCvtNameField + length + 2, trailerWord);
  return true;
}

}  // namespace yfs
