/*
 * Fills the result-message table with the twelve fixed texts in slot order, or with empty strings
 * in silent mode.
 */
#include "flash/flashmsg.h"

namespace yfs {

namespace {
// The order must match the slot numbers 0 to 11; slot 8 reuses the shared unsupported-method text.
const std::array<std::string, 12> kTexts = {
    "Load file error!",
    "Check sum error!",
    "Hardware ID error!",
    "Model name error!",
    "Drive firmware version is new!",
    "This drive is unavailble!",
    "Atapi error!",
    "New firmware error!",
    kAtapiFlashNotSupportedText,
    "IDE Flash not support!",
    "Flash Verify Error!",
    "\n\nUnable to update firmware! The action might be corrupt by other ODD drives.\nPlease disconnect other ODD "
    "drives "
    "and then execute again.\n",
};
}  // namespace

void SelectFlashMessages(TFlashMessages& messages, bool silent) {
  for (size_t i = 0; i < kTexts.size(); ++i) messages.texts[i] = silent ? std::string() : kTexts[i];
}

}  // namespace yfs
