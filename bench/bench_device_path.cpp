// The cost of one command on a real device node: through the program's whole command path
// (command object, adapter layer, pass-through) against a bare SG_IO loop on the same device.
// The device is named by YFS_BENCH_DEVICE (/dev/sr0 only: the program numbers drives from it);
// make vm-test runs this inside its virtual machine against a simulated drive.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "app/texts.h"
#include "drive/atapiimp.h"
#include "drive/device_ops.h"
#include "drive/passthrough.h"

namespace {

constexpr uint8_t kInquiry[12] = {0x12, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0, 0};

const char* Device() {
  const char* device = std::getenv("YFS_BENCH_DEVICE");
  return device && std::strcmp(device, "/dev/sr0") == 0 ? device : nullptr;
}

void BM_BareSgIoInquiry(benchmark::State& state) {
  const char* device = Device();
  const int fd = device ? ::open(device, O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
  if (fd < 0) {
    state.SkipWithError("set YFS_BENCH_DEVICE=/dev/sr0 to a device that opens");
    return;
  }
  uint8_t cdb[12];
  std::memcpy(cdb, kInquiry, sizeof cdb);
  uint8_t data[36];
  uint8_t sense[32];
  for (auto _ : state) {
    sg_io_hdr_t hdr{};
    hdr.interface_id = 'S';
    hdr.dxfer_direction = SG_DXFER_FROM_DEV;
    hdr.cmd_len = sizeof cdb;
    hdr.cmdp = cdb;
    hdr.dxfer_len = sizeof data;
    hdr.dxferp = data;
    hdr.mx_sb_len = sizeof sense;
    hdr.sbp = sense;
    hdr.timeout = 60000;
    if (::ioctl(fd, SG_IO, &hdr) != 0 || hdr.status != 0) {
      state.SkipWithError("SG_IO failed");
      break;
    }
  }
  ::close(fd);
}
BENCHMARK(BM_BareSgIoInquiry);

void BM_ProgramPathInquiry(benchmark::State& state) {
  if (!Device()) {
    state.SkipWithError("set YFS_BENCH_DEVICE=/dev/sr0");
    return;
  }
  yfs::TLinuxDeviceOps ops;
  yfs::TSystemClock clock;
  std::ostringstream err;
  yfs::TPassThrough passThrough(ops, clock, err, yfs::PassThroughTexts());
  if (passThrough.ScanDriveLetters() == 0) {
    state.SkipWithError("no drive found");
    return;
  }
  yfs::TAtapiImp atapi(yfs::BindPassThrough(&passThrough), clock);
  uint8_t data[36];
  for (auto _ : state) {
    if (!atapi.SendAtapiCommand(0, kInquiry, data, sizeof data, yfs::SRB_DIR_IN)) {
      state.SkipWithError("the command failed");
      break;
    }
  }
  yfs::BindPassThrough(nullptr);
}
BENCHMARK(BM_ProgramPathInquiry);

}  // namespace
