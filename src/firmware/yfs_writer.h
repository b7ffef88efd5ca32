#pragma once
// Building containers from a raw image: the inverse of the reader, for the container tool,
// the tests and the benchmarks.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "firmware/yfs.h"

namespace yfs {

struct SPackOptions {
  char version = '3';            // ' ', '1', '2' or '3'
  bool scramble = false;         // method 2 for version '3', method 1 for the older ones
  std::array<uint8_t, 4> key{};  // header bytes 28 to 31 (version '3'); key[0] seeds method 1
  uint8_t ideFlashType = 1;
  uint8_t atapiFlashType = 1;
  uint8_t kernelType = 0;
  uint32_t stride = 65536;  // version '3' only
  uint32_t kernelBlockAddress = 0;
  uint32_t kernelBlockLength = 0;
  std::vector<SYFSReserveBlock> reserved;  // version '3' only
  std::optional<uint16_t> checkSum;        // the image's sum when not given
};

// A YFS container of the image; false with a reason when the image cannot be carried.
// An image whose length is not a multiple of the stride reads back padded with zeros to it.
bool PackYFS(const uint8_t* image, size_t length, const SPackOptions& options, std::vector<uint8_t>& out,
             std::string& error);

// A CVT file (not yet wrapped): the name field, the image and the two trailer words.
bool PackCvtFile(const uint8_t* image, size_t length, const std::string& name, std::optional<uint16_t> checkSum,
                 uint16_t trailerWord, std::vector<uint8_t>& out, std::string& error);

}  // namespace yfs
