#pragma once
// The packet commands of the flash engines and the tray handling: a builder that returns the
// 12 bytes of each, and the operation that sends it.

#include <array>
#include <cstdint>

#include "drive/atapiimp.h"
#include "drive/vendor_packet.h"

namespace yfs {

constexpr uint32_t kMtkQueryLength = 65535;
constexpr uint32_t kMtkFinalLength = 128;
constexpr uint32_t kMtkReadLength = 256;
constexpr uint32_t kAliBlockLength = 16384;
constexpr uint32_t kCvtBlockLength = 16384;
constexpr uint32_t kWriteBufferPiece = 8192;
constexpr uint8_t kMtkFinalModeMtk = 0x04;
constexpr uint8_t kMtkFinalModeMtk3 = 0x05;

TPacket LoadTrayPacket();
TPacket EjectTrayPacket();
TPacket EventStatusPacket();
TPacket WriteBufferPacket(uint8_t mode, uint32_t offset, uint32_t length);
TPacket MtkQueryPacket();
TPacket MtkWriteBankPacket(uint8_t bank, uint16_t length);
TPacket MtkWriteFinalPacket(uint8_t mode, uint32_t banksWritten, uint16_t headerCheckSum);
TPacket MtkReadPacket(uint8_t bank, uint16_t offset);
TPacket ReadDriveChecksumPacket();
TPacket AliWriteBlockPacket(uint16_t blockSum, uint16_t imageSum, uint32_t blockNumber, uint32_t blockCount);
TPacket CvtBlockPacket(uint16_t headerCheckSum, uint16_t trailerWord, uint32_t blockIndex, uint32_t blockCount);

bool LoadTray(TAtapiImp& atapi, EDriveIndex drive);
bool EjectTray(TAtapiImp& atapi, EDriveIndex drive);
bool IsTrayOpen(TAtapiImp& atapi, EDriveIndex drive);
bool IsMediaPresent(TAtapiImp& atapi, EDriveIndex drive);
// Sends a packet with a data-out buffer, or reads into a data-in buffer.
bool SendPacket(TAtapiImp& atapi, EDriveIndex drive, const TPacket& packet, const uint8_t* data, uint16_t length);
bool ReadPacket(TAtapiImp& atapi, EDriveIndex drive, const TPacket& packet, uint8_t* buffer, uint16_t length);

}  // namespace yfs
