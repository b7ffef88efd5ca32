/*
 * Exercises each family's flash method against a simulated drive held by SFlashRig. Each test
 * builds a drive config, an image and an SYFSParameter, takes a context from the rig, runs one
 * method, then checks what the drive logged (rig.Commands picks entries by opcode), the drive's
 * ROM and commits, the lines and progress the view received, and the sleeps on the rig's clock. A
 * config's failCommand counts from the scan's inquiry as command 1, so 1 + n names the n-th
 * command the method sends. Further tests cover MTK images refused before any command and the wait
 * for the drive once it may be writing its flash.
 */
#include <gtest/gtest.h>

#include "container_builder.h"
#include "firmware/firmware.h"
#include "flash/packets.h"
#include "flash_rig.h"

namespace yfs {
namespace {

using test::FamilyDrive;
using test::Pattern;
using test::SFlashRig;

// Reads the 16-bit length an MTK write packet carries big-endian in bytes 8 and 9; for
// MtkWriteBankPacket(3, 0xFFFE) those bytes are FFh and FEh.
uint16_t Length(const SSimLogEntry& e) { return static_cast<uint16_t>(e.packet[8] << 8 | e.packet[9]); }

// The CVT flag decides alone: with it the flash type is ignored, and without it type 0 maps to no
// family, types 1, 3 and 5 to MTK, and 6, 7 and 255 to MTK5.
TEST(MethodTable, ChoosesByFlashTypeAndCvt) {
  EXPECT_EQ(FamilyOfContainer(false, 0), std::nullopt);
  for (uint8_t t : {1, 3, 5}) EXPECT_EQ(FamilyOfContainer(false, t), EFamily::Mtk);
  EXPECT_EQ(FamilyOfContainer(false, 2), EFamily::Ali);
  EXPECT_EQ(FamilyOfContainer(false, 4), EFamily::Mtk3);
  for (uint8_t t : {6, 7, 255}) EXPECT_EQ(FamilyOfContainer(false, t), EFamily::Mtk5);
  EXPECT_EQ(FamilyOfContainer(true, 0), EFamily::Cvt);
  EXPECT_EQ(FamilyOfContainer(true, 2), EFamily::Cvt);
  EXPECT_EQ(FlashTypeList(), "1 MTK, 2 ALI, 3 MTK2, 4 MTK3, 5 MTK4, 6 MTK5");
  EXPECT_EQ(FamilyNameList(), "MTK, MTK3, MTK5, ALI or CVT");
  // Each listed name maps back to its family, and for every family but CVT, FlashTypeOf gives a
  // type that FamilyOfContainer maps back to the same family.
  for (const auto& f : kFamilies) {
    EXPECT_EQ(FamilyFromName(f.name), f.family);
    if (f.family != EFamily::Cvt) {
      EXPECT_EQ(FamilyOfContainer(false, FlashTypeOf(f.family)), f.family) << f.name;
    }
  }
  // A short last block counts when it is 40 bytes short but not at 41: 3 * 16384 - 40 = 49112
  // leaves 16344 bytes for block three and counts 3, while one byte less leaves 16343 and counts
  // 2.
  EXPECT_EQ(CvtBlockCount(3 * 16384 - 40), 3u);
  EXPECT_EQ(CvtBlockCount(3 * 16384 - 41), 2u);
}

TEST(AliMethod, SendsWholeBlocksWithProgressLines) {
  SFlashRig rig(FamilyDrive(EFamily::Ali));
  FirmwareImage image = Pattern(8 * 16384 + 100, 5);
  SYFSParameter param;
  param.AtapiFlashType = 2;
  rig.view.AddLine("older line");
  auto c = rig.Context(image, param);
  EXPECT_EQ(AtapiFlashAli(c), std::nullopt);

  const auto blocks = rig.Commands(0xFD);
  // One 0xFD command per whole block: (8 * 16384 + 100) / 16384 rounds down to 8.
  ASSERT_EQ(blocks.size(), 8u);
  const uint16_t imageSum = GetCheckSum(image.data(), image.size());  // the unsent tail counts
  // Block numbers in the packet start at 1, so blocks[2] carries 3 of 8, with its own block's
  // checksum beside the checksum of the whole image.
  EXPECT_EQ(blocks[2].packet, AliWriteBlockPacket(GetCheckSum(&image[2 * 16384], 16384), imageSum, 3, 8));
  ASSERT_GE(rig.view.added.size(), 3u + 5u);
  EXPECT_EQ(rig.view.added[0], "older line");
  EXPECT_EQ(rig.view.added[1], "WARNING !!!");
  EXPECT_EQ(rig.view.added[2], "Please wait for at least one minute!");
  EXPECT_EQ(rig.view.added[3], "Flashing is processing...");
  // The lines fit bank = block / 4 with the last address of the block inside a 64 KiB bank: block
  // 0 ends at 3FFFh, block 3 at FFFFh in bank 0, and block 4 at 3FFFh again in bank 1.
  EXPECT_EQ(rig.view.added[4], "Flash Bank: 0 Address: 3FFFh");
  EXPECT_EQ(rig.view.added[7], "Flash Bank: 0 Address: FFFFh");
  EXPECT_EQ(rig.view.added[8], "Flash Bank: 1 Address: 3FFFh");
  // Before the first block the view holds the older line and the three warning lines, 4 in all,
  // and that count holds through the eight blocks.
  EXPECT_EQ(rig.view.LineCount(), 4);  // every block deletes the oldest line and adds one
  // The drive committed the blocks sent; the 100 tail bytes never reached it.
  std::vector<uint8_t> expected(image.begin(), image.begin() + 8 * 16384);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rig.drive->Rom().begin()));
  // Offset 8 * 16384 is where the first tail byte would land; the ROM still reads zero there.
  EXPECT_EQ(rig.drive->Rom()[8 * 16384], 0);
}

