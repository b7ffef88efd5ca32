/*
 * These tests cover TAtapiImp, which sends packet commands through an adapter layer given as a
 * pair of function pointers. The first group plugs in a recording layer whose plain functions
 * reach the current test's SRecorder through a global pointer, so the request blocks can be
 * checked exactly as they arrived. The second group uses SimFixture's simulated drives and virtual
 * clock to check the device scan, sense data, waiting on asynchronous completion, and the two
 * timeouts. Constructing TAtapiImp already scans, so the scan's requests come before any command a
 * test sends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "drive/atapiimp.h"
#include "sim_fixture.h"

namespace yfs {
namespace {

// A layer that records every request block exactly as it arrives.
struct SRecorder {
  // The bytes are copied on arrival, before onExec runs, so a record shows the block as sent and
  // not as onExec left it.
  std::vector<std::vector<uint8_t>> execs;  // the bytes of each execute request on arrival
  // The SRB_ToAbort pointer of each abort request.
  std::vector<const void*> aborts;
  // Completes every command by default. Tests replace it to fail commands or to change the block.
  std::function<void(SRB_ExecSCSICmd&)> onExec = [](SRB_ExecSCSICmd& r) { r.SRB_Status = SS_COMP; };
  // Targets below this count, at LUN 0, answer as CD-ROM devices, and every other target has no
  // device.
  int cdDevices = 1;
};
// Plain function pointers cannot capture state, so RecSend reaches the recorder through this
// pointer. The fixture sets it in its constructor and clears it in its destructor.
SRecorder* gRecorder = nullptr;

uint32_t RecSupport() { return 0x0101; }
// Dispatches on SRB_Cmd. For example, with cdDevices at 2, a device-type request for target 1 at
// LUN 0 gets DTYPE_CDROM and SS_COMP, while target 2 gets DTYPE_NONE and SS_NO_DEVICE.
uint32_t RecSend(void* p) {
  auto* h = static_cast<SRB_Header*>(p);
  if (h->SRB_Cmd == SC_GET_DEV_TYPE) {
    auto& r = *static_cast<SRB_GDEVBlock*>(p);
    const bool present = r.SRB_Lun == 0 && r.SRB_Target < gRecorder->cdDevices;
    r.SRB_DeviceType = present ? DTYPE_CDROM : DTYPE_NONE;
    return r.SRB_Status = present ? SS_COMP : SS_NO_DEVICE;
  }
  if (h->SRB_Cmd == SC_EXEC_SCSI_CMD) {
    auto& r = *static_cast<SRB_ExecSCSICmd*>(p);
    const auto* bytes = static_cast<const uint8_t*>(p);
    gRecorder->execs.emplace_back(bytes, bytes + sizeof(SRB_ExecSCSICmd));
    gRecorder->onExec(r);
    return r.SRB_Status;
  }
  // Abort requests are recorded and then fall through, like any other command, to the SS_ERR
  // status.
  if (h->SRB_Cmd == SC_ABORT_SRB) gRecorder->aborts.push_back(static_cast<SRB_Abort*>(p)->SRB_ToAbort);
  return h->SRB_Status = SS_ERR;
}

class AtapiRecorded : public ::testing::Test {
 protected:
  AtapiRecorded() { gRecorder = &recorder; }
  ~AtapiRecorded() override { gRecorder = nullptr; }
  // Every call builds a new TAtapiImp, which scans through the recorder right away.
  TAtapiImp Make() { return TAtapiImp(SAdapterLayer{&RecSupport, &RecSend}, clock); }
  // Views a recorded copy as a request block. at() throws when fewer requests were recorded.
  const SRB_ExecSCSICmd& Exec(size_t i) const {
    return *reinterpret_cast<const SRB_ExecSCSICmd*>(recorder.execs.at(i).data());
  }
  SRecorder recorder;
  TVirtualClock clock;
};

TEST_F(AtapiRecorded, RequestBlockCarriesTheCallAsTheLayerSeesIt) {
  // Two devices, so target 1 is valid for the command below.
  recorder.cdDevices = 2;
  // The layer dirties the sense area on every command; the next request must start clean.
  recorder.onExec = [](SRB_ExecSCSICmd& r) {
    std::memset(r.SenseArea, 0xEE, sizeof r.SenseArea);
    r.SRB_Status = SS_COMP;
  };
  TAtapiImp atapi = Make();
  ASSERT_EQ(atapi.DriveCount(), 2);
  // One scan inquiry for each device found.
  ASSERT_EQ(recorder.execs.size(), 2u);  // the scan's inquiries
  {
    const auto& scan = Exec(0);
    // The inquiry's allocation length 0x24 equals the 36-byte buffer length in the block.
    const uint8_t inquiry[16] = {0x12, 0, 0, 0, 0x24};
    EXPECT_EQ(std::memcmp(scan.CDBByte, inquiry, 16), 0);
    EXPECT_EQ(scan.SRB_BufLen, 36u);
    EXPECT_EQ(scan.SRB_Flags, SRB_DIR_IN | SRB_EVENT_NOTIFY);
  }

  const uint8_t packet[12] = {0x5A, 0, 0x38, 0x59, 0x41, 0x10, 1, 2, 3, 4, 5, 6};
  uint8_t buffer[20];
  ASSERT_TRUE(atapi.SendAtapiCommand(1, packet, buffer, sizeof buffer, SRB_DIR_IN));
  const auto& r = Exec(2);
  EXPECT_EQ(r.SRB_Cmd, SC_EXEC_SCSI_CMD);
  EXPECT_EQ(r.SRB_Flags, SRB_DIR_IN | SRB_EVENT_NOTIFY);
  EXPECT_EQ(r.SRB_HaId, 0);
  EXPECT_EQ(r.SRB_Target, 1);
  EXPECT_EQ(r.SRB_Lun, 0);
  EXPECT_EQ(r.SRB_BufLen, 20u);
  EXPECT_EQ(r.SRB_BufPointer, buffer);
  EXPECT_EQ(r.SRB_SenseLen, 18);
  EXPECT_EQ(r.SRB_CDBLen, 12);
  const TCompletionEvent* event = r.SRB_PostProc;  // a packed field: copied, not bound to a reference
  EXPECT_NE(event, nullptr);
  EXPECT_EQ(std::memcmp(r.CDBByte, packet, 12), 0);
  for (int i = 12; i < 16; ++i) EXPECT_EQ(r.CDBByte[i], 0) << i;
  // The scan's commands filled the real block's sense area with 0xEE after they were recorded. A
  // zero sense area here shows TAtapiImp cleared it before this request.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(r.SenseArea[i], 0) << i;
  for (uint8_t b : r.SRB_Rsvd2) EXPECT_EQ(b, 0);

  // A command without data phase carries only the event flag.
  ASSERT_TRUE(atapi.SendAtapiCommand(0, packet, nullptr, 0, SRB_DIR_NONE));
  // This request is the fourth recorded, after the two inquiries and the first command.
  EXPECT_EQ(Exec(3).SRB_Flags, SRB_EVENT_NOTIFY);
  EXPECT_EQ(Exec(3).SRB_Target, 0);
  EXPECT_EQ(Exec(3).SRB_BufLen, 0u);
}

TEST_F(AtapiRecorded, IndexAtDriveCountSendsNothing) {
  TAtapiImp atapi = Make();
  ASSERT_EQ(atapi.DriveCount(), 1);
  const size_t before = recorder.execs.size();
  const uint8_t packet[12] = {};
  // Index 1 equals the drive count, and neither it nor 255 sends anything.
  EXPECT_FALSE(atapi.SendAtapiCommand(1, packet, nullptr, 0, SRB_DIR_NONE));
  EXPECT_FALSE(atapi.SendAtapiCommand(255, packet, nullptr, 0, SRB_DIR_NONE));
  EXPECT_EQ(recorder.execs.size(), before);
  EXPECT_TRUE(atapi.IsValidDrive(0));
  EXPECT_FALSE(atapi.IsValidDrive(1));
}

TEST_F(AtapiRecorded, SenseDataOfTheLastRequest) {
  TAtapiImp atapi = Make();
  recorder.onExec = [](SRB_ExecSCSICmd& r) {
    for (int i = 0; i < 20; ++i) r.SenseArea[i] = static_cast<uint8_t>(0x70 + i);
    r.SRB_Status = SS_ERR;
  };
  const uint8_t packet[12] = {};
  EXPECT_FALSE(atapi.SendAtapiCommand(0, packet, nullptr, 0, SRB_DIR_NONE));
  uint8_t sense[18];
  // The layer fills 20 sense bytes. GetSenseData copies 18 of them and returns byte 2, which is
  // 0x70 + 2.
  EXPECT_EQ(atapi.GetSenseData(sense), 0x72);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(sense[i], 0x70 + i);
}

TEST_F(AtapiRecorded, StatusOtherThanCompletedIsFailure) {
  TAtapiImp atapi = Make();
  // Any status other than SS_COMP fails, including a raw value of 0x02.
  for (uint8_t status : {SS_ERR, SS_INVALID_HA, SS_NO_DEVICE, uint8_t{0x02}}) {
    recorder.onExec = [status](SRB_ExecSCSICmd& r) { r.SRB_Status = status; };
    const uint8_t packet[12] = {};
    EXPECT_FALSE(atapi.SendAtapiCommand(0, packet, nullptr, 0, SRB_DIR_NONE)) << int(status);
  }
}

TEST(AtapiUnbound, NoLayerMeansNoDrivesAndZeroSense) {
  TVirtualClock clock;
  // An empty layer: the scan finds no drive, sending fails, and the sense buffer is zeroed even
  // though it was filled with 0xAA.
  TAtapiImp atapi(SAdapterLayer{}, clock);
  EXPECT_EQ(atapi.DriveCount(), 0);
  const uint8_t packet[12] = {};
  EXPECT_FALSE(atapi.SendAtapiCommand(0, packet, nullptr, 0, SRB_DIR_NONE));
  uint8_t sense[18];
  std::memset(sense, 0xAA, sizeof sense);
  EXPECT_EQ(atapi.GetSenseData(sense), 0);
  for (uint8_t b : sense) EXPECT_EQ(b, 0);
}

using AtapiSim = test::SimFixture;

// A hard disk at target 0 followed by 21 CD-ROM drives. The disk is skipped, and only the first 20
// CD-ROM drives are entered.
TEST_F(AtapiSim, ScanEntersTwentyCdromDevicesAtMostAndSkipsOthers) {
  SSimDriveConfig disk;
  disk.deviceType = 0x00;  // a hard disk among the drives
  Add(disk);
  for (int i = 0; i < 21; ++i) {
    SSimDriveConfig c;
    c.product = "DRIVE " + std::to_string(i);
    Add(c);
  }
  TAtapiImp& atapi = Start();
  EXPECT_EQ(atapi.DriveCount(), 20);
  // The first CD-ROM device sits behind the disk at target 1; names are inquiry bytes 8 to 35.
  EXPECT_EQ(atapi.Device(0).target, 1);
  EXPECT_STREQ(atapi.Device(0).name, "YARO    DRIVE 0         1.00");
  EXPECT_EQ(atapi.Device(19).adapter, 2);
  EXPECT_EQ(atapi.Device(19).target, 4);
}

TEST_F(AtapiSim, BeforeAnyCommandSenseIsZero) {
  Add();
  TAtapiImp& atapi = Start();
  uint8_t sense[18];
  EXPECT_EQ(atapi.GetSenseData(sense), 0);  // the scan's inquiry succeeded
  for (uint8_t b : sense) EXPECT_EQ(b, 0);
}

TEST_F(AtapiSim, AsynchronousCompletionIsWaitedFor) {
  Add();
  TAtapiImp& atapi = Start();
  // Every command now completes 1500 ms after it is sent. The clock moves by exactly that amount
  // and no abort is sent.
  adapter.SetCompletionDelay(1500);
  const uint8_t inquiry[12] = {0x12, 0, 0, 0, 36};
  uint8_t answer[36] = {};
  const uint64_t before = clock.NowMs();
  EXPECT_TRUE(atapi.SendAtapiCommand(0, inquiry, answer, sizeof answer, SRB_DIR_IN));
  EXPECT_EQ(clock.NowMs() - before, 1500u);
  EXPECT_EQ(std::memcmp(answer + 8, "YARO", 4), 0);
  EXPECT_TRUE(adapter.Aborts().empty());

  // A failure completes later too, with its sense.
  const uint8_t unknown[12] = {0xE7};
  EXPECT_FALSE(atapi.SendAtapiCommand(0, unknown, nullptr, 0, SRB_DIR_NONE));
  uint8_t sense[18];
  EXPECT_EQ(atapi.GetSenseData(sense) & 0x0F, 0x05);
  EXPECT_EQ(sense[12], 0x20);
}

TEST_F(AtapiSim, RequestThatNeverCompletesIsAbortedAfterSixtySeconds) {
  SSimDriveConfig c;
  // The second command sent to the drive never completes.
  c.hangCommand = 2;  // the scan's inquiry is command 1
  Add(c);
  TAtapiImp& atapi = Start();
  const uint64_t before = clock.NowMs();
  const uint8_t tur[12] = {};
  EXPECT_FALSE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));
  // The wait lasts exactly kCommandTimeoutMs, and then one abort is sent.
  EXPECT_EQ(clock.NowMs() - before, kCommandTimeoutMs);
  ASSERT_EQ(adapter.Aborts().size(), 1u);
  // The next command works again on the same request block.
  EXPECT_FALSE(atapi.SendAtapiCommand(0, tur, nullptr, 0, SRB_DIR_NONE));  // no disc: NOT READY
  uint8_t sense[18];
  atapi.GetSenseData(sense);
  EXPECT_EQ(sense[12], 0x3A);
}

// The test passes only if the scan gives up on a layer whose requests stay pending forever.
TEST_F(AtapiSim, ScanGivesUpOnAnAdapterThatNeverAnswersDeviceType) {
  // A layer that leaves every device-type request pending must not hang start-up.
  struct Never {
    static uint32_t Support() { return 0x0101; }
    static uint32_t Send(void* p) { return static_cast<SRB_Header*>(p)->SRB_Status = SS_PENDING; }
  };
  TAtapiImp atapi(SAdapterLayer{&Never::Support, &Never::Send}, clock);
  EXPECT_EQ(atapi.DriveCount(), 0);
  // The clock starts at 0, so it reads the device-type timeout once the scan gives up.
  EXPECT_EQ(clock.NowMs(), kDeviceTypeTimeoutMs);
}

}  // namespace
}  // namespace yfs
