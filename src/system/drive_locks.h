#pragma once
// The drive locks of this process, one registry for all its parts: a lock file per drive, shared
// by the readers of a drive (identification), held alone by an update, a dump or a verify. flock
// locks belong to an open file, so two descriptors of one process would lock each other out: the
// registry keeps one per drive and converts it between shared and exclusive.
//
// While a real drive (key "srN") is held alone, the kernel's polling of its media events is
// paused; the value it had is kept beside the lock file until it is restored, so that the next
// holder restores it when a run ended without doing so.

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace yfs {

// Who holds a drive that this process could not have.
struct SDriveHolder {
  std::string process;  // its number, empty when it did not write one
};

class TDriveLocks {
 public:
  // The registry of this process.
  static TDriveLocks& Instance();

  // Takes the drive's lock shared or alone. Nothing when taken (or already held so by this
  // process); otherwise the holder. A lock that cannot be had at all (no
  // writable folder) does not keep the user from working.
  std::optional<SDriveHolder> Acquire(const std::string& key, bool exclusive);
  // Drops an exclusive hold back to shared (when readers of this process still hold it) or lets
  // go.
  void ReleaseExclusive(const std::string& key);
  void ReleaseShared(const std::string& key);
  bool HeldExclusively(const std::string& key) const;

  // Called with the key whenever this process comes to hold a drive alone or stops doing so: a
  // device opened before must be opened again the new way.
  void OnExclusiveChange(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }
  // Where /sys lies (tests put a folder of their own there).
  void SetSysfsRoot(std::string root) { sysfsRoot_ = std::move(root); }

 private:
  struct SHold {
    int fd = -1;
    int shared = 0;  // readers of this process
    bool exclusive = false;
    bool wrotePid = false;
    bool writable = false;  // the descriptor may write the holder's number
    std::string path;
  };
  void PausePolling(const std::string& key);
  void RestorePolling(const std::string& key);
  void Drop(const std::string& key, SHold& hold);

  std::map<std::string, SHold> holds_;
  std::function<void(const std::string&)> listener_;
  std::string sysfsRoot_ = "/sys";
  bool forked_ = false;  // this is a child process: the descriptors are its parent's
};

// Who holds a drive now, as its lock file says.
SDriveHolder DriveHolder(const std::string& key);

}  // namespace yfs
