#include "app/texts.h"

#include <cstdio>

#include "drive/winfunc.h"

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

namespace {

std::string FlashBankLine(int bank, int address) {
  char line[64];
  std::snprintf(line, sizeof line, "Flash Bank: %d Address: %04Xh", bank, address);
  return line;
}

std::string CvtFailureText(uint8_t key, uint8_t asc, uint8_t ascq) {
  char text[64];
  std::snprintf(text, sizeof text, "Firmware update failure (%02X:%02X:%02X)", key, asc, ascq);
  return text;
}

std::string FlashEndTimeoutText(int drive) {
  return "Drive " + std::to_string(drive) + " did not come back within " + std::to_string(kFlashEndLimitMs / 60000) +
         " minutes after flashing";
}

std::string FlashRefusalText(const SFlashRefusal& r) {
  const std::string bank = "bank " + std::to_string(r.bank);
  std::string why;
  switch (r.why) {
    case SFlashRefusal::EWhy::TooManyBanks:
      why = std::to_string(r.amount) + " banks, more than the 256 a bank number can name";
      break;
    case SFlashRefusal::EWhy::EmptyBank:
      why = bank + " is empty";
      break;
    case SFlashRefusal::EWhy::BankTooLarge:
      why = bank + " holds " + std::to_string(r.amount) + " bytes, more than one write carries";
      break;
    case SFlashRefusal::EWhy::BankPastImage:
      why = bank + " lies past the image";
      break;
    case SFlashRefusal::EWhy::TooManyWrites:
      why = "the image needs " + std::to_string(r.amount) + " bank writes, more than the 256 a bank number can name";
      break;
  }
  return "The firmware cannot be written: " + why + ". Nothing was written.";
}

const SFlashTexts kFlashTexts = {
    "WARNING !!!",         kWaitOneMinuteLine,   "Flashing is processing...", FlashBankLine,
    "Read ROM Data",       "Checksum verifying", "Verification finished",     "Flash failed !",
    kFlashVerifyErrorText, CvtFailureText,       FlashEndTimeoutText,         DriveNotReadyText,
    FlashRefusalText,
};

}  // namespace

const SFlashTexts& FlashTexts() { return kFlashTexts; }

std::string DriveNotReadyText(int drive) {
  return "Drive " + std::to_string(drive) + " did not become ready within " + std::to_string(kReadyLimitMs / 1000) +
         " seconds";
}

std::string DescribeVerifyResult(const SVerifyResult& r) {
  char text[160];
  if (r.verified) return "verified";
  if (r.byChecksum) {
    if (r.driveGone) return "the drive did not come back to be asked for its checksum";
    if (!r.checksumAnswered) return "the drive did not answer the checksum command";
    std::snprintf(text, sizeof text, "the drive's checksum is %04X, the image's %04X", r.driveChecksum,
                  r.expectedChecksum);
    return text;
  }
  if (r.readFailed) return "the flash ROM could not be read back";
  std::snprintf(text, sizeof text, "first difference at 0x%zX; %zu of %zu bytes differ", r.firstDifference.value_or(0),
                r.differingBytes, r.compared);
  return text;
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
