/*
 * Drives TMainForm's menu and button handlers through the fixture's fake view and checks what they
 * show. This covers the load error for each kind of bad file, the open and save dialogs, the
 * option toggles with their messages, and the drive report and status text. AutoInsert builds
 * device keys in the fake platform's settings store, mirroring each key as directories under
 * dir/store. It then checks how the auto-insert value is found, read and written for the instance
 * whose revision matches.
 */
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "container_builder.h"
#include "system/autoinsertnotification.h"

namespace yfs {
namespace {

using test::AppFixture;
using Commands = AppFixture;

TEST_F(Commands, LoadingErrorsAndTheDialog) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  TMainForm& f = Start();
  const auto good = test::Container(test::IdentityImage(65536, test::kModel, "1.10", "B7"), 1);
  auto versionX = good;
  // Damaging byte 24 or byte 3 of a good container gives the two container faults in the table
  // below.
  versionX[24] = 'X';
  auto wrongMagic = good;
  wrongMagic[3] = 'x';
  // Forty bytes are a 36-byte header plus 4 trailing bytes, leaving no image between them, so the
  // length check fails.
  std::vector<uint8_t> cvt40(40, 0);
  std::memcpy(cvt40.data(), "Philips", 7);
  struct {
    std::string path;
    const char* error;
  } cases[] = {
      {(dir / "missing.yfs").string(), "GetFileLength"},       {WriteFile("empty.yfs", {}), "GetFileLength"},
      {WriteFile("x.yfs", versionX), "GetYFSLength"},          {WriteFile("cvt40.cvt", cvt40), "GetYFSLength"},
      {WriteFile("magic.yfs", wrongMagic), "No YFS inside !"},
  };
  for (const auto& k : cases) {
    // Errors are cleared for each case, so each case must produce exactly one message.
    view.errors.clear();
    EXPECT_FALSE(f.LoadFile(k.path));
    EXPECT_EQ(view.errors, std::vector<std::string>{k.error}) << k.path;
    EXPECT_FALSE(f.StartEnabled());
  }
  EXPECT_FALSE(f.Firmware.CurrentFirmware.image);  // the wrong magic left no image

  // openAnswer is the path the fake open dialog returns; resetting it makes the dialog cancel.
  view.openAnswer = WriteFile("good.yfs", good);
  f.BitBtn1Click();
  EXPECT_TRUE(f.StartEnabled());
  EXPECT_EQ(view.dialogs.back(), "open");
  // A cancelled dialog changes nothing.
  view.openAnswer.reset();
  f.BitBtn1Click();
  EXPECT_TRUE(f.StartEnabled());
}

TEST_F(Commands, YfsAfterCvtClearsTheCvtKind) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  TMainForm& f = Start();
  std::vector<uint8_t> cvt(36, 0);
  std::memcpy(cvt.data(), "Philips Y", 9);
  // The file is a 36-byte header, then 1000 image bytes, then 4 trailing bytes; the loaded image
  // is the 1000 in between.
  cvt.resize(36 + 1000 + 4, 7);
  ASSERT_TRUE(f.LoadFile(WriteFile("a.yfs", cvt)));
  EXPECT_TRUE(f.Firmware.CvtLoaded);
  EXPECT_EQ(f.Firmware.CurrentFirmware.image->size(), 1000u);
  ASSERT_TRUE(
      f.LoadFile(WriteFile("b.cvt", test::Container(test::IdentityImage(65536, test::kModel, "1.10", "B7"), 2))));
  // Loading a YFS container after a CVT file clears the CVT flag and takes the flash type from the
  // container.
  EXPECT_FALSE(f.Firmware.CvtLoaded);
  EXPECT_EQ(f.Firmware.CurrentFirmware.param.AtapiFlashType, 2);
}

TEST_F(Commands, TogglesReportAndFlip) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  // a=5 starts the repeat count at 5. Two clicks end it at 0, so toggling back does not restore
  // the parameter's value.
  Params("[Argument default value]\r\na=5\r\n");
  TMainForm& f = Start();
  f.Silent1Click();
  f.Silent1Click();
  // EraseUnusedBlocks starts true at start-up, so a single click turns it off.
  f.KeepUnusedBlocks1Click();
  f.OverwriteReservedBlocks1Click();
  f.OverwriteReservedBlocks1Click();
  f.RepeatIDEFlashTimes1Click();
  f.RepeatIDEFlashTimes1Click();
  EXPECT_EQ(view.messages, (std::vector<std::string>{"Silent now", "Not Silent now", "Not Erase Unused Blocks now",
                                                     "Erase Resrved Blocks now", "Not Erase Reserved Blocks now",
                                                     "repeat IDE flash time now", "Not repeat IDE flash time now"}));
  EXPECT_FALSE(f.SilentMode);
  EXPECT_FALSE(f.EraseUnusedBlocks);
  EXPECT_EQ(f.RepeatIdeFlashTimes, 0);
  EXPECT_FALSE(view.menuChecked[EMenu::Silent1]);  // check marks stay as start-up set them

  // check_verifyClick copies the fake check box's state into VerifyOption.
  view.verifyChecked = false;
  f.check_verifyClick();
  EXPECT_FALSE(f.VerifyOption);
}

