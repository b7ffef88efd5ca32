#pragma once
// Reading a container file as a user hands it to the tool.

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/container_load.h"

namespace yfs::tool {

// Reads the file and loads it as the window does; false with one line of reason (the path first)
// for anything that cannot be read.
bool LoadContainerFile(const std::string& path, SLoadedContainer& loaded, std::string& error);

// A parameter text file as packaging stores it: LF-only line ends become CR LF (the reader splits
// at CR LF only), and a text with a zero byte or too long for the parameter buffer is refused.
// The text comes back as the buffer holds it, closed by a zero byte.
bool ReadParameterTextFile(const std::string& path, std::vector<uint8_t>& buffer, std::string& error);

int Fail(const std::string& message);
// A usage error: one line on standard error, exit code 2.
int Usage(const std::string& message);

}  // namespace yfs::tool
