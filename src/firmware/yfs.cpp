/*
 * Parses CVT and YFS container headers into a checked layout and reads the image out. ParseLayout
 * treats a container as CVT when the signature follows its four-byte length word, otherwise as a
 * YFS header of version ' ', '1', '2' or '3', and bounds every table and the bank data by the
 * bytes present, so the bank copies in ReadYFS stay inside both buffers. GetYFSLength and
 * DescribeContainerProblem only parse; ReadYFS parses again, fills the parameter record and copies
 * each bank to its place in the caller's buffer, descrambling it when the header asks.
 */
#include "firmware/yfs.h"

#include <cstring>

#include "firmware/bytes.h"
#include "firmware/descramble.h"
#include "firmware/yfs_layout.h"

namespace yfs {

namespace {

namespace L = yfs_layout;

bool IsYfsVersion(uint8_t v) { return v == ' ' || v == '1' || v == '2' || v == '3'; }

// Where everything of a container lies, once every count and size has been checked against
// the bytes that are really there.
struct SLayout {
  bool cvt = false;
  uint32_t cvtLength = 0;
  uint8_t version = 0;
  // Distance between bank starts in the image; the image length is bank count times stride.
  uint32_t stride = 0;
  uint32_t imageLength = 0;
  std::vector<uint32_t> sizes;
  std::vector<SYFSReserveBlock> reserved;
  size_t dataStart = 0;
};

bool Refuse(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

bool ParseCvt(const uint8_t* bytes, size_t size, SLayout& layout, std::string* why) {
  const uint32_t length = Be32(bytes);
  if (length < kCvtHeaderLength) return Refuse(why, "CVT length " + std::to_string(length) + " is below 40");
  // The length word counts the bytes after it, so the trailer words that ReadYFS reads at length
  // and length + 2 end exactly at length + 4; the 64-bit sum keeps a length near 2^32 from
  // wrapping.
  if (static_cast<uint64_t>(length) + 4 > size) {
    return Refuse(why,
                  "CVT length " + std::to_string(length) + " runs past the " + std::to_string(size) + " bytes present");
  }
  if (length - kCvtHeaderLength > kMaxImageLength) return Refuse(why, "CVT image larger than 64 MiB");
  layout.cvt = true;
  layout.cvtLength = length;
  layout.imageLength = length - kCvtHeaderLength;
  return true;
}

bool ParseYfs(const uint8_t* bytes, size_t size, SLayout& layout, std::string* why) {
  if (size <= L::kVersion) return Refuse(why, "too short for a container header");
  layout.version = bytes[L::kVersion];
  if (!IsYfsVersion(layout.version)) {
    return Refuse(why, "header version byte " + std::to_string(layout.version) + " is none of ' ', '1', '2', '3'");
  }
  uint64_t count;
  uint64_t dataStart;
  if (layout.version == '3') {
    if (size < kV3HeaderLength) return Refuse(why, "too short for a version-3 header");
    count = Le32(bytes + L::kBankCount);
    layout.stride = Le32(bytes + L::kStride);
    const uint64_t reserved = Le32(bytes + L::kReservedCount);
    // Counts are 32-bit, so these products fit 64 bits; both tables are bounded before any entry
    // is read.
    const uint64_t tables = kV3HeaderLength + L::kSizeWidth * count + L::kReservedWidth * reserved;
    if (tables > size) return Refuse(why, "bank and reserved-block tables run past the end");
    if (tables > kMaxHeaderLength) return Refuse(why, "bank and reserved-block tables larger than 1 MiB");
    for (uint64_t i = 0; i < count; ++i) layout.sizes.push_back(Le32(bytes + kV3HeaderLength + L::kSizeWidth * i));
    const uint8_t* r = bytes + kV3HeaderLength + L::kSizeWidth * count;
    for (uint64_t i = 0; i < reserved; ++i) {
      const uint8_t* entry = r + L::kReservedWidth * i;
      layout.reserved.push_back({Le32(entry), Le32(entry + 4)});
    }
    dataStart = tables;
  } else {
    if (size < L::kOldSizeTable) return Refuse(why, "too short for a header");
    count = Le16(bytes + L::kOldBankCount);
    if (count > kOldMaxBanks) return Refuse(why, std::to_string(count) + " banks: the size table runs past offset 112");
    if (L::kOldSizeTable + L::kOldSizeWidth * count > size) return Refuse(why, "bank size table runs past the end");
    for (uint64_t i = 0; i < count; ++i) {
      layout.sizes.push_back(Le16(bytes + L::kOldSizeTable + L::kOldSizeWidth * i));
    }
    layout.stride = kOldBankStride;
    // The first bank's offset depends only on the bank count: up to kOldShortTableBanks banks the
    // data starts at one fixed offset, above that at another.
    dataStart = count <= L::kOldShortTableBanks ? L::kOldShortDataStart : L::kOldLongDataStart;
  }
  const uint64_t imageLength = count * layout.stride;
  if (imageLength > UINT32_MAX) return Refuse(why, "bank count times stride does not fit 32 bits");
  if (imageLength > kMaxImageLength) return Refuse(why, "image larger than 64 MiB");
  uint64_t dataLength = 0;
  for (size_t i = 0; i < layout.sizes.size(); ++i) {
    // A bank longer than its stride would spill into the next bank's place in the image.
    if (layout.sizes[i] > layout.stride) {
      return Refuse(why, "bank " + std::to_string(i) + " holds " + std::to_string(layout.sizes[i]) +
                             " bytes, more than its stride " + std::to_string(layout.stride));
    }
    dataLength += layout.sizes[i];
  }
  if (dataStart + dataLength > size) {
    return Refuse(why, "bank data needs " + std::to_string(dataStart + dataLength) + " bytes, only " +
                           std::to_string(size) + " present");
  }
  // Reserved blocks name ranges of the drive's flash ROM, which may be larger than the image:
  // they are kept as stored, and whoever zeroes or skips them stays inside the image.
  layout.dataStart = static_cast<size_t>(dataStart);
  layout.imageLength = static_cast<uint32_t>(imageLength);
  return true;
}

bool ParseLayout(const uint8_t* bytes, size_t size, SLayout& layout, std::string* why) {
  if (IsCVT(bytes, size)) return ParseCvt(bytes, size, layout, why);
  return ParseYfs(bytes, size, layout, why);
}

bool HasMagic(const uint8_t* bytes, size_t size) {
  return size > kYfsMagicLength && std::memcmp(bytes, kYfsMagic, kYfsMagicLength + 1) == 0;
}

}  // namespace

bool IsCVT(const uint8_t* bytes, size_t size) { return size >= 4 + 7 && std::memcmp(bytes + 4, kCvtSignature, 7) == 0; }

uint32_t GetYFSLength(const uint8_t* bytes, size_t size) {
  SLayout layout;
  if (!ParseLayout(bytes, size, layout, nullptr)) return 0;
  // For CVT this is the length word, header included; callers subtract the header themselves.
  return layout.cvt ? layout.cvtLength : layout.imageLength;
}

std::string DescribeContainerProblem(const uint8_t* bytes, size_t size) {
  SLayout layout;
  std::string why;
  if (!ParseLayout(bytes, size, layout, &why)) return why;
  // The magic is checked here and in ReadYFS, not while parsing, so GetYFSLength gives a length
  // for a header without it.
  if (!layout.cvt && !HasMagic(bytes, size)) return "no \"YARO FILE SYSTEM\" magic";
  if (!layout.cvt && layout.imageLength == 0) return "the container holds no bank";
  return {};
}

bool ReadYFS(const uint8_t* bytes, size_t size, SYFSParameter& param, uint8_t* image, size_t imageLength) {
  SLayout layout;
  const bool cvt = IsCVT(bytes, size);
  if (!cvt && !HasMagic(bytes, size)) return false;
  if (!ParseLayout(bytes, size, layout, nullptr)) return false;
  // Any other buffer length is refused; a null image passes only when the image is empty.
  if (imageLength != layout.imageLength || (imageLength > 0 && image == nullptr)) return false;

  if (cvt) {
    // The trailer follows the image: a checksum, then a second word, both big-endian, unlike the
    // YFS fields.
    param.HeaderCheckSum = Be16(bytes + layout.cvtLength);
    param.CvtTrailerWord = Be16(bytes + layout.cvtLength + 2);
    const uint8_t* name = bytes + 4;
    // The name, starting after the length word, is cut at a zero byte and at kCvtNameField - 1
    // bytes.
    size_t nameLength = 0;
    while (nameLength < kCvtNameField - 1 && name[nameLength] != 0) ++nameLength;
    param.CvtName.assign(reinterpret_cast<const char*>(name), nameLength);
    if (imageLength) std::memcpy(image, bytes + kCvtHeaderLength, imageLength);
    return true;
  }

  param.HeaderCheckSum = Le16(bytes + L::kCheckSum);
  const uint8_t scramble = bytes[L::kScramble];
  const bool v3 = layout.version == '3';
  if (v3) {
    param.IdeFlashType = bytes[L::kIdeFlashType];
    param.AtapiFlashType = bytes[L::kAtapiFlashType];
    param.AtapiFlashKernelType = bytes[L::kKernelType];
    param.MaxBankSize = layout.stride;
    param.KernelBlockAddress = Le32(bytes + L::kKernelBlockAddress);
    param.KernelBlockLength = Le32(bytes + L::kKernelBlockLength);
  } else {
    // Older headers carry no flash fields: they get flash type 1, no kernel block, the fixed
    // stride and the fixed reserved list.
    param.IdeFlashType = 1;
    param.AtapiFlashType = 1;
    param.AtapiFlashKernelType = 0;
    param.MaxBankSize = kOldBankStride;
    param.KernelBlockAddress = 0;
    param.KernelBlockLength = 0;
    layout.reserved = kOldReservedBlocks;
  }
  param.ReservedBlocks = layout.reserved;
  param.BankSizes = layout.sizes;

  const uint8_t key = v3 ? GetBankKey(bytes) : 0;
  size_t position = layout.dataStart;
  for (size_t i = 0; i < layout.sizes.size(); ++i) {
    // Banks are packed in the container but stride-spaced in the image: sizes 0x100 and 0x80 with
    // stride 0x200 are read from dataStart and dataStart + 0x100 and land at 0 and 0x200; the
    // bytes between a bank's size and its stride are not written.
    uint8_t* bank = image + i * static_cast<size_t>(layout.stride);
    const size_t bankSize = layout.sizes[i];
    if (bankSize) std::memcpy(bank, bytes + position, bankSize);
    position += bankSize;
    // Method 2 applies only to version 3 and method 1 only to older headers; any other scramble
    // value leaves the bytes as stored.
    if (v3 && scramble == 2) DescrambleBank(bank, bankSize, key);
    if (!v3 && scramble == 1) DescrambleBankSeeded(bank, bankSize);
  }
  return true;
}

}  // namespace yfs
