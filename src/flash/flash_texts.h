#pragma once
// What the flash methods and the verification say: the lines they add to the list while they
// work and the texts of their failures. The application shows them as they come; its own texts
// are in app/texts.h.

#include <cstdint>
#include <string>

namespace yfs {

// Lines while writing.
constexpr const char* kWarningLine = "WARNING !!!";
constexpr const char* kWaitOneMinuteLine = "Please wait for at least one minute!";
constexpr const char* kFlashingLine = "Flashing is processing...";
// "Flash Bank: 0 Address: 3FFFh": the ALI method's line for each block.
std::string FlashBankLine(int bank, int address);

// Lines while verifying.
constexpr const char* kReadRomLine = "Read ROM Data";
constexpr const char* kChecksumVerifyingLine = "Checksum verifying";
constexpr const char* kVerificationFinishedLine = "Verification finished";

// Failures.
constexpr const char* kFlashFailed = "Flash failed !";
constexpr const char* kFlashVerifyErrorText = "Flash Verify Error!";
// "Firmware update failure (02:3A:00)": a refused CVT block with its sense key, ASC and ASCQ.
std::string CvtFailureText(uint8_t key, uint8_t asc, uint8_t ascq);
std::string FlashEndTimeoutText(int drive);
// A method that refuses an image before its first command says so: the drive is untouched.
std::string FlashRefusalText(const std::string& why);

}  // namespace yfs
