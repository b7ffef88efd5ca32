/*
 * Checks start-up behaviour. Covered here are: the caption built from the main parameters; the
 * window shaped by the parameter text in tool and updater mode; each menu check mark tied to its
 * own default-value key; the errors when there is no drive, nothing is embedded or no drive fits;
 * a second instance closing at once; and FormClose releasing buffers only once.
 */
#include <gtest/gtest.h>

#include "app/caption.h"
#include "app_fixture.h"

namespace yfs {
namespace {

using test::AppFixture;

TEST(Caption, Rules) {
  SMainParameter m{false, true, "Prog", true, true};
  // Turning off each flag drops its part. Without the date, the space after the version remains;
  // without the caption flag, the text is empty.
  EXPECT_EQ(BuildCaption(m), "Prog v5.04c 2005/05/04");
  m.ShowDate = false;
  EXPECT_EQ(BuildCaption(m), "Prog v5.04c ");
  m.ShowVersion = false;
  EXPECT_EQ(BuildCaption(m), "Prog ");
  m.ShowCaption = false;
  EXPECT_EQ(BuildCaption(m), "");
}

using StartUp = AppFixture;

TEST_F(StartUp, ToolModeListsEveryDrive) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  SSimDriveConfig pioneer = test::DriveLike("PIONEER", "DVD-RW  DVR-108", "P1");
  pioneer.dateCode = "041130";
  Add(pioneer);
  TMainForm& f = Start();
  EXPECT_EQ(view.caption, "Yaro Flash YFS3 Utility v5.04c 2005/05/04");
  EXPECT_FALSE(f.UpdaterMode);
  EXPECT_TRUE(view.fileAreaVisible);
  // In tool mode the drive with a date code shows it after its revision.
  EXPECT_EQ(view.selector,
            (std::vector<std::string>{std::string(test::kModel) + " 1.00 ", "PIONEER DVD-RW  DVR-108  1.00 041130"}));
  EXPECT_EQ(view.selectorIndex, 0);
  // The status text holds the first line's 24-character model.
  EXPECT_EQ(view.status, test::kModel);
  EXPECT_TRUE(view.enabled[EControl::SelDevice]);
  // Start stays off in tool mode until a file is loaded.
  EXPECT_FALSE(view.enabled[EControl::BitBtn2]);
  EXPECT_TRUE(f.MatchedDrives.empty());
  EXPECT_EQ(view.added,
            (std::vector<std::string>{"Important Notice:", "Do not restart or shutdown your system",
                                      " until it prompts you to do so.", "Violating the aformentioned principle",
                                      " will damage your drive!"}));
  // The default lines: Verify ticks the box; every menu command shows; the drive tag is -1.
  EXPECT_TRUE(f.VerifyOption);
  EXPECT_TRUE(view.verifyChecked);
  // All 18 menu commands are visible by default.
  EXPECT_EQ(view.menuVisible.size(), 18u);
  for (const auto& [item, visible] : view.menuVisible) EXPECT_TRUE(visible);
  EXPECT_TRUE(view.menuChecked[EMenu::Disable98MEAutoDetectDrive1]);
  EXPECT_FALSE(view.menuChecked[EMenu::Silent1]);
  EXPECT_EQ(view.menuTag[EMenu::Drive1], -1);
  EXPECT_TRUE(f.EraseUnusedBlocks);
  EXPECT_TRUE(f.LineBufferHeld);
  // Start-up registers one instance under the name passed to it.
  EXPECT_EQ(platform.instanceNames, std::vector<std::string>{"yfsflash"});
}

TEST_F(StartUp, ParametersShapeTheWindow) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  // s=1 makes it silent, u=1 keeps unused blocks, n=2 sets the drive tag, a=5 sets the repeat
  // count and h=0 hides Help.
  Params(
      "[Main]\r\nShowCaption=1\r\nProgramName=Tool\r\nShowDate=0\r\n[Argument default value]\r\ns=1\r\nu=1\r\n"
      "n=2\r\na=5\r\n[Argument enabled]\r\nh=0\r\n[Other settings]\r\nVerify=0\r\n");
  TMainForm& f = Start();
  EXPECT_EQ(view.caption, "Tool v5.04c ");
  EXPECT_TRUE(f.SilentMode);
  EXPECT_TRUE(view.menuChecked[EMenu::Silent1]);
  EXPECT_TRUE(view.added.empty());  // silent: no notice lines
  EXPECT_FALSE(f.EraseUnusedBlocks);
  EXPECT_EQ(f.RepeatIdeFlashTimes, 5);
  EXPECT_EQ(view.menuTag[EMenu::Drive1], 2);
  EXPECT_FALSE(view.menuVisible[EMenu::Help1]);
  EXPECT_TRUE(view.menuVisible[EMenu::Disable98MEAutoDetectDrive1]);  // missing key: visible
  EXPECT_FALSE(f.VerifyOption);
  EXPECT_FALSE(view.verifyChecked);
  EXPECT_TRUE(f.CheckSumOption);  // missing keys take their missing-key values
  EXPECT_TRUE(f.HardwareIDOption);
}

