// Loading a container file and the menu commands.
#include <string>

#include "app/mainflash.h"
#include "firmware/buffer.h"
#include "parameters/paramtext.h"

namespace yfs {

void TMainForm::BitBtn1Click() {
  const auto path = view_.OpenFileDialog(kOpenFilter);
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
  const bool cvtFile = file.size() >= 7 && std::string(file.begin(), file.begin() + 7) == kCvtSignature;
  // A CVT container that already carries its length word is read by the reader as CVT too; it
  // must then be written as CVT, not with whatever flash type an earlier container left.
  const bool cvtContainer = !cvtFile && IsCVT(file.data(), file.size());
  Firmware.CvtLoaded = cvtFile || cvtContainer;
  std::vector<uint8_t> container;
  size_t imageLength;
  if (cvtFile) {
    container = WrapCvtFile(file.data(), static_cast<uint32_t>(file.size()));
    imageLength = file.size() > kCvtHeaderLength ? file.size() - kCvtHeaderLength : 0;
  } else if (cvtContainer) {
    container = std::move(file);
    const uint32_t measured = GetYFSLength(container.data(), container.size());
    imageLength = measured > kCvtHeaderLength ? measured - kCvtHeaderLength : 0;
  } else {
    container = std::move(file);
    imageLength = GetYFSLength(container.data(), container.size());
  }
  if (imageLength == 0) {
    view_.ErrorBox(kContainerLengthErrorText);
    return false;
  }
  auto& current = Firmware.CurrentFirmware;
  current.image = FirmwareImage(imageLength, 0);
  if (!ReadYFS(container.data(), container.size(), current.param, current.image->data(), current.image->size())) {
    current.image.reset();
    view_.ErrorBox(Firmware.CvtLoaded ? kNoCvtInsideText : kNoYfsInsideText);
    return false;
  }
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
  if (const auto path = view_.SaveFileDialog(kSaveFilter)) WriteDefaultParameterFile(*path);
}

}  // namespace yfs
