// Every command of a whole update run fails in turn, for every family, with verification on:
// the run never says "All Complete!" over a ROM that differs from the image, and a run that
// does not complete always shows the user why.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "container_builder.h"
#include "flash_rig.h"

namespace yfs {
namespace {

struct SFamily {
  const char* name;
  EFamily family;
  uint8_t flashType;
  size_t imageSize;
};

enum class EFault { FailCommand, HangCommand, CorruptCommit, BusyForEver };

struct SRunResult {
  ERunOutcome outcome;
  bool allComplete;
  bool romMatches;
  bool userToldWhy;
  size_t commands;
  uint32_t lastCvtBlock;  // which command of the run was the last CVT block (0: none)
};

// Notes how many commands the drive had received when each box was shown, so that a box can be
// told apart from one asked before the fault (the disc question comes before any flash command).
class TimedView : public test::FakeView {
 public:
  explicit TimedView(const TSimDrive& drive) : drive_(drive) {}
  void ShowMessage(const std::string& t) override {
    shownAt.push_back(drive_.Log().size());
    FakeView::ShowMessage(t);
  }
  bool Question(const std::string& t) override {
    shownAt.push_back(drive_.Log().size());
    return FakeView::Question(t);
  }
  std::vector<size_t> shownAt;

 private:
  const TSimDrive& drive_;
};

class RunFaults : public ::testing::Test {
 protected:
  static std::filesystem::path Dir() {
    static const auto dir = [] {
      auto d = std::filesystem::temp_directory_path() / ("yfs-runfaults-" + std::to_string(::getpid()));
      std::filesystem::create_directories(d / "store");
      return d;
    }();
    return dir;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(Dir()); }

