/*
 * These tests cover the update run that BitBtn2Click starts on a tool-mode main form, using a
 * simulated drive and a scripted view. The UpdateRun fixture adds a drive, sets the start-up
 * parameters, starts the window and loads a container built around an identity image. It then
 * clears the drive's command log and the view's added lines, so each test sees only what the run
 * did. Each test queues the view's answers in the order the questions come, then checks the
 * LastRun outcome, the questions and added lines, platform restarts, and logged packets counted by
 * opcode.
 */
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "container_builder.h"
#include "flash_rig.h"
#include "system/autoinsertnotification.h"

namespace yfs {
namespace {

using test::AppFixture;

// Fixture for the update run. Ready leaves a loaded window, and each test then starts the run
// itself.
class UpdateRun : public AppFixture {
 protected:
  // A tool-mode window with a loaded file that matches drive 0.
  TMainForm& Ready(SSimDriveConfig drive, uint8_t flashType = 1, const std::string& params = "",
                   uint32_t platformId = kPlatformNT) {
    // The drive and the parameters are given before Start, the order every test here follows.
    // Start takes the platform id that decides which path the run takes.
    Add(drive);
    // The image is 2 × 65536 bytes. The container gets it and the flash type, and Ready keeps it
    // in the image field.
    image = test::IdentityImage(2 * 65536, test::kModel, "1.10", "B7");
    Params(params);
    TMainForm& f = Start(platformId);
    // If the load fails, the first error the view received is printed with the failed check.
    EXPECT_TRUE(f.LoadFile(WriteFile("f.yfs", test::Container(image, flashType)))) << view.errors[0];
    // Clearing the drive's log after the load makes the Count checks cover only the run. For
    // example, TypeZeroHasNoMethod expects Count(0x5A) to be 0 even though the file has already
    // been loaded.
    adapter.Drive(0).ClearLog();
    view.added.clear();
    return f;
  }
  TSimDrive& Drive() { return adapter.Drive(0); }
  // The drive's auto-insert setting in the 95/98/ME store, switched on; its name in the store.
  std::string AutoInsertOn() {
    // The name is the model text followed by "1.00", the same four characters stored under
    // RevisionLevel below.
    const std::string name = std::string(test::kModel) + "1.00";
    std::filesystem::create_directories(dir / "store" / "Enum" / "SCSI" / DeviceKeyPath(name).substr(10) / "0001");
    const std::string key = DeviceKeyPath(name) + "\\0001";
    EXPECT_TRUE(platform.Settings().WriteValue(key, "RevisionLevel", {'1', '.', '0', '0'}));
    // The setting is stored as a single byte 1. The 95/98/ME tests read it back as 0 after the
    // first run and as 1 once it is offered back.
    EXPECT_TRUE(platform.Settings().WriteValue(key, "AutoInsertNotification", {1}));
    return name;
  }
  // Counts the logged packets whose byte 0 equals the opcode. Passing 0xFF for byte4 matches any
  // byte 4, so Count(0x1B) counts every such packet, while Count(0x1B, 0x02) counts only those
  // whose byte 4 is 2. Each comparison adds 1 or 0 to the total.
  size_t Count(uint8_t opcode, uint8_t byte4 = 0xFF) {
    size_t n = 0;
    for (const auto& e : Drive().Log()) n += e.packet[0] == opcode && (byte4 == 0xFF || e.packet[4] == byte4);
    return n;
  }
  // Set by Ready to the identity image that was wrapped into the loaded container.
  FirmwareImage image;
};

// Drive settings used by most tests, with the Mtk family unless a test passes another one, such as
// Cvt.
SSimDriveConfig MakerDrive(EFamily family = EFamily::Mtk) {
  return test::DriveLike("YARO", "DVDRW YR-1633S", "B7", family);
}

TEST_F(UpdateRun, DiscIsTakenOutThenTheDriveIsFlashedVerifiedAndRestarted) {
  SSimDriveConfig d = MakerDrive();
  d.disc = true;
  TMainForm& f = Ready(d);
  view.answers = {true, true};  // remove the disc: OK; restart: OK
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
  EXPECT_EQ(view.questions, (std::vector<std::string>{kRemoveDiscQuestion, kRestartQuestion}));
  EXPECT_EQ(platform.restarts, 1);
  EXPECT_EQ(platform.inhibitorChanges, (std::vector<bool>{true, false}));  // held while writing only
  EXPECT_FALSE(f.RunInProgress());
  EXPECT_EQ(Count(0x1B, 0x02), 1u);  // one eject
  EXPECT_EQ(Count(0x1B, 0x03), 1u);  // one load
  const std::vector<std::string> start = {"Opening the tray!", "Please wait for the drive being ready!", "Updating"};
  EXPECT_TRUE(std::equal(start.begin(), start.end(), view.added.begin()));
  EXPECT_EQ(view.added.back(), "All Complete!");
  EXPECT_NE(std::find(view.added.begin(), view.added.end(), "Flashing finished !"), view.added.end());
  EXPECT_NE(std::find(view.added.begin(), view.added.end(), "Verification finished"), view.added.end());
  EXPECT_EQ(view.listIndex, -1);
  EXPECT_TRUE(view.enabled[EControl::MainForm]);
  EXPECT_TRUE(view.enabled[EControl::BitBtn2]);
  // The drive's ROM must equal the firmware image the form loaded.
  EXPECT_TRUE(test::RomMatches(Drive().Rom(), *f.Firmware.CurrentFirmware.image, {}));
  // Two tray waits of five seconds.
  EXPECT_EQ(std::count(clock.Sleeps().begin(), clock.Sleeps().end(), kTrayWaitMs), 2);
}

TEST_F(UpdateRun, OpenTrayIsClosedFirst) {
  SSimDriveConfig d = MakerDrive();
  d.trayOpen = true;
  TMainForm& f = Ready(d);
  f.BitBtn2Click();  // the restart question is answered Cancel
  EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
  EXPECT_EQ(view.added[0], "Closing the tray!");
  EXPECT_EQ(view.added[1], "Please wait for the drive being ready!");
  // The tray is closed once and never opened, because no disc had to be taken out.
  EXPECT_EQ(Count(0x1B, 0x03), 1u);
  EXPECT_EQ(Count(0x1B, 0x02), 0u);
  EXPECT_EQ(platform.restarts, 0);
}

TEST_F(UpdateRun, CancelInTheDiscLoopLeavesTheDriveAlone) {
  SSimDriveConfig d = MakerDrive();
  d.disc = true;
  // The answers are consumed in order. Each "remove the disc: OK" ejects the tray again and asks
  // again, so the third question's false cancels the run with the tray still open.
  d.takeDiscAfterEjects = 0;  // the user never takes it
  TMainForm& f = Ready(d);
  view.answers = {true, true, false};
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Cancelled);
  EXPECT_EQ(view.questions.size(), 3u);
  // There are three questions and three tray openings: one for each answer given.
  EXPECT_EQ(std::count(view.added.begin(), view.added.end(), "Opening the tray!"), 3);
  EXPECT_TRUE(view.lines.empty());
  EXPECT_TRUE(Drive().TrayOpen());
  EXPECT_EQ(Count(0x5A), 0u);  // nothing flashed
  EXPECT_TRUE(view.enabled[EControl::BitBtn2]);
}

TEST_F(UpdateRun, TypeZeroHasNoMethod) {
  // The second argument is the container's flash type, and 0 means the run has no method to flash
  // with.
  TMainForm& f = Ready(MakerDrive(), 0);
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Failed);
  EXPECT_EQ(view.messages, std::vector<std::string>{"Atapi Flash not support!"});
  EXPECT_EQ(Count(0x5A), 0u);
  EXPECT_TRUE(view.enabled[EControl::BitBtn2]);
}

