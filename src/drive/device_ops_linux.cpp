/*
 * Wraps the Linux calls behind IDeviceOps: stat for a block-device check, open with the chosen
 * access and flags, the SG_IO ioctl and close, returning errno through err.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "drive/device_ops.h"

namespace yfs {

bool TLinuxDeviceOps::IsCdromDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

int TLinuxDeviceOps::Open(const std::string& path, bool writeAccess, bool exclusive, int& err) {
  // Non-blocking, or opening a drive without a disc fails with "no medium".
  const int fd =
      ::open(path.c_str(), (writeAccess ? O_RDWR : O_RDONLY) | (exclusive ? O_EXCL : 0) | O_NONBLOCK | O_CLOEXEC);
  err = fd < 0 ? errno : 0;
  return fd;
}

int TLinuxDeviceOps::SgIo(int fd, sg_io_hdr_t& hdr, int& err) {
  int rc;
  // A signal that interrupts the ioctl before it completes restarts it, so callers never see
  // EINTR.
  do {
    rc = ::ioctl(fd, SG_IO, &hdr);
  } while (rc < 0 && errno == EINTR);
  err = rc < 0 ? errno : 0;
  return rc;
}

void TLinuxDeviceOps::Close(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace yfs
