/*
 * Reads drive identity strings, lists valid drives and waits for readiness, all through TAtapiImp
 * packets. Text fields come from a 255-byte standard inquiry, cut out by TextFromAnswer. The
 * hardware ID comes from the vendor identification answer when it carries its mark.
 * WaitDriveReadyFor polls TEST UNIT READY and reads the sense it left behind.
 */
#include "drive/winfunc.h"

#include <cstring>

#include "drive/vendor_packet.h"
#include "firmware/inquiry_layout.h"

namespace yfs {

namespace {

constexpr size_t kInquiryLength = 255;

bool StandardInquiry(TAtapiImp& atapi, EDriveIndex drive, uint8_t* answer) {
  // The 0xFF allocation length equals kInquiryLength, so the answer fits the buffer.
  const uint8_t packet[kPacketLength] = {0x12, 0x00, 0x00, 0x00, 0xFF};
  std::memset(answer, 0, kInquiryLength);
  return atapi.SendAtapiCommand(drive, packet, answer, kInquiryLength, SRB_DIR_IN);
}

std::string InquiryText(TAtapiImp& atapi, EDriveIndex drive, SField field) {
  uint8_t answer[kInquiryLength];
  // A failed inquiry yields an empty string rather than a partial field.
  if (!StandardInquiry(atapi, drive, answer)) return {};
  return TextFromAnswer(answer, sizeof answer, field.offset, field.length);
}

}  // namespace

std::string TextFromAnswer(const uint8_t* answer, size_t answerSize, size_t offset, size_t length) {
  std::string text;
  // Stops at the field end, the answer end or the first zero: "AB\0C" with offset 0 and length 4
  // gives "AB"; an offset past answerSize gives an empty string.
  for (size_t i = offset; i < offset + length && i < answerSize && answer[i] != 0; ++i) {
    text.push_back(static_cast<char>(answer[i]));
  }
  return text;
}

std::string GetDriveModelName(TAtapiImp& atapi, EDriveIndex drive) {
  return InquiryText(atapi, drive, inquiry_layout::kModel);
}
std::string GetDriveVersion(TAtapiImp& atapi, EDriveIndex drive) {
  return InquiryText(atapi, drive, inquiry_layout::kRevision);
}
std::string GetDriveDateCode(TAtapiImp& atapi, EDriveIndex drive) {
  return InquiryText(atapi, drive, inquiry_layout::kDateCode);
}

std::string GetDriveHardwareID(TAtapiImp& atapi, EDriveIndex drive) {
  namespace V = vendor_id_layout;
  uint8_t answer[V::kLength] = {};
  // The success flag is not consulted: a drive that did not answer leaves the buffer zero.
  (void)atapi.SendAtapiCommand(drive, VendorIdPacket().data(), answer, sizeof answer, SRB_DIR_IN);
  if (std::memcmp(answer + V::kMark.offset, "YARO", V::kMark.length) == 0) {
    return TextFromAnswer(answer, sizeof answer, V::kHardwareId.offset, V::kHardwareId.length);
  }
  // Without the mark, the field is taken from the standard inquiry instead.
  return InquiryText(atapi, drive, inquiry_layout::kHardwareId);
}

TDriveList GetDriveList(const TAtapiImp& atapi) {
  TDriveList list;
  for (int i = 0; i < atapi.DriveCount(); ++i) {
    if (atapi.IsValidDrive(static_cast<EDriveIndex>(i))) list.push_back(static_cast<EDriveIndex>(i));
  }
  return list;
}

bool TestUnitReady(TAtapiImp& atapi, EDriveIndex drive) {
  // An all-zero packet is opcode 00, TEST UNIT READY, which moves no data.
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
    // The sense data of the TEST UNIT READY that just failed.
    atapi.GetSenseData(sense);
    if (IsNoMediumSense(sense)) return true;
    // The limit is checked only after an attempt, so even a limit of 0 tries once; the default
    // 120000 ms with 200 ms pauses allows about 600 tries.
    if (clock.NowMs() - start >= limitMs) return false;
    clock.Sleep(kReadyPollMs);
  }
}

}  // namespace yfs
