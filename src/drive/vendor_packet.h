#pragma once
// The drives' vendor command (5A 00 38 'Y' 'A' and a sub-command), which both the identification
// and the flash methods send.

#include <array>
#include <cstdint>

#include "drive/atapiimp.h"

namespace yfs {

using TPacket = std::array<uint8_t, kPacketLength>;

inline TPacket VendorPacket(uint8_t subCommand) { return {0x5A, 0x00, 0x38, 0x59, 0x41, subCommand, 0, 0, 0, 0, 0, 0}; }

// Asks the drive for its identification answer (the "YARO" mark and the hardware ID).
inline TPacket VendorIdPacket() {
  TPacket p = VendorPacket(0x10);
  p[9] = 0x04;
  return p;
}

}  // namespace yfs
