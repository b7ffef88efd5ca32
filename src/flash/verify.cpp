#include <cstdio>
#include <cstring>

#include "drive/winfunc.h"
#include "firmware/firmware.h"
#include "firmware/model_facts.h"
#include "flash/flash_context.h"
#include "flash/packets.h"

namespace yfs {

namespace {

constexpr size_t kBank = 65536;
constexpr size_t kCompareStep = 256;

size_t RoundUpTo256(size_t n) { return (n + 255) / 256 * 256; }

SVerifyResult VerifyByChecksum(SFlashContext& c, uint16_t imageCheckSum) {
  SVerifyResult result;
  result.byChecksum = true;
  result.expectedChecksum = imageCheckSum;
  // A drive that is not back cannot be asked; a cleared answer could even match the sum.
  if (!WaitDriveReady(c.atapi, c.drive)) {
    result.driveGone = true;
    c.view.ShowMessage(c.texts.driveNotReady(c.drive));
    return result;
  }
  uint8_t answer[2] = {0, 0};
  result.checksumAnswered = ReadPacket(c.atapi, c.drive, ReadDriveChecksumPacket(), answer, sizeof answer);
  result.driveChecksum = static_cast<uint16_t>(answer[0] << 8 | answer[1]);
  if (!result.checksumAnswered || result.driveChecksum != imageCheckSum) {
    c.view.ShowMessage(c.texts.verifyError);
    return result;
  }
  c.view.ProcessMessages();
  c.view.AddLine(c.texts.verificationFinishedLine);
  result.verified = true;
  return result;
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

SVerifyResult VerifyFlash(SFlashContext& c, uint16_t imageCheckSum) {
  const std::string model = GetDriveModelName(c.atapi, c.drive);
  if (ModelHasFact(model, SModelFact::EFact::VerifiesByOwnChecksum)) return VerifyByChecksum(c, imageCheckSum);

  if (!c.silentMode) {
    c.view.ProcessMessages();
    c.view.AddLine(c.texts.readRomLine);
  }
  SVerifyResult result;
  result.compared = c.image.size();
  std::vector<uint8_t> buffer;
  result.readFailed = !ReadFlashRom(c, buffer);
  ZeroReservedBlocks(buffer, c.param.ReservedBlocks);
  c.view.SetProgressPosition(0);
  if (!c.silentMode) {
    c.view.ProcessMessages();
    c.view.AddLine(c.texts.checksumVerifyingLine);
  }
  const bool equal = !result.readFailed && CompareReadBack(c.view, buffer.data(), c.image.data(), c.image.size());
  if (!equal && !result.readFailed) {
    // Where and how much: for the user's report, at no cost to the comparison above.
    for (size_t p = 0; p < c.image.size(); ++p) {
      if (buffer[p] == c.image[p]) continue;
      if (!result.firstDifference) result.firstDifference = p;
      ++result.differingBytes;
    }
  }
  // A ROM that could not be read back is not verified, even where the image holds zeros.
  if (!equal) {
    c.view.ShowMessage(c.texts.verifyError);
    return result;
  }
  if (!c.silentMode) {
    c.view.ProcessMessages();
    c.view.AddLine(c.texts.verificationFinishedLine);
  }
  result.verified = true;
  return result;
}

}  // namespace yfs
