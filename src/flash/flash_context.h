#pragma once
// What every flash method reads, the method table, and the methods themselves.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drive/atapiimp.h"
#include "firmware/family.h"
#include "firmware/yfs.h"
#include "flash/flash_texts.h"
#include "flash/flash_view.h"

namespace yfs {

// A step's failure: a text to show, or none when the step passed. In silent mode the text is
// empty and still a failure.
using TFailure = std::optional<std::string>;

// The drive restarts after writing its flash ROM; these waits give up after ten minutes.
constexpr uint32_t kFlashEndLimitMs = 10 * 60 * 1000;
constexpr uint32_t kFlashPollMs = 500;
constexpr uint32_t kMtk3OtherSensePauseMs = 100;
constexpr uint32_t kCvtSettleMs = 20000;

struct SFlashContext {
  TAtapiImp& atapi;
  EDriveIndex drive;
  FirmwareImage& image;  // the MTK methods write their pad bytes into it
  const SYFSParameter& param;
  IFlashView& view;
  const SFlashTexts& texts;
  bool silentMode = false;
  std::array<uint8_t, kSenseLength> LastSenseData{};
};

// The block count the update run hands to the CVT method: the CVT file's length / 16384.
uint32_t CvtBlockCount(size_t imageSize);
// Runs the family's method; a container whose flash type chooses no family is the caller's to
// report.
TFailure RunFlashMethod(EFamily family, SFlashContext& context);

TFailure AtapiFlashAli(SFlashContext& context);
TFailure AtapiFlashCvt(SFlashContext& context, uint16_t headerCheckSum, uint16_t trailerWord, uint32_t blockCount);
TFailure AtapiFlashMtk(SFlashContext& context);
TFailure AtapiFlashMtk3(SFlashContext& context);
TFailure AtapiFlashMtk5(SFlashContext& context);

// Reads the ROM into the buffer (the image size rounded up to 256 bytes); false when a read
// command failed, since the bytes it should have brought cannot be trusted.
bool ReadFlashRom(SFlashContext& context, std::vector<uint8_t>& buffer);
// What the verification found: verified, or where and how the ROM differs, or why it could not
// compare. The window's texts stay as specified; the tool prints this.
struct SVerifyResult {
  bool verified = false;
  bool byChecksum = false;        // the drive's checksum was asked instead of reading back
  bool checksumAnswered = false;  // ... and it answered, with driveChecksum
  uint16_t driveChecksum = 0;
  uint16_t expectedChecksum = 0;
  bool driveGone = false;   // the drive did not become ready to be asked
  bool readFailed = false;  // a read-back command failed
  std::optional<size_t> firstDifference;
  size_t differingBytes = 0;
  size_t compared = 0;
  explicit operator bool() const { return verified; }
};
SVerifyResult VerifyFlash(SFlashContext& context, uint16_t imageCheckSum);
// The byte comparison of the read-back: true when the first size bytes are equal.
bool CompareReadBack(IFlashView& view, const uint8_t* readBack, const uint8_t* image, size_t size);

// A bank number travels in one byte: a 257th bank would land on bank 0.
constexpr size_t kMaxBanks = 256;

}  // namespace yfs
