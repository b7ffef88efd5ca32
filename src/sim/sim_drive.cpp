#include "sim/sim_drive.h"

#include <algorithm>
#include <cstring>

#include "parameters/paramtext.h"

namespace yfs {

namespace {

constexpr uint8_t kGood = 0;
constexpr uint8_t kNotReady = 0x02;
constexpr uint8_t kIllegalRequest = 0x05;

constexpr size_t kInquiryAnswer = 255;
constexpr size_t kStandardInquiryData = 96;

void PutPadded(uint8_t* dest, const std::string& text, size_t width) {
  std::memset(dest, ' ', width);
  std::memcpy(dest, text.data(), std::min(width, text.size()));
}

void PutExact(uint8_t* dest, const std::string& text, size_t width) {
  std::memcpy(dest, text.data(), std::min(width, text.size()));
}

bool IsVendorHead(const uint8_t* p) { return p[0] == 0x5A && p[1] == 0x00 && p[2] == 0x38 && p[3] == 0x59 && p[4] == 0x41; }

}  // namespace

void SetSense(uint8_t* sense, uint8_t key, uint8_t asc, uint8_t ascq) {
  std::memset(sense, 0, kSenseLength);
  sense[0] = 0x70;
  sense[2] = key;
  sense[7] = 10;
  sense[12] = asc;
  sense[13] = ascq;
}

void CopyAnswer(uint8_t* buffer, uint32_t length, const uint8_t* answer, size_t answerSize) {
  if (buffer == nullptr) return;
  std::memcpy(buffer, answer, std::min<size_t>(length, answerSize));
}

TSimDrive::TSimDrive(SSimDriveConfig config)
    : config_(std::move(config)), trayOpen_(config_.trayOpen), disc_(config_.disc), rom_(config_.romSize, 0) {}

ESimResult TSimDrive::Execute(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction,
                              uint8_t* sense) {
  ++commands_;
  SSimLogEntry entry;
  std::memcpy(entry.packet.data(), packet, kPacketLength);
  entry.length = length;
  entry.direction = direction;
  std::memset(sense, 0, kSenseLength);

  if (config_.hangCommand != 0 && commands_ == config_.hangCommand) {
    log_.push_back(entry);
    return ESimResult::Hang;
  }
  bool ok;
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

bool TSimDrive::Dispatch(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t direction,
                         uint8_t* sense) {
  const bool dataIn = (direction & SRB_DIR_IN) != 0;
  switch (packet[0]) {
    case 0x00: return TestUnitReady(sense);
    case 0x12:
      if (dataIn) return Inquiry(packet, buffer, length, sense);
      break;
    case 0x1B: return StartStopUnit(packet, sense);
    case 0x4A:
      if (dataIn) return EventStatus(packet, buffer, length, sense);
      break;
    case 0x5A:
      if (IsVendorHead(packet)) return Vendor(packet, buffer, length, sense);
      break;
    default: break;
  }
  SetSense(sense, kIllegalRequest, 0x20, 0x00);
  return false;
}

bool TSimDrive::Inquiry(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t* sense) {
  (void)sense;
  uint8_t answer[kInquiryAnswer] = {};
  answer[0] = config_.deviceType;
  answer[1] = 0x80;  // removable medium
  answer[2] = 0x00;
  answer[3] = 0x21;
  answer[4] = kStandardInquiryData - 5;
  PutPadded(answer + 8, config_.vendor, 8);
  PutPadded(answer + 16, config_.product, 16);
  PutPadded(answer + 32, config_.revision, 4);
  PutExact(answer + 38, config_.hardwareId, 2);
  PutExact(answer + 40, config_.dateCode, 6);
  const uint32_t allocation = packet[4];
  CopyAnswer(buffer, std::min(length, allocation), answer, kStandardInquiryData);
  return true;
}

bool TSimDrive::TestUnitReady(uint8_t* sense) {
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
    if (trayOpen_) notReadyLeft_ = config_.readyPolls;
    trayOpen_ = false;
  } else {
    trayOpen_ = true;
    ++ejects_;
    // The user takes the disc out of the open tray, as asked.
    if (config_.takeDiscAfterEjects != 0 && ejects_ == config_.takeDiscAfterEjects) disc_ = false;
  }
  return true;
}

bool TSimDrive::EventStatus(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t* sense) {
  if ((packet[1] & 0x01) == 0) {  // only the polled form is supported, as on real drives
    SetSense(sense, kIllegalRequest, 0x24, 0x00);
    return false;
  }
  uint8_t answer[8] = {};
  const uint32_t allocation = (static_cast<uint32_t>(packet[7]) << 8) | packet[8];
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
    CopyAnswer(buffer, std::min(length, allocation), answer, 4);
  }
  return true;
}

bool TSimDrive::Vendor(const uint8_t* packet, uint8_t* buffer, uint32_t length, uint8_t* sense) {
  if (!config_.maker) {
    SetSense(sense, kIllegalRequest, 0x24, 0x00);
    return false;
  }
  switch (packet[5]) {
    case 0x10: {
      uint8_t answer[20] = {};
      std::memcpy(answer, "YARO", 4);
      PutExact(answer + 18, config_.hardwareId, 2);
      CopyAnswer(buffer, length, answer, sizeof answer);
      return true;
    }
    default:
      SetSense(sense, kIllegalRequest, 0x24, 0x00);
      return false;
  }
}

bool TSimDrive::LoadRom(std::string& error) {
  rom_.assign(config_.romSize, 0);
  if (config_.romFile.empty()) return true;
  const int32_t length = GetFileLength(config_.romFile);
  if (length == 0) return SaveRom(error);
  if (!ReadFileBinary(config_.romFile, static_cast<int32_t>(std::min<uint32_t>(config_.romSize, length)), rom_.data())) {
    error = "cannot read ROM file " + config_.romFile;
    return false;
  }
  return true;
}

bool TSimDrive::SaveRom(std::string& error) const {
  if (config_.romFile.empty()) return true;
  if (!WriteFileBinary(config_.romFile, rom_.data(), rom_.size())) {
    error = "cannot write ROM file " + config_.romFile;
    return false;
  }
  return true;
}

}  // namespace yfs
