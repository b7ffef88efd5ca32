/*
 * Fills the updater's firmware state at start-up: a CVT container in the CVT buffer becomes the
 * current firmware directly; otherwise each of the three YFS buffers is read into its slot, and a
 * single readable one becomes the current firmware.
 */
#include "firmware/cvtbuf.h"

namespace yfs {

EEmbeddedLoad LoadEmbeddedFirmware(TFirmwareState& state, const SEmbeddedData& buffers) {
  const auto& cvt = buffers.cvt;
  if (IsCVT(cvt.data(), cvt.size())) {
    // For a CVT container the length counts its header too, so the image is length minus
    // kCvtHeaderLength.
    const uint32_t length = GetYFSLength(cvt.data(), cvt.size());
    // A container of 40 bytes holds no image: there would be nothing to write.
    if (length <= kCvtHeaderLength) return EEmbeddedLoad::kCvtLengthInvalid;
    state.CvtLoaded = true;
    state.CurrentFirmware.image = FirmwareImage(length - kCvtHeaderLength, 0);
    FirmwareImage& image = *state.CurrentFirmware.image;
    if (!ReadYFS(cvt.data(), cvt.size(), state.CurrentFirmware.param, image.data(), image.size())) {
      state.CurrentFirmware.image.reset();
      return EEmbeddedLoad::kNoCvtInside;
    }
    return EEmbeddedLoad::kLoaded;
  }

  int read = 0;
  SEmbeddedSlot* lastRead = nullptr;
  for (size_t k = 0; k < 3; ++k) {
    SEmbeddedSlot& slot = state.EmbeddedSlot[k];
    const auto& data = buffers.yfs[k];
    const uint32_t length = GetYFSLength(data.data(), data.size());
    // Zero means the buffer did not parse or holds no bank; the slot is marked absent, since
    // present starts out true.
    if (length == 0) {
      slot.present = false;
      continue;
    }
    slot.image = FirmwareImage(length, 0);
    slot.length = length;
    if (!ReadYFS(data.data(), data.size(), slot.param, slot.image->data(), slot.image->size())) {
      slot.image.reset();
      slot.present = false;
      continue;
    }
    ++read;
    lastRead = &slot;
  }
  bool anyPresent = false;
  for (const auto& slot : state.EmbeddedSlot) anyPresent = anyPresent || slot.present;
  if (!anyPresent) return EEmbeddedLoad::kNoYfsInside;
  // With two or three readable images nothing is moved into the current firmware and
  // EmbeddedChosen stays as it was.
  if (read == 1) {
    state.CurrentFirmware.param = lastRead->param;
    state.CurrentFirmware.image = std::move(*lastRead->image);
    state.CurrentFirmware.image->resize(lastRead->length);
    lastRead->image.reset();
    state.EmbeddedChosen = true;
  }
  return EEmbeddedLoad::kLoaded;
}

}  // namespace yfs
