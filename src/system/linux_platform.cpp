/*
 * Implements the platform on Linux: settings in a folder store under the XDG config folder, a
 * single instance as an flock on a per-user file, drives taken alone through the process-wide
 * TDriveLocks registry and remembered so the destructor can release them, and restarts through
 * logind and then systemctl.
 */
#include "system/linux_platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "system/drive_locks.h"

extern char** environ;

namespace yfs {

std::filesystem::path SettingsRoot() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    return std::filesystem::path(config) / "yfsflash" / "settings";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".config" / "yfsflash" / "settings";
}

std::string InstanceLockPath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string dir = runtime && *runtime ? runtime : "/tmp";
  // The user id keeps each user's instance lock apart: with name "app" and uid 1000 the path ends
  // in "/app-1000.lock".
  return dir + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

std::string ApplicationTitle(const std::string& executablePath) {
  // find_last_of gives npos for a path without '/', and npos + 1 wraps to 0, so the whole string
  // is kept; "/usr/bin/YFSFLASH.bin" gives "YFSFLASH", then "Yfsflash".
  std::string name = executablePath.substr(executablePath.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  for (size_t i = 1; i < name.size(); ++i)
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  return name;
}

namespace {
std::string& LockDirectory() {
  static std::string directory;
  return directory;
}
}  // namespace

void SetDriveLockDirectory(const std::string& directory) { LockDirectory() = directory; }

std::string DriveLockPath(const std::string& key) {
  std::string safe;
  // Every character but a letter, digit or '-' becomes '_', so "sim:0" gives "sim_0" and a key
  // cannot leave the lock folder.
  for (char c : key) safe += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  if (!LockDirectory().empty()) return LockDirectory() + "/yfsflash-drive-" + safe + ".lock";
  for (const char* dir : {"/run/lock", "/var/lock"}) {
    if (::access(dir, W_OK) == 0) return std::string(dir) + "/yfsflash-drive-" + safe + ".lock";
  }
  return "/tmp/yfsflash-drive-" + safe + ".lock";
}

TLinuxPlatform::TLinuxPlatform(bool simulated, std::ostream& out, const SPlatformTexts& texts)
    : simulated_(simulated), out_(out), texts_(texts), store_(SettingsRoot()) {}

TLinuxPlatform::~TLinuxPlatform() {
  if (lockFd_ >= 0) ::close(lockFd_);
  for (const auto& key : driveLocks_) TDriveLocks::Instance().ReleaseExclusive(key);
}

void TLinuxPlatform::RequestRestart() {
  if (simulated_) {
    Report(texts_.restartSimulated);
    return;
  }
  Report(texts_.restarting);
  std::string reason;
  // systemctl is spawned only when the logind call fails.
  if (LogindReboot(reason)) return;
  // systemctl asks logind too, and can also reach an init system that is not behind the bus.
  char arg0[] = "systemctl";
  char arg1[] = "reboot";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv, environ) != 0) {
    Report(texts_.restartNotStarted);
    return;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Report(texts_.restartRefused);
  }
}

void TLinuxPlatform::HoldShutdownInhibitor(bool hold) {
  if (!hold) {
    inhibitor_.reset();
  } else if (!inhibitor_) {
    inhibitor_ = std::make_unique<TShutdownInhibitor>(texts_.inhibitReason);
  }
}

void TLinuxPlatform::SetDriveNames(std::function<std::string(uint8_t)> deviceName,
                                   std::function<std::string(uint8_t)> lockKey) {
  deviceName_ = std::move(deviceName);
  lockKey_ = std::move(lockKey);
}

std::optional<std::string> TLinuxPlatform::LockDrive(uint8_t drive) {
  // Without the lockKey callback from SetDriveNames the key is "drive" plus the index, such as
  // "drive2"; LockDrive and UnlockDrive must derive the same key.
  const std::string key = lockKey_ ? lockKey_(drive) : "drive" + std::to_string(drive);
  if (const auto holder = TDriveLocks::Instance().Acquire(key, true)) {
    const std::string name = deviceName_ ? deviceName_(drive) : key;
    return texts_.driveInUse(drive, name, *holder);
  }
  // The set holds each key once, so locking a drive again adds nothing; ReleaseExclusive ignores a
  // key that the registry does not hold alone.
  driveLocks_.insert(key);
  return std::nullopt;
}

void TLinuxPlatform::UnlockDrive(uint8_t drive) {
  const std::string key = lockKey_ ? lockKey_(drive) : "drive" + std::to_string(drive);
  if (driveLocks_.erase(key)) TDriveLocks::Instance().ReleaseExclusive(key);
}

bool TLinuxPlatform::AcquireSingleInstance(const std::string& name) {
  const std::string path = InstanceLockPath(name);
  lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd_ < 0) return true;  // no lock can be had: do not keep the user from working
  // LOCK_NB makes a second instance fail at once instead of waiting; the descriptor stays open, so
  // the lock lasts until the destructor closes it.
  return ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace yfs
