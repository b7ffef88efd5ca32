/*
 * Reads a regular file whole within a size limit, and replaces a file by writing a temporary
 * sibling and renaming it over the target; failures come back as the path followed by a reason.
 */
#include "system/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yfs {

namespace {
std::string Reason(const std::string& path, int err) { return path + ": " + std::strerror(err); }
}  // namespace

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& data, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason(path, errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    ::close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return false;
  }
  data.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  // read may return fewer bytes than asked, so it loops until the stat size is filled; a zero read
  // before then means the file shrank.
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? Reason(path, errno) : path + ": shorter than its size";
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return true;
}

bool WriteFileAtomic(const std::string& path, const uint8_t* data, size_t size, mode_t mode, std::string& error) {
  std::string temp = path + ".XXXXXX";
  // mkostemp fills the X's with a unique name beside the target, so the final rename stays within
  // one file system.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Reason(path, errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  const int writeErr = errno;
  // fsync before rename makes the data durable before the new name points at it.
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    error = Reason(path, ok ? errno : writeErr);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace yfs
