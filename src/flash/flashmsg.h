#pragma once
// The result-message table and its silent switch.

#include <array>
#include <optional>
#include <string>

namespace yfs {

// The text of a container whose flash type names no method, wherever it is said.
constexpr const char* kAtapiFlashNotSupportedText = "Atapi Flash not support!";

// A step's failure: a text to show, or none when the step passed. In silent mode the text is
// empty and still a failure.
using TFailure = std::optional<std::string>;

enum EFlashMessage {
  kLoadFileError = 0,
  kCheckSumError = 1,
  kHardwareIdError = 2,
  kModelNameError = 3,
  kVersionIsNew = 4,
  kDriveUnavailable = 5,
  kAtapiError = 6,
  kNewFirmwareError = 7,
  kAtapiFlashNotSupported = 8,
  kIdeFlashNotSupported = 9,
  kFlashVerifyError = 10,
  kOtherDrivesError = 11,
};

struct TFlashMessages {
  std::array<std::string, 12> texts;
  const std::string& operator[](EFlashMessage slot) const { return texts[slot]; }
};

void SelectFlashMessages(TFlashMessages& messages, bool silent);

}  // namespace yfs
