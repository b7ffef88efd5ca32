#pragma once
// What a drive of each family takes on the wire, decoded here on its own terms: the simulated
// drive must never share code with the packet builders, or a wrong builder would look right.

#include <cstdint>
#include <optional>
#include <string>

#include "sim/sim_config.h"

namespace yfs {

// Why a command's bytes, data direction or length break the protocol of a drive of this family,
// or nothing when they are well formed. Checks one command on its own; what depends on earlier
// commands (block order, sums of a download) is the drive's to check. With tailLost, bytes 10
// and 11 of 10-byte commands are zero because they never arrived, and nothing is read from them.
std::optional<std::string> ProtocolViolation(EFamily family, const uint8_t* packet, uint32_t length, uint8_t direction,
                                             bool tailLost = false);

// The data direction a drive gives a command with a data phase of this length (SRB_DIR_IN,
// SRB_DIR_OUT or SRB_DIR_NONE): a transport that does not carry the direction asks the drive.
uint8_t DirectionOfCommand(const uint8_t* packet, uint32_t length);

}  // namespace yfs
