#pragma once
// What one simulated drive is: its identity, its flash family and ROM, its tray and the faults
// it injects. Filled from C++ or from a drive file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "firmware/family.h"

namespace yfs {

struct SSimSense {
  uint8_t key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
};

struct SSimRange {
  uint32_t address = 0;
  uint32_t length = 0;
};

struct SSimDriveConfig {
  std::string vendor = "YARO";
  std::string product = "SIMULATED DRIVE";
  std::string revision = "1.00";
  std::string dateCode;
  std::string hardwareId;
  uint8_t deviceType = 5;
  bool maker = true;
  EFamily family = EFamily::Mtk;
  uint32_t romSize = 1048576;
  std::string romFile;  // empty: the ROM lives in memory only
  std::vector<SSimRange> preserve;
  bool disc = false;
  bool trayOpen = false;
  uint32_t takeDiscAfterEjects = 1;
  uint32_t readyPolls = 0;
  uint32_t busyPolls = 2;
  uint32_t failCommand = 0;
  SSimSense failSense{0x05, 0x24, 0x00};
  std::optional<uint8_t> failOpcode;
  std::optional<uint32_t> corruptOffset;
  bool neverReady = false;
  uint32_t hangCommand = 0;
  bool failLastBlock = false;  // CVT: the last block answers an error after committing, as a restarting drive does
  SSimSense lastBlockSense{0x06, 0x29, 0x00};
  // The sum the firmware states (MTK final command, ALI image sum, CVT header checksum); when
  // given, a download that states another value is refused, so a wrong byte order shows.
  std::optional<uint16_t> imageSum;  // that error: UNIT ATTENTION, power on or reset
  // Bytes 10 and 11 of a command whose operation code makes it a 10-byte command never reach the
  // drive (a SCSI target that passes only that length). The drive cannot check what they carry;
  // a numbered download then ends where the drive's ROM ends.
  bool cdbTailLost = false;
};

}  // namespace yfs