// Each check mark follows its own key of the default values, and only its own.
TEST_F(StartUp, EachCheckMarkFollowsItsKey) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  const std::vector<std::pair<std::string, EMenu>> marks = {
      {"s", EMenu::Silent1},
      {"i", EMenu::IDEFlash1},
      {"k", EMenu::OverwriteReservedBlocks1},
      {"u", EMenu::KeepUnusedBlocks1},
      {"y", EMenu::IgnoreAskingQuestions1},
      {"Disable98AutoInsertNotification", EMenu::Disable98MEAutoDetectDrive1},
  };
  std::string allOff = "[Argument default value]\r\n";
  for (const auto& m : marks) allOff += m.first + "=0\r\n";
  for (const auto& on : marks) {
    SCOPED_TRACE(on.first);
    std::string text = "[Argument default value]\r\n";
    // Exactly one key is on in each pass.
    for (const auto& m : marks) text += m.first + (m.first == on.first ? "=1\r\n" : "=0\r\n");
    view = test::FakeView();
    Params(text);
    Start();
    for (const auto& m : marks) EXPECT_EQ(view.menuChecked[m.second], m.first == on.first) << m.first;
    // Commands without a check mark never get one.
    EXPECT_EQ(view.menuChecked.size(), marks.size());
  }
}

TEST_F(StartUp, NoDriveInToolMode) {
  // No drive is added, so the scan finds none.
  Start();
  EXPECT_EQ(view.errors, std::vector<std::string>{"No Drive found !"});
  EXPECT_TRUE(view.added.empty());
  EXPECT_FALSE(view.enabled[EControl::SelDevice]);
}

TEST_F(StartUp, SecondInstanceEndsAtOnce) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  platform.otherInstanceRunning = true;
  TMainForm& f = Start();
  EXPECT_TRUE(f.SecondInstance());
  EXPECT_TRUE(view.closed);
  EXPECT_TRUE(view.selector.empty());
  // The caption still holds the fake view's initial text, so start-up never set it.
  EXPECT_EQ(view.caption, "unset");
  EXPECT_FALSE(f.LineBufferHeld);
}

TEST_F(StartUp, UpdaterModeOffersStartForTheMatchingDrive) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  Add(test::DriveLike("OTHER", "DRIVE", "C1"));
  const auto image = test::IdentityImage(2 * 65536, test::kModel, "1.10", "B7");
  // Slot 1's container carries a reserved range at 0x100, which the checks below expect to be
  // zero.
  EmbedYfs(1, test::Container(image, 1, {{0x100, 0x10}}));
  Params("[Main]\r\nUpdater=1\r\n");
  TMainForm& f = Start();
  EXPECT_TRUE(view.errors.empty()) << view.errors[0];
  EXPECT_FALSE(view.fileAreaVisible);
  EXPECT_TRUE(f.StartEnabled());
  EXPECT_EQ(f.MatchedDrives, TDriveList{0});
  EXPECT_EQ(view.selector, std::vector<std::string>{std::string(test::kModel) + " 1.00 "});
  EXPECT_EQ(view.edits[EEdit::Edit1], std::string(test::kModel) + " 1.10 ");
  // The five notice lines appear because the run is not silent.
  EXPECT_EQ(view.added.size(), 5u);
  // The reserved range is zero in the image the run will write, and in the checksum shown.
  const auto& current = *f.Firmware.CurrentFirmware.image;
  EXPECT_EQ(current[0x100], 0);
  EXPECT_EQ(f.ImageCheckSum, GetCheckSum(current.data(), current.size()));
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", f.ImageCheckSum);
  EXPECT_EQ(view.edits[EEdit::Edit2], hex);
}

TEST_F(StartUp, UpdaterModeWithNothingEmbedded) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  Params("[Main]\r\nUpdater=1\r\n");
  TMainForm& f = Start();
  EXPECT_EQ(view.errors, std::vector<std::string>{"No YFS inside !"});
  EXPECT_FALSE(f.StartEnabled());
  EXPECT_TRUE(view.added.empty());
}

TEST_F(StartUp, UpdaterModeWhenNoDriveFits) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  // Hardware id "ZZ" fits no drive, so no drive can match.
  EmbedYfs(0, test::Container(test::IdentityImage(65536, test::kModel, "1.10", "ZZ"), 1));
  Params("[Main]\r\nUpdater=1\r\n");
  TMainForm& f = Start();
  EXPECT_EQ(view.errors, std::vector<std::string>{"The drive and firmware file don't match!!"});
  EXPECT_FALSE(f.StartEnabled());
  EXPECT_FALSE(view.enabled[EControl::SelDevice]);
  EXPECT_TRUE(view.added.empty());
}

TEST_F(StartUp, FormCloseReleasesEachBufferOnce) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  EmbedYfs(0, test::Container(test::IdentityImage(65536, test::kModel, "1.10", "B7"), 1));
  // Two slots are filled, and the tests below check that FormClose releases each of them.
  EmbedYfs(2, test::Container(test::IdentityImage(65536, test::kModel, "1.11", "B8"), 1));
  Params("[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=0\r\nHardwareID=0\r\n");
  TMainForm& f = Start();
  f.FormClose();
  EXPECT_FALSE(f.LineBufferHeld);
  EXPECT_FALSE(f.Firmware.CurrentFirmware.image);
  for (const auto& slot : f.Firmware.EmbeddedSlot) EXPECT_FALSE(slot.image);
  f.FormClose();  // nothing left to release twice
}

}  // namespace
}  // namespace yfs
