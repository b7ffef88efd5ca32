/*
 * Checks which drives TMainForm lists as matched, either after loading a file or after reading the
 * embedded slots in updater mode. Matching is tested under the CheckSum, HardwareID, ModelName and
 * AvailableModel flags. Further cases cover: a CVT file recognised by its content whatever its
 * extension; a slot released when its checksum fails; the errors when no slot or more than one
 * slot conforms; an updater holding one container per model, where the selector's line picks both
 * the drive and the container; date codes on drive and firmware lines; and reserved ranges in old
 * containers zeroed before the checksum.
 */
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "container_builder.h"
#include "flash/packets.h"
#include "flash_rig.h"

namespace yfs {
namespace {

using test::AppFixture;
using Matching = AppFixture;

// Formats a value as four upper-case hex digits, as the checksum edit shows it.
std::string Hex4(uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v);
  return text;
}

// Updater mode with every matching criterion switched off.
const char* kUpdaterAllOff =
    "[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=0\r\nHardwareID=0\r\nModelName=0\r\nAvailableModel=0\r\n";

TEST_F(Matching, CvtListsEveryDriveWithoutWaiting) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  Add(test::DriveLike("OTHER", "DRIVE", "C1"));
  TMainForm& f = Start();
  // The CVT layout is a 36-byte header holding the name, then the image, then 4 trailing bytes.
  std::vector<uint8_t> file(36, 0);
  const std::string name = "Philips CDD3610 firmware build 0042";  // longer than 26 characters
  std::memcpy(file.data(), name.data(), name.size());
  const auto image = test::Pattern(20000, 3);
  file.insert(file.end(), image.begin(), image.end());
  file.insert(file.end(), {0x12, 0x34, 0x00, 0x07});
  EXPECT_TRUE(f.LoadFile(WriteFile("firmware.yfs", file)));  // the name says YFS, the bytes CVT
  EXPECT_TRUE(f.Firmware.CvtLoaded);
  EXPECT_EQ(f.MatchedDrives, (TDriveList{0, 1}));
  for (size_t d = 0; d < 2; ++d) {
    // No drive received a packet with opcode 0x00 (TEST UNIT READY), so listing the drives for a
    // CVT file never waits for readiness.
    for (const auto& e : adapter.Drive(d).Log()) EXPECT_NE(e.packet[0], 0x00) << "no ready wait";
  }
  // The firmware line keeps only the first 26 characters of the header name.
  EXPECT_EQ(view.edits[EEdit::Edit1], name.substr(0, 26));
  EXPECT_EQ(f.ImageCheckSum, GetCheckSum(image.data(), image.size()));
  EXPECT_TRUE(f.StartEnabled());
}

TEST_F(Matching, CriteriaFollowTheOptionFlags) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  Add(test::DriveLike("YARO", "DVDRW YR-1633X", "B7"));  // differs in the last model character
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "Q1"));  // differs in hardware identification
  const auto image = test::IdentityImage(65536, test::kModel, "1.10", "B7");
  const std::string file = WriteFile("f.yfs", test::Container(image, 1));
  struct {
    const char* params;
    TDriveList matched;
  } cases[] = {
      {"[Other settings]\r\nCheckSum=0\r\nHardwareID=0\r\nModelName=0\r\n", {0, 1, 2}},
      {"[Other settings]\r\nCheckSum=1\r\nHardwareID=0\r\nModelName=1\r\n", {0, 2}},
      {"[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\nModelName=1\r\n", {0}},
      {"[Other settings]\r\nHardwareID=0\r\nAvailableModel=1\r\n[AvailableModelNames]\r\nYARO    DVDRW YR-1633S\r\n"
       "YARO    DVDRW YR-1633S  \r\n",
       {0, 2}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.params);
    // A fresh fake view for each case means the selector and errors come from this start-up only.
    view = test::FakeView();
    Params(k.params);
    TMainForm& f = Start();
    ASSERT_TRUE(f.LoadFile(file)) << (view.errors.empty() ? "" : view.errors[0]);
    EXPECT_EQ(f.MatchedDrives, k.matched);
    EXPECT_EQ(view.selector.size(), k.matched.size());
  }
  // The firmware's own model must be available too.
  view = test::FakeView();
  // The list holds only the X model, so the firmware's own model is unavailable and loading fails.
  Params("[Other settings]\r\nAvailableModel=1\r\n[AvailableModelNames]\r\nYARO    DVDRW YR-1633X  \r\n");
  TMainForm& f = Start();
  EXPECT_FALSE(f.LoadFile(file));
  EXPECT_EQ(view.errors, std::vector<std::string>{"This drive is unavailble!"});
}

