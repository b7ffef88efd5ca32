/*
 * Formats the English progress, failure, timeout and refusal lines for the flash methods, either
 * with snprintf into 64-byte buffers, which truncate longer output, or by joining strings.
 */
#include "flash/flash_texts.h"

#include <cstdio>

#include "flash/flash_context.h"

namespace yfs {

std::string FlashBankLine(int bank, int address) {
  char line[64];
  // The address is zero-padded to four hex digits, so 255 prints as 00FFh.
  std::snprintf(line, sizeof line, "Flash Bank: %d Address: %04Xh", bank, address);
  return line;
}

std::string CvtFailureText(uint8_t key, uint8_t asc, uint8_t ascq) {
  char text[64];
  std::snprintf(text, sizeof text, "Firmware update failure (%02X:%02X:%02X)", key, asc, ascq);
  return text;
}

std::string FlashEndTimeoutText(int drive) {
  // 600000 ms divided by 60000 prints as 10 minutes.
  return "Drive " + std::to_string(drive) + " did not come back within " + std::to_string(kFlashEndLimitMs / 60000) +
         " minutes after flashing";
}

std::string FlashRefusalText(const std::string& why) {
  return "The firmware cannot be written: " + why + ". Nothing was written.";
}

}  // namespace yfs