TEST(AliMethod, ShortImageSendsNothingAndFailureStopsAtOnce) {
  {
    SFlashRig rig(FamilyDrive(EFamily::Ali));
    // One byte short of a block leaves no whole block, so no 0xFD command goes out and the method
    // still reports success.
    FirmwareImage image = Pattern(16383, 1);
    SYFSParameter param;
    auto c = rig.Context(image, param);
    EXPECT_EQ(AtapiFlashAli(c), std::nullopt);
    EXPECT_TRUE(rig.Commands(0xFD).empty());
  }
  SSimDriveConfig cfg = FamilyDrive(EFamily::Ali);
  cfg.failCommand = 1 + 2;  // the scan's inquiry, then the second block
  SFlashRig rig(cfg);
  FirmwareImage image = Pattern(4 * 16384, 1);
  SYFSParameter param;
  auto c = rig.Context(image, param);
  // The failed block ends the method with its text; later blocks are not sent.
  EXPECT_EQ(AtapiFlashAli(c), "Flash failed !");
  EXPECT_EQ(rig.drive->Log().size(), 2u);  // no third block, no ready wait
}

TEST(MtkMethod, PerBankWaySendsEachBankWithItsPadByte) {
  SFlashRig rig(FamilyDrive(EFamily::Mtk));
  FirmwareImage image(2 * 65536, 0);
  for (size_t i = 0; i < 32768; ++i) image[i] = uint8_t(i + 1);
  for (size_t i = 0; i < 32767; ++i) image[65536 + i] = uint8_t(i * 3 + 1);
  image[32768] = 0xAA;          // zeroed by the method, not sent
  image[65536 + 32767] = 0xBB;  // zeroed and sent as the pad of the odd bank
  SYFSParameter param;
  param.AtapiFlashType = 1;
  param.MaxBankSize = 65536;
  // Bank 1 holds an odd 32767 bytes, so its write carries 32768, the last a zero pad; bank 0
  // starts at 0 and bank 1 at the 65536-byte bank size.
  param.BankSizes = {32768, 32767};
  param.HeaderCheckSum = 0x1234;
  auto c = rig.Context(image, param);
  EXPECT_EQ(AtapiFlashMtk(c), std::nullopt);

  const auto vendor = rig.Commands(0x5A);
  ASSERT_EQ(vendor.size(), 4u);  // query, two banks, final
  EXPECT_EQ(vendor[0].packet, MtkQueryPacket());
  // The query asks the drive for an answer of 65535 bytes.
  EXPECT_EQ(vendor[0].length, 65535u);
  EXPECT_EQ(vendor[1].packet, MtkWriteBankPacket(0, 32768));
  EXPECT_EQ(vendor[2].packet, MtkWriteBankPacket(1, 32768));
  // As the packet layout test shows, the first argument lands in byte 6; here 4, then the bank
  // count 2 and the header checksum, with byte 7 reading E2h for two banks.
  EXPECT_EQ(vendor[3].packet, MtkWriteFinalPacket(4, 2, 0x1234));
  EXPECT_EQ(vendor[3].packet[7], 0xE2);
  EXPECT_EQ(vendor[3].length, 128u);
  EXPECT_EQ(image[32768], 0);
  EXPECT_EQ(image[65536 + 32767], 0);
  // With no reserved blocks the ROM must equal the image once the method has zeroed both bytes.
  EXPECT_TRUE(test::RomMatches(rig.drive->Rom(), image, {}));
  EXPECT_EQ(rig.view.progress, kProgressMax);
  // Progress moves in thirds over the two banks and the final step: kProgressMax / 3 after bank 0,
  // twice that after bank 1, then kProgressMax.
  EXPECT_EQ(rig.view.progressHistory[0], kProgressMax / 3);
  EXPECT_EQ(rig.view.progressHistory[1], kProgressMax * 2 / 3);
}

