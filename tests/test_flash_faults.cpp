// Every command of a whole update fails in turn, for every family: a method may fail, but it
// must never report success over a ROM that differs from the image when verification runs,
// and every failure ends with a text, never a hang.
#include <gtest/gtest.h>

#include "container_builder.h"
#include "firmware/firmware.h"
#include "flash_rig.h"

namespace yfs {
namespace {

using test::FamilyDrive;

struct SCase {
  const char* name;
  EFamily family;
  size_t imageSize;
};

// A small image whose bytes past each bank's data are zero, as a container leaves them.
FirmwareImage MakeImage(const SCase& k, SYFSParameter& param) {
  FirmwareImage image = test::Pattern(k.imageSize, 0x31);
  if (k.family == EFamily::Mtk || k.family == EFamily::Mtk3) {
    param.MaxBankSize = 65536;
    param.BankSizes = {1001, 600};
    std::fill(image.begin() + 1001, image.begin() + 65536, 0);
    std::fill(image.begin() + 65536 + 600, image.end(), 0);
  }
  param.ReservedBlocks = {{0x200, 0x20}};
  std::fill(image.begin() + 0x200, image.begin() + 0x220, 0);
  param.HeaderCheckSum = GetCheckSum(image.data(), image.size());
  return image;
}

struct SOutcome {
  TFailure failure;
  bool verified = false;
  size_t commands = 0;
};

SOutcome RunUpdate(const SCase& k, uint32_t failCommand, uint32_t hangCommand, bool& romMatches) {
  SSimDriveConfig cfg = FamilyDrive(k.family, 4 * 65536);
  cfg.failCommand = failCommand;
  cfg.hangCommand = hangCommand;
  cfg.failSense = {0x03, 0x0C, 0x00};
  cfg.preserve = {{0x200, 0x20}};
  std::fill(cfg.vendor.begin(), cfg.vendor.end(), 'Y');
  test::SFlashRig rig(cfg);
  // The drive's own data in the preserved range, which a flash must leave alone.
  for (size_t p = 0x200; p < 0x220; ++p) rig.drive->Rom()[p] = 0xEE;
  SYFSParameter param;
  FirmwareImage image = MakeImage(k, param);
  auto c = rig.Context(image, param);
  SOutcome out;
  out.failure = RunFlashMethod(k.family, c);
  if (!out.failure && k.family != EFamily::Cvt) out.verified = VerifyFlash(c, param.HeaderCheckSum).verified;
  romMatches = test::RomMatches(rig.drive->Rom(), image, param.ReservedBlocks) && rig.drive->Rom()[0x200] == 0xEE;
  out.commands = rig.drive->Log().size();
  return out;
}

TEST(FaultMatrix, NoFailedFlashIsReportedAsVerified) {
  const SCase cases[] = {
      {"MTK", EFamily::Mtk, 2 * 65536}, {"MTK3", EFamily::Mtk3, 2 * 65536},    {"MTK5", EFamily::Mtk5, 2 * 65536},
      {"ALI", EFamily::Ali, 4 * 16384}, {"CVT", EFamily::Cvt, 3 * 16384 - 40},
  };
  for (const SCase& k : cases) {
    bool matches = false;
    const SOutcome clean = RunUpdate(k, 0, 0, matches);
    ASSERT_FALSE(clean.failure) << k.name << ": " << *clean.failure;
    ASSERT_TRUE(matches) << k.name;
    if (k.family != EFamily::Cvt) {
      ASSERT_TRUE(clean.verified) << k.name;
    }

    // Command 1 is the scan's inquiry; every command of the update after it fails once.
    for (uint32_t n = 2; n <= clean.commands + 1; ++n) {
      for (bool hang : {false, true}) {
        const SOutcome out = RunUpdate(k, hang ? 0 : n, hang ? n : 0, matches);
        const std::string where = std::string(k.name) + " command " + std::to_string(n) + (hang ? " hangs" : " fails");
        if (out.verified) {
          EXPECT_TRUE(matches) << where << ": verified although the ROM differs";
        }
        if (out.failure) {
          EXPECT_FALSE(out.failure->empty()) << where;
        }
      }
    }
  }
}

TEST(FaultMatrix, CorruptedCommitIsCaughtByVerification) {
  for (EFamily family : {EFamily::Mtk, EFamily::Ali, EFamily::Mtk5}) {
    SSimDriveConfig cfg = FamilyDrive(family, 4 * 65536);
    cfg.corruptOffset = 0x123;
    test::SFlashRig rig(cfg);
    SYFSParameter param;
    const SCase k{"", family, family == EFamily::Ali ? 4 * 16384u : 2 * 65536u};
    FirmwareImage image = MakeImage(k, param);
    auto c = rig.Context(image, param);
    EXPECT_FALSE(RunFlashMethod(k.family, c)) << FamilyName(family);
    EXPECT_FALSE(VerifyFlash(c, param.HeaderCheckSum).verified) << FamilyName(family);
  }
}

}  // namespace
}  // namespace yfs
