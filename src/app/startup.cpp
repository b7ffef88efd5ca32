// Start-up and close of the main window.
#include "app/caption.h"
#include "app/mainflash.h"
#include "firmware/model_facts.h"

namespace yfs {

// Keeps references to atapi, view and platform, so all three must outlive the form.
TMainForm::TMainForm(TAtapiImp& atapi, IView& view, IPlatform& platform, SStartupData startup, std::string title)
    : atapi_(atapi), view_(view), platform_(platform), startup_(startup), title_(std::move(title)) {}

void TMainForm::FormCreate() {
  // A second instance closes its window and skips all the start-up below.
  if (!platform_.AcquireSingleInstance(title_)) {
    secondInstance_ = true;
    view_.CloseWindow();
    return;
  }
  // Clears the line buffer and marks it held, so that FormClose releases it exactly once.
  LineBuffer.fill(0);
  LineBufferHeld = true;
  SelectFlashMessages(FlashMessages, false);

  SParameter p;
  ReadParameters(p, startup_.parameterBuffer);
  UpdaterMode = p.Main.Updater;
  SilentMode = p.ArgumentDefault.s;
  OverwriteReservedBlocks = p.ArgumentDefault.k;
  // The u flag is inverted: set, it turns erasing unused blocks off.
  EraseUnusedBlocks = !p.ArgumentDefault.u;
  RepeatIdeFlashTimes = p.ArgumentDefault.a;
  DefaultDriveIndex = p.ArgumentDefault.n;
  CheckSumOption = p.OtherSettings.CheckSum;
  HardwareIDOption = p.OtherSettings.HardwareID;
  ModelNameOption = p.OtherSettings.ModelName;
  AvailableModelOption = p.OtherSettings.AvailableModel;
  VerifyOption = p.OtherSettings.Verify;
  // Only ever checks the box; an unset option leaves the checkbox as the view already has it.
  if (VerifyOption) view_.SetVerifyChecked(true);

  // Sets visibility for every menu item first, then the check state only for items that have a
  // mark.
  for (const SMenuSetting& m : MenuSettings(p)) view_.SetMenuVisible(m.item, m.visible);
  for (const SMenuSetting& m : MenuSettings(p)) {
    if (m.hasCheckMark) view_.SetMenuChecked(m.item, m.checked);
  }
  view_.SetMenuTag(EMenu::Drive1, DefaultDriveIndex);
  AvailableModelNames = p.AvailableModelNames;

  view_.SetFileAreaVisible(!UpdaterMode);
  // Clears the caption first, so it stays empty when ShowCaption is off.
  view_.SetCaption("");
  if (p.Main.ShowCaption) view_.SetCaption(BuildCaption(p.Main));
  // The selector and Start begin disabled; only a successful branch below enables them again.
  view_.SetEnabled(EControl::SelDevice, false);
  EnableStart(false);

  if (UpdaterMode) {
    // Each updater step that fails shows its text and returns, leaving Start disabled and skipping
    // the notice lines.
    if (TFailure f = EmbeddedLoadText(LoadEmbeddedFirmware(Firmware, startup_.embedded))) return view_.ErrorBox(*f);
    if (TFailure f = CheckFirmare()) return view_.ErrorBox(*f);
    if (TFailure f = SelectConformingYFS()) return view_.ErrorBox(*f);
    EnableStart(true);
  } else {
    const TDriveList drives = GetDriveList(atapi_);
    // With no drive found, the error box ends start-up with the selector still disabled.
    if (drives.empty()) return view_.ErrorBox(kNoDriveFoundText);
    for (EDriveIndex d : drives) view_.AddSelectorItem(DriveLine(d, true));
    view_.SetSelectorIndex(0);
    // substr(0, 24) also accepts shorter lines and keeps them whole.
    view_.SetStatusText(view_.SelectorItem(0).substr(0, 24));
    view_.SetEnabled(EControl::SelDevice, true);
  }
  // Skipped in silent mode, and also on any error return above.
  if (!SilentMode) {
    for (const char* line : kNoticeLines) view_.AddLine(line);
    view_.RepaintList();
  }
}

void TMainForm::FormClose() {
  // Each buffer still held is released once; a second close finds nothing left.
  if (LineBufferHeld) {
    LineBuffer.fill(0);
    LineBufferHeld = false;
  }
  Firmware.CurrentFirmware.image.reset();
  for (auto& slot : Firmware.EmbeddedSlot) slot.image.reset();
  for (auto& slot : candidates_) slot.image.reset();
  haveCandidates_ = false;
}

void TMainForm::EnableStart(bool enabled) {
  startEnabled_ = enabled;
  view_.SetEnabled(EControl::BitBtn2, enabled);
}

std::string TMainForm::DriveLine(EDriveIndex drive, bool pioneerExtra) {
  const std::string model = GetDriveModelName(atapi_, drive);
  const bool pioneer = pioneerExtra && ModelHasFact(model, SModelFact::EFact::ListShowsDateCode);
  // Produces "model version datecode", where the date code is added only for models with the
  // ListShowsDateCode fact. Otherwise the line ends in a trailing space.
  return model + " " + GetDriveVersion(atapi_, drive) + " " + (pioneer ? GetDriveDateCode(atapi_, drive) : "");
}

std::optional<EDriveIndex> TMainForm::SelectedDrive() const {
  const int index = view_.SelectorIndex();
  // The selector index is taken as an index into MatchedDrives. A negative index, meaning no
  // selection, or one past the end gives nullopt.
  if (index < 0 || static_cast<size_t>(index) >= MatchedDrives.size()) return std::nullopt;
  return MatchedDrives[static_cast<size_t>(index)];
}

}  // namespace yfs
