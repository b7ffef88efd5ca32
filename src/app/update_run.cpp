// The update run behind the Start button.
#include "app/mainflash.h"
#include "flash/flash_context.h"
#include "flash/packets.h"
#include "system/autoinsertnotification.h"

namespace yfs {

// Turns back on the three buttons and the window that BitBtn2Click switches off when a run starts.
// Every path that ends a run reaches it, either directly or through WaitReady, TrayHandling or
// FlashAndVerify.
void TMainForm::ReEnable() {
  view_.SetEnabled(EControl::BitBtn1, true);
  EnableStart(true);
  view_.SetEnabled(EControl::BitBtn4, true);
  view_.SetEnabled(EControl::MainForm, true);
}

void TMainForm::Finish(ERunOutcome outcome) { lastRun_ = outcome; }

// Yields a command only when the last run ended as Failed and the command object still holds a
// failure. A run that was cancelled or completed yields nothing, even if a command failed on the
// way.
std::optional<std::string> TMainForm::LastRunFailedCommand() const {
  const auto& failed = atapi_.LastFailedCommand();
  if (lastRun_ != ERunOutcome::Failed || !failed) return std::nullopt;
  return DescribeFailedCommand(*failed);
}

void TMainForm::Wait(uint32_t ms) { atapi_.Clock().Sleep(ms); }

// On a drive that does not become ready, this shows the message, re-enables the controls and marks
// the run Failed. Callers therefore only need to return false.
bool TMainForm::WaitReady(EDriveIndex drive) {
  if (WaitDriveReady(atapi_, drive)) return true;
  view_.ShowMessage(DriveNotReadyText(drive));
  ReEnable();
  Finish(ERunOutcome::Failed);
  return false;
}

// Closes an open tray first. Then, as long as the drive reports a disc, it ejects, asks the user
// to remove it and reloads. Readiness is checked before each tray command and after each wait.
bool TMainForm::TrayHandling(EDriveIndex drive) {
  if (!WaitReady(drive)) return false;
  if (IsTrayOpen(atapi_, drive)) {
    view_.ProcessMessages();
    view_.ClearList();
    view_.AddLine(kClosingTrayLine);
    view_.AddLine(kWaitReadyLine);
    view_.RepaintList();
    if (!WaitReady(drive)) return false;
    LoadTray(atapi_, drive);
    Wait(kTrayWaitMs);
    if (!WaitReady(drive)) return false;
  }
  if (!WaitReady(drive)) return false;
  // The loop repeats after every reload, so a user who clicks OK without taking the disc out is
  // asked again.
  while (IsMediaPresent(atapi_, drive)) {
    view_.ProcessMessages();
    view_.AddLine(kOpeningTrayLine);
    if (!WaitReady(drive)) return false;
    EjectTray(atapi_, drive);
    Wait(kTrayWaitMs);
    // Cancel ends the run as Cancelled rather than Failed, with the list emptied.
    if (!view_.Question(kRemoveDiscQuestion)) {
      view_.ProcessMessages();
      view_.ClearList();
      view_.RepaintList();
      ReEnable();
      Finish(ERunOutcome::Cancelled);
      return false;
    }
    view_.ProcessMessages();
    view_.AddLine(kWaitReadyLine);
    if (!WaitReady(drive)) return false;
    LoadTray(atapi_, drive);
    Wait(kTrayWaitMs);
    if (!WaitReady(drive)) return false;
  }
  view_.ProcessMessages();
  view_.ClearList();
  view_.RepaintList();
  return true;
}

namespace {

// Kept for as long as a drive's firmware is being written and checked.
class TInhibitGuard {
 public:
  // The inhibitor is taken on construction and released in the destructor, so every return from
  // FlashAndVerify lets it go, early failures included.
  explicit TInhibitGuard(IPlatform& platform) : platform_(platform) { platform_.HoldShutdownInhibitor(true); }
  ~TInhibitGuard() { platform_.HoldShutdownInhibitor(false); }

