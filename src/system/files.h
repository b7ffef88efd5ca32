#pragma once
// Whole-file reads with a size limit, and writes that never leave a half-written file behind.

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace yfs {

// False with a reason when the file cannot be read or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& data, std::string& error);

// Writes into a temporary file beside the target and renames it over the target, so that the
// target is either the old file or the whole new one. mode gives the permission bits.
bool WriteFileAtomic(const std::string& path, const uint8_t* data, size_t size, mode_t mode, std::string& error);

}  // namespace yfs
