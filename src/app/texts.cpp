/*
 * Holds the program's English texts and hands them out through accessor functions that return
 * static tables. SelectFlashMessages copies the twelve flash failure messages into a
 * TFlashMessages, or blanks them all for silent mode. Formatting functions build the variable
 * lines: bank progress, sense codes, timeouts, refused images, verify results, device access
 * errors and SG transport failures. Function pointers to them are collected in SFlashTexts,
 * SPassThroughTexts and SPlatformTexts. Two switch functions turn image-check and embedded-load
 * results into a TFailure.
 */
#include "app/texts.h"

#include <cstdio>
#include <cstring>

#include "drive/winfunc.h"

namespace yfs {

namespace {
// The position of each text is its message index. ImageCheckText reads entries through named
// indices such as kCheckSumError and kDriveUnavailable, so the order must match them.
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
  // In silent mode every entry becomes an empty string; otherwise each is a copy of the table
  // entry.
  for (size_t i = 0; i < kTexts.size(); ++i) messages.texts[i] = silent ? std::string() : kTexts[i];
}

namespace {

std::string FlashBankLine(int bank, int address) {
  char line[64];
  // Example: bank 2 and address 0x1A give "Flash Bank: 2 Address: 001Ah".
  std::snprintf(line, sizeof line, "Flash Bank: %d Address: %04Xh", bank, address);
  return line;
}

std::string CvtFailureText(uint8_t key, uint8_t asc, uint8_t ascq) {
  char text[64];
  // Example: key 3, asc 0x11 and ascq 0 give "Firmware update failure (03:11:00)".
  std::snprintf(text, sizeof text, "Firmware update failure (%02X:%02X:%02X)", key, asc, ascq);
  return text;
}

std::string FlashEndTimeoutText(int drive) {
  // Integer division drops any part of a minute from the limit shown.
  return "Drive " + std::to_string(drive) + " did not come back within " + std::to_string(kFlashEndLimitMs / 60000) +
         " minutes after flashing";
}

std::string FlashRefusalText(const SFlashRefusal& r) {
  // r.amount is a bank count, a byte size or a write count, depending on r.why.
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

// The initializer is positional, so its order must follow the field order of SFlashTexts.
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
  // The checks run in a fixed order: success first, then the checksum path, where a missing drive
  // is reported before an unanswered command, then the read-back comparison.
  if (r.verified) return "verified";
  if (r.byChecksum) {
    if (r.driveGone) return "the drive did not come back to be asked for its checksum";
    if (!r.checksumAnswered) return "the drive did not answer the checksum command";
    std::snprintf(text, sizeof text, "the drive's checksum is %04X, the image's %04X", r.driveChecksum,
                  r.expectedChecksum);
    return text;
  }
  if (r.readFailed) return "the flash ROM could not be read back";
  // With no recorded difference, value_or(0) prints the offset as 0x0.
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
  // Reached only for a value outside the listed cases, which is reported as an unavailable drive.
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
  // Any unlisted load result is reported as no YFS inside.
  return std::string(kNoYfsInsideText);
}

namespace {

std::string HolderText(const SDriveHolder& holder) {
  // An empty process name gives "another process".
  return holder.process.empty() ? "another process" : "process " + holder.process;
}

std::string OpcodeText(uint8_t opcode) {
  char text[8];
  // Example: opcode 0x3B gives "0x3B".
  std::snprintf(text, sizeof text, "0x%02X", opcode);
  return text;
}

std::string HeldElsewhereText(const std::string& path, const SDriveHolder& holder) {
  return path + " is in use by " + HolderText(holder) + ", which is updating or reading it: not opened";
}

std::string CannotOpenText(const std::string& path, int err) {
  // Uses strerror of the saved errno value, followed by what access is needed.
  return "cannot open " + path + ": " + std::strerror(err) +
         "; read and write access to the device is needed (root, or membership of the group that owns it, usually "
         "cdrom)";
}

std::string NeedsRawIoText(const std::string& path, uint8_t opcode) {
  return "the kernel refused a command to " + path + ": command " + OpcodeText(opcode) +
         " needs the CAP_SYS_RAWIO capability (run as root)";
}

const char* SgOutcomeText(ESgOutcome outcome) {
  switch (outcome) {
    case ESgOutcome::Ok:
      return "completed";
    case ESgOutcome::OsError:
      return "the system call failed";
    case ESgOutcome::HostError:
      return "host adapter error";
    case ESgOutcome::DriverError:
      return "driver error";
    case ESgOutcome::StatusError:
      return "SCSI status error";
    case ESgOutcome::SenseError:
      return "the drive reported sense data";
  }
  return "unknown";
}

std::string TransportFailureText(const std::string& path, const SSgFailure& f) {
  char detail[64];
  // An OS error shows the errno text. Every other outcome shows the host and driver status bytes
  // instead.
  if (f.outcome == ESgOutcome::OsError) {
    std::snprintf(detail, sizeof detail, "%s", std::strerror(f.err));
  } else {
    std::snprintf(detail, sizeof detail, "host status 0x%02X, driver status 0x%02X", f.hostStatus, f.driverStatus);
  }
  // Example: "command 0x3B to <path>: host adapter error (host status 0x07, driver status 0x00)".
  return "command " + OpcodeText(f.opcode) + " to " + path + ": " + SgOutcomeText(f.outcome) + " (" + detail + ")";
}

std::string DriveInUseText(int drive, const std::string& name, const SDriveHolder& holder) {
  return "Drive " + std::to_string(drive) + " (" + name + ") is in use by " + HolderText(holder) +
         ", which is updating or reading it. Try again when it has finished.";
}

// Positional, in SPassThroughTexts' field order: the message prefix comes first, then the four
// formatters.
const SPassThroughTexts kPassThroughTexts = {
    "yfsflash: ", HeldElsewhereText, CannotOpenText, NeedsRawIoText, TransportFailureText,
};

// Positional as well: the four restart outcomes come first, then the inhibitor's reason and the
// drive-in-use formatter.
const SPlatformTexts kPlatformTexts = {
    "Restart requested: the drives are simulated, so the machine is not restarted.",
    "Restarting the machine.",
    "The restart could not be requested: restart the machine yourself.",
    "The restart was refused: restart the machine yourself.",
    "The firmware of an optical drive is being written",
    DriveInUseText,
};

}  // namespace

const SPassThroughTexts& PassThroughTexts() { return kPassThroughTexts; }
const SPlatformTexts& PlatformTexts() { return kPlatformTexts; }

}  // namespace yfs
