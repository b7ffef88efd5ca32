#pragma once
// The drive file: one section [Drive N] per simulated drive, key=value lines.

#include <optional>
#include <string>
#include <vector>

#include "sim/sim_config.h"

namespace yfs {

// Reads the drives of a drive text; paths are taken relative to baseDir. On a malformed text
// returns nothing and says why in error.
std::optional<std::vector<SSimDriveConfig>> ParseDriveText(const std::string& text, const std::string& baseDir,
                                                           std::string& error);
std::optional<std::vector<SSimDriveConfig>> LoadDriveFile(const std::string& path, std::string& error);

// A number in decimal or 0x hexadecimal that fits 32 bits; nothing for anything else.
std::optional<uint32_t> ParseSimNumber(const std::string& text);
// Every key a drive file may hold, in the order the reader takes them.
std::vector<std::string> DriveFileKeys();

}  // namespace yfs