TEST_F(Matching, SlotsThatMeetCriteriaSeparatelyDoNotConform) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  EmbedYfs(0, test::Container(test::IdentityImage(65536, test::kModel, "1.10", "Z9"), 1));
  EmbedYfs(1, test::Container(test::IdentityImage(65536, "YARO    SOMETHING ELSE  ", "1.10", "B7"), 1));
  // Slot 0 fits the model but not the hardware id, and slot 1 fits the hardware id but not the
  // model. Neither passes both checks.
  Params("[Main]\r\nUpdater=1\r\n[Other settings]\r\nModelName=1\r\nHardwareID=1\r\n");
  TMainForm& f = Start();
  // The drive is still listed, but no slot conforms, so Start stays off and no checksum is shown.
  EXPECT_EQ(f.MatchedDrives, TDriveList{0});
  EXPECT_EQ(view.errors, std::vector<std::string>{"No conforming YFS"});
  EXPECT_FALSE(f.StartEnabled());
  EXPECT_EQ(view.edits[EEdit::Edit2], "");
}

TEST_F(Matching, TwoConformingSlotsAreOneTooMany) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  EmbedYfs(0, test::Container(test::IdentityImage(65536, test::kModel, "1.10", "B7", 1), 1));
  EmbedYfs(2, test::Container(test::IdentityImage(65536, test::kModel, "1.11", "B7", 2), 1));
  Params(kUpdaterAllOff);
  TMainForm& f = Start();
  // Slots 0 and 2 both conform with the checks off, and more than one is an error.
  EXPECT_EQ(view.errors, std::vector<std::string>{"The number of conforming YFS are more than one.\n"});
  EXPECT_FALSE(f.StartEnabled());
}

TEST_F(Matching, SlotFailingItsChecksumIsReleased) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  auto bad = test::Container(test::IdentityImage(65536, test::kModel, "1.09", "B7", 5), 1);
  bad[32] ^= 1;  // its stated checksum no longer fits its image
  EmbedYfs(0, bad);
  EmbedYfs(1, test::Container(test::IdentityImage(65536, "YARO    OTHER MODEL     ", "1.10", "C1"), 1));
  // Slot 0 fails its checksum and is released, and slot 1 fits no drive. That leaves slot 2 as the
  // only conforming slot, so its 1.10 is shown.
  EmbedYfs(2, test::Container(test::IdentityImage(65536, test::kModel, "1.10", "B7", 6), 1));
  Params("[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=1\r\nModelName=1\r\nHardwareID=1\r\n");
  TMainForm& f = Start();
  EXPECT_TRUE(view.errors.empty()) << view.errors[0];
  EXPECT_FALSE(f.Firmware.EmbeddedSlot[0].present);
  EXPECT_EQ(view.edits[EEdit::Edit1], std::string(test::kModel) + " 1.10 ");
  EXPECT_TRUE(f.StartEnabled());
}

// An updater with a container for each of two models, two such drives and one that fits
// neither: whichever drive is selected, by the selector's event or behind its back, gets the
// container made for it, and the selector's line decides which drive that is.
class SeveralContainers : public AppFixture {
 protected:
  void UpdateSecondDriveThenFirst(bool withEvent) {
    const std::string other = "YARO    DVDRW YR-9999S  ";
    const auto imageA = test::IdentityImage(2 * 65536, test::kModel, "1.10", "B7", 1);
    const auto imageB = test::IdentityImage(2 * 65536, other, "2.20", "C1", 9);
    Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
    Add(test::DriveLike("OTHER", "CD-ROM 52X", "A1"));  // excluded: no container's model
    Add(test::DriveLike("YARO", "DVDRW YR-9999S", "C1"));
    EmbedYfs(0, test::Container(imageA, 1));
    EmbedYfs(1, test::Container(imageB, 1));
    Params("[Main]\r\nUpdater=1\r\n[Other settings]\r\nModelName=1\r\nHardwareID=1\r\nVerify=1\r\n");
    TMainForm& f = Start();
    ASSERT_TRUE(view.errors.empty()) << view.errors[0];
    ASSERT_EQ(f.MatchedDrives, (TDriveList{0, 2}));
    EXPECT_EQ(view.edits[EEdit::Edit1], std::string(test::kModel) + " 1.10 ");

    // SetSelectorIndex moves the fake selector without raising its change event.
    view.SetSelectorIndex(1);
    if (withEvent) {
      f.SelDeviceChange();
      EXPECT_EQ(view.edits[EEdit::Edit1], other + " 2.20 ");  // the user sees what will be written
      EXPECT_EQ(view.edits[EEdit::Edit2], Hex4(GetCheckSum(imageB.data(), imageB.size())));
      EXPECT_TRUE(f.StartEnabled());
    }
    // Start resolves the drive and container from the selector's current line. Even without the
    // event, it writes container B to drive 2.
    f.BitBtn2Click();
    EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
    EXPECT_TRUE(test::RomMatches(adapter.Drive(2).Rom(), imageB, {}));
    EXPECT_EQ(adapter.Drive(0).Commits(), 0u);
    EXPECT_EQ(adapter.Drive(1).Commits(), 0u);
    EXPECT_EQ(view.edits[EEdit::Edit1], other + " 2.20 ");

    // And back: the first drive gets its own container again.
    view.SetSelectorIndex(0);
    f.BitBtn2Click();
    EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
    EXPECT_TRUE(test::RomMatches(adapter.Drive(0).Rom(), imageA, {}));
    EXPECT_TRUE(test::RomMatches(adapter.Drive(2).Rom(), imageB, {}));
    EXPECT_EQ(adapter.Drive(1).Commits(), 0u);
    f.FormClose();
  }
};

