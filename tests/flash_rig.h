#pragma once
// One simulated drive of a flash family behind the whole command path, a recording view and
// a virtual clock: everything a flash method needs.

#include <memory>

#include "app/texts.h"
#include "drive/atapiimp.h"
#include "flash/flash_context.h"
#include "recording_view.h"
#include "sim_rig.h"

namespace yfs::test {

struct SFlashRig : SSimRig {
  explicit SFlashRig(SSimDriveConfig config) {
    drive = &Add(std::move(config));
    Bind();
    drive->ClearLog();
  }

  SFlashContext Context(FirmwareImage& image, const SYFSParameter& param, bool silent = false) {
    return SFlashContext{*atapi, 0, image, param, view, FlashTexts(), silent, {}};
  }
  // The packets the drive received, by first byte and sub-command where it has one.
  std::vector<SSimLogEntry> Commands(uint8_t opcode) const {
    std::vector<SSimLogEntry> found;
    for (const auto& e : drive->Log()) {
      if (e.packet[0] == opcode) found.push_back(e);
    }
    return found;
  }

  TSimDrive* drive;
  RecordingView view;
};

inline SSimDriveConfig FamilyDrive(EFamily family, uint32_t romSize = 256 * 1024) {
  SSimDriveConfig c;
  c.family = family;
  c.romSize = romSize;
  return c;
}

// Whether the ROM holds the image everywhere outside the reserved blocks.
inline bool RomMatches(const std::vector<uint8_t>& rom, const FirmwareImage& image,
                       const std::vector<SYFSReserveBlock>& reserved) {
  if (rom.size() < image.size()) return false;
  for (size_t p = 0; p < image.size(); ++p) {
    bool skip = false;
    for (const auto& r : reserved) skip = skip || (p >= r.Address && p - r.Address < r.Length);
    if (!skip && rom[p] != image[p]) return false;
  }
  return true;
}

}  // namespace yfs::test
