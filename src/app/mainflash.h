#pragma once
// The main window's logic: start-up, matching, the update run and every command, written
// against the view interface so that the Qt window, the command-line tool and the tests run it
// unchanged.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/texts.h"
#include "app/view.h"
#include "drive/atapiimp.h"
#include "drive/winfunc.h"
#include "firmware/cvtbuf.h"
#include "flash/flash_context.h"
#include "parameters/parameters.h"
#include "system/platform.h"

namespace yfs {

constexpr const char* kVersionText = "v5.04c";
constexpr const char* kReleaseDate = "2005/05/04";
constexpr uint32_t kTrayWaitMs = 5000;

// How the last update run ended, for front ends that report it.
enum class ERunOutcome { NotRun, Completed, NoDrive, Cancelled, Failed, RestartBeforeUpdate };

// What start-up reads: the parameter buffer and the embedded firmware areas.
struct SStartupData {
  std::span<const uint8_t> parameterBuffer;
  SEmbeddedData embedded;
};

class TMainForm {
 public:
  TMainForm(TAtapiImp& atapi, IView& view, IPlatform& platform, SStartupData startup, std::string title);

  // Events of the window.
  void FormCreate();
  void FormClose();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn4Click();
  void SelDeviceChange();
  void check_verifyClick();
  void Silent1Click();
  void KeepUnusedBlocks1Click();
  void OverwriteReservedBlocks1Click();
  void RepeatIDEFlashTimes1Click();
  void Drive1Click();
  void OutputDefaultParameterFile1Click();
  void IDEFlash1Click() {}
  void EraseFlashROM1Click() {}

  // Loading a chosen file, as the Load button does after its dialog; true when Start is enabled.
  bool LoadFile(const std::string& path);
  TFailure CheckFirmare();
  TFailure SelectConformingYFS();

  // The window state.
  bool UpdaterMode = false;
  bool SilentMode = false;
  bool OverwriteReservedBlocks = false;
  bool EraseUnusedBlocks = false;
  int32_t RepeatIdeFlashTimes = 0;
  int32_t DefaultDriveIndex = -1;
  bool CheckSumOption = false;
  bool HardwareIDOption = false;
  bool ModelNameOption = false;
  bool AvailableModelOption = false;
  bool VerifyOption = false;
  TDriveList MatchedDrives;
  std::array<char, 256> LineBuffer{};
  bool LineBufferHeld = false;
  TLineList AvailableModelNames;
  uint16_t ImageCheckSum = 0;
  TFirmwareState Firmware;
  TFlashMessages FlashMessages;

  bool SecondInstance() const { return secondInstance_; }
  bool StartEnabled() const { return startEnabled_; }
  ERunOutcome LastRun() const { return lastRun_; }
  // When the last update run failed after a command the drive did not complete: that command and
  // why, in words (the specified texts stay as they are; this is for the user who must find out).
  std::optional<std::string> LastRunFailedCommand() const;
  // The verification of the last update run, when it ran.
  const std::optional<SVerifyResult>& LastVerification() const { return lastVerify_; }
  // True while an update run is under way: the window must not close then.
  bool RunInProgress() const { return runInProgress_; }
  // The drive the update run would take: MatchedDrives at the selector's index.
  std::optional<EDriveIndex> SelectedDrive() const;
  // With several embedded containers, chooses again the one that conforms to this drive when the
  // current one was chosen for another; a failure text when none conforms.
  TFailure ChooseFirmwareFor(EDriveIndex drive);

 private:
  void EnableStart(bool enabled);
  void ReEnable();
  std::string DriveLine(EDriveIndex drive, bool pioneerExtra);
  std::string FirmwareLine(const FirmwareImage& image) const;
  bool SeveralSlots() const { return UpdaterMode && !Firmware.EmbeddedChosen; }
  void ChooseSlot(SEmbeddedSlot& slot);
  void ReleaseSlot(SEmbeddedSlot& slot);
  // Waits for the drive; false, with the failure shown and the window re-enabled, when it does
  // not come back.
  bool WaitReady(EDriveIndex drive);
  bool TrayHandling(EDriveIndex drive);
  // The flash method and the verification; false when the run ended there.
  bool FlashAndVerify(EDriveIndex drive);
  void Wait(uint32_t ms);
  void Finish(ERunOutcome outcome);

  TAtapiImp& atapi_;
  IView& view_;
  IPlatform& platform_;
  SStartupData startup_;
  std::string title_;
  // The embedded containers as they stood before one was chosen for a drive, so that another
  // selected drive gets the container that conforms to it, never the first drive's.
  std::array<SEmbeddedSlot, 3> candidates_;
  std::optional<SVerifyResult> lastVerify_;
  ERunOutcome lastRun_ = ERunOutcome::NotRun;
  bool secondInstance_ = false;
  bool startEnabled_ = false;
  bool runInProgress_ = false;
  bool haveCandidates_ = false;
  std::optional<EDriveIndex> chosenFor_;
};

}  // namespace yfs