TEST_F(Commands, DriveReportAndStatusText) {
  Add(test::DriveLike("OTHER", "DRIVE", "C1"));
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  Params("[Other settings]\r\nModelName=1\r\n");
  TMainForm& f = Start();
  f.Drive1Click();
  // No file is loaded yet, so the report shows the default tag of -1.
  EXPECT_EQ(view.messages.back(), "Default Drive Index : -1");
  ASSERT_TRUE(
      f.LoadFile(WriteFile("f.yfs", test::Container(test::IdentityImage(65536, test::kModel, "1.10", "B7"), 1))));
  // With ModelName on, only drive 1 matches. It is entry 0 in the selector, but the report names
  // drive 1.
  f.Drive1Click();
  EXPECT_EQ(view.messages.back(), "Selected Drive Index : 1");  // the drive number, not the entry

  // The status shows only the first 24 characters of the selected line: 30 go in and 24 come out.
  view.selector = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "second"};
  view.selectorIndex = 0;
  f.SelDeviceChange();
  EXPECT_EQ(view.status, "ABCDEFGHIJKLMNOPQRSTUVWX");
}

TEST_F(Commands, DefaultParameterFileThroughTheSaveDialog) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  TMainForm& f = Start();
  view.saveAnswer = (dir / "params").string();  // no extension is added
  f.OutputDefaultParameterFile1Click();
  // The default parameter text is written whole; its size of 765 bytes pins its content.
  EXPECT_EQ(std::filesystem::file_size(dir / "params"), 765u);
  EXPECT_EQ(view.dialogs.back(), "save");
  EXPECT_TRUE(view.messages.empty());
}

class AutoInsert : public AppFixture {
 protected:
  // Turns each backslash-separated segment of the device key into a nested directory, so the fake
  // store sees the key exist. It then writes RevisionLevel into the instance key and returns that
  // key's path.
  std::string Instance(const std::string& name, const std::string& instance, const std::vector<uint8_t>& revision) {
    const std::string key = DeviceKeyPath(name);
    std::filesystem::path path = dir / "store";
    size_t start = 0;
    // Each pass takes the text up to the next backslash. The last segment runs to the end, after
    // which start passes the size and the loop stops.
    while (start <= key.size()) {
      size_t end = key.find('\\', start);
      if (end == std::string::npos) end = key.size();
      path /= key.substr(start, end - start);
      start = end + 1;
    }
    std::filesystem::create_directories(path / instance);
    platform.Settings().WriteValue(key + "\\" + instance, "RevisionLevel", revision);
    return key + "\\" + instance;
  }
};

TEST_F(AutoInsert, DevicePathAndInstanceByRevision) {
  const std::string name = "YARO    DVDRW YR-1633S  1.0 ";
  // Spaces become underscores, and only the first revision character follows the 24-character
  // vendor and product: "1.0 " gives "1".
  EXPECT_EQ(DeviceKeyPath(name), "Enum\\SCSI\\YARO____DVDRW_YR-1633S__1");
  ISettingsStore& store = platform.Settings();
  // 2 is the answer when nothing is found.
  EXPECT_EQ(ReadAutoInsertNotification(store, name), 2);  // no device key
  EXPECT_FALSE(WriteAutoInsertNotification(store, name, 1));

  Instance(name, "0000", {'0', '.', '9', '9'});
  // The two instances differ only in revision; the value lands on the second, whose "1.0 " matches
  // the name's revision.
  const std::string second = Instance(name, "0001", {'1', '.', '0', ' '});
  EXPECT_EQ(ReadAutoInsertNotification(store, name), 2);  // instance found, value missing
  EXPECT_TRUE(WriteAutoInsertNotification(store, name, 1));
  EXPECT_EQ(ReadAutoInsertNotification(store, name), 1);
  EXPECT_TRUE(WriteAutoInsertNotification(store, name, 0));
  EXPECT_EQ(ReadAutoInsertNotification(store, name), 0);
  EXPECT_EQ(store.ReadValue(second, "AutoInsertNotification"), std::vector<uint8_t>{0});

  store.WriteValue(second, "AutoInsertNotification", {1, 0});
  EXPECT_EQ(ReadAutoInsertNotification(store, name), 2);  // longer than one byte
}

TEST_F(AutoInsert, ShortRevisionMatchesOnlyWhereTheDrivesEnds) {
  ISettingsStore& store = platform.Settings();
  // The explicit length keeps the name at 26 characters, with a two-character revision.
  const std::string shortName = std::string("YARO    DVDRW YR-1633S  ") + std::string("1.", 2);
  const std::string key = Instance(shortName, "0000", {'1', '.'});
  store.WriteValue(key, "AutoInsertNotification", {1});
  EXPECT_EQ(ReadAutoInsertNotification(store, shortName), 1);
  // The same key prefix with revision "1.00" does not match the stored "1.", so the value reads as
  // unset.
  EXPECT_EQ(ReadAutoInsertNotification(store, shortName.substr(0, 24) + "1.00"), 2);
}

// Dot segments in a drive name or a key never reach a path outside the store.
TEST_F(AutoInsert, DriveNamesCannotLeaveTheStore) {
  ISettingsStore& store = platform.Settings();
  EXPECT_EQ(ReadAutoInsertNotification(store, "../../../../etc/passwd      "), 2);
  EXPECT_FALSE(store.KeyExists("Enum\\..\\.."));
  EXPECT_FALSE(store.WriteValue("Enum", "../x", {1}));
}

}  // namespace
}  // namespace yfs
