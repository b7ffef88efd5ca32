#pragma once
// The bytes of a container file as a user hands them over, made into a container: the one
// loader of the window and the command-line tool.

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/yfs.h"

namespace yfs {

struct SLoadedContainer {
  bool cvt = false;                // a CVT file, or a CVT container with its length word: the reader's kind
  std::vector<uint8_t> container;  // for CVT: the wrapped file
  SYFSParameter param;
  FirmwareImage image;
};

enum class EContainerLoad {
  kLoaded,
  kNoImage,     // the header names no image, or none fits the bytes
  kUnreadable,  // a header that names an image the reader cannot take
};

// A file that begins with "Philips" is a CVT file; any other goes to the reader as it is, which
// takes it for a CVT container when its bytes 4 to 10 are "Philips", else for a YFS container.
// Anything but kLoaded comes with one line of reason in `why`.
EContainerLoad LoadContainer(std::vector<uint8_t> file, SLoadedContainer& loaded, std::string& why);

}  // namespace yfs
