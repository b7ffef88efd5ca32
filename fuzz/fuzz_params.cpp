// The parameter text reader with its lookups, and the drive file built on it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "parameters/parameters.h"
#include "sim/drive_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace yfs;
  SParameter param;
  std::vector<uint8_t> buffer(data, data + size);
  ReadParameters(param, buffer);
  TLineList lines;
  SplitLines(reinterpret_cast<const char*>(data), size, lines);
  (void)JoinLines(lines);
  (void)GetSectionLines(lines, "Drive 0");
  std::string error;
  (void)ParseDriveText(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent", error);
  return 0;
}
