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

bool ReadParameterTextFile(const std::string& path, std::vector<uint8_t>& buffer, std::string& error) {
  std::vector<uint8_t> text;
  // Read a little past the buffer, so that a text the conversion makes too long is told as such.
  if (!ReadWholeFile(path, size_t{2} * kParameterBufferCapacity, text, error)) return false;
  buffer.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 0) {
      error = path + ": a parameter text holds no zero byte";
      return false;
    }
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) buffer.push_back('\r');
    buffer.push_back(text[i]);
  }
  // A text that fills the whole area is read over the whole area, without a closing zero.
  if (buffer.size() > kParameterBufferCapacity) {
    error = path + ": too long for the parameter buffer (" + std::to_string(kParameterBufferCapacity) + " bytes)";
    return false;
  }
  buffer.push_back(0);
  return true;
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
  loaded.cvt = loaded.cvt || IsCVT(c.data(), c.size());
  const uint32_t measured = GetYFSLength(c.data(), c.size());
  loaded.image.assign(ImageLengthFor(c.data(), c.size(), measured), 0);
  if (!ReadYFS(c.data(), c.size(), loaded.param, loaded.image.data(), loaded.image.size())) {
    error = path + ": the container cannot be read";
    return false;
  }
  return true;
}

}  // namespace yfs::tool
