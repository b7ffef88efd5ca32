#include <gtest/gtest.h>

#include "container_builder.h"
#include "firmware/firmware.h"
#include "flash/packets.h"
#include "flash_rig.h"

namespace yfs {
namespace {

using test::FamilyDrive;
using test::SFlashRig;

// A drive whose ROM already holds the image.
struct SVerifyRig : SFlashRig {
  SVerifyRig(const FirmwareImage& image, SSimDriveConfig cfg = FamilyDrive(EFamily::Mtk)) : SFlashRig(cfg) {
    std::copy(image.begin(), image.end(), drive->Rom().begin());
  }
};

TEST(VerifyFlash, ReadBackComparesTheWholeImage) {
  FirmwareImage image = test::Pattern(1000, 4);
  SVerifyRig rig(image);
  SYFSParameter param;
  auto c = rig.Context(image, param);
  EXPECT_TRUE(VerifyFlash(c, 0).verified);
  EXPECT_EQ(rig.Commands(0x5A).size(), 4u);  // four reads of 256 bytes
  EXPECT_EQ(rig.view.added, (std::vector<std::string>{"Read ROM Data", "Checksum verifying", "Verification finished"}));
  EXPECT_TRUE(rig.view.messages.empty());

  // Silent: no lines.
  SVerifyRig quiet(image);
  auto q = quiet.Context(image, param, true);
  EXPECT_TRUE(VerifyFlash(q, 0).verified);
  EXPECT_TRUE(quiet.view.added.empty());
}

TEST(VerifyFlash, DifferencesOutsideReservedBlocksFail) {
  FirmwareImage image = test::Pattern(70000, 4);
  SYFSParameter param;
  param.ReservedBlocks = {{0x10000, 0x100}};
  for (size_t i = 0x10000; i < 0x10100; ++i) image[i] = 0;  // zeroed in the image before flashing
  struct {
    size_t at;
    bool passes;
  } cases[] = {{0x10000, true}, {0x100FF, true}, {0, false}, {0x10100, false}, {69999, false}};
  for (const auto& k : cases) {
    SVerifyRig rig(image);
    rig.drive->Rom()[k.at] ^= 0x5A;
    auto c = rig.Context(image, param);
    const SVerifyResult result = VerifyFlash(c, 0);
    EXPECT_EQ(result.verified, k.passes) << k.at;
    EXPECT_EQ(rig.view.messages.size(), k.passes ? 0u : 1u);
    if (!k.passes) {
      EXPECT_EQ(rig.view.messages[0], "Flash Verify Error!");
      EXPECT_EQ(result.firstDifference, k.at);
      EXPECT_EQ(result.differingBytes, 1u);
    }
  }
}

// What the tool tells the user when verification fails, for each way it can.
TEST(VerifyFlash, ResultSaysWhereAndWhy) {
  SVerifyResult differs;
  differs.compared = 49112;
  differs.firstDifference = 0x100;
  differs.differingBytes = 32;
  SVerifyResult unread;
  unread.readFailed = true;
  SVerifyResult mismatch;
  mismatch.byChecksum = true;
  mismatch.checksumAnswered = true;
  mismatch.driveChecksum = 0x1234;
  mismatch.expectedChecksum = 0xBEEF;
  SVerifyResult gone;
  gone.byChecksum = true;
  gone.driveGone = true;
  SVerifyResult mute;
  mute.byChecksum = true;
  const std::pair<SVerifyResult, const char*> cases[] = {
      {differs, "first difference at 0x100; 32 of 49112 bytes differ"},
      {unread, "the flash ROM could not be read back"},
      {mismatch, "the drive's checksum is 1234, the image's BEEF"},
      {gone, "the drive did not come back to be asked for its checksum"},
      {mute, "the drive did not answer the checksum command"},
  };
  for (const auto& [result, text] : cases) EXPECT_EQ(DescribeVerifyResult(result), text);

  // Counted over the whole image, not only up to the first difference.
  FirmwareImage image = test::Pattern(4096, 4);
  SVerifyRig rig(image);
  for (size_t p : {0x200u, 0x201u, 0xFFFu}) rig.drive->Rom()[p] ^= 0xFF;
  SYFSParameter param;
  auto c = rig.Context(image, param);
  const SVerifyResult found = VerifyFlash(c, 0);
  EXPECT_EQ(DescribeVerifyResult(found), "first difference at 0x200; 3 of 4096 bytes differ");
}

TEST(VerifyFlash, FailedReadBackIsAFailureEvenOverZeros) {
  FirmwareImage image(4096, 0);  // zeros: a read that brought nothing would look equal
  SSimDriveConfig cfg = FamilyDrive(EFamily::Mtk);
  cfg.failCommand = 1 + 1 + 3;  // scan, model name, third read
  SVerifyRig rig(image, cfg);
  SYFSParameter param;
  auto c = rig.Context(image, param);
  EXPECT_FALSE(VerifyFlash(c, 0).verified);
  EXPECT_EQ(rig.view.messages, std::vector<std::string>{"Flash Verify Error!"});
}

TEST(VerifyFlash, OneModelIsVerifiedByTheDrivesChecksum) {
  FirmwareImage image = test::Pattern(5000, 4);
  SSimDriveConfig cfg = FamilyDrive(EFamily::Mtk, 8192);
  cfg.product = "KV-R318/D";
  SVerifyRig rig(image, cfg);
  const uint16_t romSum = GetCheckSum(rig.drive->Rom().data(), rig.drive->Rom().size());
  SYFSParameter param;
  auto c = rig.Context(image, param, true);
  EXPECT_TRUE(VerifyFlash(c, romSum).verified);
  EXPECT_EQ(rig.view.added, std::vector<std::string>{"Verification finished"});  // even when silent
  for (const auto& e : rig.Commands(0x5A)) EXPECT_NE(e.packet[5], 0x11);         // no read-back
  EXPECT_FALSE(VerifyFlash(c, uint16_t(romSum + 1)).verified);
  EXPECT_EQ(rig.view.messages, std::vector<std::string>{"Flash Verify Error!"});

  // A drive that is not back, or that does not answer, is not verified, even when a cleared
  // answer would equal the sum.
  SSimDriveConfig away = cfg;
  away.neverReady = true;
  SVerifyRig gone(image, away);
  auto g = gone.Context(image, param);
  EXPECT_FALSE(VerifyFlash(g, 0).verified);
  EXPECT_EQ(gone.view.messages, std::vector<std::string>{"Drive 0 did not become ready within 120 seconds"});
  for (const auto& e : gone.Commands(0x5A)) EXPECT_NE(e.packet[2], 0x33);  // never asked
  SSimDriveConfig mute = cfg;
  mute.failOpcode = 0x5A;
  SVerifyRig silent(image, mute);
  auto m = silent.Context(image, param);
  EXPECT_FALSE(VerifyFlash(m, 0).verified);
  EXPECT_EQ(silent.view.messages, std::vector<std::string>{"Flash Verify Error!"});

  // At the very start of the model name it does not count.
  SSimDriveConfig first = FamilyDrive(EFamily::Mtk, 8192);
  first.vendor = "KV-R318/";
  first.product = "D";
  SVerifyRig other(image, first);
  auto o = other.Context(image, param);
  EXPECT_TRUE(VerifyFlash(o, 0).verified);
  EXPECT_FALSE(other.Commands(0x5A).empty());
}

}  // namespace
}  // namespace yfs
