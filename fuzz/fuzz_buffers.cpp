// Locating the marked buffers in an executable, and start-up reading what they hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "firmware/cvtbuf.h"
#include "parameters/parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace yfs;
  std::span<const uint8_t> file(data, size);
  SEmbeddedData areas;
  std::string error;
  for (const auto& info : kBuffers) {
    const auto offset = FindBufferData(file, info.buffer, error);
    if (!offset) continue;
    const auto area = file.subspan(*offset, info.capacity);
    if (info.buffer == EBuffer::Cvt) areas.cvt = area;
    if (info.buffer == EBuffer::Yfs1) areas.yfs[0] = area;
    if (info.buffer == EBuffer::Yfs2) areas.yfs[1] = area;
    if (info.buffer == EBuffer::Yfs3) areas.yfs[2] = area;
    if (info.buffer == EBuffer::Parameter) areas.parameter = area;
  }
  // Start-up reads whatever areas there are; missing ones read as empty.
  TFirmwareState state;
  (void)LoadEmbeddedFirmware(state, areas);
  SParameter param;
  ReadParameters(param, areas.parameter);

  // The input itself cut into four data areas, so that the reader sees hostile contents often.
  const size_t quarter = size / 4;
  SEmbeddedData direct{file.subspan(0, quarter),
                       {file.subspan(quarter, quarter), file.subspan(2 * quarter, quarter), file.subspan(3 * quarter)},
                       {}};
  TFirmwareState direct_state;
  (void)LoadEmbeddedFirmware(direct_state, direct);
  return 0;
}
