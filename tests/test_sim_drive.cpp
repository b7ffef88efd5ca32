/*
 * Tests TSimDrive, the simulated drive that the flashing tests run against. Execute takes a
 * 12-byte packet, a data buffer with its length and direction, and an 18-byte sense area, and
 * returns Good, a failure with sense, or Hang. Every command is kept in Log(), each protocol
 * breach in Violations(), and a completed download shows in Commits() and Rom(). SSimDriveConfig
 * sets the family, ROM size, disc and tray behaviour and injected faults. Send and Step build the
 * packets; Send also decodes the sense key, ASC and ASCQ from sense bytes 2, 12 and 13.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "sim/sim_drive.h"

namespace yfs {
namespace {

struct SAnswer {
  bool ok;
  uint8_t key, asc, ascq;
};

// The packet starts zeroed, so bytes the caller leaves out are 0. The key is the low nibble of
// sense byte 2.
SAnswer Send(TSimDrive& drive, std::initializer_list<uint8_t> bytes, uint8_t* buffer = nullptr, uint32_t length = 0,
             uint8_t direction = SRB_DIR_NONE) {
  uint8_t packet[12] = {};
  std::copy(bytes.begin(), bytes.end(), packet);
  uint8_t sense[18];
  const ESimResult r = drive.Execute(packet, buffer, length, direction, sense);
  return {r == ESimResult::Good, static_cast<uint8_t>(sense[2] & 0x0F), sense[12], sense[13]};
}

// Polls the event status and returns one bit of answer byte 5. The test below shows bit 0 set once
// the tray is ejected, and bit 1 following the disc.
bool TrayBit(TSimDrive& drive, int bit) {
  uint8_t answer[16];
  std::memset(answer, 0, sizeof answer);
  Send(drive, {0x4A, 0x01, 0, 0, 0x50, 0, 0, 0, 0x10}, answer, 16, SRB_DIR_IN);
  return (answer[5] >> bit) & 1;
}

TEST(SimDrive, TrayAndDiscFollowLoadAndEject) {
  SSimDriveConfig c;
  c.disc = true;
  // The disc leaves with the second eject. After a load, one poll answers with becoming ready
  // before the drive reports ready.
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
  // Tray open with the disc still in: not ready, ASC 0x3A.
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
  // An allocation length of 12 limits the copy, so byte 12 keeps its 0xCC.
  EXPECT_TRUE(Send(drive, {0x12, 0, 0, 0, 12}, answer, 255, SRB_DIR_IN).ok);
  EXPECT_EQ(std::memcmp(answer + 8, "YARO", 4), 0);
  EXPECT_EQ(answer[12], 0xCC);
  // Here the buffer (40) is smaller than the allocation length (255), and the smaller bound wins.
  EXPECT_TRUE(Send(drive, {0x12, 0, 0, 0, 0xFF}, answer, 40, SRB_DIR_IN).ok);  // never past the buffer
  EXPECT_EQ(answer[40], 0xCC);
}

TEST(SimDrive, RejectionsAndInjectedFaults) {
  SSimDriveConfig c;
  // With maker off, the vendor query is refused with 05/24. failCommand counts every command from
  // 1, refused ones included, so the third command sent gets failSense.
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
  // The log keeps all four commands, including the injected failure.
  ASSERT_EQ(drive.Log().size(), 4u);
  EXPECT_EQ(drive.Log()[2].packet[0], 0x1B);
  EXPECT_FALSE(drive.Log()[2].succeeded);
  EXPECT_TRUE(drive.Log()[3].succeeded);

  SSimDriveConfig hang;
  // The first command hangs and returns Hang instead of any sense.
  hang.hangCommand = 1;
  TSimDrive hung(hang);
  uint8_t packet[12] = {};
  uint8_t sense[18];
  EXPECT_EQ(hung.Execute(packet, nullptr, 0, SRB_DIR_NONE, sense), ESimResult::Hang);
}

// Every byte, direction and length the protocol fixes is checked by the drive itself; a breach
// is refused with ILLEGAL REQUEST, recorded in words, and nothing of it reaches the flash.
struct SStep {
  std::vector<uint8_t> packet;
  uint32_t length = 0;
  uint8_t direction = SRB_DIR_NONE;
  uint8_t fill = 0;  // the data-out bytes
};

// Builds a 12-byte vendor packet: the fixed 5-byte head, the tail from byte 5, and zeros after it.
std::vector<uint8_t> Vendor(std::initializer_list<uint8_t> tail) {
  std::vector<uint8_t> p(12, 0);
  const uint8_t head[5] = {0x5A, 0x00, 0x38, 0x59, 0x41};
  std::copy(head, head + 5, p.begin());
  std::copy(tail.begin(), tail.end(), p.begin() + 5);
  return p;
}

// The block sum is the 16-bit sum of 16384 bytes that all equal fill. For example, fill 3 gives
// 49152 = 0xC000. Both sums are stored high byte first in bytes 6-7 and 8-9, followed by the block
// number and count.
SStep AliBlock(uint8_t number, uint8_t count, uint8_t fill, uint16_t imageSum) {
  const uint16_t blockSum = static_cast<uint16_t>(16384u * fill);
  return {{0xFD, 0x07, 'B', 'E', 'N', 'Q', uint8_t(blockSum >> 8), uint8_t(blockSum), uint8_t(imageSum >> 8),
           uint8_t(imageSum), number, count},
          16384,
          SRB_DIR_OUT,
          fill};
}

// Bytes 1-2 and 7-8 both state the sum 0x1234, low byte first. The index is byte 5, the count byte
// 11, and each data byte is 7.
SStep CvtBlock(uint8_t index, uint8_t count) {
  return {{0xFA, 0x34, 0x12, 0x78, 0x56, index, 0x01, 0x34, 0x12, 0x78, 0x56, count}, 16384, SRB_DIR_OUT, 7};
}

// WRITE BUFFER mode 6 with offset bank:i*0x20:0 and length 0x002000 (8192). Pieces 0 to 7
// therefore cover 0x10000 bytes of one bank.
SStep Piece(uint8_t bank, uint8_t i) {
  return {{0x3B, 0x06, 0, bank, uint8_t(i * 0x20), 0, 0, 0x20, 0}, 8192, SRB_DIR_OUT, 9};
}

// Refusals must all carry sense key 0x05, so a breach that failed for another reason would not
// pass as a refusal.
bool Step(TSimDrive& drive, const SStep& step) {
  uint8_t packet[12] = {};
  std::copy(step.packet.begin(), step.packet.end(), packet);
  std::vector<uint8_t> data(step.length, step.fill);
  uint8_t sense[18];
  const bool ok = drive.Execute(packet, step.length ? data.data() : nullptr, step.length, step.direction, sense) ==
                  ESimResult::Good;
  if (!ok) {
    EXPECT_EQ(sense[2] & 0x0F, 0x05);
  }
  return ok;
}

TEST(StrictDrive, RefusesEveryBreachOfTheProtocol) {
  struct SCase {
    const char* name;
    EFamily family;
    std::vector<SStep> before;  // accepted first
    SStep breach;
    const char* recorded;
    // Set only when the drive is to know the firmware's sum, which the byte-order cases need.
    std::optional<uint16_t> imageSum = std::nullopt;
  };
  const uint8_t in = SRB_DIR_IN, out = SRB_DIR_OUT;
  const std::vector<SCase> cases = {
      {"junk in TEST UNIT READY", EFamily::Mtk, {}, {{0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}, "byte 11 is reserved"},
      {"tray command that waits for the tray", EFamily::Mtk, {}, {{0x1B, 0, 0, 0, 3}}, "immediate bit"},
      {"event status not polled", EFamily::Mtk, {}, {{0x4A, 0, 0, 0, 0x50, 0, 0, 0, 16}, 16, in}, "not polled"},
      {"query with data out", EFamily::Mtk, {}, {Vendor({0xA3}), 65535, out}, "data direction 0x10"},
      {"bank write longer than it states",
       EFamily::Mtk,
       {},
       {Vendor({0xA0, 5, 0, 0, 16}), 18, out},
       "transfer length 18"},
      {"junk after a bank write's length",
       EFamily::Mtk,
       {},
       {Vendor({0xA0, 5, 0, 0, 16, 0, 1}), 16, out},
       "byte 11 is reserved"},
      {"MTK's final mode on an MTK3 drive",
       EFamily::Mtk3,
       {},
       {Vendor({0xA0, 4, 0xE1, 0, 0x80}), 128, out},
       "mode 0x04 to an MTK3 drive"},
      {"MTK write to a CVT drive", EFamily::Cvt, {}, {Vendor({0xA0, 5, 0, 0, 16}), 16, out}, "another family"},
      {"WRITE BUFFER to buffer 1", EFamily::Mtk5, {}, {{0x3B, 6, 1, 0, 0, 0, 0, 0x20, 0}, 8192, out}, "buffer 1"},
      {"WRITE BUFFER to an MTK drive", EFamily::Mtk, {}, Piece(0, 0), "another family"},
      {"save as data out", EFamily::Mtk5, {}, {{0x3B, 7, 0, 1}, 16, out}, "data direction 0x10"},
      {"ALI block to a CVT drive", EFamily::Cvt, {}, AliBlock(1, 1, 3, 0), "another family"},
      {"checksum read of 4 bytes", EFamily::Mtk, {}, {{0x5A, 0, 0x33, 0x59, 0x41, 0x42}, 4, in}, "transfer length 4"},
      {"CVT block with two header checksums",
       EFamily::Cvt,
       {},
       {{0xFA, 0x34, 0x12, 0x78, 0x56, 0, 1, 0x12, 0x34, 0x78, 0x56, 1}, 16384, out},
       "two different header"},
      {"unknown operation code", EFamily::Mtk, {}, {{0xE7}}, "operation code 0xE7"},
      {"ALI block with a wrong block sum",
       EFamily::Ali,
       {},
       {{0xFD, 7, 'B', 'E', 'N', 'Q', 0, 1, 0, 0, 1, 2}, 16384, out, 3},
       "ALI block sum"},
      {"ALI image sum that changes",
       EFamily::Ali,
       {AliBlock(1, 3, 3, 0x1111)},
       AliBlock(2, 3, 3, 0x2222),
       "checksum changed"},
      {"ALI block out of order", EFamily::Ali, {AliBlock(1, 3, 3, 0)}, AliBlock(3, 3, 3, 0), "block 3 came where 2"},
      {"CVT download that starts at block 1", EFamily::Cvt, {}, CvtBlock(1, 3), "block 1 came where 0"},
      {"CVT block count that changes", EFamily::Cvt, {CvtBlock(0, 3)}, CvtBlock(1, 4), "block count changed"},
      {"save after one of eight pieces",
       EFamily::Mtk5,
       {Piece(1, 0)},
       {{0x3B, 7, 0, 1}},
       "save of bank 1 after 1 of its eight pieces"},
      {"final write carrying other bytes than the image head",
       EFamily::Mtk,
       {{Vendor({0xA0, 5, 0, 0x01, 0x00}), 256, out, 4}},
       {Vendor({0xA0, 4, 0xE1, 0, 0x80}), 128, out, 5},
       "head of bank 0"},
      {"final write naming three banks after one",
       EFamily::Mtk,
       {{Vendor({0xA0, 5, 0, 0x01, 0x00}), 256, out, 4}},
       {Vendor({0xA0, 4, 0xE3, 0, 0x80}), 128, out, 4},
       "names another bank count"},
      {"bank write past the ROM", EFamily::Mtk, {}, {Vendor({0xA0, 5, 0x20, 0, 16}), 16, out}, "past the end"},
      // Sums in the wrong byte order show against a drive that knows the firmware's sum.
      {"MTK header checksum low byte first",
       EFamily::Mtk,
       {{Vendor({0xA0, 5, 0, 0x01, 0x00}), 256, out, 4}},
       {Vendor({0xA0, 4, 0xE1, 0, 0x80, 0x34, 0x12}), 128, out, 4},
       "stated sum 3412 is not the firmware's 1234",
       0x1234},
      {"ALI image sum low byte first", EFamily::Ali, {}, AliBlock(1, 1, 3, 0x3412), "stated sum 3412", 0x1234},
      {"CVT checksum high byte first",
       EFamily::Cvt,
       {},
       {{0xFA, 0x12, 0x34, 0x78, 0x56, 0, 1, 0x12, 0x34, 0x78, 0x56, 1}, 16384, out},
       "stated sum 3412",
       0x1234},
  };
  // Each case runs on a fresh drive with a 256 KiB ROM. The steps before must be accepted, and the
  // breach must be refused with exactly one violation containing the recorded text, no commit and
  // an untouched ROM.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SSimDriveConfig c;
    c.family = k.family;
    c.imageSum = k.imageSum;
    c.romSize = 256 * 1024;
    TSimDrive drive(c);
    for (const auto& step : k.before) ASSERT_TRUE(Step(drive, step));
    EXPECT_FALSE(Step(drive, k.breach));
    ASSERT_EQ(drive.Violations().size(), 1u);
    EXPECT_NE(drive.Violations()[0].find(k.recorded), std::string::npos) << drive.Violations()[0];
    EXPECT_EQ(drive.Commits(), 0u);
    EXPECT_EQ(drive.Rom(), std::vector<uint8_t>(c.romSize, 0));
  }
}

TEST(StrictDrive, AliCountsWrapOnlyAsFarAsTheFlashReaches) {
  SSimDriveConfig c;
  c.family = EFamily::Ali;
  // A count byte of 44 could mean 44, 300 or 556. Of these, 556 blocks would exceed the 512 that
  // fit, so the drive takes 300. Block numbers above 255 wrap the same way through the uint8_t
  // cast.
  c.romSize = 512 * 16384;  // room for 300 blocks, so a count byte of 44 means 300
  TSimDrive drive(c);
  for (uint32_t j = 0; j < 300; ++j) {
    ASSERT_TRUE(Step(drive, AliBlock(static_cast<uint8_t>(j + 1), 300 & 0xFF, static_cast<uint8_t>(j % 7 + 1), 0)));
    // Only the 300th block commits.
    ASSERT_EQ(drive.Commits(), j + 1 == 300 ? 1u : 0u) << "block " << j + 1;
  }
  // Block 299 was written with fill 299 % 7 + 1 = 6, and the first byte past block 299 stays 0.
  EXPECT_EQ(drive.Rom()[299 * 16384], 299 % 7 + 1);
  EXPECT_EQ(drive.Rom()[300 * 16384], 0);
}

TEST(StrictDrive, AnswersInquiryWhileBusy) {
  SSimDriveConfig c;
  // busyPolls keeps the drive busy for a number of polls after the commit. The bank write and
  // final write below make that commit.
  c.busyPolls = 5;
  c.romSize = 65536;
  TSimDrive drive(c);
  ASSERT_TRUE(Step(drive, {Vendor({0xA0, 5, 0, 0x01, 0x00}), 256, SRB_DIR_OUT, 4}));
  ASSERT_TRUE(Step(drive, {Vendor({0xA0, 4, 0xE1, 0, 0x80}), 128, SRB_DIR_OUT, 4}));
  ASSERT_EQ(drive.Commits(), 1u);
  uint8_t answer[96] = {};
  EXPECT_TRUE(Send(drive, {0x12, 0, 0, 0, 96}, answer, 96, SRB_DIR_IN).ok);
  EXPECT_EQ(std::memcmp(answer + 8, "YARO", 4), 0);
  const SAnswer busy = Send(drive, {0x5A, 0, 0x38, 0x59, 0x41, 0x10, 0, 0, 0, 4}, answer, 20, SRB_DIR_IN);
  EXPECT_EQ(busy.key, 0x02);  // everything else waits for the flash
  // A refusal while busy is not a protocol breach.
  EXPECT_TRUE(drive.Violations().empty());
}

// A kernel binding the drive, opening and closing its device sends commands of its own; the drive
// answers them as a drive without a readable disc does, and a drive writing its flash refuses them.
TEST(SimDrive, AnswersWhatAKernelSendsOnItsOwn) {
  struct SCase {
    const char* name;
    std::vector<uint8_t> packet;
    uint32_t length;
    bool disc;
    bool ok;
    uint8_t key, asc;
  };
  const std::vector<SCase> cases = {
      {"list of VPD pages", {0x12, 0x01, 0x00, 0, 0xFF}, 255, false, true, 0, 0},
      {"a VPD page it has not", {0x12, 0x01, 0x83, 0, 0xFF}, 255, false, false, 0x05, 0x24},
      {"capabilities page", {0x1A, 0x08, 0x2A, 0, 0x80}, 128, false, true, 0, 0},
      {"another mode page", {0x1A, 0x08, 0x01, 0, 0x80}, 128, false, false, 0x05, 0x24},
      {"configuration", {0x46, 0x02, 0, 0, 0, 0, 0, 0, 0x20}, 32, true, true, 0, 0},
      {"capacity without a disc", {0x25}, 8, false, false, 0x02, 0x3A},
      {"table of contents of an unreadable disc", {0x43, 0, 0, 0, 0, 0, 0, 0, 12}, 12, true, false, 0x05, 0x30},
      {"medium removal", {0x1E, 0, 0, 0, 0}, 0, false, true, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SSimDriveConfig c;
    c.disc = k.disc;
    TSimDrive drive(c);
    std::vector<uint8_t> answer(256, 0xEE);
    uint8_t packet[12] = {};
    std::copy(k.packet.begin(), k.packet.end(), packet);
    uint8_t sense[18];
    // The direction is inferred from the length: a case with no data sends no buffer.
    const bool ok = drive.Execute(packet, k.length ? answer.data() : nullptr, k.length,
                                  k.length ? SRB_DIR_IN : SRB_DIR_NONE, sense) == ESimResult::Good;
    EXPECT_EQ(ok, k.ok);
    if (!ok) {
      EXPECT_EQ(sense[2] & 0x0F, k.key);
      EXPECT_EQ(sense[12], k.asc);
    }
    EXPECT_TRUE(drive.Violations().empty());
    if (k.packet[0] == 0x12 && ok) {
      // Only the page list comes back: device type 0x05, list length 1, and page 0x00.
      EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.begin() + 5), (std::vector<uint8_t>{0x05, 0, 0, 1, 0}));
    }
    if (k.packet[0] == 0x1A && ok) {
      // The page code follows the 4-byte header.
      EXPECT_EQ(answer[4], 0x2A);
    }
    if (k.packet[0] == 0x46 && ok) {
      EXPECT_EQ(answer[7], 0x08);  // current profile: CD-ROM
    }
  }

  // The drive commits with the same bank write and final write as above, so it is busy when the
  // mode sense arrives.
  SSimDriveConfig c;
  c.romSize = 65536;
  TSimDrive busy(c);
  ASSERT_TRUE(Step(busy, {Vendor({0xA0, 5, 0, 0x01, 0x00}), 256, SRB_DIR_OUT, 4}));
  ASSERT_TRUE(Step(busy, {Vendor({0xA0, 4, 0xE1, 0, 0x80}), 128, SRB_DIR_OUT, 4}));
  uint8_t answer[128];
  const SAnswer a = Send(busy, {0x1A, 0x08, 0x2A, 0, 0x80}, answer, 128, SRB_DIR_IN);
  // While the drive writes its flash, the mode sense a kernel sends on its own is refused as not
  // ready.
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.key, 0x02);
}

// Through a SCSI target that passes 10 bytes of these commands, the block numbers and counts in
// bytes 10 and 11 never arrive: the download still commits once, where the ROM ends.
TEST(StrictDrive, WithoutBytesTenAndElevenADownloadEndsWhereTheRomEnds) {
  for (const EFamily family : {EFamily::Ali, EFamily::Cvt}) {
    SCOPED_TRACE(FamilyName(family));
    SSimDriveConfig c;
    c.family = family;
    c.romSize = 4 * 16384;
    // With cdbTailLost, the drive ignores bytes 10 and 11, which are also zeroed in each packet
    // below.
    c.cdbTailLost = true;
    c.imageSum = family == EFamily::Ali ? 0x0102 : 0x1234;
    TSimDrive drive(c);
    for (uint8_t j = 0; j < 4; ++j) {
      SStep step = family == EFamily::Ali ? AliBlock(0, 0, static_cast<uint8_t>(j + 1), 0x0102) : CvtBlock(j, 0);
      step.packet[10] = step.packet[11] = 0;
      ASSERT_TRUE(Step(drive, step)) << "block " << int(j);
      // The ROM holds four 16384-byte blocks, so the fourth block commits even with no count to go
      // by.
      EXPECT_EQ(drive.Commits(), j == 3 ? 1u : 0u);
    }
    EXPECT_TRUE(drive.Violations().empty());
    // The last block's data: for ALI the fill j + 1 = 4, and for CVT the fixed fill 7.
    EXPECT_EQ(drive.Rom()[3 * 16384], family == EFamily::Ali ? 4 : 7);
  }
}

}  // namespace
}  // namespace yfs
