#include <gtest/gtest.h>

#include <cstring>

#include "sim/sim_drive.h"

namespace yfs {
namespace {

struct SAnswer {
  bool ok;
  uint8_t key, asc, ascq;
};

SAnswer Send(TSimDrive& drive, std::initializer_list<uint8_t> bytes, uint8_t* buffer = nullptr, uint32_t length = 0,
             uint8_t direction = SRB_DIR_NONE) {
  uint8_t packet[12] = {};
  std::copy(bytes.begin(), bytes.end(), packet);
  uint8_t sense[18];
  const ESimResult r = drive.Execute(packet, buffer, length, direction, sense);
  return {r == ESimResult::Good, static_cast<uint8_t>(sense[2] & 0x0F), sense[12], sense[13]};
}

bool TrayBit(TSimDrive& drive, int bit) {
  uint8_t answer[16];
  std::memset(answer, 0, sizeof answer);
  Send(drive, {0x4A, 0x01, 0, 0, 0x50, 0, 0, 0, 0x10}, answer, 16, SRB_DIR_IN);
  return (answer[5] >> bit) & 1;
}

TEST(SimDrive, TrayAndDiscFollowLoadAndEject) {
  SSimDriveConfig c;
  c.disc = true;
  c.takeDiscAfterEjects = 2;
  c.readyPolls = 1;
  TSimDrive drive(c);
  EXPECT_TRUE(Send(drive, {0x00}).ok);
  EXPECT_FALSE(TrayBit(drive, 0));
  EXPECT_TRUE(TrayBit(drive, 1));

  Send(drive, {0x1B, 0x01, 0, 0, 0x02});  // first eject: the disc stays
  EXPECT_TRUE(TrayBit(drive, 0));
  EXPECT_TRUE(drive.DiscPresent());
  auto a = Send(drive, {0x00});
  EXPECT_EQ(a.key, 0x02);
  EXPECT_EQ(a.asc, 0x3A);
  Send(drive, {0x1B, 0x01, 0, 0, 0x03});
  a = Send(drive, {0x00});  // becoming ready after the load
  EXPECT_EQ(a.asc, 0x04);
  EXPECT_EQ(a.ascq, 0x01);
  EXPECT_TRUE(Send(drive, {0x00}).ok);

  Send(drive, {0x1B, 0x01, 0, 0, 0x02});  // second eject: the user takes the disc
  EXPECT_FALSE(drive.DiscPresent());
  EXPECT_FALSE(TrayBit(drive, 1));
}

TEST(SimDrive, InquiryHonoursTheAllocationLength) {
  TSimDrive drive(SSimDriveConfig{});
  uint8_t answer[255];
  std::memset(answer, 0xCC, sizeof answer);
  EXPECT_TRUE(Send(drive, {0x12, 0, 0, 0, 12}, answer, 255, SRB_DIR_IN).ok);
  EXPECT_EQ(std::memcmp(answer + 8, "YARO", 4), 0);
  EXPECT_EQ(answer[12], 0xCC);
  EXPECT_TRUE(Send(drive, {0x12, 0, 0, 0, 0xFF}, answer, 40, SRB_DIR_IN).ok);  // never past the buffer
  EXPECT_EQ(answer[40], 0xCC);
}

TEST(SimDrive, RejectionsAndInjectedFaults) {
  SSimDriveConfig c;
  c.maker = false;
  c.failCommand = 3;
  c.failSense = {0x04, 0x44, 0x00};
  TSimDrive drive(c);
  uint8_t answer[20] = {};
  auto a = Send(drive, {0x5A, 0x00, 0x38, 0x59, 0x41, 0x10}, answer, 20, SRB_DIR_IN);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.key, 0x05);
  EXPECT_EQ(a.asc, 0x24);
  a = Send(drive, {0xE7});
  EXPECT_EQ(a.key, 0x05);
  EXPECT_EQ(a.asc, 0x20);
  a = Send(drive, {0x1B, 0x01, 0, 0, 0x03});  // the third command fails as configured
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.key, 0x04);
  EXPECT_EQ(a.asc, 0x44);
  EXPECT_TRUE(Send(drive, {0x1B, 0x01, 0, 0, 0x03}).ok);
  ASSERT_EQ(drive.Log().size(), 4u);
  EXPECT_EQ(drive.Log()[2].packet[0], 0x1B);
  EXPECT_FALSE(drive.Log()[2].succeeded);
  EXPECT_TRUE(drive.Log()[3].succeeded);

  SSimDriveConfig hang;
  hang.hangCommand = 1;
  TSimDrive hung(hang);
  uint8_t packet[12] = {};
  uint8_t sense[18];
  EXPECT_EQ(hung.Execute(packet, nullptr, 0, SRB_DIR_NONE, sense), ESimResult::Hang);
}

}  // namespace
}  // namespace yfs
