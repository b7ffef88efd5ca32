/*
 * Turns a file's bytes into a loaded container: a bare CVT file is first wrapped behind its length
 * word, then the parser's problem text and the image length choose between kNoImage and
 * kUnreadable, and only a clean header goes to the reader.
 */
#include "firmware/container_load.h"

#include <cstring>

#include "firmware/buffer.h"

namespace yfs {

EContainerLoad LoadContainer(std::vector<uint8_t> file, SLoadedContainer& loaded, std::string& why) {
  const size_t signature = std::strlen(kCvtSignature);
  const bool cvtFile = file.size() >= signature && std::memcmp(file.data(), kCvtSignature, signature) == 0;
  loaded.cvt = cvtFile;
  if (cvtFile) {
    // A name field, trailer words and at least one byte of image.
    if (file.size() <= kCvtHeaderLength) {
      why = "a CVT file of " + std::to_string(file.size()) + " bytes holds no image (41 bytes at least)";
      return EContainerLoad::kNoImage;
    }
    loaded.container = WrapCvtFile(file.data(), static_cast<uint32_t>(file.size()));
  } else {
    loaded.container = std::move(file);
  }
  const auto& c = loaded.container;
  loaded.cvt = cvtFile || IsCVT(c.data(), c.size());
  const std::string problem = DescribeContainerProblem(c.data(), c.size());
  const size_t imageLength = ImageLengthFor(c.data(), c.size(), GetYFSLength(c.data(), c.size()));
  // The missing image is tested before the problem text, so a header naming no image reports
  // kNoImage, with the parser's reason when it has one.
  if (imageLength == 0) {
    why = problem.empty() ? "the container holds no image" : problem;
    return EContainerLoad::kNoImage;
  }
  if (!problem.empty()) {
    why = problem;
    return EContainerLoad::kUnreadable;
  }
  // ReadYFS refuses a buffer of any length other than the parsed image length.
  loaded.image.assign(imageLength, 0);
  if (!ReadYFS(c.data(), c.size(), loaded.param, loaded.image.data(), loaded.image.size())) {
    loaded.image.clear();
    why = "the container cannot be read";
    return EContainerLoad::kUnreadable;
  }
  return EContainerLoad::kLoaded;
}

}  // namespace yfs
