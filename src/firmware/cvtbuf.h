#pragma once
// The firmware state of the updater and the start-up step that fills it from the marked
// buffers.

#include <array>
#include <optional>

#include "firmware/buffer.h"
#include "firmware/yfs.h"
#include "flash/flashmsg.h"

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

// Reads the buffers into the state; a failure text when nothing usable is embedded.
TFailure LoadEmbeddedFirmware(TFirmwareState& state, const SEmbeddedData& buffers);

}  // namespace yfs
