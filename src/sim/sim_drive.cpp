/*
 * Simulates one optical drive answering SCSI packets: identity, tray and disc state, and the
 * vendor download commands that rewrite its flash ROM. Execute counts and logs every packet and
 * injects the configured hang or failure before Dispatch routes it through host commands, the
 * protocol check, the busy state and the family's download handler. Downloads collect in a staging
 * copy of the ROM. Commit copies them into the ROM outside preserved ranges, clears the download
 * state, starts the busy polls and saves the ROM file. A violation records why and discards the
 * staged download.
 */
#include "sim/sim_drive.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "firmware/inquiry_layout.h"
#include "sim/sim_host_commands.h"
#include "sim/sim_protocol.h"
#include "system/files.h"

namespace yfs {

namespace {

// The largest ROM a drive file may give (RomSize), and so the largest ROM file read.
constexpr size_t kMaxRomFile = 64u << 20;

// INQUIRY builds its answer in a 255-byte buffer but sends at most the 96 standard bytes.
constexpr size_t kInquiryAnswer = 255;
constexpr size_t kStandardInquiryData = 96;

// Fixed-width fields of an answer: no terminating zero, as the drive sends them.
void PutPadded(uint8_t* dest, const std::string& text, size_t width) {
  // The whole field is filled with spaces first, so a short text ends padded and a long one is cut
  // to the width.
  std::fill_n(dest, width, static_cast<uint8_t>(' '));
  std::copy_n(text.begin(), std::min(width, text.size()), dest);
}

void PutExact(uint8_t* dest, const std::string& text, size_t width) {
  // Unlike PutPadded, bytes past the text are left as they were; the answers it writes into start
  // zeroed.
  std::copy_n(text.begin(), std::min(width, text.size()), dest);
}

}  // namespace

// This is fixed-format sense: response code 0x70, the key in byte 2, ten additional bytes, then
// ASC and ASCQ in bytes 12 and 13.
void SetSense(uint8_t* sense, uint8_t key, uint8_t asc, uint8_t ascq) {
  std::memset(sense, 0, kSenseLength);
  sense[0] = 0x70;
  sense[2] = key;
  sense[7] = 10;
  sense[12] = asc;
  sense[13] = ascq;
}

void CopyAnswer(uint8_t* buffer, uint32_t length, const uint8_t* answer, size_t answerSize) {
  // A command without a data buffer gets nothing. Otherwise the answer is cut to the transfer
  // length, and buffer bytes beyond the answer stay untouched.
  if (buffer == nullptr) return;
  std::memcpy(buffer, answer, std::min<size_t>(length, answerSize));
}

// The tray and disc start as configured and then change with START STOP UNIT; the ROM starts
// zeroed until LoadRom runs.
TSimDrive::TSimDrive(SSimDriveConfig config)
    : config_(std::move(config)), trayOpen_(config_.trayOpen), disc_(config_.disc), rom_(config_.romSize, 0) {}

ESimResult TSimDrive::Execute(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction,
                              uint8_t* sense) {
  // Commands count from 1, so a hangCommand or failCommand of 3 hits the third packet of the
  // drive's life; a value of 0 turns each off.
  ++commands_;
  SSimLogEntry entry;
  std::memcpy(entry.packet.data(), packet, kPacketLength);
  entry.length = length;
  entry.direction = direction;
  std::memset(sense, 0, kSenseLength);

  // A hung command is logged with succeeded left unset and never reaches Dispatch.
  if (config_.hangCommand != 0 && commands_ == config_.hangCommand) {
    log_.push_back(entry);
    return ESimResult::Hang;
  }
  bool ok;
  // An injected failure takes the configured sense and skips the command entirely, so nothing it
  // would have changed changes.
  if ((config_.failCommand != 0 && commands_ == config_.failCommand) ||
      (config_.failOpcode && *config_.failOpcode == packet[0])) {
    SetSense(sense, config_.failSense.key, config_.failSense.asc, config_.failSense.ascq);
    ok = false;
  } else {
    ok = Dispatch(packet, buffer, length, direction, sense);
  }
  entry.succeeded = ok;
  log_.push_back(entry);
  return ok ? ESimResult::Good : ESimResult::CheckCondition;
}

bool TSimDrive::Dispatch(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction, uint8_t* sense) {
  // Host commands bypass the protocol check and the vendor gate; they only wait out the busy
  // polls.
  if (IsHostCommand(packet[0])) {
    if (busyLeft_ > 0) {
      SetSense(sense, kNotReady, 0x04, 0x01);
      return false;
    }
    return HostCommand(SSimMediumState{trayOpen_, disc_}, packet, buffer, length, sense);
  }
  // Checked before anything else: a real drive refuses a malformed command whatever its state.
  if (const auto violation = ProtocolViolation(config_.family, packet, length, direction, config_.cdbTailLost)) {
    const bool known =
        packet[0] == 0x00 || packet[0] == 0x12 || packet[0] == 0x1B || packet[0] == 0x4A || IsVendorOpcode(packet[0]);
    // Known opcodes get ASC 0x24, invalid field in the command; unknown ones get 0x20, invalid
    // command operation code.
    return Violation(sense, *violation, known ? 0x24 : 0x20);
  }
  // Writing its flash ROM, the drive takes nothing but TEST UNIT READY and INQUIRY; a WRITE
  // BUFFER drive saves one bank while it takes the download of the next.
  const SFamilyHandler& family = FamilyHandler(config_.family);
  // While busy after a commit, only TEST UNIT READY, which counts the busy polls down, and INQUIRY
  // pass, unless the family takes commands while saving a bank.
  if (busyLeft_ > 0 && packet[0] != 0x00 && packet[0] != 0x12 && !family.takesCommandsWhileSaving) {
    SetSense(sense, kNotReady, 0x04, 0x01);
    return false;
  }
  // A drive configured as not the maker's refuses every family's vendor opcode, not only its own.
  if (IsVendorOpcode(packet[0]) && !config_.maker) return Reject(sense);
  // The protocol check has let through no other family's download command.
  if (packet[0] == family.opcode) return family.download(*this, packet, buffer, length, direction, sense);
  switch (packet[0]) {
    case 0x00:
      return TestUnitReady(sense);
    case 0x12:
      return Inquiry(packet, buffer, length, sense);
    case 0x1B:
      return StartStopUnit(packet, sense);
    case 0x4A:
      return EventStatus(packet, buffer, length, sense);
    case 0x5A:
      // Every family's drive answers the identification, the read-back and the checksum.
      return VendorOrChecksum(packet, buffer, length, direction, sense);
    default:
      break;
  }
  SetSense(sense, kIllegalRequest, 0x20, 0x00);
  return false;
}

const TSimDrive::SFamilyHandler& TSimDrive::FamilyHandler(EFamily family) {
  using D = TSimDrive;
  // The entries follow the order of kFamilies, which the static_assert below enforces, because the
  // lookup indexes this array by the family's numeric value.
  static constexpr std::array<SFamilyHandler, kFamilies.size()> kHandlers = {{
      {EFamily::Mtk, 0x5A,
       [](D& d, const uint8_t* p, uint8_t* b, uint32_t l, uint8_t dir, uint8_t* s) {
         return d.VendorOrChecksum(p, b, l, dir, s);
       },
       false},
      {EFamily::Mtk3, 0x5A,
       [](D& d, const uint8_t* p, uint8_t* b, uint32_t l, uint8_t dir, uint8_t* s) {
         return d.VendorOrChecksum(p, b, l, dir, s);
       },
       false},
      {EFamily::Mtk5, 0x3B,
       [](D& d, const uint8_t* p, uint8_t* b, uint32_t l, uint8_t, uint8_t* s) { return d.WriteBuffer(p, b, l, s); },
       true},
      {EFamily::Ali, 0xFD,
       [](D& d, const uint8_t* p, uint8_t* b, uint32_t l, uint8_t, uint8_t* s) { return d.AliBlock(p, b, l, s); },
       false},
      {EFamily::Cvt, 0xFA,
       [](D& d, const uint8_t* p, uint8_t* b, uint32_t l, uint8_t, uint8_t* s) { return d.CvtBlock(p, b, l, s); },
       false},
  }};
  static_assert(
      [] {
        for (size_t i = 0; i < kHandlers.size(); ++i) {
          if (kHandlers[i].family != kFamilies[i].family) return false;
        }
        return true;
      }(),
      "one handler per family, in the family table's order");
  return kHandlers[static_cast<size_t>(family)];
}

bool TSimDrive::VendorOrChecksum(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction,
                                 uint8_t* sense) {
  // A byte 2 of 0x38 selects the vendor subcommands; any other packet that reaches here is
  // answered with the ROM checksum.
  if (packet[2] == 0x38) return Vendor(packet, buffer, length, direction, sense);
  return Checksum(buffer, length);
}

bool TSimDrive::IsVendorOpcode(uint8_t opcode) {
  // An opcode counts as vendor when it is any family's download opcode, so 0x5A, 0x3B, 0xFD and
  // 0xFA all count, whatever this drive's family.
  for (const auto& f : kFamilies) {
    if (FamilyHandler(f.family).opcode == opcode) return true;
  }
  return false;
}

// Resetting nextBlock_ makes the next numbered block start a fresh download.
bool TSimDrive::Violation(uint8_t* sense, const std::string& what, uint8_t asc) {
  violations_.push_back(what);
  // A download the drive refused is forgotten: nothing of it may reach the flash.
  stage_.clear();
  stagedBanks_.clear();
  pieces_.clear();
  nextBlock_ = 0;
  return Reject(sense, asc);
}

bool TSimDrive::Inquiry(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t* sense) {
  // The allocation length comes from bytes 3 and 4; the answer is cut to the smaller of it and the
  // transfer length.
  const uint32_t allocation = static_cast<uint32_t>(packet[3]) << 8 | packet[4];
  if (packet[1] & 0x01) {
    // Vital product data: only the list of pages, which holds itself alone.
    if (packet[2] != 0x00) return Reject(sense);
    // The page list holds the device type, page code 0, page length 1, and the single supported
    // page 0x00.
    const uint8_t pages[5] = {config_.deviceType, 0x00, 0x00, 0x01, 0x00};
    CopyAnswer(buffer, std::min(length, allocation), pages, sizeof pages);
    return true;
  }
  uint8_t answer[kInquiryAnswer] = {};
  answer[0] = config_.deviceType;
  answer[1] = 0x80;  // removable medium
  answer[2] = 0x00;
  answer[3] = 0x21;
  // The additional length counts the bytes after byte 4, so it is 91 here for 96 bytes in all.
  answer[4] = kStandardInquiryData - 5;
  namespace I = inquiry_layout;
  PutPadded(answer + I::kVendor.offset, config_.vendor, I::kVendor.length);
  PutPadded(answer + I::kProduct.offset, config_.product, I::kProduct.length);
  PutPadded(answer + I::kRevision.offset, config_.revision, I::kRevision.length);
  PutExact(answer + I::kHardwareId.offset, config_.hardwareId, I::kHardwareId.length);
  PutExact(answer + I::kDateCode.offset, config_.dateCode, I::kDateCode.length);
  CopyAnswer(buffer, std::min(length, allocation), answer, kStandardInquiryData);
  return true;
}

bool TSimDrive::TestUnitReady(uint8_t* sense) {
  if (busyLeft_ > 0) {
    --busyLeft_;
    // busyAddress_ is set only by MTK3 final writes; every other commit reports plain
    // becoming-ready.
    if (busyAddress_) {
      // The address being written within the current bank, in sense bytes 5 and 6.
      SetSense(sense, kNotReady, 0x04, 0x08);
      // With two busy polls, the first reports 0x4000 and the second 0x8000; the mask keeps the
      // address within one 64 KiB bank.
      const uint32_t address = ((busyPolls_ - busyLeft_) * 0x4000u) & 0xFFFF;
      sense[5] = static_cast<uint8_t>(address >> 8);
      sense[6] = static_cast<uint8_t>(address);
    } else {
      SetSense(sense, kNotReady, 0x04, 0x01);
    }
    return false;
  }
  // The order matters: busy polls first, then neverReady, then the polls after loading, then the
  // tray and disc state.
  if (config_.neverReady) {
    SetSense(sense, kNotReady, 0x04, 0x01);
    return false;
  }
  if (notReadyLeft_ > 0) {
    --notReadyLeft_;
    SetSense(sense, kNotReady, 0x04, 0x01);
    return false;
  }
  if (trayOpen_) {
    SetSense(sense, kNotReady, 0x3A, 0x02);
    return false;
  }
  if (!disc_) {
    SetSense(sense, kNotReady, 0x3A, 0x01);
    return false;
  }
  return true;
}

bool TSimDrive::StartStopUnit(const uint8_t* packet, uint8_t* sense) {
  (void)sense;
  const bool loadEject = (packet[4] & 0x02) != 0;
  const bool start = (packet[4] & 0x01) != 0;
  if (!loadEject) return true;
  if (start) {
    // Closing an open tray makes the next readyPolls TEST UNIT READY calls answer not ready;
    // closing an already closed tray does not.
    if (trayOpen_) notReadyLeft_ = config_.readyPolls;
    trayOpen_ = false;
  } else {
    trayOpen_ = true;
    // Only the eject whose count equals takeDiscAfterEjects removes the disc, and later ejects
    // leave it gone; a value of 0 never removes it.
    ++ejects_;
    // The user takes the disc out of the open tray, as asked.
    if (config_.takeDiscAfterEjects != 0 && ejects_ == config_.takeDiscAfterEjects) disc_ = false;
  }
  return true;
}

bool TSimDrive::EventStatus(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t* sense) {
  (void)sense;
  uint8_t answer[8] = {};
  const uint32_t allocation = (static_cast<uint32_t>(packet[7]) << 8) | packet[8];
  // Bit 4 of byte 4 asks for the media class, answered in 8 bytes whose byte 5 carries tray open
  // in bit 0 and disc present in bit 1.
  if (packet[4] & 0x10) {
    answer[1] = 6;
    answer[2] = 0x04;  // media class
    answer[3] = 0x50;
    answer[5] = static_cast<uint8_t>((trayOpen_ ? 0x01 : 0) | (disc_ ? 0x02 : 0));
    CopyAnswer(buffer, std::min(length, allocation), answer, sizeof answer);
  } else {
    answer[1] = 2;
    answer[2] = 0x80;  // no event available
    answer[3] = 0x50;
    // Any other class request gets only the 4-byte header with the no-event flag.
    CopyAnswer(buffer, std::min(length, allocation), answer, 4);
  }
  return true;
}

bool TSimDrive::Vendor(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction, uint8_t* sense) {
  (void)direction;
  // Byte 5 chooses the subcommand: 0x10 identity, 0x11 flash read, 0xA3 a fixed text, and anything
  // else the bank write.
  switch (packet[5]) {
    case 0x10: {
      namespace V = vendor_id_layout;
      uint8_t answer[V::kLength] = {};
      std::copy_n("YARO", V::kMark.length, answer + V::kMark.offset);
      PutExact(answer + V::kHardwareId.offset, config_.hardwareId, V::kHardwareId.length);
      CopyAnswer(buffer, length, answer, sizeof answer);
      return true;
    }
    case 0x11:
      return MtkRead(packet, buffer, length, sense);
    case 0xA3:
      // The whole transfer is zeroed first, so bytes past the eight characters read as zero.
      if (buffer) std::memset(buffer, 0, length);
      CopyAnswer(buffer, length, reinterpret_cast<const uint8_t*>("YARO MTK"), 8);
      return true;
    default:  // 0xA0: the protocol check let nothing else through
      return MtkWrite(packet, buffer, length, sense);
  }
}

bool TSimDrive::SumAsExpected(uint16_t stated, uint8_t* sense) {
  // Without a configured imageSum, any stated sum passes.
  if (!config_.imageSum || stated == *config_.imageSum) return true;
  char text[80];
  std::snprintf(text, sizeof text, "stated sum %04X is not the firmware's %04X", stated, *config_.imageSum);
  return Violation(sense, text);
}

bool TSimDrive::OutOfRange(uint8_t* sense, const std::string& what) {
  // This is recorded like a violation, but the staged download is kept; ASC 0x21 means logical
  // block address out of range.
  violations_.push_back(what + " past the end of the flash ROM");
  return Reject(sense, 0x21);
}

bool TSimDrive::Reject(uint8_t* sense, uint8_t asc) {
  SetSense(sense, kIllegalRequest, asc, 0x00);
  return false;
}

bool TSimDrive::Stage(size_t offset, const uint8_t* data, size_t length) {
  // Data that would reach past the ROM is refused; a zero-length piece with no buffer still passes
  // and only allocates the stage.
  if (offset + length > rom_.size() || (length > 0 && data == nullptr)) return false;
  // The stage is allocated zeroed on first use, so ROM bytes inside a committed range that no
  // download touched become zero.
  if (stage_.size() != rom_.size()) stage_.assign(rom_.size(), 0);
  if (length) std::memcpy(stage_.data() + offset, data, length);
  return true;
}

bool TSimDrive::Preserved(size_t address) const {
  for (const auto& r : config_.preserve) {
    // The check is written as a distance so that address plus length never has to be computed and
    // cannot wrap.
    if (address >= r.address && address - r.address < r.length) return true;
  }
  return false;
}

void TSimDrive::Commit(size_t begin, size_t end, bool addressInSense) {
  if (stage_.size() != rom_.size()) stage_.assign(rom_.size(), 0);
  // A range that reaches past the ROM is clipped to its end.
  end = std::min(end, rom_.size());
  for (size_t p = begin; p < end; ++p) {
    if (!Preserved(p)) rom_[p] = stage_[p];
  }
  // The configured corruption flips one byte, only once in the drive's life, and only when a
  // commit covers that byte.
  if (config_.corruptOffset && !corrupted_ && *config_.corruptOffset >= begin && *config_.corruptOffset < end) {
    rom_[*config_.corruptOffset] = static_cast<uint8_t>(~rom_[*config_.corruptOffset]);
    corrupted_ = true;
  }
  stage_.clear();
  stagedBanks_.clear();
  pieces_.clear();
  bank0Length_ = 0;
  nextBlock_ = 0;
  blockCount_ = 0;
  ++commits_;
  // Every commit starts the busy polls over from the configured count.
  busyPolls_ = busyLeft_ = config_.busyPolls;
  busyAddress_ = addressInSense;
  std::string error;
  // A failed ROM save does not fail the command; the error is kept in romError_.
  if (!SaveRom(error)) romError_ = error;
}

bool TSimDrive::MtkWrite(const uint8_t* packet, const uint8_t* data, uint32_t length, uint8_t* sense) {
  uint32_t staged = 0;
  for (bool b : stagedBanks_) staged += b ? 1 : 0;
  const bool mtk3 = config_.family == EFamily::Mtk3;
  // The final command names how many banks came (0xE0 + count, low 8 bits).
  const bool namesCount = packet[7] == static_cast<uint8_t>(0xE0 + staged);
  // A write is final when byte 6 is 4, or on MTK3 when it is a 128-byte write with bytes 8 and 9
  // of 0x00 0x80 that names the bank count.
  const bool final = packet[6] == 0x04 ||
                     (mtk3 && packet[8] == 0x00 && packet[9] == 0x80 && length == 128 && namesCount && staged > 0);
  // staged equals stagedBanks_.size() only when banks 0 to size - 1 all came; banks 0, 1 and 3
  // give 3 against 4 and are refused.
  if (final) {
    // A drive commits only a complete set of banks 0 .. count - 1.
    if (staged == 0 || stagedBanks_.size() != staged) {
      return Violation(sense, "final MTK write without a complete set of banks");
    }
    if (!namesCount) return Violation(sense, "final MTK write names another bank count than came");
    // With the tail lost, bytes 10 and 11 carry nothing, so the sum is not checked.
    if (!config_.cdbTailLost && !SumAsExpected(static_cast<uint16_t>(packet[10] << 8 | packet[11]), sense)) {
      return false;
    }
    // The final command carries the head of the image that was just sent.
    const size_t head = std::min<size_t>(128, bank0Length_);
    if (std::memcmp(data, stage_.data(), head) != 0) {
      return Violation(sense, "final MTK write carries other bytes than the head of bank 0");
    }
    // Every staged bank is committed from address 0; MTK3 drives then report the write address in
    // their busy sense.
    Commit(0, static_cast<size_t>(staged) * 65536, mtk3);
    return true;
  }
  // Outside a final write, bytes 10 and 11 must be zero.
  if (packet[10] != 0 || packet[11] != 0) {
    return Violation(sense, "bank write with bytes 10 and 11 set, or a final write naming the wrong bank count");
  }
  const uint8_t bank = packet[7];
  // Bank n lands at n * 64 KiB; a bank whose end passes the ROM is refused.
  if (!Stage(static_cast<size_t>(bank) * 65536, data, length)) return OutOfRange(sense, "bank write");
  if (bank == 0) bank0Length_ = length;
  if (stagedBanks_.size() <= bank) stagedBanks_.resize(bank + 1u, false);
  stagedBanks_[bank] = true;
  return true;
}

bool TSimDrive::MtkRead(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t* sense) {
  // The bank comes from byte 9 and the offset within it from bytes 6 and 7. A byte 9 of 2 with
  // 0x12 0x00 reads 256 bytes from 0x21200.
  const size_t address = static_cast<size_t>(packet[9]) * 65536 + (static_cast<size_t>(packet[6]) << 8 | packet[7]);
  if (address + 256 > rom_.size()) return OutOfRange(sense, "flash read");
  CopyAnswer(buffer, length, rom_.data() + address, 256);
  return true;
}

bool TSimDrive::Checksum(uint8_t* buffer, uint32_t length) {
  uint32_t sum = 0;
  // The sum is a 32-bit byte sum of the whole ROM, answered as its low 16 bits, high byte first. A
  // 1 MiB ROM of 0xFF sums to 0x0FF00000 and answers 00 00.
  for (uint8_t b : rom_) sum += b;
  const uint8_t answer[2] = {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)};
  CopyAnswer(buffer, length, answer, sizeof answer);
  return true;
}

