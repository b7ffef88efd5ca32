#pragma once
// The firmware state of the updater and the start-up step that fills it from the marked
// buffers.

#include <array>
#include <optional>

#include "firmware/buffer.h"
#include "firmware/yfs.h"

namespace yfs {

struct SCurrentFirmware {
  SYFSParameter param;
  std::optional<FirmwareImage> image;  // absent until a container is read
};

struct SEmbeddedSlot {
  std::optional<FirmwareImage> image;
  uint32_t length = 0;
  SYFSParameter param;
  bool present = true;
};

struct TFirmwareState {
  SCurrentFirmware CurrentFirmware;
  std::array<SEmbeddedSlot, 3> EmbeddedSlot;
  bool CvtLoaded = false;
  bool EmbeddedChosen = false;
};

// What start-up found in the buffers; everything but kLoaded means nothing usable is embedded.
enum class EEmbeddedLoad { kLoaded, kCvtLengthInvalid, kNoCvtInside, kNoYfsInside };

// Reads the buffers into the state.
EEmbeddedLoad LoadEmbeddedFirmware(TFirmwareState& state, const SEmbeddedData& buffers);

}  // namespace yfs
