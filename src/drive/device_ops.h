#pragma once
// The few system calls the pass-through adapter makes, behind an interface so that tests can
// stand in for the kernel.

#include <scsi/sg.h>

#include <string>

namespace yfs {

class IDeviceOps {
 public:
  virtual ~IDeviceOps() = default;
  // Whether the path names a CD-ROM class device (a block device here).
  virtual bool IsCdromDevice(const std::string& path) = 0;
  // Returns a descriptor, or -1 with the error number in err. exclusive: no mount and no other
  // exclusive opener may have the device meanwhile (O_EXCL).
  virtual int Open(const std::string& path, bool writeAccess, bool exclusive, int& err) = 0;
  // Returns 0, or -1 with the error number in err.
  virtual int SgIo(int fd, sg_io_hdr_t& hdr, int& err) = 0;
  virtual void Close(int fd) = 0;
};

class TLinuxDeviceOps final : public IDeviceOps {
 public:
  bool IsCdromDevice(const std::string& path) override;
  int Open(const std::string& path, bool writeAccess, bool exclusive, int& err) override;
  int SgIo(int fd, sg_io_hdr_t& hdr, int& err) override;
  void Close(int fd) override;
};

}  // namespace yfs