TEST(MtkMethod, WholeImageWayLengthsAndPad) {
  struct {
    size_t size;
    std::vector<uint16_t> lengths;
    uint8_t finalByte;
  } cases[] = {{200000, {65534, 65534, 65534, 3392}, 0xE4}, {65539, {65534, 4}, 0xE2}};
  for (const auto& k : cases) {
    SFlashRig rig(FamilyDrive(EFamily::Mtk, 4 * 65536));
    FirmwareImage image = Pattern(k.size, 9);
    SYFSParameter param;
    param.MaxBankSize = 0x8000;
    auto c = rig.Context(image, param);
    EXPECT_EQ(AtapiFlashMtk(c), std::nullopt);
    const auto vendor = rig.Commands(0x5A);
    ASSERT_EQ(vendor.size(), k.lengths.size() + 2);
    for (size_t i = 0; i < k.lengths.size(); ++i) {
      EXPECT_EQ(Length(vendor[1 + i]), k.lengths[i]) << k.size << " write " << i;
      // Byte 7 of each write packet is its index, counting from 0.
      EXPECT_EQ(vendor[1 + i].packet[7], i);
    }
    // The final byte follows the write count: E4h after four writes, E2h after two.
    EXPECT_EQ(vendor.back().packet[7], k.finalByte);
    // The pad of an odd tail is a zero byte beyond the image.
    if (k.size == 65539) {
      EXPECT_EQ(rig.drive->Rom()[65536 + 2], image[65536 + 2]);
      EXPECT_EQ(rig.drive->Rom()[65536 + 3], 0);
    }
  }
}

