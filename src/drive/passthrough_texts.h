#pragma once
// The words of the pass-through's reports. The application supplies them from its text
// catalogue; the pass-through only chooses which to say, and hands over the details.

#include <cstdint>
#include <string>

#include "drive/sgio.h"
#include "system/drive_locks.h"

namespace yfs {

// A command that failed below the drive: nothing in the sense data says why.
struct SSgFailure {
  uint8_t opcode = 0;
  ESgOutcome outcome = ESgOutcome::OsError;
  int err = 0;  // the system call's, for OsError
  uint8_t hostStatus = 0;
  uint8_t driverStatus = 0;
};

struct SPassThroughTexts {
  // Starts each report on the error output; the window's list shows the reports without it.
  const char* program;
  // A drive that an update, dump or verify of another process holds.
  std::string (*heldElsewhere)(const std::string& path, const SDriveHolder& holder);
  // A device opened neither for reading and writing nor for reading; err is the first refusal.
  std::string (*cannotOpen)(const std::string& path, int err);
  // A command outside the kernel's read-safe list, sent without the capability.
  std::string (*needsRawIo)(const std::string& path, uint8_t opcode);
  std::string (*transportFailure)(const std::string& path, const SSgFailure& failure);
};

}  // namespace yfs