TEST_F(SeveralContainers, SelectedWithTheSelectorsEvent) { UpdateSecondDriveThenFirst(true); }
TEST_F(SeveralContainers, SelectionChangedWithoutTheEvent) { UpdateSecondDriveThenFirst(false); }

// A drive listed because one container's model fits it, which no container fits in whole, is
// never written: selecting it says so and Start stays off.
TEST_F(Matching, ADriveNoContainerConformsToIsNeverWritten) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  Add(test::DriveLike("YARO", "DVDRW YR-9999S", "Z9"));
  EmbedYfs(0, test::Container(test::IdentityImage(2 * 65536, test::kModel, "1.10", "B7", 1), 1));
  EmbedYfs(1, test::Container(test::IdentityImage(2 * 65536, "YARO    DVDRW YR-9999S  ", "2.20", "C1", 9), 1));
  // HardwareID is off, so drive 1 is listed by model alone.
  Params("[Main]\r\nUpdater=1\r\n[Other settings]\r\nModelName=1\r\nHardwareID=0\r\n");
  TMainForm& f = Start();
  ASSERT_EQ(f.MatchedDrives, (TDriveList{0, 1}));
  ASSERT_TRUE(f.StartEnabled());
  view.SetSelectorIndex(1);
  f.SelDeviceChange();
  EXPECT_EQ(view.errors, std::vector<std::string>{"No conforming YFS"});
  EXPECT_FALSE(f.StartEnabled());
  f.BitBtn2Click();  // even when the button is reached some other way
  // The run fails before any write, so neither drive commits anything.
  EXPECT_EQ(f.LastRun(), ERunOutcome::Failed);
  EXPECT_FALSE(f.StartEnabled());
  EXPECT_EQ(adapter.Drive(1).Commits(), 0u);
  EXPECT_EQ(adapter.Drive(0).Commits(), 0u);
}

TEST_F(Matching, PioneerLinesCarryTheDateCode) {
  SSimDriveConfig pioneer = test::DriveLike("PIONEER", "DVD-RW  DVR-108", "P1");
  pioneer.dateCode = "041130";
  Add(pioneer);
  const std::string model = "PIONEER DVD-RW  DVR-108 ";
  FirmwareImage image = test::IdentityImage(65536, model, "1.17", "P1");
  // Eight bytes, 12 before offset 0x400, hold "DC" and the date code that the firmware line shows.
  std::memcpy(&image[0x400 - 12], "DC050505", 8);
  EmbedYfs(0, test::Container(image, 1));
  Params(kUpdaterAllOff);
  TMainForm& f = Start();
  ASSERT_TRUE(view.errors.empty()) << view.errors[0];
  // In updater mode the drive's line has no date code; the firmware's line always has it.
  EXPECT_EQ(view.selector, std::vector<std::string>{model + " 1.00 "});
  EXPECT_EQ(view.edits[EEdit::Edit1], model + " 1.17 050505");
  EXPECT_TRUE(f.StartEnabled());
}

TEST_F(Matching, OldContainerReservedRangesAreZeroedBeforeTheChecksum) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  FirmwareImage image = test::IdentityImage(4 * 65536, test::kModel, "1.10", "B7");
  for (size_t b = 0; b < 4; ++b) image[b * 65536 + 65535] = 0;  // 16-bit bank sizes
  SPackOptions o;
  // The image is packed as a version '1' container.
  o.version = '1';
  std::vector<uint8_t> container;
  std::string error;
  ASSERT_TRUE(PackYFS(image.data(), image.size(), o, container, error)) << error;
  TMainForm& f = Start();
  ASSERT_TRUE(f.LoadFile(WriteFile("old.yfs", container))) << view.errors[0];
  const auto& current = *f.Firmware.CurrentFirmware.image;
  // Both ends of each reserved range are zero after loading, while 0x1FCFF, just before the first
  // range, is not. The checksum is taken over this zeroed image.
  for (size_t p : {0x1FD00u, 0x1FFFFu, 0x2F800u, 0x2FFFFu}) EXPECT_EQ(current[p], 0) << p;
  EXPECT_NE(current[0x1FCFF], 0);
  EXPECT_EQ(f.ImageCheckSum, GetCheckSum(current.data(), current.size()));
}

}  // namespace
}  // namespace yfs
