#pragma once
// The per-drive auto-insert notification setting of the Windows 95/98/ME family, kept in the
// settings store under the same key names.

#include <cstdint>
#include <string>

#include "system/platform.h"

namespace yfs {

constexpr uint8_t kAutoInsertNotFound = 2;

// The device key of a 28-character drive name (model 24 + revision 4).
std::string DeviceKeyPath(const std::string& driveName);
uint8_t ReadAutoInsertNotification(ISettingsStore& store, const std::string& driveName);
bool WriteAutoInsertNotification(ISettingsStore& store, const std::string& driveName, uint8_t value);

}  // namespace yfs
