#pragma once
// The parameter set: the embedded parameter text (or the built-in default lines) read into one
// record at start-up.

#include <cstdint>
#include <span>
#include <string>

#include "parameters/paramtext.h"

namespace yfs {

struct SMainParameter {
  bool Updater = false;
  bool ShowCaption = false;
  std::string ProgramName;
  bool ShowVersion = false;
  bool ShowDate = false;
};

struct SArgumentDefault {
  bool s = false, k = false, u = false, i = false;
  int32_t n = 0, a = 0;
  bool y = false, Disable98AutoInsertNotification = false, d = false, g = false, r = false;
};

struct SArgumentEnabled {
  bool s = false, c = false, b = false, h = false, v = false, e = false, k = false, u = false, i = false, n = false,
       a = false, p = false, m = false, o = false, f = false, t = false, y = false,
       Disable98AutoInsertNotification = false, d = false, g = false, r = false;
};

struct SOtherSettings {
  bool CheckSum = false, HardwareID = false, ModelName = false, Version = false, AvailableModel = false,
       FlashProcess = false, Verify = false, ImmediateAtapi = false, WriteNewCode = false, ErasePadRandom = false;
  uint8_t ErasePadChar = 0;
  bool Timer = false;
};

struct SParameter {
  SMainParameter Main;
  SArgumentDefault ArgumentDefault;
  SArgumentEnabled ArgumentEnabled;
  SOtherSettings OtherSettings;
  TLineList AvailableModelNames;
  TLineList Title;
  TLineList FlashHelp;
  TLineList UpdaterHelp;
};

// The 59 built-in default lines.
const TLineList& DefaultParameterLines();

// The text of a parameter buffer's data area: up to its first zero byte, or the whole area;
// empty when the first byte is zero.
std::string ParameterBufferText(std::span<const uint8_t> dataArea);

// Reads the buffer's text, or the default lines when the buffer holds none.
void ReadParameters(SParameter& param, std::span<const uint8_t> parameterBuffer);
// Reads a line list (for a parameter file shown by the tool).
void ReadParameterLines(SParameter& param, const TLineList& lines);
// False when the file cannot be written.
bool WriteDefaultParameterFile(const std::string& path);

}  // namespace yfs
