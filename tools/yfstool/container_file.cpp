#include "container_file.h"

#include <cstring>
#include <iostream>

#include "firmware/buffer.h"
#include "system/files.h"

namespace yfs::tool {

int Fail(const std::string& message) {
  std::cerr << "yfstool: " << message << '\n';
  return 1;
}

int Usage(const std::string& message) {
  Fail(message);
  return 2;
}

bool LoadContainerFile(const std::string& path, SLoadedContainer& loaded, std::string& error) {
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, kMaxContainerFile, file, error)) return false;
  loaded.cvt = file.size() >= 7 && std::memcmp(file.data(), kCvtSignature, 7) == 0;
  if (loaded.cvt) {
    // A name field, trailer words and at least one byte of image.
    if (file.size() <= kCvtHeaderLength) {
      error = path + ": a CVT file of " + std::to_string(file.size()) + " bytes holds no image (41 bytes at least)";
      return false;
    }
    loaded.container = WrapCvtFile(file.data(), static_cast<uint32_t>(file.size()));
  } else {
    loaded.container = std::move(file);
  }
  const auto& c = loaded.container;
  const std::string problem = DescribeContainerProblem(c.data(), c.size());
  if (!problem.empty()) {
    error = path + ": " + problem;
    return false;
  }
  const uint32_t measured = GetYFSLength(c.data(), c.size());
  loaded.image.assign(ImageLengthFor(c.data(), c.size(), measured), 0);
  if (!ReadYFS(c.data(), c.size(), loaded.param, loaded.image.data(), loaded.image.size())) {
    error = path + ": the container cannot be read";
    return false;
  }
  return true;
}

}  // namespace yfs::tool