// The ALI and CVT downloads: numbered 16 KiB blocks, committed after the last. Block numbers
// and counts travel in one byte; the drive knows its flash size and so how many wraps a count
// can mean.
bool TSimDrive::TakeBlock(const SBlockHead& head, const uint8_t* data, uint32_t length, uint8_t* sense,
                          bool& committed) {
  committed = false;
  if (!SumAsExpected(head.sum, sense)) return false;
  if (nextBlock_ == 0) {
    // Only the first block fixes the download; the one-byte count wraps by 256 up to the largest
    // value that still fits the ROM.
    const uint32_t maxBlocks = static_cast<uint32_t>(rom_.size() / 16384);
    // With a 4 MiB ROM of 256 blocks, a count byte of 0 becomes 256; with a 1 MiB ROM of 64
    // blocks, it stays 0 and is refused.
    uint32_t count = head.count;
    while (count + 256 <= maxBlocks) count += 256;
    if (count == 0) return Violation(sense, "download of no blocks");
    if (count > maxBlocks) return OutOfRange(sense, "download");
    blockCount_ = count;
    downloadSum_ = head.sum;
    downloadTrailer_ = head.trailer;
  } else if (head.count != static_cast<uint8_t>(blockCount_)) {
    return Violation(sense, "block count changed within a download");
  } else if (head.sum != downloadSum_ || head.trailer != downloadTrailer_) {
    return Violation(sense, "checksum changed within a download");
  }
  // Block numbers run from firstNumber and wrap at 256; ALI counts from 1 and CVT from 0.
  const uint8_t expected = static_cast<uint8_t>(nextBlock_ + head.firstNumber);
  if (head.number != expected) {
    return Violation(sense,
                     "block " + std::to_string(head.number) + " came where " + std::to_string(expected) + " was due");
  }
  // Block n lands at n * 16 KiB.
  if (!Stage(static_cast<size_t>(nextBlock_) * 16384, data, length)) return OutOfRange(sense, "download");
  // The block that reaches the count commits every block and clears the download state.
  if (++nextBlock_ == blockCount_) {
    Commit(0, static_cast<size_t>(nextBlock_) * 16384, false);
    committed = true;
  }
  return true;
}

