/*
 * Tests the device-free translation functions of drive/sgio.h. BuildExecRequest turns an
 * SRB_ExecSCSICmd into an sg_io_hdr_t, BuildProbeRequest builds the 6-byte inquiry the scan sends,
 * and InterpretSgResult folds errno, host, driver and SCSI status and sense byte 2 into one
 * ESgOutcome. Each is checked field by field.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "drive/sgio.h"

namespace yfs {
namespace {

// The CDB bytes 0xA0 to 0xAB are all distinct, so a copy with the wrong order or length shows.
// SRB_EVENT_NOTIFY is ORed in to show it does not disturb the direction mapping.
SRB_ExecSCSICmd Request(uint8_t flags, uint32_t length, uint8_t* buffer) {
  SRB_ExecSCSICmd r{};
  r.SRB_Cmd = SC_EXEC_SCSI_CMD;
  r.SRB_Flags = static_cast<uint8_t>(flags | SRB_EVENT_NOTIFY);
  r.SRB_BufLen = length;
  r.SRB_BufPointer = buffer;
  r.SRB_SenseLen = 18;
  r.SRB_CDBLen = 12;
  for (int i = 0; i < 12; ++i) r.CDBByte[i] = static_cast<uint8_t>(0xA0 + i);
  return r;
}

TEST(SgIoTranslation, DirectionLengthAndPacket) {
  uint8_t data[64];
  struct {
    uint8_t flags;
    int direction;
    unsigned length;
  } cases[] = {
      {SRB_DIR_IN, SG_DXFER_FROM_DEV, 64},
      {SRB_DIR_OUT, SG_DXFER_TO_DEV, 64},
      {SRB_DIR_NONE, SG_DXFER_NONE, 0},
  };
  for (const auto& c : cases) {
    const SRB_ExecSCSICmd r = Request(c.flags, 64, data);
    uint8_t cdb[16];
    uint8_t sense[kSgSenseCapacity];
    // Sense is prefilled with 0xFF so that the check of sense[0] proves the builder clears it.
    std::memset(sense, 0xFF, sizeof sense);
    const sg_io_hdr_t h = BuildExecRequest(r, cdb, sense);
    EXPECT_EQ(h.interface_id, 'S');
    EXPECT_EQ(h.dxfer_direction, c.direction) << int(c.flags);
    EXPECT_EQ(h.dxfer_len, c.length);
    // With no data direction, the length and pointer are zeroed even though the request names 64
    // bytes and a buffer.
    EXPECT_EQ(h.dxferp, c.length ? data : nullptr);
    EXPECT_EQ(h.cmd_len, 12);
    EXPECT_EQ(std::memcmp(h.cmdp, r.CDBByte, 12), 0);
    // The sense capacity follows SRB_SenseLen.
    EXPECT_EQ(h.mx_sb_len, 18);
    EXPECT_EQ(h.sbp, sense);
    EXPECT_EQ(sense[0], 0);  // cleared, so that a drive that writes none reads as no sense
    // Commands get a 30 000 ms timeout.
    EXPECT_EQ(h.timeout, 30000u);
  }
}

TEST(SgIoTranslation, InquiryProbe) {
  uint8_t cdb[6];
  uint8_t data[100];
  uint8_t sense[kSgSenseCapacity];
  const sg_io_hdr_t h = BuildProbeRequest(cdb, data, sense);
  const uint8_t expected[6] = {0x12, 0, 0, 0, 100, 0};
  EXPECT_EQ(std::memcmp(h.cmdp, expected, 6), 0);
  EXPECT_EQ(h.cmd_len, 6);
  EXPECT_EQ(h.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(h.dxfer_len, 100u);
  // The probe gets a 24-byte sense area and a 2 000 ms timeout.
  EXPECT_EQ(h.mx_sb_len, 24);
  EXPECT_EQ(h.timeout, 2000u);
}

// The cases show the precedence: errno, then host status, then driver status, then sense, then
// SCSI status. Driver status 0x08 with an empty sense-key byte counts as Ok, while any nonzero bit
// of byte 2 makes SenseError even when the status is 0.
TEST(SgIoTranslation, OutcomeTakesEveryLayerIntoAccount) {
  struct {
    int err;
    unsigned host, driver, status;
    uint8_t senseByte2;
    ESgOutcome expected;
  } cases[] = {
      {0, 0, 0, 0, 0, ESgOutcome::Ok},
      {EIO, 0, 0, 0, 0, ESgOutcome::OsError},
      {0, 0x01, 0, 0, 0, ESgOutcome::HostError},         // no connection, no sense: still a failure
      {0, 0x03, 0, 0, 0x02, ESgOutcome::HostError},      // transport errors come before sense
      {0, 0, 0x06, 0, 0, ESgOutcome::DriverError},       // driver time-out
      {0, 0, 0x08, 0x02, 0x05, ESgOutcome::SenseError},  // check condition with sense
      {0, 0, 0x08, 0x00, 0x00, ESgOutcome::Ok},          // sense flag alone with no sense key
      {0, 0, 0, 0x02, 0, ESgOutcome::StatusError},       // check condition without sense data
      {0, 0, 0, 0x08, 0, ESgOutcome::StatusError},       // busy
      {0, 0, 0, 0, 0x20, ESgOutcome::SenseError},        // any bit of the sense-key byte
  };
  for (const auto& c : cases) {
    sg_io_hdr_t h{};
    h.host_status = static_cast<unsigned short>(c.host);
    h.driver_status = static_cast<unsigned short>(c.driver);
    h.status = static_cast<unsigned char>(c.status);
    uint8_t sense[kSgSenseCapacity] = {};
    sense[2] = c.senseByte2;
    EXPECT_EQ(InterpretSgResult(c.err, h, sense), c.expected)
        << c.err << " " << c.host << " " << c.driver << " " << c.status << " " << int(c.senseByte2);
  }
}

}  // namespace
}  // namespace yfs
