#pragma once
// Reading a container file as a user hands it to the tool.

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/yfs.h"

namespace yfs::tool {

// A file larger than the largest image is refused before it is read into memory.
constexpr size_t kMaxContainerFile = kMaxImageLength;

struct SLoadedContainer {
  bool cvt = false;
  std::vector<uint8_t> container;  // for CVT: the wrapped file
  SYFSParameter param;
  FirmwareImage image;
};

// A file that begins with "Philips" is a CVT file, any other a YFS container. False with one
// line of reason for anything that cannot be read.
bool LoadContainerFile(const std::string& path, SLoadedContainer& loaded, std::string& error);

int Fail(const std::string& message);
// A usage error: one line on standard error, exit code 2.
int Usage(const std::string& message);

}  // namespace yfs::tool
