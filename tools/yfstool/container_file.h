#pragma once
// Reading a container file as a user hands it to the tool.

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/yfs.h"

namespace yfs::tool {

struct SLoadedContainer {
  bool cvt = false;                // a CVT file, or a CVT container with its length word: the reader's kind
  std::vector<uint8_t> container;  // for CVT: the wrapped file
  SYFSParameter param;
  FirmwareImage image;
};

// A file that begins with "Philips" is a CVT file; any other goes to the reader as it is, which
// takes it for a CVT container when its bytes 4 to 10 are "Philips", else for a YFS container. False with one
// line of reason for anything that cannot be read.
bool LoadContainerFile(const std::string& path, SLoadedContainer& loaded, std::string& error);

// A parameter text file as packaging stores it: LF-only line ends become CR LF (the reader splits
// at CR LF only), and a text with a zero byte or too long for the parameter buffer is refused.
// The text comes back as the buffer holds it, closed by a zero byte.
bool ReadParameterTextFile(const std::string& path, std::vector<uint8_t>& buffer, std::string& error);

int Fail(const std::string& message);
// A usage error: one line on standard error, exit code 2.
int Usage(const std::string& message);

}  // namespace yfs::tool
