/*
 * Builds the 12-byte packet commands of the flash engines and sends them through the ATAPI
 * adapter. Builders fill fixed bytes and place the multi-byte fields with the byte helpers.
 * Senders choose the transfer direction from the buffer and length they are given. Tray state
 * comes from one event-status query whose answer byte 5 carries both the open bit and the media
 * bit, and each question sends that query again.
 */
#include "flash/packets.h"

#include <cstring>

#include "firmware/bytes.h"

namespace yfs {

namespace {

// The command's own result is ignored; the cleared buffer is what a failure leaves behind.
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
  TPacket p{0x3B, mode};
  PutBe24(&p[3], offset);
  PutBe24(&p[6], length);
  return p;
}

TPacket MtkQueryPacket() { return VendorPacket(0xA3); }

// The length field has 16 bits, so one bank write carries at most 65535 bytes.
TPacket MtkWriteBankPacket(uint8_t bank, uint16_t length) {
  TPacket p = VendorPacket(0xA0);
  p[6] = 0x05;
  p[7] = bank;
  PutBe16(&p[8], length);
  return p;
}

// Byte 7 is 0xE0 plus the bank count, cut to one byte: 4 banks give 0xE4, 31 give 0xFF, and 32
// wrap to 0x00.
TPacket MtkWriteFinalPacket(uint8_t mode, uint32_t banksWritten, uint16_t headerCheckSum) {
  TPacket p = VendorPacket(0xA0);
  p[6] = mode;
  p[7] = static_cast<uint8_t>(0xE0 + banksWritten);
  p[8] = 0x00;
  p[9] = 0x80;
  PutBe16(&p[10], headerCheckSum);
  return p;
}

TPacket MtkReadPacket(uint8_t bank, uint16_t offset) {
  TPacket p = VendorPacket(0x11);
  PutBe16(&p[6], offset);
  p[9] = bank;
  return p;
}

TPacket ReadDriveChecksumPacket() { return {0x5A, 0x00, 0x33, 0x59, 0x41, 0x42, 0, 0, 0, 0, 0, 0}; }

// Only the low byte of each number is kept, so block 257 goes out as 1.
TPacket AliWriteBlockPacket(uint16_t blockSum, uint16_t imageSum, uint32_t blockNumber, uint32_t blockCount) {
  TPacket p{0xFD, 0x07, 'B', 'E', 'N', 'Q'};
  PutBe16(&p[6], blockSum);
  PutBe16(&p[8], imageSum);
  // Block numbers and counts travel in one byte each.
  p[10] = static_cast<uint8_t>(blockNumber);
  p[11] = static_cast<uint8_t>(blockCount);
  return p;
}

TPacket CvtBlockPacket(uint16_t headerCheckSum, uint16_t trailerWord, uint32_t blockIndex, uint32_t blockCount) {
  // The two sums go little-endian, twice: once with the block index, once with the count.
  TPacket p{0xFA};
  PutLe16(&p[1], headerCheckSum);
  PutLe16(&p[3], trailerWord);
  p[5] = static_cast<uint8_t>(blockIndex);
  p[6] = 0x01;
  PutLe16(&p[7], headerCheckSum);
  PutLe16(&p[9], trailerWord);
  p[11] = static_cast<uint8_t>(blockCount);
  return p;
}

bool LoadTray(TAtapiImp& atapi, EDriveIndex drive) {
  return atapi.SendAtapiCommand(drive, LoadTrayPacket().data(), nullptr, 0, SRB_DIR_NONE);
}

bool EjectTray(TAtapiImp& atapi, EDriveIndex drive) {
  return atapi.SendAtapiCommand(drive, EjectTrayPacket().data(), nullptr, 0, SRB_DIR_NONE);
}

// Each test sends its own query, so the two answers can come from different moments.
bool IsTrayOpen(TAtapiImp& atapi, EDriveIndex drive) { return (EventStatusByte5(atapi, drive) & 0x01) != 0; }
bool IsMediaPresent(TAtapiImp& atapi, EDriveIndex drive) { return (EventStatusByte5(atapi, drive) & 0x02) != 0; }

bool SendPacket(TAtapiImp& atapi, EDriveIndex drive, const TPacket& packet, const uint8_t* data, uint16_t length) {
  // The adapter only reads a data-out buffer.
  return atapi.SendAtapiCommand(drive, packet.data(), const_cast<uint8_t*>(data), length,
                                length ? SRB_DIR_OUT : SRB_DIR_NONE);
}

// Always asks for a data-in transfer, even with a zero length, unlike SendPacket, which turns a
// zero length into no transfer.
bool ReadPacket(TAtapiImp& atapi, EDriveIndex drive, const TPacket& packet, uint8_t* buffer, uint16_t length) {
  return atapi.SendAtapiCommand(drive, packet.data(), buffer, length, SRB_DIR_IN);
}

}  // namespace yfs
