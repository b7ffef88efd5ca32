#include <cstdio>
#include <cstring>

#include "drive/winfunc.h"
#include "firmware/firmware.h"
#include "flash/flash_context.h"
#include "flash/packets.h"

namespace yfs {

TFailure AtapiFlashAli(SFlashContext& c) {
  const uint32_t blocks = static_cast<uint32_t>(c.image.size() / kAliBlockLength);
  const uint16_t imageSum = GetCheckSum(c.image.data(), c.image.size());
  c.view.ProcessMessages();
  AddWarningLines(c.view, c.texts);
  int bank = 0;
  for (uint32_t j = 0; j < blocks; ++j) {
    c.view.ProcessMessages();
    if (c.view.ProgressPosition() == kProgressMax) ++bank;
    AdvanceProgress(c.view, static_cast<int>(kAliBlockLength));
    c.view.DeleteFirstLine();
    c.view.AddLine(c.texts.bankLine(bank, c.view.ProgressPosition() - 1));
    const uint8_t* block = c.image.data() + static_cast<size_t>(j) * kAliBlockLength;
    const TPacket packet = AliWriteBlockPacket(GetCheckSum(block, kAliBlockLength), imageSum, j + 1, blocks);
    if (SendPacket(c.atapi, c.drive, packet, block, kAliBlockLength)) continue;
    // The last block starts the drive's write: whatever it answered, the drive may be writing,
    // so the failure is reported once it is back.
    if (j + 1 == blocks && !WaitDriveReadyFor(c.atapi, c.drive, kFlashEndLimitMs)) return c.texts.endTimeout(c.drive);
    return std::string(c.texts.flashFailed);
  }
  if (!WaitDriveReadyFor(c.atapi, c.drive, kFlashEndLimitMs)) return c.texts.endTimeout(c.drive);
  c.view.ProcessMessages();
  return std::nullopt;
}

TFailure AtapiFlashCvt(SFlashContext& c, uint16_t headerCheckSum, uint16_t trailerWord, uint32_t blockCount) {
  c.view.ProcessMessages();
  c.view.SetProgressPosition(kProgressMax / 4);
  // Nothing has been written yet: a drive that is not ready is no reason to start.
  if (!WaitDriveReady(c.atapi, c.drive)) return c.texts.driveNotReady(c.drive);
  c.view.ProcessMessages();
  c.view.SetProgressPosition(kProgressMax / 2);
  std::vector<uint8_t> block(kCvtBlockLength);
  TFailure lastBlockRefused;
  for (uint32_t i = 0; i < blockCount; ++i) {
    // A last block that reaches past the image (by up to 40 bytes) takes zero bytes there.
    const size_t start = static_cast<size_t>(i) * kCvtBlockLength;
    const size_t available = start < c.image.size() ? std::min<size_t>(kCvtBlockLength, c.image.size() - start) : 0;
    std::memset(block.data(), 0, block.size());
    if (available) std::memcpy(block.data(), c.image.data() + start, available);
    const TPacket packet = CvtBlockPacket(headerCheckSum, trailerWord, i, blockCount);
    if (SendPacket(c.atapi, c.drive, packet, block.data(), kCvtBlockLength)) continue;
    c.atapi.GetSenseData(c.LastSenseData.data());
    const std::string text = c.texts.cvtFailure(c.LastSenseData[2], c.LastSenseData[12], c.LastSenseData[13]);
    if (i + 1 < blockCount) return text;
    // A drive restarts as it commits the last block, so that block may go unanswered, or come
    // back NOT READY or with UNIT ATTENTION. A drive that refuses it outright has not taken the
    // firmware, but it may be busy all the same: the refusal waits for it like a success.
    const uint8_t key = c.LastSenseData[2] & 0x0F;
    if (key != 0x00 && key != 0x02 && key != 0x06) lastBlockRefused = std::string(text);
  }
  c.atapi.Clock().Sleep(kCvtSettleMs);
  if (!WaitDriveReadyFor(c.atapi, c.drive, kFlashEndLimitMs)) return c.texts.endTimeout(c.drive);
  return lastBlockRefused;
}

}  // namespace yfs