// An image that cannot be sent as the protocol numbers and sizes banks is refused before the
// first command, so the drive keeps its old firmware.
TEST(MtkMethod, UnsendableImagesAreRefusedBeforeAnyCommand) {
  struct SCase {
    const char* name;
    size_t imageSize;
    std::vector<uint32_t> bankSizes;  // empty: the whole-image way
    const char* why;
  };
  // Two banks of 100 at the 65536-byte bank size put bank 1 at offset 65536, the first byte past a
  // 65536-byte image; 256 * 65536 + 1 bytes need 256 full writes and one more for the last byte.
  const std::vector<SCase> cases = {
      {"bank too large", 65536, {0xFFFF}, "bank 0 holds 65535 bytes, more than one write carries"},
      {"bank past the image", 65536, {100, 100}, "bank 1 lies past the image"},
      {"empty bank", 3 * 65536, {100, 0, 100}, "bank 1 is empty"},
      {"257 banks", 257 * 65536, std::vector<uint32_t>(257, 100), "257 banks, more than the 256"},
      {"257 whole-image writes", 256 * 65536 + 1, {}, "the image needs 257 bank writes"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    for (EFamily family : {EFamily::Mtk, EFamily::Mtk3}) {
      SFlashRig rig(FamilyDrive(family));
      const std::vector<uint8_t> before = rig.drive->Rom();
      FirmwareImage image(k.imageSize, 1);
      SYFSParameter param;
      // Cases with bank sizes pair them with a 65536-byte bank size; the whole-image cases leave
      // it 0.
      param.MaxBankSize = k.bankSizes.empty() ? 0 : 65536;
      param.BankSizes = k.bankSizes;
      auto c = rig.Context(image, param);
      const TFailure f = family == EFamily::Mtk ? AtapiFlashMtk(c) : AtapiFlashMtk3(c);
      ASSERT_TRUE(f.has_value());
      EXPECT_NE(f->find(k.why), std::string::npos) << *f;
      EXPECT_NE(f->find("Nothing was written."), std::string::npos) << *f;
      // The refusal comes before the first command: the drive logged nothing and its ROM equals
      // the copy taken before the run.
      EXPECT_TRUE(rig.drive->Log().empty());
      EXPECT_EQ(rig.drive->Rom(), before);
    }
  }
}

TEST(Mtk3Method, ProgressFollowsTheAddressTheDriveWrites) {
  SSimDriveConfig cfg = FamilyDrive(EFamily::Mtk3);
  cfg.busyPolls = 4;
  SFlashRig rig(cfg);
  FirmwareImage image(65536, 0);
  for (size_t i = 0; i < 1000; ++i) image[i] = uint8_t(i);
  SYFSParameter param;
  param.AtapiFlashType = 4;
  param.MaxBankSize = 65536;
  param.BankSizes = {1000};
  auto c = rig.Context(image, param);
  EXPECT_EQ(AtapiFlashMtk3(c), std::nullopt);
  EXPECT_EQ(rig.Commands(0x5A).back().packet[6], 0x05);  // final mode 05
  // A quarter after the final command, then the drive's address + 1 at each busy answer.
  const std::vector<int> expected = {kProgressMax / 4, 0x4001, 0x8001, 0xC001, 0x0001};
  EXPECT_EQ(rig.view.progressHistory, expected);
  // One 500 ms sleep per busy answer: busyPolls = 4 gives four sleeps and the four address steps
  // after the first quarter.
  EXPECT_EQ(rig.clock.Sleeps(), (std::vector<uint32_t>{500, 500, 500, 500}));
  EXPECT_TRUE(test::RomMatches(rig.drive->Rom(), image, {}));
}

TEST(Mtk5Method, BankOneThenBankZeroInEightPieces) {
  SFlashRig rig(FamilyDrive(EFamily::Mtk5));
  FirmwareImage image = Pattern(100000, 3);  // short: the rest of bank 1 goes as zeros
  SYFSParameter param;
  param.AtapiFlashType = 6;
  auto c = rig.Context(image, param);
  EXPECT_EQ(AtapiFlashMtk5(c), std::nullopt);
  const auto writes = rig.Commands(0x3B);
  // Each bank goes as eight 8192-byte pieces in mode 6 and then one mode-7 command of length 0,
  // bank 1 first: 2 * (8 + 1) = 18 writes.
  ASSERT_EQ(writes.size(), 18u);
  // Bank 1's pieces run at offsets 65536 up to 65536 + 7 * 8192 before mode 7 at 65536; bank 0
  // repeats the pattern from offset 0.
  EXPECT_EQ(writes[0].packet, WriteBufferPacket(6, 65536, 8192));
  EXPECT_EQ(writes[7].packet, WriteBufferPacket(6, 65536 + 7 * 8192, 8192));
  EXPECT_EQ(writes[8].packet, WriteBufferPacket(7, 65536, 0));
  EXPECT_EQ(writes[9].packet, WriteBufferPacket(6, 0, 8192));
  EXPECT_EQ(writes[17].packet, WriteBufferPacket(7, 0, 0));
  EXPECT_EQ(rig.view.progress, kProgressMax);
  EXPECT_TRUE(test::RomMatches(rig.drive->Rom(), image, {}));
  // 131072 - 100000 = 31072 zero bytes fill the end of bank 1, the first of them at offset 100000.
  EXPECT_EQ(rig.drive->Rom()[100000], 0);
}

TEST(Mtk5Method, FailedDownloadIsNotSaved) {
  SSimDriveConfig cfg = FamilyDrive(EFamily::Mtk5);
  cfg.failCommand = 1 + 3;  // the third piece of bank 1
  SFlashRig rig(cfg);
  FirmwareImage image = Pattern(131072, 3);
  SYFSParameter param;
  auto c = rig.Context(image, param);
  EXPECT_EQ(AtapiFlashMtk5(c), "Flash failed !");
  // A mode-7 command, byte 1 equal to 7, would save a bank; none follows the failed piece, and the
  // drive committed nothing.
  for (const auto& e : rig.Commands(0x3B)) EXPECT_NE(e.packet[1], 7);
  EXPECT_EQ(rig.drive->Commits(), 0u);
}

TEST(CvtMethod, BlocksFailureTextAndTheIgnoredLastBlock) {
  {
    SSimDriveConfig cfg = FamilyDrive(EFamily::Cvt);
    cfg.failLastBlock = true;
    SFlashRig rig(cfg);
    FirmwareImage image = Pattern(3 * 16384 - 40, 8);  // three blocks, the last 40 bytes past the image
    SYFSParameter param;
    auto c = rig.Context(image, param);
    // failLastBlock makes the drive fail the third block, yet the method reports success.
    EXPECT_EQ(AtapiFlashCvt(c, 0x1234, 0x5678, CvtBlockCount(image.size())), std::nullopt);
    const auto blocks = rig.Commands(0xFA);
    ASSERT_EQ(blocks.size(), 3u);
    // The second block carries index 1 of 3, so CVT block numbers start at 0, unlike ALI's.
    EXPECT_EQ(blocks[1].packet, CvtBlockPacket(0x1234, 0x5678, 1, 3));
    EXPECT_TRUE(test::RomMatches(rig.drive->Rom(), image, {}));
    EXPECT_EQ(rig.drive->Rom()[image.size()], 0);  // zeros beyond the image
    EXPECT_EQ(rig.clock.Sleeps().front(), 20000u);
  }
  SSimDriveConfig cfg = FamilyDrive(EFamily::Cvt);
  cfg.failCommand = 1 + 1 + 2;  // scan, ready wait, second block
  cfg.failSense = {0x02, 0x3A, 0x00};
  SFlashRig rig(cfg);
  FirmwareImage image = Pattern(3 * 16384 - 40, 8);
  SYFSParameter param;
  auto c = rig.Context(image, param);
  // The sense key, ASC and ASCQ of the failed command appear in the text as two-digit hex; byte 12
  // of the stored sense data holds the ASC, as in fixed-format sense data.
  EXPECT_EQ(AtapiFlashCvt(c, 1, 2, 3), "Firmware update failure (02:3A:00)");
  EXPECT_EQ(c.LastSenseData[12], 0x3A);
  // A last block the drive refuses outright is no restart: the update failed.
  SSimDriveConfig refusing = FamilyDrive(EFamily::Cvt);
  refusing.failCommand = 1 + 1 + 3;  // scan, ready wait, third and last block
  SFlashRig refused(refusing);
  auto r = refused.Context(image, param);
  // No failSense is set here, and the text shows the drive refused with 05:24:00.
  EXPECT_EQ(AtapiFlashCvt(r, 1, 2, 3), "Firmware update failure (05:24:00)");
  // No block: only the waits.
  SFlashRig empty(FamilyDrive(EFamily::Cvt));
  auto e = empty.Context(image, param);
  // A block count of 0 sends no block and ends in success after the waits.
  EXPECT_EQ(AtapiFlashCvt(e, 1, 2, 0), std::nullopt);
  EXPECT_TRUE(empty.Commands(0xFA).empty());
}

// Once the drive may be writing its flash, no way out of a method reports before the drive
// answers ready again: the last command of each failed or odd ending is a TEST UNIT READY that
// the drive answered.
TEST(EndOfFlashWait, EveryEndingAfterTheDriveBeganWritingWaitsForIt) {
  struct SCase {
    const char* name;
    EFamily family;
    size_t imageSize;
    uint32_t failCommand;  // counted with the scan's inquiry first
    std::optional<SSimSense> lastBlockSense;
    TFailure result;
  };
  // For MTK5, 1 + 8 + 1 + 3 passes the scan, the eight pieces of bank 1 and its save, then fails
  // the third piece of bank 0; for ALI, 1 + 4 fails the fourth and last block.
  const std::vector<SCase> cases = {
      {"CVT last block answered NOT READY while it commits", EFamily::Cvt, 3 * 16384 - 40, 0,
       SSimSense{0x02, 0x04, 0x01}, std::nullopt},
      {"CVT last block refused outright", EFamily::Cvt, 3 * 16384 - 40, 1 + 1 + 3, std::nullopt,
       std::string("Firmware update failure (05:24:00)")},
      {"MTK5 piece of bank 0 fails after bank 1 was saved", EFamily::Mtk5, 131072, 1 + 8 + 1 + 3, std::nullopt,
       std::string("Flash failed !")},
      {"ALI last block fails", EFamily::Ali, 4 * 16384, 1 + 4, std::nullopt, std::string("Flash failed !")},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SSimDriveConfig cfg = FamilyDrive(k.family);
    cfg.busyPolls = 3;
    cfg.disc = true;  // so that ready is a plain GOOD
    cfg.failCommand = k.failCommand;
    if (k.lastBlockSense) {
      cfg.failLastBlock = true;
      cfg.lastBlockSense = *k.lastBlockSense;
    }
    SFlashRig rig(cfg);
    FirmwareImage image = Pattern(k.imageSize, 5);
    SYFSParameter param;
    auto c = rig.Context(image, param);
    EXPECT_EQ(RunFlashMethod(k.family, c), k.result);
    const auto& log = rig.drive->Log();
    ASSERT_FALSE(log.empty());
    // The last logged command has opcode 00h, TEST UNIT READY, and the drive answered it.
    EXPECT_EQ(log.back().packet[0], 0x00);
    EXPECT_TRUE(log.back().succeeded);
    if (k.family == EFamily::Mtk5) {
      // The drive was busy saving bank 1 when the failure came, and that was waited out.
      EXPECT_EQ(rig.drive->Commits(), 1u);
      size_t busy = 0;
      // The failed TEST UNIT READY entries are the busy answers, and busyPolls = 3 gives three.
      for (const auto& e : log) busy += e.packet[0] == 0x00 && !e.succeeded;
      EXPECT_EQ(busy, 3u);
    }
    EXPECT_TRUE(rig.drive->Violations().empty()) << rig.drive->Violations().front();
  }
}

TEST(EndOfFlashWait, DriveThatNeverComesBackIsReported) {
  for (EFamily family : {EFamily::Mtk, EFamily::Mtk3, EFamily::Mtk5, EFamily::Ali}) {
    SSimDriveConfig cfg = FamilyDrive(family);
    cfg.busyPolls = 1000000;  // stays busy for ever
    SFlashRig rig(cfg);
    FirmwareImage image(131072, 0);
    image[0] = 1;
    SYFSParameter param;
    param.MaxBankSize = 65536;
    param.BankSizes = {10, 10};
    param.AtapiFlashType = family == EFamily::Mtk3 ? 4 : 1;
    auto c = rig.Context(image, param);
    EXPECT_EQ(RunFlashMethod(family, c), "Drive 0 did not come back within 10 minutes after flashing")
        << FamilyName(family);
    // On the rig's simulated clock the wait gives up no earlier than kFlashEndLimitMs and less
    // than one second after it.
    EXPECT_GE(rig.clock.NowMs(), kFlashEndLimitMs);
    EXPECT_LT(rig.clock.NowMs(), kFlashEndLimitMs + 1000);
  }
}

}  // namespace
}  // namespace yfs
