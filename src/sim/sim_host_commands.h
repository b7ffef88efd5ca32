#pragma once
// The commands a host's operating system sends to an optical drive on its own (when it binds
// the drive, on every open and close of the device): answered as a drive without a readable
// medium answers them, so that a kernel takes the simulated drive for a real one.

#include <cstdint>
#include <optional>

namespace yfs {

struct SSimMediumState {
  bool trayOpen = false;
  bool disc = false;
};

// True when the operation code is one of those commands.
bool IsHostCommand(uint8_t opcode);

// Carries out one of those commands: true when it succeeded, false with sense set.
bool HostCommand(const SSimMediumState& medium, const uint8_t* packet, uint8_t* buffer, uint32_t length,
                 uint8_t* sense18);

}  // namespace yfs
