#include <cstring>

#include "drive/winfunc.h"
#include "firmware/firmware.h"
#include "flash/flash_context.h"
#include "flash/flashmsg.h"
#include "flash/packets.h"

namespace yfs {

namespace {

constexpr size_t kBank = 65536;
constexpr size_t kCompareStep = 256;
constexpr const char* kChecksumModel = "KV-R318/D";
constexpr const char* kVerifyError = "Flash Verify Error!";

size_t RoundUpTo256(size_t n) { return (n + 255) / 256 * 256; }

bool VerifyByChecksum(SFlashContext& c, uint16_t imageCheckSum) {
  // A drive that is not back cannot be asked; a cleared answer could even match the sum.
  if (!WaitDriveReady(c.atapi, c.drive)) {
    c.view.ShowMessage(DriveNotReadyText(c.drive));
    return false;
  }
  uint8_t answer[2] = {0, 0};
  const bool answered = ReadPacket(c.atapi, c.drive, ReadDriveChecksumPacket(), answer, sizeof answer);
  if (!answered || static_cast<uint16_t>(answer[0] << 8 | answer[1]) != imageCheckSum) {
    c.view.ShowMessage(kVerifyError);
    return false;
  }
  c.view.ProcessMessages();
  c.view.AddLine("Verification finished");
  return true;
}

}  // namespace

bool ReadFlashRom(SFlashContext& c, std::vector<uint8_t>& buffer) {
  const size_t total = RoundUpTo256(c.image.size());
  buffer.assign(total, 0);
  const size_t banks = (total + kBank - 1) / kBank;
  // Bank numbers travel in one byte: a 257th bank would read bank 0 again.
  if (banks > kMaxBanks) return false;
  bool allRead = true;
  for (size_t b = 0; b < banks; ++b) {
    const size_t end = std::min(total - b * kBank, kBank);
    for (size_t offset = 0; offset < end; offset += kMtkReadLength) {
      c.view.ProcessMessages();
      AdvanceProgress(c.view, static_cast<int>(kMtkReadLength));
      const TPacket packet = MtkReadPacket(static_cast<uint8_t>(b), static_cast<uint16_t>(offset));
      allRead = ReadPacket(c.atapi, c.drive, packet, buffer.data() + b * kBank + offset, kMtkReadLength) && allRead;
    }
  }
  return allRead;
}

bool CompareReadBack(IFlashView& view, const uint8_t* readBack, const uint8_t* image, size_t size) {
  // Compared in steps of 256 bytes, the window handling its messages and the bar moving
  // between them: byte for byte it would take seconds for a few megabytes.
  for (size_t p = 0; p < size; p += kCompareStep) {
    view.ProcessMessages();
    const size_t n = std::min(kCompareStep, size - p);
    if (std::memcmp(readBack + p, image + p, n) != 0) return false;
    if (view.ProgressPosition() == kProgressMax) view.SetProgressPosition(0);
    if (n == kCompareStep) view.SetProgressPosition(view.ProgressPosition() + static_cast<int>(kCompareStep));
  }
  return true;
}

bool VerifyFlash(SFlashContext& c, uint16_t imageCheckSum) {
  const std::string model = GetDriveModelName(c.atapi, c.drive);
  const size_t at = model.find(kChecksumModel);
  if (at != std::string::npos && at > 0) return VerifyByChecksum(c, imageCheckSum);

  if (!c.silentMode) {
    c.view.ProcessMessages();
    c.view.AddLine("Read ROM Data");
  }
  std::vector<uint8_t> buffer;
  const bool allRead = ReadFlashRom(c, buffer);
  ZeroReservedBlocks(buffer, c.param.ReservedBlocks);
  c.view.SetProgressPosition(0);
  if (!c.silentMode) {
    c.view.ProcessMessages();
    c.view.AddLine("Checksum verifying");
  }
  // A ROM that could not be read back is not verified, even where the image holds zeros.
  if (!allRead || !CompareReadBack(c.view, buffer.data(), c.image.data(), c.image.size())) {
    c.view.ShowMessage(kVerifyError);
    return false;
  }
  if (!c.silentMode) {
    c.view.ProcessMessages();
    c.view.AddLine("Verification finished");
  }
  return true;
}

}  // namespace yfs
