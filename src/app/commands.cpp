// Loading a container file and the menu commands.
#include <string>

#include "app/mainflash.h"
#include "firmware/buffer.h"
#include "firmware/container_load.h"
#include "parameters/paramtext.h"

namespace yfs {

void TMainForm::BitBtn1Click() {
  const auto path = view_.OpenFileDialog();
  if (!path) return;
  LoadFile(*path);
}

bool TMainForm::LoadFile(const std::string& path) {
  EnableStart(false);
  const int32_t length = GetFileLength(path);
  if (length == 0) {
    view_.ErrorBox(kFileLengthErrorText);
    return false;
  }
  if (static_cast<size_t>(length) > kMaxContainerFile) {  // refused before it is read into memory
    view_.ErrorBox(kContainerLengthErrorText);
    return false;
  }
  std::vector<uint8_t> file(static_cast<size_t>(length), 0);
  if (!ReadFileBinary(path, length, file.data())) {
    view_.ErrorBox(kFileReadErrorText);
    return false;
  }
  SLoadedContainer loaded;
  std::string why;
  const EContainerLoad outcome = LoadContainer(std::move(file), loaded, why);
  // A CVT container that already carries its length word is read as CVT too; it must then be
  // written as CVT, not with whatever flash type an earlier container left.
  Firmware.CvtLoaded = loaded.cvt;
  auto& current = Firmware.CurrentFirmware;
  if (outcome == EContainerLoad::kNoImage) {
    view_.ErrorBox(kContainerLengthErrorText);
    return false;
  }
  if (outcome == EContainerLoad::kUnreadable) {
    current.image.reset();
    view_.ErrorBox(Firmware.CvtLoaded ? kNoCvtInsideText : kNoYfsInsideText);
    return false;
  }
  current.param = loaded.param;
  current.image = std::move(loaded.image);
  if (TFailure f = CheckFirmare()) {
    view_.ErrorBox(*f);
    return false;
  }
  if (TFailure f = SelectConformingYFS()) {
    view_.ErrorBox(*f);
    return false;
  }
  EnableStart(true);
  view_.RepaintList();
  return true;
}

void TMainForm::BitBtn4Click() { view_.CloseWindow(); }

void TMainForm::SelDeviceChange() {
  if (view_.SelectorCount() > 0 && view_.SelectorIndex() >= 0) {
    view_.SetStatusText(view_.SelectorItem(view_.SelectorIndex()).substr(0, 24));
  }
  // Another drive may need another of the embedded containers: the one shown is the one written.
  const auto drive = SelectedDrive();
  if (!haveCandidates_ || !drive) return;
  if (TFailure f = ChooseFirmwareFor(*drive)) {
    EnableStart(false);
    view_.ErrorBox(*f);
    return;
  }
  EnableStart(true);
}

void TMainForm::check_verifyClick() { VerifyOption = view_.VerifyChecked(); }

void TMainForm::Silent1Click() {
  view_.ShowMessage(SilentMode ? kSilentOffText : kSilentOnText);
  SilentMode = !SilentMode;
}

void TMainForm::KeepUnusedBlocks1Click() {
  view_.ShowMessage(EraseUnusedBlocks ? kUnusedBlocksOffText : kUnusedBlocksOnText);
  EraseUnusedBlocks = !EraseUnusedBlocks;
}

void TMainForm::OverwriteReservedBlocks1Click() {
  view_.ShowMessage(OverwriteReservedBlocks ? kReservedBlocksOffText : kReservedBlocksOnText);
  OverwriteReservedBlocks = !OverwriteReservedBlocks;
}

void TMainForm::RepeatIDEFlashTimes1Click() {
  const bool one = RepeatIdeFlashTimes == 1;
  view_.ShowMessage(one ? kRepeatIdeOffText : kRepeatIdeOnText);
  RepeatIdeFlashTimes = one ? 0 : 1;
}

void TMainForm::Drive1Click() {
  if (const auto drive = SelectedDrive(); !MatchedDrives.empty() && drive) {
    view_.ShowMessage(SelectedDriveText(*drive));
  } else {
    view_.ShowMessage(DefaultDriveText(DefaultDriveIndex));
  }
}

void TMainForm::OutputDefaultParameterFile1Click() {
  if (const auto path = view_.SaveFileDialog()) WriteDefaultParameterFile(*path);
}

}  // namespace yfs
