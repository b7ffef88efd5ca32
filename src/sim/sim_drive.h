#pragma once
// One simulated drive: carries out the packets it knows the way a drive would and answers
// everything else with ILLEGAL REQUEST.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drive/aspi.h"
#include "sim/sim_config.h"

namespace yfs {

struct SSimLogEntry {
  std::array<uint8_t, kPacketLength> packet{};
  uint32_t length = 0;
  uint8_t direction = 0;
  bool succeeded = false;
};

enum class ESimResult { Good, CheckCondition, Hang };

class TSimDrive {
 public:
  explicit TSimDrive(SSimDriveConfig config);

  // Carries out one command; the sense area receives 18 bytes of fixed-format sense.
  ESimResult Execute(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction, uint8_t* sense18);

  const SSimDriveConfig& Config() const { return config_; }
  SSimDriveConfig& MutableConfig() { return config_; }
  const std::vector<SSimLogEntry>& Log() const { return log_; }
  // Every command the drive refused as a breach of the protocol, in words.
  const std::vector<std::string>& Violations() const { return violations_; }
  void ClearLog() { log_.clear(); }

  bool TrayOpen() const { return trayOpen_; }
  uint32_t Commits() const { return commits_; }
  const std::string& RomError() const { return romError_; }
  bool DiscPresent() const { return disc_; }
  std::vector<uint8_t>& Rom() { return rom_; }

  // Reads the ROM from its file, creating a zero-filled one when missing. False with a reason
  // when the file cannot be read or written.
  bool LoadRom(std::string& error);
  bool SaveRom(std::string& error) const;

 private:
  bool Dispatch(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction, uint8_t* sense);
  // How a drive of a family takes its firmware: one entry per family, in the family table's order.
  struct SFamilyHandler {
    EFamily family;
    uint8_t opcode;  // the command that carries the download
    bool (*download)(TSimDrive& drive, const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction,
                     uint8_t* sense);
    // Saving one bank, the drive still takes the download of the next (others answer NOT READY).
    bool takesCommandsWhileSaving;
  };
  static const SFamilyHandler& FamilyHandler(EFamily family);
  static bool IsVendorOpcode(uint8_t opcode);
  // The 5A command: 5A 00 38 is the vendor command family, 5A 00 33 asks for the checksum.
  bool VendorOrChecksum(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction, uint8_t* sense);
  bool Inquiry(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t* sense);
  bool TestUnitReady(uint8_t* sense);
  bool StartStopUnit(const uint8_t* packet, uint8_t* sense);
  bool EventStatus(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t* sense);
  bool Vendor(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction, uint8_t* sense);
  bool MtkWrite(const uint8_t* packet, const uint8_t* data, uint32_t length, uint8_t* sense);
  bool MtkRead(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t* sense);
  bool Checksum(uint8_t* buffer, uint32_t length);
  bool AliBlock(const uint8_t* packet, const uint8_t* data, uint32_t length, uint8_t* sense);
  bool CvtBlock(const uint8_t* packet, const uint8_t* data, uint32_t length, uint8_t* sense);
  // What a numbered download block states about itself.
  struct SBlockHead {
    uint8_t number;       // as sent: the block's index plus firstNumber, low 8 bits
    uint8_t count;        // the download's block count, low 8 bits
    uint8_t firstNumber;  // the number of the first block: 1 for ALI, 0 for CVT
    uint16_t sum;
    uint16_t trailer;
  };
  // What bytes 10 and 11 would have said when they do not arrive: the next block, and a
  // download that fills the ROM.
  uint8_t UnseenBlockNumber(uint8_t firstNumber) const;
  uint8_t UnseenBlockCount() const;
  bool TakeBlock(const SBlockHead& head, const uint8_t* data, uint32_t length, uint8_t* sense, bool& committed);
  bool WriteBuffer(const uint8_t* packet, const uint8_t* data, uint32_t length, uint8_t* sense);
  bool Stage(size_t offset, const uint8_t* data, size_t length);
  void Commit(size_t begin, size_t end, bool addressInSense);
  bool Reject(uint8_t* sense, uint8_t asc = 0x24);
  // Refuses a command that breaks the protocol (0x24: a field; 0x20: an unknown command), records why.
  bool Violation(uint8_t* sense, const std::string& what, uint8_t asc = 0x24);
  bool OutOfRange(uint8_t* sense, const std::string& what);
  bool SumAsExpected(uint16_t stated, uint8_t* sense);
  bool Preserved(size_t address) const;

  SSimDriveConfig config_;
  bool trayOpen_;
  bool disc_;
  uint32_t ejects_ = 0;
  uint32_t notReadyLeft_ = 0;
  uint32_t commands_ = 0;
  std::vector<uint8_t> rom_;
  std::vector<SSimLogEntry> log_;
  std::vector<std::string> violations_;
  // A flash in progress: what was sent so far, read as zero where nothing was.
  std::vector<uint8_t> stage_;
  std::vector<bool> stagedBanks_;
  size_t bank0Length_ = 0;
  std::vector<uint8_t> pieces_;              // WRITE BUFFER: bit i set when piece i of the bank came
  std::optional<uint16_t> downloadSum_;      // ALI image sum, or CVT header checksum, of the download
  std::optional<uint16_t> downloadTrailer_;  // CVT trailer word of the download
  uint32_t nextBlock_ = 0;
  uint32_t blockCount_ = 0;
  uint32_t busyLeft_ = 0;
  uint32_t busyPolls_ = 0;
  bool busyAddress_ = false;
  bool corrupted_ = false;  // the one corruption of CorruptOffset happened
  uint32_t commits_ = 0;
  std::string romError_;
};

// The sense keys a drive answers with.
constexpr uint8_t kNotReady = 0x02;
constexpr uint8_t kIllegalRequest = 0x05;

// Writes fixed-format sense data with the given key, code and qualifier.
void SetSense(uint8_t* sense18, uint8_t key, uint8_t asc, uint8_t ascq);
// Copies an answer into the caller's buffer, never past either end.
void CopyAnswer(uint8_t* buffer, uint32_t length, const uint8_t* answer, size_t answerSize);

}  // namespace yfs