 private:
  IPlatform& platform_;
};

}  // namespace

bool TMainForm::FlashAndVerify(EDriveIndex drive) {
  TInhibitGuard inhibit(platform_);
  SelectFlashMessages(FlashMessages, SilentMode);
  auto& current = Firmware.CurrentFirmware;
  // Dereferencing the image relies on BitBtn2Click having refused a run without one.
  SFlashContext context{atapi_, drive, *current.image, current.param, view_, FlashTexts(), SilentMode, {}};
  const auto family = FamilyOfContainer(Firmware.CvtLoaded, current.param.AtapiFlashType);
  if (!family) {
    view_.ShowMessage(kAtapiFlashNotSupportedText);
    ReEnable();
    Finish(ERunOutcome::Failed);
    return false;
  }
  const SFamilyFacts& facts = FamilyFacts(*family);
  TFailure failure;
  if (facts.progress == EProgressPlan::WaitThenFull) {
    view_.ProcessMessages();
    view_.AddLine(kWaitOneMinuteLine);
    failure = RunFlashMethod(*family, context);
    view_.ProcessMessages();
    // In this plan the bar jumps to full only after the flash method has returned.
    view_.SetProgressPosition(kProgressMax);
  } else {
    if (!SilentMode) view_.AddLine(kUpdatingLine);
    failure = RunFlashMethod(*family, context);
  }
  if (failure) {
    view_.ShowMessage(*failure);
    ReEnable();
    Finish(ERunOutcome::Failed);
    return false;
  }
  if (!SilentMode) {
    view_.ProcessMessages();
    view_.AddLine(kFlashingFinishedLine);
  }
  // Verification runs only when the family reads back and the option is on. A verification that
  // finds differences ends the run as Failed; its result stays in lastVerify_.
  if (facts.verify == EVerifyKind::ReadBack && VerifyOption) {
    view_.SetProgressPosition(0);
    lastVerify_ = VerifyFlash(context, ImageCheckSum);
    if (!lastVerify_->verified) {
      ReEnable();
      Finish(ERunOutcome::Failed);
      return false;
    }
  }
  return true;
}

// runInProgress_ is true for the whole click, and SRunEnd clears it on every return. The order is:
// reset, disable, check the selection, choose the container, lock, the 95/98/ME reboot check, the
// tray, then flash and verify.
void TMainForm::BitBtn2Click() {
  runInProgress_ = true;
  struct SRunEnd {
    bool& flag;
    ~SRunEnd() { flag = false; }
  } runEnd{runInProgress_};
  // Clears the previous outcome, failed command and verification, so that what is reported
  // afterwards belongs to this run alone.
  lastRun_ = ERunOutcome::NotRun;
  atapi_.ForgetFailedCommands();
  lastVerify_.reset();
  view_.SetEnabled(EControl::MainForm, false);
  view_.ClearList();
  view_.RepaintList();
  view_.SetProgressPosition(0);
  view_.SetEnabled(EControl::BitBtn1, false);
  EnableStart(false);
  view_.SetEnabled(EControl::BitBtn4, false);

  auto selected = SelectedDrive();
  // With no matched drive, no selection or no loaded image, the run ends as NoDrive and shows no
  // message.
  if (MatchedDrives.empty() || !selected || !Firmware.CurrentFirmware.image) {
    ReEnable();
    return Finish(ERunOutcome::NoDrive);
  }
  EDriveIndex drive = *selected;
  // Whatever happened to the selection since the matching, the container written is the one
  // that conforms to this drive.
  if (TFailure f = ChooseFirmwareFor(drive)) {
    view_.ShowMessage(*f);
    ReEnable();
    // Start stays off after ReEnable because no container conforms to this drive.
    EnableStart(false);
    return Finish(ERunOutcome::Failed);
  }
  // A returned text means the lock was refused. It is shown, and the run fails before the tray or
  // the flash is touched.
  if (const auto holder = platform_.LockDrive(drive)) {
    view_.ShowMessage(*holder);
    ReEnable();
    return Finish(ERunOutcome::Failed);
  }
  // Built only after a successful lock, so every later return unlocks the drive, and no earlier
  // one does.
  struct SUnlock {
    IPlatform& platform;
    EDriveIndex drive;
    ~SUnlock() { platform.UnlockDrive(drive); }
  } unlock{platform_, drive};

  const bool nt = atapi_.IsNtFamily();
  std::string nameKey;
  if (!nt) {
    nameKey = GetDriveModelName(atapi_, drive) + GetDriveVersion(atapi_, drive);
    // A stored 1 for this model-and-version key means the drive must restart first. The value is
    // reset to 0, a restart is requested and nothing is flashed.
    if (ReadAutoInsertNotification(platform_.Settings(), nameKey) == 1) {
      ReEnable();
      if (!view_.Question(kReboot98Question)) return Finish(ERunOutcome::Cancelled);
      WriteAutoInsertNotification(platform_.Settings(), nameKey, 0);
      platform_.RequestRestart();
      return Finish(ERunOutcome::RestartBeforeUpdate);
    }
  }

  const auto family = FamilyOfContainer(Firmware.CvtLoaded, Firmware.CurrentFirmware.param.AtapiFlashType);
  // A flash type without a method still has its tray handled before it is refused.
  if ((!family || FamilyFacts(*family).runHandlesTray) && !TrayHandling(drive)) return;

  if (!FlashAndVerify(drive)) return;
  if (!SilentMode) {
    view_.ProcessMessages();
    view_.AddLine(kAllCompleteLine);
    view_.SetListIndex(-1);
    view_.RepaintList();
  }
  ReEnable();
  Finish(ERunOutcome::Completed);
  if (!nt) {
    view_.ProcessMessages();
    // Writing 1 under the same key makes the next run on this drive ask for a reboot before
    // updating.
    if (view_.Question(kActivateAutoInsertQuestion)) WriteAutoInsertNotification(platform_.Settings(), nameKey, 1);
  }
  view_.ProcessMessages();
  if (view_.Question(kRestartQuestion)) platform_.RequestRestart();
}

}  // namespace yfs
