#pragma once
// The words of the platform's reports. The application supplies them from its text catalogue.

#include <string>

#include "system/drive_locks.h"

namespace yfs {

struct SPlatformTexts {
  // What a restart request tells.
  const char* restartSimulated;
  const char* restarting;
  const char* restartNotStarted;  // the request could not be made
  const char* restartRefused;
  // Why shutdown waits, as the session manager lists it.
  const char* inhibitReason;
  // An update, dump or verify refused because another process holds the drive.
  std::string (*driveInUse)(int drive, const std::string& name, const SDriveHolder& holder);
};

}  // namespace yfs