uint8_t TSimDrive::UnseenBlockNumber(uint8_t firstNumber) const {
  return static_cast<uint8_t>(nextBlock_ + firstNumber);
}

// The count is truncated to a byte; TakeBlock turns a wrapped 0 back into the full count, as
// happens for 256 blocks.
uint8_t TSimDrive::UnseenBlockCount() const { return static_cast<uint8_t>(rom_.size() / 16384); }

bool TSimDrive::AliBlock(const uint8_t* packet, const uint8_t* data, uint32_t length, uint8_t* sense) {
  uint32_t sum = 0;
  // A null data buffer sums to 0.
  for (uint32_t i = 0; i < length && data; ++i) sum += data[i];
  // The 16-bit sum of the data must match bytes 6 and 7, high byte first.
  if (static_cast<uint16_t>(sum) != (packet[6] << 8 | packet[7])) return Violation(sense, "ALI block sum is wrong");
  const bool lost = config_.cdbTailLost;
  // With the tail lost, the block number is taken to be the one due and the count to be the ROM's,
  // so the download runs to the ROM's end.
  const SBlockHead head{lost ? UnseenBlockNumber(1) : packet[10], lost ? UnseenBlockCount() : packet[11], 1,
                        static_cast<uint16_t>(packet[8] << 8 | packet[9]), 0};
  bool committed;
  return TakeBlock(head, data, length, sense, committed);
}

