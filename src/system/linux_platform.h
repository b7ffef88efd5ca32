#pragma once
// The platform services on Linux.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

#include "system/folder_store.h"
#include "system/logind.h"
#include "system/platform.h"
#include "system/platform_texts.h"

namespace yfs {

class TLinuxPlatform : public IPlatform {
 public:
  // With simulated drives a restart is only reported on out. texts: the words of its reports.
  TLinuxPlatform(bool simulated, std::ostream& out, const SPlatformTexts& texts);
  ~TLinuxPlatform() override;
  void RequestRestart() override;
  bool AcquireSingleInstance(const std::string& name) override;
  ISettingsStore& Settings() override { return store_; }
  void HoldShutdownInhibitor(bool hold) override;
  std::optional<std::string> LockDrive(uint8_t drive) override;
  void UnlockDrive(uint8_t drive) override;
  // How a drive index is named to the user and in its lock file ("/dev/sr0", "sim:0").
  void SetDriveNames(std::function<std::string(uint8_t)> deviceName, std::function<std::string(uint8_t)> lockKey);

 protected:
  bool Simulated() const { return simulated_; }
  // What the restart request has to tell: a line on the output; the window also shows it.
  virtual void Report(const std::string& line) { out_ << line << std::endl; }

 private:
  bool simulated_;
  std::ostream& out_;
  const SPlatformTexts& texts_;
  int lockFd_ = -1;
  TFolderStore store_;
  std::unique_ptr<TShutdownInhibitor> inhibitor_;
  std::function<std::string(uint8_t)> deviceName_;
  std::function<std::string(uint8_t)> lockKey_;
  std::set<std::string> driveLocks_;  // held alone through the registry
};

// The folder of the settings store: $XDG_CONFIG_HOME/yfsflash/settings or ~/.config/...
std::filesystem::path SettingsRoot();
// The lock file of a single-instance name, private to the user.
std::string InstanceLockPath(const std::string& name);
// The lock file of a drive, shared by every user's processes.
std::string DriveLockPath(const std::string& key);
// Keeps the drive lock files of this process (and the children it forks) in another folder: the
// tests' own, so that test processes running side by side never see each other's locks. Empty:
// the system's lock folder.
void SetDriveLockDirectory(const std::string& directory);

}  // namespace yfs
