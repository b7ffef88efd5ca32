// Which drives fit the firmware, and which embedded container goes to the selected drive.
#include <algorithm>
#include <cstdio>

#include "app/mainflash.h"
#include "firmware/firmware.h"
#include "firmware/model_facts.h"
#include "system/text_numbers.h"

namespace yfs {

namespace {

// Formats the 16-bit checksum as four hex digits for Edit2.
std::string Hex4(uint16_t value) { return HexText(value, 4); }

}  // namespace

// The firmware's model name and version, plus its date code only when the model has the
// ListShowsDateCode fact. Otherwise the line ends in a space.
std::string TMainForm::FirmwareLine(const FirmwareImage& image) const {
  const std::string model = GetModelName(image.data(), image.size());
  const bool pioneer = ModelHasFact(model, SModelFact::EFact::ListShowsDateCode);
  return model + " " + GetVersion(image.data(), image.size()) + " " +
         (pioneer ? GetDateCode(image.data(), image.size()) : "");
}

// A slot that is not present is skipped by every slot loop here, so releasing it removes it from
// all later matching.
void TMainForm::ReleaseSlot(SEmbeddedSlot& slot) {
  slot.image.reset();
  slot.present = false;
}

// Needs slot.image set. The image is moved into the current firmware and cut to slot.length; the
// slot keeps present but loses its image. Only ChooseFirmwareFor restoring candidates_ makes the
// slot usable again.
void TMainForm::ChooseSlot(SEmbeddedSlot& slot) {
  Firmware.CurrentFirmware.param = slot.param;
  Firmware.CurrentFirmware.image = std::move(*slot.image);
  Firmware.CurrentFirmware.image->resize(slot.length);
  slot.image.reset();
}

// Fills MatchedDrives and the drive selector with the drives that fit the loaded firmware, or
// returns a failure text. With a CVT loaded, every listed drive matches unchecked. Several
// embedded slots are first narrowed by CheckImage. A drive then fails when its name or ID differs
// from every remaining slot.
TFailure TMainForm::CheckFirmare() {
  MatchedDrives.clear();
  auto& current = Firmware.CurrentFirmware;
  if (!UpdaterMode && !current.image) return FlashMessages[kLoadFileError];

  // If exactly one slot passes, it becomes the current firmware. If two or more pass, they stay
  // present and SelectConformingYFS chooses among them per drive.
  const bool several = SeveralSlots();
  if (!Firmware.CvtLoaded) {
    if (!several) {
      if (!current.image) return FlashMessages[kLoadFileError];
      const FirmwareImage& image = *current.image;
      if (TFailure f = ImageCheckText(CheckImage(image.data(), image.size(), current.param, CheckSumOption,
                                                 AvailableModelOption, AvailableModelNames),
                                      FlashMessages)) {
        return f;
      }
    } else {
      SEmbeddedSlot* passed = nullptr;
      int passedCount = 0;
      for (auto& slot : Firmware.EmbeddedSlot) {
        if (!slot.present) continue;
        if (!slot.image || CheckImage(slot.image->data(), slot.image->size(), slot.param, CheckSumOption,
                                      AvailableModelOption, AvailableModelNames) != EImageCheck::kFits) {
          ReleaseSlot(slot);
          continue;
        }
        passed = &slot;
        ++passedCount;
      }
      if (passedCount == 0) return std::string(kNoYfsMatchingText);
      if (passedCount == 1) {
        ChooseSlot(*passed);
        Firmware.EmbeddedChosen = true;
      }
    }
  }

  if (Firmware.CvtLoaded) {
    MatchedDrives = GetDriveList(atapi_);
  } else {
    const bool slots = SeveralSlots();
    std::vector<const SEmbeddedSlot*> present;
    if (slots) {
      for (const auto& slot : Firmware.EmbeddedSlot) {
        if (slot.present && slot.image) present.push_back(&slot);
      }
    }
    // Compares one drive text with the same text of the firmware: with several slots the
    // drive fails only when every present slot differs.
    auto differs = [&](const std::string& driveText, std::string (*firmwareText)(const uint8_t*, size_t)) {
      if (!slots) return driveText != firmwareText(current.image->data(), current.image->size());
      size_t differing = 0;
      for (const auto* slot : present) {
        if (driveText != firmwareText(slot->image->data(), slot->image->size())) ++differing;
      }
      // Example: with three present slots, a drive matching one of them gives 2 differing, not 3,
      // and passes. With no present slots, 0 equals 0 and every drive fails.
      return differing == present.size();
    };
    for (EDriveIndex d : GetDriveList(atapi_)) {
      // A drive that does not come back cannot be flashed: it is left out, like a mismatch.
      if (!WaitDriveReady(atapi_, d)) continue;
      bool failed = false;
      // The checks run in order and stop at the first failure; each runs only when its option is
      // on.
      if (ModelNameOption) failed = differs(GetDriveModelName(atapi_, d), &GetModelName);
      if (!failed && HardwareIDOption) failed = differs(GetDriveHardwareID(atapi_, d), &GetHardwareID);
      if (!failed && AvailableModelOption) {
        const std::string model = GetDriveModelName(atapi_, d);
        failed = std::find(AvailableModelNames.begin(), AvailableModelNames.end(), model) == AvailableModelNames.end();
      }
      if (!failed) MatchedDrives.push_back(d);
    }
  }
  if (MatchedDrives.empty()) return std::string(kNoMatchText);

  view_.ClearSelector();
  for (EDriveIndex d : MatchedDrives) view_.AddSelectorItem(DriveLine(d, !UpdaterMode));
  view_.SetSelectorIndex(0);
  // The status panel gets only the first 24 characters of the first drive's line.
  view_.SetStatusText(view_.SelectorItem(0).substr(0, 24));
  view_.SetEnabled(EControl::SelDevice, true);
  return std::nullopt;
}

// Picks the firmware for the selected drive and shows its line and checksum. With several slots,
// the slots are kept in candidates_ before any are released. Exactly one present slot whose model
// name and hardware ID both equal the drive's is chosen. With no drive selected, every slot fails,
// giving kNoConformingText.
TFailure TMainForm::SelectConformingYFS() {
  view_.SetEditText(EEdit::Edit2, "");
  auto& current = Firmware.CurrentFirmware;
  if (Firmware.CvtLoaded) {
    if (!current.image) return FlashMessages[kLoadFileError];
    view_.SetEditText(EEdit::Edit1, current.param.CvtName.substr(0, 26));
    ImageCheckSum = GetCheckSum(current.image->data(), current.image->size());
    view_.SetEditText(EEdit::Edit2, Hex4(ImageCheckSum));
    return std::nullopt;
  }
  // Reset first, so a failed selection leaves no drive recorded as served.
  chosenFor_.reset();
  if (SeveralSlots()) {
    const auto drive = SelectedDrive();
    candidates_ = Firmware.EmbeddedSlot;
    haveCandidates_ = true;
    const std::string model = drive ? GetDriveModelName(atapi_, *drive) : std::string();
    const std::string hardware = drive ? GetDriveHardwareID(atapi_, *drive) : std::string();
    SEmbeddedSlot* conforming = nullptr;
    int count = 0;
    for (auto& slot : Firmware.EmbeddedSlot) {
      if (!slot.present) continue;
      const bool fits = drive && slot.image && GetModelName(slot.image->data(), slot.image->size()) == model &&
                        GetHardwareID(slot.image->data(), slot.image->size()) == hardware;
      if (!fits) {
        ReleaseSlot(slot);
        continue;
      }
      conforming = &slot;
      ++count;
    }
    // On either failure the non-fitting slots are already released here, but candidates_ still
    // holds them all.
    if (count > 1) return std::string(kSeveralConformingText);
    if (count == 0) return std::string(kNoConformingText);
    ChooseSlot(*conforming);
    chosenFor_ = drive;
  }
  if (!current.image) return FlashMessages[kLoadFileError];
  FirmwareImage& image = *current.image;
  view_.SetEditText(EEdit::Edit1, FirmwareLine(image));
  // Zeroed before the checksum, so Edit2 shows the checksum of the image with its reserved blocks
  // cleared.
  ZeroReservedBlocks(image, current.param.ReservedBlocks);
  ImageCheckSum = GetCheckSum(image.data(), image.size());
  view_.SetEditText(EEdit::Edit2, Hex4(ImageCheckSum));
  return std::nullopt;
}

// Runs only after SelectConformingYFS has kept candidates; repeated for the drive already served,
// it does nothing. Example: chosen for drive A, switching to B restores every slot and picks B's.
TFailure TMainForm::ChooseFirmwareFor(EDriveIndex drive) {
  if (!haveCandidates_ || chosenFor_ == drive) return std::nullopt;
  Firmware.EmbeddedSlot = candidates_;
  Firmware.EmbeddedChosen = false;
  return SelectConformingYFS();
}

}  // namespace yfs
