/*
 * Checks the 12-byte layout each packet builder produces, and how the tray and media questions
 * answer from a simulated drive's event status. Drives join the fixture in the order they are
 * added, so the first config is drive 0 and the second drive 1.
 */
#include <gtest/gtest.h>

#include "flash/packets.h"
#include "sim_fixture.h"

namespace yfs {
namespace {

// Multi-byte fields are big-endian in most layouts: WriteBufferPacket(6, 65536 + 3 * 8192, 8192)
// puts offset 016000h in bytes 3 to 5 and length 002000h in bytes 6 to 8. AliWriteBlockPacket
// keeps only the low byte of its counts, so 300 becomes 44 and 260 becomes 4, while CvtBlockPacket
// stores its 16-bit values low byte first.
TEST(Packets, Layouts) {
  struct {
    const char* name;
    TPacket packet;
    TPacket expected;
  } cases[] = {
      {"load", LoadTrayPacket(), {0x1B, 0x01, 0, 0, 0x03, 0, 0, 0, 0, 0, 0, 0}},
      {"eject", EjectTrayPacket(), {0x1B, 0x01, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}},
      {"event status", EventStatusPacket(), {0x4A, 0x01, 0, 0, 0x50, 0, 0, 0, 0x10, 0, 0, 0}},
      {"write buffer 6",
       WriteBufferPacket(6, 65536 + 3 * 8192, 8192),
       {0x3B, 6, 0, 1, 0x60, 0, 0x00, 0x20, 0x00, 0, 0, 0}},
      {"write buffer 7", WriteBufferPacket(7, 65536, 0), {0x3B, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"query", MtkQueryPacket(), {0x5A, 0, 0x38, 0x59, 0x41, 0xA3, 0, 0, 0, 0, 0, 0}},
      {"bank 0xFFFE", MtkWriteBankPacket(3, 0xFFFE), {0x5A, 0, 0x38, 0x59, 0x41, 0xA0, 0x05, 3, 0xFF, 0xFE, 0, 0}},
      {"final after 4",
       MtkWriteFinalPacket(4, 4, 0xBEEF),
       {0x5A, 0, 0x38, 0x59, 0x41, 0xA0, 0x04, 0xE4, 0, 0x80, 0xBE, 0xEF}},
      {"final after 32",
       MtkWriteFinalPacket(5, 32, 0x0102),
       {0x5A, 0, 0x38, 0x59, 0x41, 0xA0, 0x05, 0x00, 0, 0x80, 1, 2}},
      {"read", MtkReadPacket(2, 0x1F00), {0x5A, 0, 0x38, 0x59, 0x41, 0x11, 0x1F, 0x00, 0, 2, 0, 0}},
      {"checksum", ReadDriveChecksumPacket(), {0x5A, 0, 0x33, 0x59, 0x41, 0x42, 0, 0, 0, 0, 0, 0}},
      {"ali 3 of 16",
       AliWriteBlockPacket(0x1234, 0x5678, 3, 16),
       {0xFD, 7, 'B', 'E', 'N', 'Q', 0x12, 0x34, 0x56, 0x78, 3, 16}},
      {"ali 300 of 260", AliWriteBlockPacket(1, 2, 300, 260), {0xFD, 7, 'B', 'E', 'N', 'Q', 0, 1, 0, 2, 44, 4}},
      {"cvt", CvtBlockPacket(0x1234, 0xABCD, 5, 64), {0xFA, 0x34, 0x12, 0xCD, 0xAB, 5, 1, 0x34, 0x12, 0xCD, 0xAB, 64}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.packet, c.expected) << c.name;
}

using TrayQuestions = test::SimFixture;

// Drive 1 fails every GET EVENT STATUS NOTIFICATION (4Ah), so its tray reads closed and its media
// absent although its config has the tray open and a disc in.
TEST_F(TrayQuestions, AnswerFromEventStatusAndFalseOnFailure) {
  SSimDriveConfig c;
  c.disc = true;
  c.takeDiscAfterEjects = 0;
  Add(c);
  SSimDriveConfig failing;
  failing.failOpcode = 0x4A;
  failing.trayOpen = true;
  failing.disc = true;
  Add(failing);
  TAtapiImp& atapi = Start();
  EXPECT_FALSE(IsTrayOpen(atapi, 0));
  EXPECT_TRUE(IsMediaPresent(atapi, 0));
  // Eject and then load flip drive 0's tray state, each answered from a fresh event status.
  EXPECT_TRUE(EjectTray(atapi, 0));
  EXPECT_TRUE(IsTrayOpen(atapi, 0));
  EXPECT_TRUE(LoadTray(atapi, 0));
  EXPECT_FALSE(IsTrayOpen(atapi, 0));
  EXPECT_FALSE(IsTrayOpen(atapi, 1));
  EXPECT_FALSE(IsMediaPresent(atapi, 1));
}

}  // namespace
}  // namespace yfs
