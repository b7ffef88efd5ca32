#include "container_file.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "firmware/buffer.h"
#include "system/files.h"
#include "system/text_numbers.h"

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
  if (std::find(text.begin(), text.end(), 0) != text.end()) {
    error = path + ": a parameter text holds no zero byte";
    return false;
  }
  const std::string withCrLf = WithCrLf(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  buffer.assign(withCrLf.begin(), withCrLf.end());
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
  std::string why;
  if (LoadContainer(std::move(file), loaded, why) != EContainerLoad::kLoaded) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace yfs::tool
