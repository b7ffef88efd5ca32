#pragma once
// The firmware containers: YFS (header versions ' ', '1', '2', '3') and the in-memory CVT
// container, and the reader that unpacks them into a firmware image.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yfs {

constexpr char kYfsMagic[] = "YARO FILE SYSTEM";
constexpr size_t kYfsMagicLength = 16;
constexpr char kCvtSignature[] = "Philips";
constexpr size_t kCvtHeaderLength = 40;  // length word and name field in front of the image
constexpr size_t kCvtNameField = 36;
constexpr uint32_t kOldBankStride = 65536;
constexpr size_t kOldMaxBanks = 38;
constexpr size_t kV3HeaderLength = 56;
// A few hostile header bytes must not make the program allocate gigabytes.
constexpr uint32_t kMaxImageLength = 64u << 20;
// The header with its bank and reserved-block tables; with the image it bounds a container file,
// so every container the reader accepts can also be loaded from a file.
constexpr uint32_t kMaxHeaderLength = 1u << 20;
constexpr size_t kMaxContainerFile = size_t{kMaxImageLength} + kMaxHeaderLength;

struct SYFSReserveBlock {
  uint32_t Address = 0;
  uint32_t Length = 0;
  bool operator==(const SYFSReserveBlock&) const = default;
};

struct SYFSParameter {
  uint16_t HeaderCheckSum = 0;
  uint16_t CvtTrailerWord = 0;
  uint8_t IdeFlashType = 0;
  uint8_t AtapiFlashType = 0;
  uint8_t AtapiFlashKernelType = 0;
  std::vector<SYFSReserveBlock> ReservedBlocks;
  uint32_t MaxBankSize = 0;
  std::vector<uint32_t> BankSizes;
  uint32_t KernelBlockAddress = 0;
  uint32_t KernelBlockLength = 0;
  std::string CvtName;
  bool operator==(const SYFSParameter&) const = default;
};

// The unpacked firmware: exactly the bytes of the flash ROM image.
using FirmwareImage = std::vector<uint8_t>;

// The two fixed reserved ranges of the old header versions.
inline const std::vector<SYFSReserveBlock> kOldReservedBlocks = {{0x1FD00, 0x300}, {0x2F800, 0x800}};

bool IsCVT(const uint8_t* bytes, size_t size);
// The image length a container unpacks into (for CVT: the length word L, image L - 40);
// 0 when the bytes hold no usable container.
uint32_t GetYFSLength(const uint8_t* bytes, size_t size);
// Unpacks into image, which must have the length GetYFSLength measured (less 40 for CVT) and
// be zero. On false neither the record nor the image is touched.
bool ReadYFS(const uint8_t* bytes, size_t size, SYFSParameter& param, uint8_t* image, size_t imageLength);

// Why a container is refused, in one line; empty when it is read.
std::string DescribeContainerProblem(const uint8_t* bytes, size_t size);

// The image length ReadYFS expects for a container that GetYFSLength measured.
inline size_t ImageLengthFor(const uint8_t* bytes, size_t size, uint32_t measured) {
  return IsCVT(bytes, size) ? (measured >= kCvtHeaderLength ? measured - kCvtHeaderLength : 0) : measured;
}

}  // namespace yfs