bool TSimDrive::CvtBlock(const uint8_t* packet, const uint8_t* data, uint32_t length, uint8_t* sense) {
  // CVT sends its sum in bytes 1 and 2 and its trailer in bytes 3 and 4, low byte first; only the
  // count lives in the tail.
  const SBlockHead head{packet[5], config_.cdbTailLost ? UnseenBlockCount() : packet[11], 0,
                        static_cast<uint16_t>(packet[2] << 8 | packet[1]),
                        static_cast<uint16_t>(packet[4] << 8 | packet[3])};
  bool committed;
  if (!TakeBlock(head, data, length, sense, committed)) return false;
  // The ROM is already committed by the time the configured last-block error is answered.
  if (committed && config_.failLastBlock) {
    SetSense(sense, config_.lastBlockSense.key, config_.lastBlockSense.asc, config_.lastBlockSense.ascq);
    return false;
  }
  return true;
}

bool TSimDrive::WriteBuffer(const uint8_t* packet, const uint8_t* data, uint32_t length, uint8_t* sense) {
  // The offset is 24 bits from bytes 3 to 5; 0x012000 means bank 1, piece 1.
  const uint32_t offset = static_cast<uint32_t>(packet[3]) << 16 | packet[4] << 8 | packet[5];
  const uint32_t bank = offset / 65536;
  if (pieces_.size() <= bank) pieces_.resize(bank + 1u, 0);
  // Mode 0x06 carries a piece; any other mode saves the bank that the offset names.
  if (packet[1] == 0x06) {
    if (!Stage(offset, data, length)) return OutOfRange(sense, "download piece");
    if (stagedBanks_.size() <= bank) stagedBanks_.resize(bank + 1, false);
    stagedBanks_[bank] = true;
    // Each bank has eight 8 KiB pieces with one bit each, and 0xFF means all of them came.
    pieces_[bank] = static_cast<uint8_t>(pieces_[bank] | 1u << (offset % 65536 / 8192));
    return true;
  }
  // A save of a bank that did not come whole would put a partial download into the flash.
  if (pieces_[bank] != 0xFF) {
    int came = 0;
    for (int i = 0; i < 8; ++i) came += (pieces_[bank] >> i) & 1;
    return Violation(
        sense, "save of bank " + std::to_string(bank) + " after " + std::to_string(came) + " of its eight pieces");
  }
  // Saves this bank only; another bank's download stays staged.
  std::vector<uint8_t> keep = stage_;
  std::vector<bool> keepBanks = stagedBanks_;
  std::vector<uint8_t> keepPieces = pieces_;
  Commit(offset, offset + 65536u, false);
  stage_ = std::move(keep);
  stagedBanks_ = std::move(keepBanks);
  pieces_ = std::move(keepPieces);
  stagedBanks_[bank] = false;
  pieces_[bank] = 0;
  // The saved bank's staged bytes are zeroed, so none of its old bytes remain staged.
  for (size_t p = offset; p < offset + 65536u && p < stage_.size(); ++p) stage_[p] = 0;
  return true;
}

