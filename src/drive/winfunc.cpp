#include "drive/winfunc.h"

#include <cstring>

namespace yfs {

namespace {

constexpr size_t kInquiryLength = 255;
constexpr size_t kVendorIdLength = 20;

bool StandardInquiry(TAtapiImp& atapi, EDriveIndex drive, uint8_t* answer) {
  const uint8_t packet[kPacketLength] = {0x12, 0x00, 0x00, 0x00, 0xFF};
  std::memset(answer, 0, kInquiryLength);
  return atapi.SendAtapiCommand(drive, packet, answer, kInquiryLength, SRB_DIR_IN);
}

std::string InquiryText(TAtapiImp& atapi, EDriveIndex drive, size_t offset, size_t length) {
  uint8_t answer[kInquiryLength];
  if (!StandardInquiry(atapi, drive, answer)) return {};
  return TextFromAnswer(answer, sizeof answer, offset, length);
}

}  // namespace

std::string TextFromAnswer(const uint8_t* answer, size_t answerSize, size_t offset, size_t length) {
  std::string text;
  for (size_t i = offset; i < offset + length && i < answerSize && answer[i] != 0; ++i) {
    text.push_back(static_cast<char>(answer[i]));
  }
  return text;
}

std::string GetDriveModelName(TAtapiImp& atapi, EDriveIndex drive) { return InquiryText(atapi, drive, 8, 24); }
std::string GetDriveVersion(TAtapiImp& atapi, EDriveIndex drive) { return InquiryText(atapi, drive, 32, 4); }
std::string GetDriveDateCode(TAtapiImp& atapi, EDriveIndex drive) { return InquiryText(atapi, drive, 40, 6); }

std::string GetDriveHardwareID(TAtapiImp& atapi, EDriveIndex drive) {
  const uint8_t packet[kPacketLength] = {0x5A, 0x00, 0x38, 0x59, 0x41, 0x10, 0x00, 0x00, 0x00, 0x04};
  uint8_t answer[kVendorIdLength] = {};
  // The success flag is not consulted: a drive that did not answer leaves the buffer zero.
  (void)atapi.SendAtapiCommand(drive, packet, answer, sizeof answer, SRB_DIR_IN);
  if (std::memcmp(answer, "YARO", 4) == 0) return TextFromAnswer(answer, sizeof answer, 18, 2);
  return InquiryText(atapi, drive, 38, 2);
}

TDriveList GetDriveList(const TAtapiImp& atapi) {
  TDriveList list;
  for (int i = 0; i < atapi.DriveCount(); ++i) {
    if (atapi.IsValidDrive(static_cast<EDriveIndex>(i))) list.push_back(static_cast<EDriveIndex>(i));
  }
  return list;
}

bool TestUnitReady(TAtapiImp& atapi, EDriveIndex drive) {
  const uint8_t packet[kPacketLength] = {};
  return atapi.SendAtapiCommand(drive, packet, nullptr, 0, SRB_DIR_NONE);
}

bool IsNoMediumSense(const uint8_t* sense) { return (sense[2] & 0x0F) == 0x02 && sense[12] == 0x3A; }

bool WaitDriveReady(TAtapiImp& atapi, EDriveIndex drive) { return WaitDriveReadyFor(atapi, drive, kReadyLimitMs); }

bool WaitDriveReadyFor(TAtapiImp& atapi, EDriveIndex drive, uint32_t limitMs) {
  IClock& clock = atapi.Clock();
  const uint64_t start = clock.NowMs();
  for (;;) {
    if (TestUnitReady(atapi, drive)) return true;
    uint8_t sense[kSenseLength];
    atapi.GetSenseData(sense);
    if (IsNoMediumSense(sense)) return true;
    if (clock.NowMs() - start >= limitMs) return false;
    clock.Sleep(kReadyPollMs);
  }
}

std::string DriveNotReadyText(EDriveIndex drive) {
  return "Drive " + std::to_string(drive) + " did not become ready within " + std::to_string(kReadyLimitMs / 1000) +
         " seconds";
}

}  // namespace yfs
