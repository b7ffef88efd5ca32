/*
 * Tests TPassThrough, which maps /dev/srN devices to drive letters and adapters and carries
 * commands to them through an IDeviceOps. Here FakeDeviceOps replaces the kernel, recording each
 * path examined, each open with its write flag, and each command per device, and scripting open
 * errors, SG_IO errors, sense keys and host status. Each test scans first, then binds the
 * pass-through with BindPassThrough and drives it through TAtapiImp. Failures are reported to the
 * err stream and to listeners registered with OnReport.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>

#include "app/texts.h"
#include "drive/atapiimp.h"
#include "drive/passthrough.h"

namespace yfs {
namespace {

// Stands in for the kernel: a few /dev/srN devices with scripted answers.
class FakeDeviceOps : public IDeviceOps {
 public:
  // Per-device script. The default model is copied into the inquiry answer at byte 8, where the
  // scan reads the name.
  struct SDevice {
    std::string model = "FAKE    DRIVE           ";
    std::deque<int> openErrors;  // errors of the next opens, then success
    int openErrorAlways = 0;     // every open fails with this
    std::deque<int> sgioErrors;  // errors of the next SG_IO calls of commands, then success
    uint8_t senseKey = 0;        // sense key every command answers with
    uint16_t hostStatus = 0;     // the host adapter's status of every command
    bool probeFails = false;
  };

  // Only paths present in devices count as CD-ROM devices, so a test adds a drive just by touching
  // devices[path]. Every path asked about is logged, whether or not it exists.
  bool IsCdromDevice(const std::string& path) override {
    examined.push_back(path);
    return devices.count(path) != 0;
  }
  // Every attempt is logged in opens, including failed ones. openErrorAlways takes precedence over
  // the openErrors queue, and a successful open hands out descriptors from 3 upward and records
  // them in open.
  int Open(const std::string& path, bool writeAccess, bool exclusive, int& err) override {
    opens.push_back({path, writeAccess});
    if (exclusive) exclusiveOpens.push_back(path);
    // at() throws for a path the scan never reported, so opening an unknown device fails the test
    // loudly.
    auto& d = devices.at(path);
    if (d.openErrorAlways) return err = d.openErrorAlways, -1;
    if (!d.openErrors.empty()) {
      err = d.openErrors.front();
      d.openErrors.pop_front();
      return -1;
    }
    const int fd = nextFd++;
    open[fd] = path;
    return fd;
  }
  // The scan's 6-byte inquiry is answered here and kept out of commands and sgioErrors, so
  // scripted errors only ever hit the program's own commands.
  int SgIo(int fd, sg_io_hdr_t& hdr, int& err) override {
    auto& d = devices.at(open.at(fd));
    const auto* cdb = static_cast<const uint8_t*>(hdr.cmdp);
    if (hdr.cmd_len == 6 && cdb[0] == 0x12) {  // the scan's probe
      if (d.probeFails) return err = EIO, -1;
      auto* data = static_cast<uint8_t*>(hdr.dxferp);
      std::memcpy(data + 8, d.model.data(), d.model.size());
      return err = 0, 0;
    }
    commands.push_back(open.at(fd));
    if (!d.sgioErrors.empty()) {
      err = d.sgioErrors.front();
      d.sgioErrors.pop_front();
      return -1;
    }
    // The host status is set before any sense is written, so a test can combine both.
    hdr.host_status = d.hostStatus;
    // A nonzero key fills fixed-format sense with ASC 0x24 and sets status 0x02 and driver status
    // 0x08. That is the combination InterpretSgResult in test_sgio treats as SenseError.
    if (d.senseKey) {
      auto* sense = hdr.sbp;
      sense[0] = 0x70;
      sense[2] = d.senseKey;
      sense[12] = 0x24;
      hdr.sb_len_wr = 18;
      hdr.status = 0x02;
      hdr.driver_status = 0x08;
    }
    return err = 0, 0;
  }
  void Close(int fd) override { open.erase(fd); }

  std::map<std::string, SDevice> devices;
  std::vector<std::string> examined;
  std::vector<std::pair<std::string, bool>> opens;
  std::vector<std::string> exclusiveOpens;
  std::vector<std::string> commands;
  // Maps live descriptors to paths. An empty map means no device is left open.
  std::map<int, std::string> open;
  int nextFd = 3;
};

class PassThroughTest : public ::testing::Test {
 protected:
  // ops, clock and err are declared before pt, so they are constructed before pt is given
  // references to them.
  PassThroughTest() : pt(ops, clock, err, PassThroughTexts()) {}
  // Unbinds, so a later test never reaches a pass-through that no longer exists.
  ~PassThroughTest() override { BindPassThrough(nullptr); }
  FakeDeviceOps ops;
  TVirtualClock clock;
  std::ostringstream err;
  TPassThrough pt;
};

TEST_F(PassThroughTest, DevicesBecomeAdaptersInDeviceOrder) {
  ops.devices["/dev/sr1"].model = "FIRST   DRIVE           ";
  ops.devices["/dev/sr3"].model = "SECOND  DRIVE           ";
  // The count is of drives newly entered, which is why the repeat scan returns 0.
  EXPECT_EQ(pt.ScanDriveLetters(), 2);
  EXPECT_EQ(pt.ScanDriveLetters(), 0);  // a second scan changes nothing
  // The low byte counts adapters: two devices give 2.
  EXPECT_EQ(pt.GetSupportInfo(), 0x0102u);
  // C: to Z: stand for sr0 to sr23; A: and B: are never examined.
  ASSERT_EQ(ops.examined.size(), 24u);
  EXPECT_EQ(ops.examined.front(), "/dev/sr0");
  EXPECT_EQ(ops.examined.back(), "/dev/sr23");
  // The scan leaves no device open.
  EXPECT_TRUE(ops.open.empty());

  // Adapters are numbered in device order, so sr1 becomes adapter 0 and sr3 adapter 1, with no gap
  // for the missing sr2. Each letter's slot records its adapter.
  TAtapiImp atapi(BindPassThrough(&pt), clock);
  ASSERT_EQ(atapi.DriveCount(), 2);
  EXPECT_EQ(atapi.Device(0).adapter, 0);
  EXPECT_EQ(atapi.Device(1).adapter, 1);
  EXPECT_EQ(pt.Slot(kFirstLetter + 1).adapter, 0);
  EXPECT_EQ(pt.Slot(kFirstLetter + 3).adapter, 1);
  const uint8_t tur[12] = {};
  // Drive 1's command lands on /dev/sr3, the device behind adapter 1.
  EXPECT_TRUE(atapi.SendAtapiCommand(1, tur, nullptr, 0, SRB_DIR_NONE));
  EXPECT_EQ(ops.commands.back(), "/dev/sr3");
}

TEST_F(PassThroughTest, DeviceThatFailsTheProbeIsNotEntered) {
  ops.devices["/dev/sr0"].probeFails = true;
  EXPECT_EQ(pt.ScanDriveLetters(), 0);
  // With no drive entered, the adapter count is still 1.
  EXPECT_EQ(pt.GetSupportInfo() & 0xFF, 1u);  // adapter 0 is always counted
}

// A trace shows the scan's own inquiries too: on a real machine they are the first commands a
// drive receives from the program.
TEST(PassThroughTrace, TheScansInquiriesAreRecorded) {
  // Collects every record the pass-through traces.
  struct SCollect : ICommandTrace {
    void Record(const SCommandRecord& r) override { records.push_back(r); }
    std::vector<SCommandRecord> records;
  } trace;
  FakeDeviceOps ops;
  ops.devices["/dev/sr0"];
  // sr0 probes successfully and sr2's probe fails. sr1 does not exist, so it is never probed,
  // which leaves exactly two records.
  ops.devices["/dev/sr2"].probeFails = true;
  TVirtualClock clock;
  std::ostringstream err;
  TPassThrough pt(ops, clock, err, PassThroughTexts(), &trace);
  EXPECT_EQ(pt.ScanDriveLetters(), 1);
  ASSERT_EQ(trace.records.size(), 2u);
  EXPECT_EQ(trace.records[0].cdb[0], 0x12);
  EXPECT_TRUE(trace.records[0].Succeeded());
  EXPECT_FALSE(trace.records[1].Succeeded());
  // The probe's CDB ends with allocation length 0x64 (100), matching BuildProbeRequest in
  // test_sgio.
  EXPECT_NE(FormatCommandRecord(trace.records[0]).find(" scan: 12 00 00 00 64 00"), std::string::npos)
      << FormatCommandRecord(trace.records[0]);
}

// What the pass-through says about a device reaches a window's list too: the lines said before it
// listened, then each new one, once.
TEST_F(PassThroughTest, ReportsReachALateListener) {
  // sr0 can never be opened, so the scan reports it and enters only sr1.
  ops.devices["/dev/sr0"].openErrorAlways = EACCES;
  ops.devices["/dev/sr1"];
  EXPECT_EQ(pt.ScanDriveLetters(), 1);
  std::vector<std::string> lines;
  // Registering replays the report made before it at once, which is why there is already one line.
  pt.OnReport([&lines](const std::string& line) { lines.push_back(line); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("cannot open /dev/sr0: ", 0), 0u) << lines[0];
  TAtapiImp atapi(BindPassThrough(&pt), clock);
  // Only one EPERM is queued and the command still fails, so EPERM leads to no retry.
  ops.devices["/dev/sr1"].sgioErrors.push_back(EPERM);
  const uint8_t write[12] = {0x3B, 0x06};
  uint8_t data[16] = {};
  EXPECT_FALSE(atapi.SendAtapiCommand(0, write, data, sizeof data, SRB_DIR_OUT));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "the kernel refused a command to /dev/sr1: command 0x3B needs the CAP_SYS_RAWIO capability (run as root)");
  // The same line also goes to err, prefixed with the program name.
  EXPECT_NE(err.str().find("yfsflash: the kernel refused"), std::string::npos);
}

// A command that fails below the drive names the layer that failed: there is no sense to read.
TEST(PassThroughFailures, TransportFailuresSayWhichLayerFailed) {
  struct SCase {
    int sgioError;
    uint16_t hostStatus;
    std::string line;
  };
  const SCase cases[] = {
      {EIO, 0, "the system call failed (" + std::string(std::strerror(EIO)) + ")"},
      {0, 0x01, "host adapter error (host status 0x01, driver status 0x00)"},
  };
  for (const auto& c : cases) {
    FakeDeviceOps ops;
    TVirtualClock clock;
    std::ostringstream err;
    TPassThrough pt(ops, clock, err, PassThroughTexts());
    ops.devices["/dev/sr0"];
    EXPECT_EQ(pt.ScanDriveLetters(), 1);
    TAtapiImp atapi(BindPassThrough(&pt), clock);
    // Two errors are queued because two commands are sent. The second identical failure must add
    // nothing to err.
    if (c.sgioError) ops.devices["/dev/sr0"].sgioErrors = {c.sgioError, c.sgioError};
    ops.devices["/dev/sr0"].hostStatus = c.hostStatus;
    const uint8_t tur[12] = {};
    EXPECT_FALSE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
    EXPECT_FALSE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
    EXPECT_EQ(err.str(), "yfsflash: command 0x00 to /dev/sr0: " + c.line + "\n");  // once
    // pt dies at the end of each iteration, so it is unbound before that.
    BindPassThrough(nullptr);
  }
}

TEST_F(PassThroughTest, HostAdapterInquiryAndDeviceType) {
  ops.devices["/dev/sr0"];
  ops.devices["/dev/sr1"];
  pt.ScanDriveLetters();
  // Adapter 1 exists because two devices were scanned; adapter 2 is out of range.
  SRB_HAInquiry inquiry{};
  inquiry.SRB_Cmd = SC_HA_INQUIRY;
  inquiry.SRB_HaId = 1;
  EXPECT_EQ(pt.SendCommand(&inquiry), SS_COMP);
  EXPECT_EQ(inquiry.HA_Count, 2);
  EXPECT_EQ(inquiry.HA_SCSI_ID, 7);
  EXPECT_EQ(std::string(inquiry.HA_ManagerId, 16), "TQASPI v0.000001");
  EXPECT_EQ(std::string(inquiry.HA_Identifier, 16), "SCSI Adapter 1  ");
  EXPECT_EQ(inquiry.HA_Unique[3], 8);
  // Bytes 4 to 6 of HA_Unique read as a little-endian 24-bit value, 0x010000.
  EXPECT_EQ(inquiry.HA_Unique[4] | inquiry.HA_Unique[5] << 8 | inquiry.HA_Unique[6] << 16, 65536);
  inquiry.SRB_HaId = 2;
  EXPECT_EQ(pt.SendCommand(&inquiry), SS_INVALID_HA);

  SRB_GDEVBlock type{};
  type.SRB_Cmd = SC_GET_DEV_TYPE;
  type.SRB_HaId = 0;
  type.SRB_Target = 1;
  // Each adapter holds a single device at target 0, so target 1 has none.
  EXPECT_EQ(pt.SendCommand(&type), SS_NO_DEVICE);
  EXPECT_EQ(type.SRB_DeviceType, DTYPE_NONE);
  type.SRB_Target = 0;
  EXPECT_EQ(pt.SendCommand(&type), SS_COMP);
  EXPECT_EQ(type.SRB_DeviceType, DTYPE_CDROM);

  SRB_Abort abort{};
  abort.SRB_Cmd = SC_ABORT_SRB;
  // An unsupported request and a null request both give SS_ERR.
  EXPECT_EQ(pt.SendCommand(&abort), SS_ERR);
  EXPECT_EQ(pt.SendCommand(nullptr), SS_ERR);
}

TEST_F(PassThroughTest, SenseKeyMakesTheCommandFailWithTheSenseCopied) {
  ops.devices["/dev/sr0"].senseKey = 0x05;
  pt.ScanDriveLetters();
  TAtapiImp atapi(BindPassThrough(&pt), clock);
  const uint8_t packet[12] = {0x5A};
  EXPECT_FALSE(atapi.SendAtapiCommand(0, packet, nullptr, 0, SRB_DIR_NONE));
  uint8_t sense[18];
  // GetSenseData returns the sense key and copies the sense bytes, so the fake's ASC 0x24 shows at
  // byte 12.
  EXPECT_EQ(atapi.GetSenseData(sense), 0x05);
  EXPECT_EQ(sense[12], 0x24);
  // A drive error is no reason to reopen the device.
  EXPECT_EQ(ops.open.size(), 1u);
}

TEST_F(PassThroughTest, VanishedDeviceIsProbedAgainAndTheCommandRepeatedOnce) {
  ops.devices["/dev/sr0"];
  pt.ScanDriveLetters();
  TAtapiImp atapi(BindPassThrough(&pt), clock);
  const uint8_t tur[12] = {};

  // After one ENODEV the device is probed again and the command sent a second time, which
  // succeeds: two commands logged.
  ops.devices["/dev/sr0"].sgioErrors = {ENODEV};
  ops.commands.clear();
  EXPECT_TRUE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
  EXPECT_EQ(ops.commands.size(), 2u);

  // Three EBADF are queued, but only two are consumed: the retry happens at most once per command.
  ops.devices["/dev/sr0"].sgioErrors = {EBADF, EBADF, EBADF};
  ops.commands.clear();
  EXPECT_FALSE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
  EXPECT_EQ(ops.commands.size(), 2u);  // no second retry

  // An ordinary I/O error is not a vanished device: no retry, but the device is reopened.
  ops.devices["/dev/sr0"].sgioErrors = {EIO};
  ops.commands.clear();
  EXPECT_FALSE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
  EXPECT_EQ(ops.commands.size(), 1u);
  // After the EIO the device is closed, and the next command opens it again.
  EXPECT_TRUE(ops.open.empty());
  EXPECT_TRUE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
  EXPECT_EQ(ops.open.size(), 1u);
}

TEST_F(PassThroughTest, DeviceStaysOpenBetweenCommandsAndClosesAtTheEnd) {
  ops.devices["/dev/sr0"];
  {
    // The local pass-through's destructor closes its devices, which the check after the block
    // relies on.
    TPassThrough local(ops, clock, err, PassThroughTexts());
    local.ScanDriveLetters();
    TAtapiImp atapi(BindPassThrough(&local), clock);
    const uint8_t tur[12] = {};
    // Counted after TAtapiImp is built, so only opens caused by the five commands would show.
    const size_t opensBefore = ops.opens.size();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
    EXPECT_EQ(ops.opens.size(), opensBefore);  // opened once, by the scan
    EXPECT_EQ(ops.open.size(), 1u);
  }
  EXPECT_TRUE(ops.open.empty());
}

TEST_F(PassThroughTest, RefusedVendorCommandSaysWhatIsNeeded) {
  ops.devices["/dev/sr0"];
  pt.ScanDriveLetters();
  TAtapiImp atapi(BindPassThrough(&pt), clock);
  const uint8_t packet[12] = {0x3B, 0x06};
  // One EPERM per command. The capability line must appear in err only once.
  ops.devices["/dev/sr0"].sgioErrors = {EPERM, EPERM};
  EXPECT_FALSE(atapi.SendAtapiCommand(0, packet, nullptr, 0, SRB_DIR_NONE));
  EXPECT_FALSE(atapi.SendAtapiCommand(0, packet, nullptr, 0, SRB_DIR_NONE));
  EXPECT_EQ(err.str(),
            "yfsflash: the kernel refused a command to /dev/sr0: command 0x3B needs the CAP_SYS_RAWIO capability "
            "(run as root)\n");
}

// Only what can pass on a later attempt is retried, for at most ten seconds; anything else is
// reported at once, after the one try with the write bit toggled.
TEST_F(PassThroughTest, OpenRetriesOnlyWhatCanPass) {
  struct SCase {
    int error;
    bool retried;
  };
  for (const SCase k : {SCase{EBUSY, true}, SCase{EAGAIN, true}, SCase{EINTR, true}, SCase{EACCES, false},
                        SCase{ENOENT, false}, SCase{ENXIO, false}, SCase{ENODEV, false}, SCase{EROFS, false}}) {
    SCOPED_TRACE(std::strerror(k.error));
    FakeDeviceOps local;
    TVirtualClock localClock;
    std::ostringstream localErr;
    // A fresh fake, clock and stream for each case keep open counts and virtual time from carrying
    // over.
    TPassThrough p(local, localClock, localErr, PassThroughTexts());
    local.devices["/dev/sr0"].openErrorAlways = k.error;
    EXPECT_EQ(p.ScanDriveLetters(), 0);
    if (k.retried) {
      // Retryable errors keep the open going until kOpenRetryMs of virtual time have passed, with
      // the overshoot under 100 ms. The virtual clock makes this happen without real waiting.
      EXPECT_GE(localClock.NowMs(), kOpenRetryMs);
      EXPECT_LT(localClock.NowMs(), kOpenRetryMs + 100);
      EXPECT_GE(local.opens.size(), 3u);
    } else {
      EXPECT_LT(localClock.NowMs(), 100u);
      // A non-retryable error gives exactly two opens: read-write, then the one try with the write
      // bit toggled.
      EXPECT_EQ(local.opens.size(), 2u);
    }
    ASSERT_FALSE(local.opens.empty());
    EXPECT_TRUE(local.opens.front().second);  // read and write first, whatever the kernel
    EXPECT_FALSE(local.opens.back().second);  // the one try with the write bit toggled
    // The text is strerror(EACCES). For the other errors any report names a different reason, so
    // the search fails.
    EXPECT_EQ(localErr.str().find("cannot open /dev/sr0: Permission denied") != std::string::npos, k.error == EACCES);
  }
}

TEST_F(PassThroughTest, BusyDeviceOpensOnALaterAttempt) {
  // Two EBUSY then success: three opens, and a retry that ends in success reports nothing.
  ops.devices["/dev/sr0"].openErrors = {EBUSY, EBUSY};
  EXPECT_EQ(pt.ScanDriveLetters(), 1);
  EXPECT_EQ(ops.opens.size(), 3u);
  EXPECT_TRUE(err.str().empty());
}

}  // namespace
}  // namespace yfs
