#include "app/texts.h"

namespace yfs {

namespace {
const std::array<std::string, 12> kTexts = {
    "Load file error!",
    "Check sum error!",
    "Hardware ID error!",
    "Model name error!",
    "Drive firmware version is new!",
    "This drive is unavailble!",
    "Atapi error!",
    "New firmware error!",
    kAtapiFlashNotSupportedText,
    "IDE Flash not support!",
    kFlashVerifyErrorText,
    "\n\nUnable to update firmware! The action might be corrupt by other ODD drives.\nPlease disconnect other ODD "
    "drives "
    "and then execute again.\n",
};
}  // namespace

void SelectFlashMessages(TFlashMessages& messages, bool silent) {
  for (size_t i = 0; i < kTexts.size(); ++i) messages.texts[i] = silent ? std::string() : kTexts[i];
}

std::string SelectedDriveText(int drive) { return "Selected Drive Index : " + std::to_string(drive); }
std::string DefaultDriveText(int drive) { return "Default Drive Index : " + std::to_string(drive); }

TFailure ImageCheckText(EImageCheck check, const TFlashMessages& messages) {
  switch (check) {
    case EImageCheck::kFits:
      return std::nullopt;
    case EImageCheck::kCheckSumDiffers:
      return messages[kCheckSumError];
    case EImageCheck::kModelNotAvailable:
      return messages[kDriveUnavailable];
  }
  return messages[kDriveUnavailable];
}

TFailure EmbeddedLoadText(EEmbeddedLoad load) {
  switch (load) {
    case EEmbeddedLoad::kLoaded:
      return std::nullopt;
    case EEmbeddedLoad::kCvtLengthInvalid:
      return std::string(kCvtLengthFailText);
    case EEmbeddedLoad::kNoCvtInside:
      return std::string(kNoCvtInsideText);
    case EEmbeddedLoad::kNoYfsInside:
      return std::string(kNoYfsInsideText);
  }
  return std::string(kNoYfsInsideText);
}

}  // namespace yfs