TEST_F(UpdateRun, FailingFlashMethodIsReported) {
  TMainForm& f = Ready(MakerDrive());
  // Because this is set after Ready, the load still succeeds and only the run meets the refusals.
  Drive().MutableConfig().failOpcode = 0x5A;  // the drive refuses the vendor commands from now on
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Failed);
  EXPECT_EQ(view.messages, std::vector<std::string>{"Flash failed !"});
  EXPECT_TRUE(view.questions.empty());
}

TEST_F(UpdateRun, VerificationFailureEndsBeforeTheQuestions) {
  SSimDriveConfig d = MakerDrive();
  // The simulated drive corrupts its ROM, so the read-back differs and verification fails. The
  // queued true answer is never used, because no question is asked.
  d.corruptOffset = 0x30;
  TMainForm& f = Ready(d);
  view.answers = {true};
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Failed);
  EXPECT_EQ(view.messages, std::vector<std::string>{"Flash Verify Error!"});
  EXPECT_TRUE(view.questions.empty());
  EXPECT_EQ(std::find(view.added.begin(), view.added.end(), "All Complete!"), view.added.end());
  EXPECT_EQ(platform.restarts, 0);
}

TEST_F(UpdateRun, SilentRunWritesOnlyTheMethodsLines) {
  // The parameter text sets s=1. The only lines added are the flash method's own three, and only
  // the restart question is still asked.
  TMainForm& f = Ready(MakerDrive(), 1, "[Argument default value]\r\ns=1\r\n");
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
  EXPECT_EQ(view.added, (std::vector<std::string>{"WARNING !!!", "Please wait for at least one minute!",
                                                  "Flashing is processing..."}));
  EXPECT_EQ(view.questions, std::vector<std::string>{kRestartQuestion});
}

