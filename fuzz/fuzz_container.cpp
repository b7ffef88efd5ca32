// The container reader with everything that reads an unpacked image.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/buffer.h"
#include "firmware/container_load.h"
#include "firmware/firmware.h"
#include "firmware/yfs.h"

namespace {

void ReadOne(const uint8_t* data, size_t size) {
  using namespace yfs;
  (void)DescribeContainerProblem(data, size);
  const uint32_t measured = GetYFSLength(data, size);
  if (measured == 0) return;
  FirmwareImage image(ImageLengthFor(data, size, measured), 0);
  SYFSParameter param;
  if (!ReadYFS(data, size, param, image.data(), image.size())) return;
  (void)GetCheckSum(image.data(), image.size());
  (void)GetModelName(image.data(), image.size());
  (void)GetVersion(image.data(), image.size());
  (void)GetDateCode(image.data(), image.size());
  (void)GetHardwareID(image.data(), image.size());
  (void)CheckImage(image.data(), image.size(), param, true, true, {"YARO    KVD-M227Q4      "});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOne(data, size);
  // The loader the window and the tool share, which also takes the bytes as a CVT file.
  yfs::SLoadedContainer loaded;
  std::string why;
  (void)yfs::LoadContainer(std::vector<uint8_t>(data, data + size), loaded, why);
  // The same bytes as a CVT file, the way a loaded file is wrapped.
  if (size >= 7 && size < (1u << 20)) {
    const auto wrapped = yfs::WrapCvtFile(data, static_cast<uint32_t>(size));
    ReadOne(wrapped.data(), wrapped.size());
  }
  return 0;
}
