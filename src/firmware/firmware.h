#pragma once
// Identity texts and checksums of a firmware image. Nothing here reads outside the image: a
// field that would lie outside it gives an empty text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/yfs.h"

namespace yfs {

uint16_t GetCheckSum(const uint8_t* bytes, size_t count);
std::vector<size_t> FindInquiryTemplates(const uint8_t* image, size_t length);
std::vector<size_t> FindHardwareIDMarks(const uint8_t* image, size_t length);
std::string GetModelName(const uint8_t* image, size_t length);
std::string GetVersion(const uint8_t* image, size_t length);
std::string GetDateCode(const uint8_t* image, size_t length);
std::string GetHardwareID(const uint8_t* image, size_t length);

// Sets the reserved ranges to zero, as far as they lie inside the bytes.
void ZeroReservedBlocks(std::vector<uint8_t>& bytes, const std::vector<SYFSReserveBlock>& reserved);

// Why an image does not fit: the application says it in its own words.
enum class EImageCheck { kFits, kCheckSumDiffers, kModelNotAvailable };

EImageCheck CheckImage(const uint8_t* image, size_t length, const SYFSParameter& param, bool checkSum,
                       bool availableModel, const std::vector<std::string>& availableModelNames);

}  // namespace yfs
