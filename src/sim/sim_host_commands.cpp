#include "sim/sim_host_commands.h"

#include <algorithm>
#include <array>

#include "sim/sim_drive.h"

namespace yfs {

namespace {

constexpr uint8_t kModeSense6 = 0x1A;
constexpr uint8_t kPreventAllow = 0x1E;
constexpr uint8_t kReadCapacity = 0x25;
constexpr uint8_t kReadToc = 0x43;
constexpr uint8_t kGetConfiguration = 0x46;
constexpr uint8_t kReadDiscInformation = 0x51;

constexpr uint8_t kCapabilitiesPage = 0x2A;

uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

// What a drive with a disc it cannot read, or without one, says to a medium command.
bool NoReadableMedium(const SSimMediumState& medium, uint8_t* sense) {
  SetSense(sense, kNotReady, 0x3A, medium.trayOpen ? 0x02 : 0x01);
  return false;
}

// MODE SENSE(6), the capabilities page: a DVD reader and CD writer with a tray.
bool ModeSense(const uint8_t* p, uint8_t* buffer, uint32_t length, uint8_t* sense) {
  const uint8_t page = p[2] & 0x3F;
  if (page != kCapabilitiesPage && page != 0x3F) {
    SetSense(sense, kIllegalRequest, 0x24, 0x00);
    return false;
  }
  std::array<uint8_t, 4 + 28> answer{};
  answer[0] = static_cast<uint8_t>(answer.size() - 1);  // mode data length
  uint8_t* pg = answer.data() + 4;
  pg[0] = kCapabilitiesPage;
  pg[1] = 26;
  pg[2] = 0x3F;  // reads CD-R, CD-RW, method 2, DVD-ROM, DVD-R, DVD-RAM
  pg[3] = 0x37;  // writes CD-R, CD-RW, DVD-R, DVD-RAM, test write
  pg[4] = 0x71;  // audio play, multi-session, mode 2 forms
  pg[5] = 0x03;  // CD-DA commands, accurate stream
  pg[6] = 0x29;  // tray loading mechanism, eject, lock
  pg[7] = 0x03;  // separate volume levels and channel mute
  pg[8] = 0x1B;  // maximum read speed, obsolete field: 48x in kB/s
  pg[9] = 0x90;
  pg[12] = 0x04;  // buffer size in KiB: 1024
  pg[13] = 0x00;
  CopyAnswer(buffer, std::min<uint32_t>(length, p[4]), answer.data(), answer.size());
  return true;
}

// GET CONFIGURATION: the header naming the current profile (none without a disc) and the
// profile list feature.
bool GetConfiguration(const SSimMediumState& medium, const uint8_t* p, uint8_t* buffer, uint32_t length) {
  std::array<uint8_t, 8 + 4 + 8> answer{};
  const uint32_t dataLength = static_cast<uint32_t>(answer.size() - 4);
  answer[3] = static_cast<uint8_t>(dataLength);
  answer[7] = medium.disc && !medium.trayOpen ? 0x08 : 0x00;  // CD-ROM, or no current profile
  uint8_t* feature = answer.data() + 8;
  feature[1] = 0x00;  // profile list
  feature[2] = 0x03;  // persistent, current
  feature[3] = 8;
  feature[5] = 0x10;  // DVD-ROM
  feature[9] = 0x08;  // CD-ROM
  feature[10] = medium.disc && !medium.trayOpen ? 0x01 : 0x00;
  CopyAnswer(buffer, std::min(length, Be16(p + 7)), answer.data(), answer.size());
  return true;
}

}  // namespace

bool IsHostCommand(uint8_t opcode) {
  switch (opcode) {
    case kModeSense6:
    case kPreventAllow:
    case kReadCapacity:
    case kReadToc:
    case kGetConfiguration:
    case kReadDiscInformation:
      return true;
    default:
      return false;
  }
}

bool HostCommand(const SSimMediumState& medium, const uint8_t* p, uint8_t* buffer, uint32_t length, uint8_t* sense) {
  switch (p[0]) {
    case kModeSense6:
      return ModeSense(p, buffer, length, sense);
    case kPreventAllow:
      return true;
    case kGetConfiguration:
      return GetConfiguration(medium, p, buffer, length);
    default:
      // READ CAPACITY, READ TOC, READ DISC INFORMATION: the simulated disc holds nothing a host
      // can read, as a blank or unreadable disc would.
      if (!medium.disc || medium.trayOpen) return NoReadableMedium(medium, sense);
      SetSense(sense, kIllegalRequest, 0x30, 0x00);  // incompatible medium installed
      return false;
  }
}

}  // namespace yfs
