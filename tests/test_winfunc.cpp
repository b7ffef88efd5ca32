/*
 * Runs drive identification and ready-waiting against simulated drives. The fixture's Add
 * registers a configured drive, and Start returns the ATAPI layer over all of them. Each drive
 * logs the packets it received, and the fixture clock records sleeps instead of pausing. The
 * identification tests check byte-exact texts, empty strings for a drive that rejects its
 * commands, and that the vendor command is used before inquiry. The wait tests check the polling
 * rhythm and the two-minute limit.
 */
#include <gtest/gtest.h>

#include "drive/winfunc.h"
#include "sim_fixture.h"

namespace yfs {
namespace {

using Identification = test::SimFixture;

TEST_F(Identification, TextsAreTakenByteExact) {
  SSimDriveConfig maker;
  maker.vendor = "SEVENLT";        // seven letters, padded with one blank
  maker.product = "DVD  RW 1633";  // two blanks in a row
  maker.revision = "1.2";
  maker.dateCode = "060512";
  maker.hardwareId = "B7";
  Add(maker);

  SSimDriveConfig other;
  other.vendor = "OTHERCO";
  other.maker = false;
  other.hardwareId = "A1";
  other.dateCode = "0601";  // shorter: the rest of the field reads zero
  Add(other);

  SSimDriveConfig silent;
  silent.failOpcode = 0x12;  // rejects the inquiry, and the vendor command as another maker's
  silent.maker = false;
  Add(silent);

  TAtapiImp& atapi = Start();
  // Drives are numbered in the order they were added. The model name is the 8-byte vendor field
  // and the 16-byte product field side by side with blanks kept, 24 characters in all.
  EXPECT_EQ(GetDriveModelName(atapi, 0), "SEVENLT DVD  RW 1633    ");
  EXPECT_EQ(GetDriveVersion(atapi, 0), "1.2 ");
  EXPECT_EQ(GetDriveDateCode(atapi, 0), "060512");
  EXPECT_EQ(GetDriveHardwareID(atapi, 0), "B7");

  EXPECT_EQ(GetDriveModelName(atapi, 1), "OTHERCO SIMULATED DRIVE ");
  EXPECT_EQ(GetDriveDateCode(atapi, 1), "0601");
  EXPECT_EQ(GetDriveHardwareID(atapi, 1), "A1");  // from inquiry bytes 38 and 39

  // Drive 2 rejects its commands, so each of its texts comes back empty.
  EXPECT_EQ(GetDriveModelName(atapi, 2), "");
  EXPECT_EQ(GetDriveVersion(atapi, 2), "");
  EXPECT_EQ(GetDriveDateCode(atapi, 2), "");
  EXPECT_EQ(GetDriveHardwareID(atapi, 2), "");
  EXPECT_EQ(GetDriveModelName(atapi, 3), "");  // outside the table

  // The list still holds drive 2, so being listed does not depend on the drive answering.
  EXPECT_EQ(GetDriveList(atapi), (TDriveList{0, 1, 2}));
}

TEST_F(Identification, VendorAnswerWinsOverInquiry) {
  SSimDriveConfig c;
  c.hardwareId = "B7";
  TSimDrive& drive = Add(c);
  TAtapiImp& atapi = Start();
  drive.ClearLog();
  EXPECT_EQ(GetDriveHardwareID(atapi, 0), "B7");
  ASSERT_EQ(drive.Log().size(), 1u);  // no inquiry needed
  const std::array<uint8_t, 12> vendorId = {0x5A, 0x00, 0x38, 0x59, 0x41, 0x10, 0, 0, 0, 0x04, 0, 0};
  EXPECT_EQ(drive.Log()[0].packet, vendorId);
  EXPECT_EQ(drive.Log()[0].length, 20u);

  // Standard inquiry asks for 255 bytes.
  drive.ClearLog();
  GetDriveModelName(atapi, 0);
  const std::array<uint8_t, 12> inquiry = {0x12, 0, 0, 0, 0xFF};
  EXPECT_EQ(drive.Log()[0].packet, inquiry);
  EXPECT_EQ(drive.Log()[0].length, 255u);
}

TEST(TextFromAnswer, CutsAtZeroAndNeverReadsPastTheAnswer) {
  const uint8_t answer[6] = {'A', 'B', 0, 'D', 'E', 'F'};
  EXPECT_EQ(TextFromAnswer(answer, 6, 0, 4), "AB");
  // From offset 3 a count of 8 would run past the 6-byte answer, so reading stops at its end. At
  // offset 9 nothing is read at all.
  EXPECT_EQ(TextFromAnswer(answer, 6, 3, 8), "DEF");
  EXPECT_EQ(TextFromAnswer(answer, 6, 9, 2), "");
}

using ReadyWait = test::SimFixture;

TEST_F(ReadyWait, ReadyDriveNeedsOneCommandAndNoPause) {
  SSimDriveConfig c;
  c.disc = true;
  TSimDrive& drive = Add(c);
  TAtapiImp& atapi = Start();
  drive.ClearLog();
  EXPECT_TRUE(WaitDriveReady(atapi, 0));
  EXPECT_EQ(drive.Log().size(), 1u);
  EXPECT_TRUE(clock.Sleeps().empty());
}

TEST_F(ReadyWait, NoMediumEndsTheWait) {
  TSimDrive& drive = Add();  // no disc: NOT READY 3A
  TAtapiImp& atapi = Start();
  drive.ClearLog();
  EXPECT_TRUE(WaitDriveReady(atapi, 0));
  EXPECT_EQ(drive.Log().size(), 1u);
}

TEST_F(ReadyWait, BecomingReadyIsPolledEvery200Ms) {
  SSimDriveConfig c;
  c.disc = true;
  c.trayOpen = true;
  c.readyPolls = 3;
  c.takeDiscAfterEjects = 0;
  TSimDrive& drive = Add(c);
  TAtapiImp& atapi = Start();
  // START STOP UNIT with byte 4 set to 3 loads the tray, after which the drive reports not ready
  // for three polls.
  const uint8_t load[12] = {0x1B, 0x01, 0, 0, 0x03};
  ASSERT_TRUE(atapi.SendAtapiCommand(0, load, nullptr, 0, SRB_DIR_NONE));
  drive.ClearLog();
  EXPECT_TRUE(WaitDriveReady(atapi, 0));
  // Three not-ready answers and one ready answer give four commands, with a 200 ms sleep after
  // each of the first three.
  EXPECT_EQ(drive.Log().size(), 4u);
  EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{200, 200, 200}));
}

TEST_F(ReadyWait, DriveThatNeverBecomesReadyIsGivenUpAfterTwoMinutes) {
  SSimDriveConfig c;
  c.neverReady = true;
  Add(c);
  TAtapiImp& atapi = Start();
  const uint64_t start = clock.NowMs();
  EXPECT_FALSE(WaitDriveReady(atapi, 0));
  EXPECT_GE(clock.NowMs() - start, kReadyLimitMs);
  // The wait may overshoot the limit by at most one poll interval.
  EXPECT_LT(clock.NowMs() - start, kReadyLimitMs + kReadyPollMs + 1);
  EXPECT_EQ(DriveNotReadyText(0), "Drive 0 did not become ready within 120 seconds");
}

}  // namespace
}  // namespace yfs
