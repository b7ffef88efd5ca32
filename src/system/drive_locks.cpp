#include "system/drive_locks.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "system/linux_platform.h"

namespace yfs {

namespace {

// Readers hold a drive for the few milliseconds of an identification: an update waits that long.
constexpr int kReaderWaitSteps = 40;
constexpr useconds_t kReaderWaitStepUs = 50000;

std::string ReadHolder(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string holder = n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
  return holder;
}

bool SameFile(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

bool RealDrive(const std::string& key) {
  return key.size() > 2 && key.compare(0, 2, "sr") == 0 && key.find_first_not_of("0123456789", 2) == std::string::npos;
}

}  // namespace

TDriveLocks& TDriveLocks::Instance() {
  static TDriveLocks locks;
  // A child process shares its parent's descriptors, and a flock lock belongs to the open file
  // they share: a child starts afresh with its own.
  static const bool forkHandled =
      ::pthread_atfork(nullptr, nullptr, [] { TDriveLocks::Instance().forked_ = true; }) == 0;
  (void)forkHandled;
  return locks;
}

SDriveHolder DriveHolder(const std::string& key) {
  const int fd = ::open(DriveLockPath(key).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  SDriveHolder holder{fd >= 0 ? ReadHolder(fd) : std::string()};
  if (fd >= 0) ::close(fd);
  return holder;
}

std::optional<SDriveHolder> TDriveLocks::Acquire(const std::string& key, bool exclusive) {
  if (forked_) {
    for (auto& [name, hold] : holds_) {
      if (hold.fd >= 0) ::close(hold.fd);
    }
    holds_.clear();
    forked_ = false;
  }
  SHold& hold = holds_[key];
  if (hold.exclusive || (!exclusive && hold.shared > 0)) {
    if (!exclusive) ++hold.shared;
    return std::nullopt;
  }
  // A descriptor kept from before serves a reader, who takes the drive for every command; one
  // who is to hold the drive alone makes sure that it still names the lock file.
  if (hold.fd >= 0 && exclusive && !SameFile(hold.fd, hold.path)) {
    ::close(hold.fd);
    hold.fd = -1;
  }
  if (hold.fd < 0) {
    hold.path = DriveLockPath(key);
    hold.writable = true;
    hold.fd = ::open(hold.path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (hold.fd < 0) {
      hold.writable = false;  // another user's lock file: a read-only descriptor locks as well
      hold.fd = ::open(hold.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (hold.fd < 0) {
      holds_.erase(key);
      return std::nullopt;
    }
  }
  const bool writable = hold.writable;
  bool locked = ::flock(hold.fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
  // Only readers, which name nobody, hold it for a moment; an update or a dump names itself.
  for (int step = 0; !locked && exclusive && ReadHolder(hold.fd).empty() && step < kReaderWaitSteps; ++step) {
    ::usleep(kReaderWaitStepUs);
    locked = ::flock(hold.fd, LOCK_EX | LOCK_NB) == 0;
  }
  if (!locked) {
    const std::string holder = ReadHolder(hold.fd);
    if (hold.shared == 0) {
      Drop(key, hold);
    } else {
      // A conversion that failed may have given up the shared lock on the way: take it back.
      ::flock(hold.fd, LOCK_SH | LOCK_NB);
    }
    return SDriveHolder{holder};
  }
  if (!exclusive) {
    ++hold.shared;
    return std::nullopt;
  }
  hold.exclusive = true;
  if (writable) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Without the number a second process cannot name the holder: it is still refused.
    hold.wrotePid = ::ftruncate(hold.fd, 0) == 0 &&
                    ::pwrite(hold.fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
  }
  PausePolling(key);
  if (listener_) listener_(key);
  return std::nullopt;
}

void TDriveLocks::ReleaseExclusive(const std::string& key) {
  const auto it = holds_.find(key);
  if (it == holds_.end() || !it->second.exclusive) return;
  SHold& hold = it->second;
  RestorePolling(key);
  if (hold.wrotePid) {
    [[maybe_unused]] const bool cleared = ::ftruncate(hold.fd, 0) == 0;
    hold.wrotePid = false;
  }
  hold.exclusive = false;
  if (hold.shared > 0) {
    ::flock(hold.fd, LOCK_SH);  // a conversion down never waits
  } else {
    Drop(key, hold);
  }
  if (listener_) listener_(key);
}

void TDriveLocks::ReleaseShared(const std::string& key) {
  const auto it = holds_.find(key);
  if (it == holds_.end() || it->second.shared == 0) return;
  if (--it->second.shared == 0 && !it->second.exclusive) Drop(key, it->second);
}

bool TDriveLocks::HeldExclusively(const std::string& key) const {
  const auto it = holds_.find(key);
  return it != holds_.end() && it->second.exclusive;
}

void TDriveLocks::Drop(const std::string& key, SHold& hold) {
  // Readers take a drive for every command: the descriptor is kept for the next time, unlocked.
  (void)key;
  if (hold.fd >= 0) ::flock(hold.fd, LOCK_UN);
  hold.shared = 0;
  hold.exclusive = false;
  hold.wrotePid = false;
}

void TDriveLocks::PausePolling(const std::string& key) {
  if (!RealDrive(key)) return;
  const std::string poll = sysfsRoot_ + "/block/" + key + "/events_poll_msecs";
  const std::string saved = DriveLockPath(key) + ".poll";
  std::string before;
  // A value kept by a run that did not restore it is the drive's own; the file now says 0.
  if (!(std::ifstream(saved) >> before)) {
    if (!(std::ifstream(poll) >> before)) return;
    std::ofstream(saved) << before << '\n';
  }
  std::ofstream(poll) << "0\n";
}

void TDriveLocks::RestorePolling(const std::string& key) {
  if (!RealDrive(key)) return;
  const std::string saved = DriveLockPath(key) + ".poll";
  std::string before;
  if (!(std::ifstream(saved) >> before)) return;
  std::ofstream out(sysfsRoot_ + "/block/" + key + "/events_poll_msecs");
  out << before << '\n';
  out.flush();
  if (out) std::remove(saved.c_str());
}

}  // namespace yfs
