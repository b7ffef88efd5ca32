#include "flash/packets.h"

#include <cstring>

namespace yfs {

namespace {

TPacket VendorHead(uint8_t subCommand) { return {0x5A, 0x00, 0x38, 0x59, 0x41, subCommand, 0, 0, 0, 0, 0, 0}; }

uint8_t Hi(uint32_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t Lo(uint32_t v) { return static_cast<uint8_t>(v); }

uint8_t EventStatusByte5(TAtapiImp& atapi, EDriveIndex drive) {
  uint8_t answer[16];
  // Cleared first, so that a failed command answers "no" to both questions.
  std::memset(answer, 0, sizeof answer);
  (void)atapi.SendAtapiCommand(drive, EventStatusPacket().data(), answer, sizeof answer, SRB_DIR_IN);
  return answer[5];
}

}  // namespace

TPacket LoadTrayPacket() { return {0x1B, 0x01, 0, 0, 0x03, 0, 0, 0, 0, 0, 0, 0}; }
TPacket EjectTrayPacket() { return {0x1B, 0x01, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}; }
TPacket EventStatusPacket() { return {0x4A, 0x01, 0, 0, 0x50, 0, 0, 0, 0x10, 0, 0, 0}; }

TPacket WriteBufferPacket(uint8_t mode, uint32_t offset, uint32_t length) {
  return {0x3B,
          mode,
          0,
          static_cast<uint8_t>(offset >> 16),
          Hi(offset),
          Lo(offset),
          static_cast<uint8_t>(length >> 16),
          Hi(length),
          Lo(length),
          0,
          0,
          0};
}

TPacket MtkQueryPacket() { return VendorHead(0xA3); }

TPacket MtkWriteBankPacket(uint8_t bank, uint16_t length) {
  TPacket p = VendorHead(0xA0);
  p[6] = 0x05;
  p[7] = bank;
  p[8] = Hi(length);
  p[9] = Lo(length);
  return p;
}

TPacket MtkWriteFinalPacket(uint8_t mode, uint32_t banksWritten, uint16_t headerCheckSum) {
  TPacket p = VendorHead(0xA0);
  p[6] = mode;
  p[7] = static_cast<uint8_t>(0xE0 + banksWritten);
  p[8] = 0x00;
  p[9] = 0x80;
  p[10] = Hi(headerCheckSum);
  p[11] = Lo(headerCheckSum);
  return p;
}

TPacket MtkReadPacket(uint8_t bank, uint16_t offset) {
  TPacket p = VendorHead(0x11);
  p[6] = Hi(offset);
  p[7] = Lo(offset);
  p[9] = bank;
  return p;
}

TPacket ReadDriveChecksumPacket() { return {0x5A, 0x00, 0x33, 0x59, 0x41, 0x42, 0, 0, 0, 0, 0, 0}; }

TPacket AliWriteBlockPacket(uint16_t blockSum, uint16_t imageSum, uint32_t blockNumber, uint32_t blockCount) {
  return {
      0xFD,          0x07, 'B', 'E', 'N', 'Q', Hi(blockSum), Lo(blockSum), Hi(imageSum), Lo(imageSum), Lo(blockNumber),
      Lo(blockCount)};
}

TPacket CvtBlockPacket(uint16_t headerCheckSum, uint16_t trailerWord, uint32_t blockIndex, uint32_t blockCount) {
  return {0xFA, Lo(headerCheckSum), Hi(headerCheckSum), Lo(trailerWord), Hi(trailerWord), Lo(blockIndex),
          0x01, Lo(headerCheckSum), Hi(headerCheckSum), Lo(trailerWord), Hi(trailerWord), Lo(blockCount)};
}

bool LoadTray(TAtapiImp& atapi, EDriveIndex drive) {
  return atapi.SendAtapiCommand(drive, LoadTrayPacket().data(), nullptr, 0, SRB_DIR_NONE);
}

bool EjectTray(TAtapiImp& atapi, EDriveIndex drive) {
  return atapi.SendAtapiCommand(drive, EjectTrayPacket().data(), nullptr, 0, SRB_DIR_NONE);
}

bool IsTrayOpen(TAtapiImp& atapi, EDriveIndex drive) { return (EventStatusByte5(atapi, drive) & 0x01) != 0; }
bool IsMediaPresent(TAtapiImp& atapi, EDriveIndex drive) { return (EventStatusByte5(atapi, drive) & 0x02) != 0; }

bool SendPacket(TAtapiImp& atapi, EDriveIndex drive, const TPacket& packet, const uint8_t* data, uint16_t length) {
  // The adapter only reads a data-out buffer.
  return atapi.SendAtapiCommand(drive, packet.data(), const_cast<uint8_t*>(data), length,
                                length ? SRB_DIR_OUT : SRB_DIR_NONE);
}

bool ReadPacket(TAtapiImp& atapi, EDriveIndex drive, const TPacket& packet, uint8_t* buffer, uint16_t length) {
  return atapi.SendAtapiCommand(drive, packet.data(), buffer, length, SRB_DIR_IN);
}

}  // namespace yfs