TEST_F(UpdateRun, CvtRunSkipsTrayAndVerification) {
  SSimDriveConfig d = MakerDrive(EFamily::Cvt);
  d.disc = true;  // not even looked at
  Add(d);
  TMainForm& f = Start();
  // The file is built as a 36-byte zero header that starts with "Philips X", then a 2 × 16384-byte
  // pattern body, then four trailing bytes. It is loaded as x.cvt.
  std::vector<uint8_t> file(36, 0);
  std::memcpy(file.data(), "Philips X", 9);
  const auto body = test::Pattern(2 * 16384, 2);
  file.insert(file.end(), body.begin(), body.end());
  file.insert(file.end(), {0, 1, 0, 2});
  ASSERT_TRUE(f.LoadFile(WriteFile("x.cvt", file)));
  Drive().ClearLog();
  view.added.clear();
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
  // The Cvt run sends no 0x1B, 0x4A or 0x5A packet at all, even though the drive has a disc.
  EXPECT_EQ(Count(0x1B), 0u);
  EXPECT_EQ(Count(0x4A), 0u);
  EXPECT_EQ(Count(0x5A), 0u);  // no read-back
  EXPECT_EQ(view.added.front(), "Please wait for at least one minute!");
  // The progress bar still ends at its maximum.
  EXPECT_EQ(view.progressHistory.back(), kProgressMax);
}

TEST_F(UpdateRun, Windows98FamilyRestartsFirstWhenAutoInsertIsOn) {
  // Platform id 1 puts the run on the 95/98/ME path. The auto-insert setting is switched on after
  // the load, so only the run sees it.
  TMainForm& f = Ready(MakerDrive(), 1, "", 1);
  const std::string name = AutoInsertOn();
  auto& store = platform.Settings();

  view.answers = {true};
  f.BitBtn2Click();
  // The first click asks only the reboot question. Answering OK switches the setting to 0 and
  // restarts, without flashing: the cleared log holds nothing but identification packets.
  EXPECT_EQ(f.LastRun(), ERunOutcome::RestartBeforeUpdate);
  EXPECT_EQ(view.questions, std::vector<std::string>{kReboot98Question});
  EXPECT_EQ(platform.restarts, 1);
  EXPECT_EQ(ReadAutoInsertNotification(store, name), 0);
  for (const auto& e : Drive().Log()) EXPECT_EQ(e.packet[0], 0x12) << "only identification";

  // After the restart the setting reads 0: the drive is updated and the setting offered back.
  view.answers = {true, false};
  view.questions.clear();
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
  EXPECT_EQ(view.questions, (std::vector<std::string>{kActivateAutoInsertQuestion, kRestartQuestion}));
  EXPECT_EQ(ReadAutoInsertNotification(store, name), 1);
  EXPECT_EQ(platform.restarts, 1);
}

