#pragma once
// The platform services on Linux.

#include <memory>
#include <ostream>

#include "system/folder_store.h"
#include "system/logind.h"
#include "system/platform.h"

namespace yfs {

class TLinuxPlatform : public IPlatform {
 public:
  // With simulated drives a restart is only reported on out.
  TLinuxPlatform(bool simulated, std::ostream& out);
  ~TLinuxPlatform() override;
  void RequestRestart() override;
  bool AcquireSingleInstance(const std::string& name) override;
  ISettingsStore& Settings() override { return store_; }
  void HoldShutdownInhibitor(bool hold) override;

 protected:
  bool Simulated() const { return simulated_; }

 private:
  bool simulated_;
  std::ostream& out_;
  int lockFd_ = -1;
  TFolderStore store_;
  std::unique_ptr<TShutdownInhibitor> inhibitor_;
};

// The folder of the settings store: $XDG_CONFIG_HOME/yfsflash/settings or ~/.config/...
std::filesystem::path SettingsRoot();
// The lock file of a single-instance name, private to the user.
std::string InstanceLockPath(const std::string& name);

}  // namespace yfs
