#pragma once
// The words of the flash methods and the verification. The application supplies them from its
// text catalogue; the methods only choose which to say, and hand over the details.

#include <cstddef>
#include <cstdint>
#include <string>

namespace yfs {

// Why a method refuses an image before its first command, while the drive is untouched.
struct SFlashRefusal {
  enum class EWhy {
    TooManyBanks,   // amount: the container's bank count
    EmptyBank,      // bank
    BankTooLarge,   // bank, amount: its bytes
    BankPastImage,  // bank
    TooManyWrites,  // amount: the writes the image needs
  } why;
  size_t bank = 0;
  size_t amount = 0;
};

struct SFlashTexts {
  // Lines while writing: the warning, and the ALI method's line for each block.
  const char* warningLine;
  const char* waitOneMinuteLine;
  const char* flashingLine;
  std::string (*bankLine)(int bank, int address);
  // Lines while verifying.
  const char* readRomLine;
  const char* checksumVerifyingLine;
  const char* verificationFinishedLine;
  // Failures.
  const char* flashFailed;
  const char* verifyError;
  std::string (*cvtFailure)(uint8_t key, uint8_t asc, uint8_t ascq);
  std::string (*endTimeout)(int drive);
  std::string (*driveNotReady)(int drive);
  std::string (*refusal)(const SFlashRefusal& refusal);
};

}  // namespace yfs