  // One whole run: load the file, Start, OK to the disc question, Cancel to the restart.
  SRunResult Run(const SFamily& f, EFault fault, uint32_t n, const std::vector<uint8_t>& file, FirmwareImage& image) {
    TVirtualClock clock;
    TSimAdapter adapter(clock);
    SSimDriveConfig c = test::DriveLike("YARO", "DVDRW YR-1633S", "B7", f.family);
    c.disc = true;
    c.romSize = 4 * 65536;
    c.failSense = {0x03, 0x0C, 0x00};
    c.preserve = {{0x100, 0x10}};
    TSimDrive& drive = adapter.AddDrive(c);
    const std::vector<uint8_t> oldRom = drive.Rom();
    const TSimBinding binding(adapter);
    TAtapiImp atapi(binding.Layer(), clock);
    TimedView view(drive);
    test::FakePlatform platform(Dir() / "store");
    TMainForm form(atapi, view, platform, SStartupData{}, "yfsflash");
    form.FormCreate();
    const std::string path = (Dir() / (std::string(f.name) + (f.family == EFamily::Cvt ? ".cvt" : ".yfs"))).string();
    if (!std::filesystem::exists(path)) WriteFileBinary(path, file.data(), file.size());
    EXPECT_TRUE(form.LoadFile(path));
    const size_t before = drive.Log().size();
    auto& cfg = drive.MutableConfig();
    switch (fault) {
      case EFault::FailCommand:
        cfg.failCommand = static_cast<uint32_t>(before + n);
        break;
      case EFault::HangCommand:
        cfg.hangCommand = static_cast<uint32_t>(before + n);
        break;
      case EFault::CorruptCommit:
        cfg.corruptOffset = 0x2345;
        break;
      case EFault::BusyForEver:
        cfg.busyPolls = 100000000;
        break;
    }
    view.answers = {true};  // the disc is out; then Cancel to everything
    form.BitBtn2Click();
    image = *form.Firmware.CurrentFirmware.image;
    SRunResult r;
    r.outcome = form.LastRun();
    r.allComplete = std::find(view.added.begin(), view.added.end(), "All Complete!") != view.added.end();
    r.romMatches = test::RomMatches(drive.Rom(), image, {{0x100, 0x10}});
    // Told why: a box shown once the faulty command had been sent (for a fault at no command in
    // particular, any message box).
    const size_t faultAt = fault == EFault::FailCommand || fault == EFault::HangCommand ? before + n : 0;
    r.userToldWhy = std::any_of(view.shownAt.begin(), view.shownAt.end(), [&](size_t at) { return at >= faultAt; }) &&
                    (faultAt > 0 || !view.messages.empty());
    r.commands = drive.Log().size() - before;
    // Whatever fails around it, the program itself never sends a malformed command.
    EXPECT_TRUE(drive.Violations().empty()) << f.name << ": " << drive.Violations().front();
    r.lastCvtBlock = 0;
    for (size_t i = before; i < drive.Log().size(); ++i) {
      if (drive.Log()[i].packet[0] == 0xFA) r.lastCvtBlock = static_cast<uint32_t>(i - before + 1);
    }
    (void)oldRom;
    return r;
  }
};

std::vector<uint8_t> FileFor(const SFamily& f) {
  FirmwareImage image = test::IdentityImage(f.imageSize, test::kModel, "1.10", "B7");
  if (f.family == EFamily::Cvt) {
    std::vector<uint8_t> file(36, 0);
    std::memcpy(file.data(), "Philips FAULTS", 14);
    file.insert(file.end(), image.begin(), image.end());
    file.insert(file.end(), {0x12, 0x34, 0x00, 0x01});
    return file;
  }
  // The drive's own data in 0x100..0x10F is a reserved block of the container.
  return test::Container(image, f.flashType, {{0x100, 0x10}});
}

TEST_F(RunFaults, EveryCommandOfAWholeRunFailsInTurn) {
  const SFamily families[] = {
      {"MTK", EFamily::Mtk, 1, 2 * 65536},      {"MTK3", EFamily::Mtk3, 4, 2 * 65536},
      {"MTK5", EFamily::Mtk5, 6, 2 * 65536},    {"ALI", EFamily::Ali, 2, 4 * 16384},
      {"CVT", EFamily::Cvt, 0, 3 * 16384 - 40},
  };
  size_t runs = 0;
  for (const SFamily& f : families) {
    const auto file = FileFor(f);
    FirmwareImage image;
    const SRunResult clean = Run(f, EFault::FailCommand, 0, file, image);
    ASSERT_EQ(clean.outcome, ERunOutcome::Completed) << f.name;
    ASSERT_TRUE(clean.romMatches) << f.name;

    for (EFault fault : {EFault::FailCommand, EFault::HangCommand}) {
      for (uint32_t n = 1; n <= clean.commands; ++n) {
        const SRunResult r = Run(f, fault, n, file, image);
        ++runs;
        const std::string where =
            std::string(f.name) + (fault == EFault::FailCommand ? " fail " : " hang ") + "command " + std::to_string(n);
        // A CVT drive restarts as it commits its last block and may never answer it: an
        // unanswered last block is taken for that, and the drive cannot be read back.
        const bool unanswerableLastCvtBlock = fault == EFault::HangCommand && n == clean.lastCvtBlock;
        if (r.allComplete && !unanswerableLastCvtBlock) {
          EXPECT_TRUE(r.romMatches) << where;
        }
        if (r.outcome != ERunOutcome::Completed) {
          EXPECT_TRUE(r.userToldWhy) << where;
        }
        EXPECT_NE(r.outcome, ERunOutcome::NotRun) << where;
      }
    }
    for (EFault fault : {EFault::CorruptCommit, EFault::BusyForEver}) {
      const SRunResult r = Run(f, fault, 0, file, image);
      ++runs;
      if (f.family != EFamily::Cvt) {
        EXPECT_FALSE(r.allComplete) << f.name;
        EXPECT_EQ(r.outcome, ERunOutcome::Failed) << f.name;
      } else if (fault == EFault::BusyForEver) {
        EXPECT_EQ(r.outcome, ERunOutcome::Failed) << f.name;  // never verified, but it must come back
      }
      EXPECT_TRUE(r.outcome == ERunOutcome::Completed || r.userToldWhy) << f.name;
    }
  }
  RecordProperty("runs", static_cast<int>(runs));
  std::cout << "whole-run fault matrix: " << runs << " runs" << std::endl;
}

}  // namespace
}  // namespace yfs
