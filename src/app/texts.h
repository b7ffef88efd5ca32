#pragma once
// Every text the application shows, in one place: the result-message table, the questions, the
// lines of the list and the boxes. The layers below return reasons; the application words them
// here, and hands the flash methods, the pass-through and the platform their words. Spelling and
// blanks are the program's own and stay as they stand.

#include <array>
#include <optional>
#include <string>

#include "drive/passthrough_texts.h"
#include "firmware/cvtbuf.h"
#include "firmware/firmware.h"
#include "flash/flash_context.h"
#include "system/platform_texts.h"

namespace yfs {

// The result-message table and its silent switch.
enum EFlashMessage {
  kLoadFileError = 0,
  kCheckSumError = 1,
  kHardwareIdError = 2,
  kModelNameError = 3,
  kVersionIsNew = 4,
  kDriveUnavailable = 5,
  kAtapiError = 6,
  kNewFirmwareError = 7,
  kAtapiFlashNotSupported = 8,
  kIdeFlashNotSupported = 9,
  kFlashVerifyError = 10,
  kOtherDrivesError = 11,
};

struct TFlashMessages {
  std::array<std::string, 12> texts;
  const std::string& operator[](EFlashMessage slot) const { return texts[slot]; }
};

void SelectFlashMessages(TFlashMessages& messages, bool silent);

// A container whose flash type names no method, wherever it is said.
constexpr const char* kAtapiFlashNotSupportedText = "Atapi Flash not support!";
// A flash that the verification found different, in the table and from the verification.
constexpr const char* kFlashVerifyErrorText = "Flash Verify Error!";

// Questions.
constexpr const char* kRestartQuestion =
    "After flashing, the system must be restarted.\nClick Yes to reboot your system.";
constexpr const char* kRemoveDiscQuestion = "Please remove your disc from the tray and click OK to continue !";
constexpr const char* kReboot98Question =
    "Because of the distinction of Windows 95/98/ME operating system, it is necessary to reboot before updating. "
    "After rebooting, execute again to complete the updating process.\nAre you sure to continue?";
constexpr const char* kActivateAutoInsertQuestion = "Would you like to activate the auto-insert notification ?";

// The notice the list shows at start-up.
inline constexpr std::array<const char*, 5> kNoticeLines = {
    "Important Notice:", "Do not restart or shutdown your system", " until it prompts you to do so.",
    "Violating the aformentioned principle", " will damage your drive!"};

// The flash methods' and the verification's words.
const SFlashTexts& FlashTexts();
// "Drive 0 did not become ready within 120 seconds".
std::string DriveNotReadyText(int drive);
// What the tool says of a verification: "first difference at 0x100; 32 of 49112 bytes differ",
// and the like for the other outcomes.
std::string DescribeVerifyResult(const SVerifyResult& result);

// Lines of an update run.
constexpr const char* kClosingTrayLine = "Closing the tray!";
constexpr const char* kOpeningTrayLine = "Opening the tray!";
constexpr const char* kWaitReadyLine = "Please wait for the drive being ready!";
constexpr const char* kUpdatingLine = "Updating";
constexpr const char* kWaitOneMinuteLine = "Please wait for at least one minute!";
constexpr const char* kFlashingFinishedLine = "Flashing finished !";
constexpr const char* kAllCompleteLine = "All Complete!";

// Failures of start-up, loading and matching.
constexpr const char* kNoDriveFoundText = "No Drive found !";
constexpr const char* kFileLengthErrorText = "GetFileLength";
constexpr const char* kContainerLengthErrorText = "GetYFSLength";
constexpr const char* kFileReadErrorText = "ReadFileBinary";
constexpr const char* kNoCvtInsideText = "No CVT inside !";
constexpr const char* kNoYfsInsideText = "No YFS inside !";
constexpr const char* kCvtLengthFailText = "Get CVT Length fail !";
constexpr const char* kNoYfsMatchingText = "No YFS matching in CheckFirmare";
constexpr const char* kNoMatchText = "The drive and firmware file don't match!!";
constexpr const char* kSeveralConformingText = "The number of conforming YFS are more than one.\n";
constexpr const char* kNoConformingText = "No conforming YFS";

// The menu toggles: what each says before it switches, off and on.
constexpr const char* kSilentOffText = "Not Silent now";
constexpr const char* kSilentOnText = "Silent now";
constexpr const char* kUnusedBlocksOffText = "Not Erase Unused Blocks now";
constexpr const char* kUnusedBlocksOnText = "Erase Unused Blocks now";
constexpr const char* kReservedBlocksOffText = "Not Erase Reserved Blocks now";
constexpr const char* kReservedBlocksOnText = "Erase Resrved Blocks now";
constexpr const char* kRepeatIdeOffText = "Not repeat IDE flash time now";
constexpr const char* kRepeatIdeOnText = "repeat IDE flash time now";
std::string SelectedDriveText(int drive);
std::string DefaultDriveText(int drive);

// The window's own: a close refused during a run, the failed command after a run, and the
// captions of the error and question boxes.
constexpr const char* kStillRunningText =
    "An update is still running. Closing the program now could leave the drive without firmware.";
constexpr const char* kLastFailedCommandLine = "The last command that failed: ";
constexpr const char* kErrorBoxCaption = "Error";
constexpr const char* kQuestionBoxCaption = "Check";

// The drive list of a machine without drives, and of one without the adapter layer.
constexpr const char* kNoDriveLine = "No CD-ROM Drive detected";
constexpr const char* kNoLibraryLine = "WNASPI32.DLL not found";

// The words of the pass-through's reports and of the platform's (restart, drive held elsewhere).
const SPassThroughTexts& PassThroughTexts();
const SPlatformTexts& PlatformTexts();

// The words for what the firmware layer found.
TFailure ImageCheckText(EImageCheck check, const TFlashMessages& messages);
TFailure EmbeddedLoadText(EEmbeddedLoad load);

}  // namespace yfs