bool TSimDrive::LoadRom(std::string& error) {
  // The ROM is reset to the configured size of zeros before any file is read.
  rom_.assign(config_.romSize, 0);
  if (config_.romFile.empty()) return true;
  // A ROM file that does not exist yet, or is empty, starts out as an erased ROM.
  std::error_code ec;
  // A missing or empty file is written out as the zeroed ROM.
  if (std::filesystem::file_size(config_.romFile, ec) == 0 || ec) return SaveRom(error);
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadWholeFile(config_.romFile, kMaxRomFile, bytes, why)) {
    error = "cannot read ROM file " + config_.romFile + " (" + why + ")";
    return false;
  }
  // A longer file gives the ROM's size of bytes, a shorter one leaves the rest erased.
  std::copy_n(bytes.begin(), std::min(bytes.size(), rom_.size()), rom_.begin());
  return true;
}

bool TSimDrive::SaveRom(std::string& error) const {
  if (config_.romFile.empty()) return true;
  std::string why;
  // Each save writes the whole ROM, with mode 0644.
  if (!WriteFileAtomic(config_.romFile, rom_.data(), rom_.size(), 0644, why)) {
    error = "cannot write ROM file " + config_.romFile + " (" + why + ")";
    return false;
  }
  return true;
}

}  // namespace yfs