TEST_F(UpdateRun, Windows98CancelLeavesSettingAndDriveAlone) {
  TMainForm& f = Ready(MakerDrive(), 1, "", 1);
  const std::string name = AutoInsertOn();
  auto& store = platform.Settings();
  // Declining the reboot question cancels: there is no restart, the setting stays 1, and no flash
  // packet is sent.
  view.answers = {false};
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Cancelled);
  EXPECT_EQ(view.questions, std::vector<std::string>{kReboot98Question});
  EXPECT_EQ(platform.restarts, 0);
  EXPECT_EQ(ReadAutoInsertNotification(store, name), 1);
  for (const auto& e : Drive().Log()) EXPECT_EQ(e.packet[0], 0x12) << "only identification";
  EXPECT_TRUE(view.enabled[EControl::BitBtn2]);
}

TEST_F(UpdateRun, ClosedTrayWithoutDiscGoesStraightToTheFlash) {
  TMainForm& f = Ready(MakerDrive());
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
  EXPECT_EQ(Count(0x1B), 0u);  // the tray is not touched
  EXPECT_EQ(view.questions, std::vector<std::string>{kRestartQuestion});
  // With no disc and a closed tray, "Updating" is the first line added, and the run sends no 0x1B
  // packet.
  EXPECT_EQ(view.added.front(), "Updating");
}

// Whatever set the verification last, the parameter at start-up or the check box, decides
// whether the run reads the ROM back.
struct SVerifyChoice {
  // Parameter text given to Ready before Start.
  const char* params;
  // When set, the check box is clicked to this state after the file is loaded and before the run.
  std::optional<bool> checkBox;  // clicked to this state before Start
  // Whether the run is expected to send read-back packets and add "Verification finished".
  bool readsBack;
};

// Runs the UpdateRun fixture once for each SVerifyChoice.
class VerificationChoice : public UpdateRun, public ::testing::WithParamInterface<SVerifyChoice> {};

TEST_P(VerificationChoice, ReachesTheRun) {
  const SVerifyChoice& k = GetParam();
  TMainForm& f = Ready(MakerDrive(), 1, k.params);
  if (k.checkBox) {
    // The view's check state is set before the click, so the handler finds the new state.
    view.verifyChecked = *k.checkBox;
    f.check_verifyClick();
  }
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
  size_t reads = 0;
  // A read-back is counted as a 0x5A packet with byte 5 equal to 0x11.
  for (const auto& e : Drive().Log()) reads += e.packet[0] == 0x5A && e.packet[5] == 0x11;
  EXPECT_EQ(reads > 0, k.readsBack);
  EXPECT_EQ(std::find(view.added.begin(), view.added.end(), "Verification finished") != view.added.end(), k.readsBack);
}

// The last setting wins. Verify=1 alone reads back, and Verify=0 alone does not. Verify=1 followed
// by clearing the box does not read back, and Verify=0 followed by checking it does.
INSTANTIATE_TEST_SUITE_P(ParameterThenCheckBox, VerificationChoice,
                         ::testing::Values(SVerifyChoice{"[Other settings]\r\nVerify=1\r\n", std::nullopt, true},
                                           SVerifyChoice{"[Other settings]\r\nVerify=0\r\n", std::nullopt, false},
                                           SVerifyChoice{"[Other settings]\r\nVerify=1\r\n", false, false},
                                           SVerifyChoice{"[Other settings]\r\nVerify=0\r\n", true, true}));

TEST_F(UpdateRun, DriveThatNeverBecomesReadyEndsTheRun) {
  TMainForm& f = Ready(MakerDrive());
  // Set after the load, so only the run's wait for readiness runs out. The message names 120
  // seconds.
  Drive().MutableConfig().neverReady = true;
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Failed);
  EXPECT_EQ(view.messages, std::vector<std::string>{"Drive 0 did not become ready within 120 seconds"});
  EXPECT_TRUE(view.enabled[EControl::MainForm]);
}

TEST_F(UpdateRun, NoMatchedDriveDoesNothing) {
  Add(MakerDrive());
  TMainForm& f = Start();  // tool mode, nothing loaded
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::NoDrive);
  // Nothing was cleared in this test, so the drive's log is empty from Start onward.
  EXPECT_TRUE(Drive().Log().empty());
  EXPECT_TRUE(view.enabled[EControl::MainForm]);
}

}  // namespace
}  // namespace yfs
