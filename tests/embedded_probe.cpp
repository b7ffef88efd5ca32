// Prints what this executable's own marked buffers hold, read the way start-up reads them, so
// that a test can package it and look.
#include <cstdio>

#include "app/texts.h"
#include "firmware/cvtbuf.h"
#include "firmware/firmware.h"
#include "parameters/parameters.h"

// Prints one line for each result, so a test can read the output and compare it line by line.
int main() {
  using namespace yfs;
  const SEmbeddedData data = EmbeddedBuffers();
  TFirmwareState state;
  // The load result becomes a failure text; an empty failure prints as "none".
  const TFailure failure = EmbeddedLoadText(LoadEmbeddedFirmware(state, data));
  std::printf("failure=%s\n", failure ? failure->c_str() : "none");
  std::printf("cvt=%d chosen=%d\n", state.CvtLoaded ? 1 : 0, state.EmbeddedChosen ? 1 : 0);
  // Each of the three embedded slots reports whether it is present and its image length, which is
  // 0 when it has no image.
  for (int k = 0; k < 3; ++k) {
    const auto& slot = state.EmbeddedSlot[k];
    std::printf("slot%d present=%d image=%zu\n", k + 1, slot.present ? 1 : 0, slot.image ? slot.image->size() : 0);
  }
  // The current firmware line appears only when loading left an image, with its checksum computed
  // over the whole image.
  if (state.CurrentFirmware.image) {
    const auto& image = *state.CurrentFirmware.image;
    std::printf("current length=%zu sum=%u header=%u name=%s\n", image.size(),
                unsigned(GetCheckSum(image.data(), image.size())), unsigned(state.CurrentFirmware.param.HeaderCheckSum),
                state.CurrentFirmware.param.CvtName.c_str());
  }
  // The parameter text is read on its own, into a fresh SParameter, from the same embedded data.
  SParameter param;
  ReadParameters(param, data.parameter);
  std::printf("updater=%d program=%s models=%zu\n", param.Main.Updater ? 1 : 0, param.Main.ProgramName.c_str(),
              param.AvailableModelNames.size());
  return 0;
}
