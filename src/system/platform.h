#pragma once
// The platform services the application asks for: restart, single instance, settings store.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yfs {

// A tree of keys (folders) holding named binary values (files).
class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  virtual bool KeyExists(const std::string& key) = 0;
  virtual std::vector<std::string> SubKeys(const std::string& key) = 0;
  virtual std::optional<std::vector<uint8_t>> ReadValue(const std::string& key, const std::string& name) = 0;
  virtual bool WriteValue(const std::string& key, const std::string& name, const std::vector<uint8_t>& value) = 0;
};

class IPlatform {
 public:
  virtual ~IPlatform() = default;
  // Asks the system to restart the machine; never a raw reboot.
  virtual void RequestRestart() = 0;
  // True for the first instance of this name; a later one asks the first to come to the front.
  virtual bool AcquireSingleInstance(const std::string& name) = 0;
  virtual ISettingsStore& Settings() = 0;
  // While held, the machine neither sleeps nor shuts down (where the system offers that).
  virtual void HoldShutdownInhibitor(bool hold) = 0;
  // Takes a drive for this process, so that no other process updates or reads it meanwhile;
  // a text naming the holder when another process has it. Taking it again is allowed.
  virtual std::optional<std::string> LockDrive(uint8_t drive) = 0;
  virtual void UnlockDrive(uint8_t drive) = 0;
};

// The application title from the executable's path: the file name cut at its first ".", every
// character after the first in lower case.
std::string ApplicationTitle(const std::string& executablePath);

}  // namespace yfs
