#include "flash/flash_context.h"

namespace yfs {

EFlashMethod SelectFlashMethod(bool cvtLoaded, uint8_t atapiFlashType) {
  if (cvtLoaded) return EFlashMethod::Cvt;
  switch (atapiFlashType) {
    case 0:
      return EFlashMethod::None;
    case 1:
    case 3:
    case 5:
      return EFlashMethod::Mtk;
    case 2:
      return EFlashMethod::Ali;
    case 4:
      return EFlashMethod::Mtk3;
    default:
      return EFlashMethod::Mtk5;
  }
}

uint32_t CvtBlockCount(size_t imageSize) { return static_cast<uint32_t>((imageSize + kCvtHeaderLength) / 16384); }

TFailure RunFlashMethod(EFlashMethod method, SFlashContext& context) {
  switch (method) {
    case EFlashMethod::Ali:
      return AtapiFlashAli(context);
    case EFlashMethod::Mtk:
      return AtapiFlashMtk(context);
    case EFlashMethod::Mtk3:
      return AtapiFlashMtk3(context);
    case EFlashMethod::Mtk5:
      return AtapiFlashMtk5(context);
    case EFlashMethod::Cvt:
      return AtapiFlashCvt(context, context.param.HeaderCheckSum, context.param.CvtTrailerWord,
                           CvtBlockCount(context.image.size()));
    case EFlashMethod::None:
      break;
  }
  return std::string(kAtapiFlashNotSupportedText);
}

std::string FlashEndTimeoutText(EDriveIndex drive) {
  return "Drive " + std::to_string(drive) + " did not come back within " + std::to_string(kFlashEndLimitMs / 60000) +
         " minutes after flashing";
}

std::string FlashRefusalText(const std::string& why) {
  return "The firmware cannot be written: " + why + ". Nothing was written.";
}

}  // namespace yfs
