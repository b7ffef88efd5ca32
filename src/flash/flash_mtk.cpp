#include <cstring>

#include "drive/winfunc.h"
#include "flash/flash_context.h"
#include "flash/packets.h"

namespace yfs {

namespace {

constexpr uint32_t kBank = 65536;
constexpr uint32_t kMaxBankWrite = 0xFFFE;

struct SBankWrite {
  uint8_t bank;
  size_t offset;
  uint16_t length;
  size_t dataBytes;  // image bytes in the write; the rest is a zero pad
};

// Plans every bank write before the first is sent, so that a container that cannot be sent
// is refused while the drive still holds its old firmware.
TFailure PlanBankWrites(const SFlashContext& c, std::vector<SBankWrite>& writes) {
  const size_t size = c.image.size();
  if (c.param.MaxBankSize == kBank) {
    if (c.param.BankSizes.size() > kMaxBanks) {
      return c.texts.refusal({SFlashRefusal::EWhy::TooManyBanks, 0, c.param.BankSizes.size()});
    }
    for (size_t i = 0; i < c.param.BankSizes.size(); ++i) {
      const uint32_t data = c.param.BankSizes[i];
      // A write without data would go out with no data phase, which no drive takes as a bank.
      if (data == 0) return c.texts.refusal({SFlashRefusal::EWhy::EmptyBank, i, 0});
      if (data >= 0xFFFF) {  // neither the length bytes nor the transfer length can carry it
        return c.texts.refusal({SFlashRefusal::EWhy::BankTooLarge, i, data});
      }
      const uint16_t length = static_cast<uint16_t>((data + 1) & ~1u);
      const size_t offset = i * kBank;
      if (offset + length > size || offset + data >= size) {
        return c.texts.refusal({SFlashRefusal::EWhy::BankPastImage, i, 0});
      }
      writes.push_back({static_cast<uint8_t>(i), offset, length, length});
    }
  } else {
    const size_t count = (size + kBank - 1) / kBank;
    if (count > kMaxBanks) {
      return c.texts.refusal({SFlashRefusal::EWhy::TooManyWrites, 0, count});
    }
    for (size_t i = 0; i < count; ++i) {
      const size_t remaining = std::min<size_t>(size - i * kBank, kMaxBankWrite);
      const uint16_t length = static_cast<uint16_t>((remaining + 1) & ~size_t{1});
      writes.push_back({static_cast<uint8_t>(i), i * kBank, length, remaining});
    }
  }
  return std::nullopt;
}

// Steps 2 to 6 shared by MTK and MTK3: the query, the warning lines and the bank writes.
TFailure WriteMtkBanks(SFlashContext& c, size_t& banksWritten) {
  std::vector<SBankWrite> writes;
  if (TFailure refused = PlanBankWrites(c, writes)) return refused;
  std::vector<uint8_t> query(kMtkQueryLength + 1);
  (void)ReadPacket(c.atapi, c.drive, MtkQueryPacket(), query.data(), kMtkQueryLength);
  c.view.ProcessMessages();
  AddWarningLines(c.view, c.texts);
  std::vector<uint8_t> padded(kBank);
  for (const SBankWrite& w : writes) {
    const uint8_t* data = c.image.data() + w.offset;
    if (c.param.MaxBankSize == kBank) {
      // The byte after the bank's data is zeroed in the image, and sent when the size is odd.
      c.image[w.offset + c.param.BankSizes[w.bank]] = 0;
    } else if (w.dataBytes < w.length) {
      std::memset(padded.data(), 0, padded.size());
      std::memcpy(padded.data(), data, w.dataBytes);
      data = padded.data();
    }
    if (!SendPacket(c.atapi, c.drive, MtkWriteBankPacket(w.bank, w.length), data, w.length)) {
      return std::string(c.texts.flashFailed);
    }
  }
  banksWritten = writes.size();
  return std::nullopt;
}

std::vector<uint8_t> FirstBytes(const FirmwareImage& image, size_t count) {
  std::vector<uint8_t> bytes(count, 0);
  std::memcpy(bytes.data(), image.data(), std::min(count, image.size()));
  return bytes;
}

// Polls until the drive is back: true when it answered ready or "no medium".
template <typename OnSense>
bool PollUntilBack(SFlashContext& c, OnSense onSense) {
  IClock& clock = c.atapi.Clock();
  const uint64_t start = clock.NowMs();
  for (;;) {
    if (TestUnitReady(c.atapi, c.drive)) return true;
    c.atapi.GetSenseData(c.LastSenseData.data());
    if (IsNoMediumSense(c.LastSenseData.data())) return true;
    if (clock.NowMs() - start >= kFlashEndLimitMs) return false;
    clock.Sleep(onSense(c.LastSenseData.data()));
  }
}

}  // namespace

TFailure AtapiFlashMtk(SFlashContext& c) {
  c.view.ProcessMessages();
  c.view.SetProgressPosition(kProgressMax / 3);
  size_t banks = 0;
  if (TFailure failure = WriteMtkBanks(c, banks)) return failure;
  if (c.param.AtapiFlashType == 5) c.view.ProcessMessages();
  c.view.SetProgressPosition(kProgressMax * 2 / 3);
  const auto head = FirstBytes(c.image, kMtkFinalLength);
  (void)SendPacket(c.atapi, c.drive,
                   MtkWriteFinalPacket(kMtkFinalModeMtk, static_cast<uint32_t>(banks), c.param.HeaderCheckSum),
                   head.data(), kMtkFinalLength);
  if (!WaitDriveReadyFor(c.atapi, c.drive, kFlashEndLimitMs)) return c.texts.endTimeout(c.drive);
  c.view.ProcessMessages();
  c.view.SetProgressPosition(kProgressMax);
  return std::nullopt;
}

TFailure AtapiFlashMtk3(SFlashContext& c) {
  size_t banks = 0;
  if (TFailure failure = WriteMtkBanks(c, banks)) return failure;
  const auto head = FirstBytes(c.image, kMtkFinalLength);
  (void)SendPacket(c.atapi, c.drive,
                   MtkWriteFinalPacket(kMtkFinalModeMtk3, static_cast<uint32_t>(banks), c.param.HeaderCheckSum),
                   head.data(), kMtkFinalLength);
  c.view.ProcessMessages();
  c.view.SetProgressPosition(kProgressMax / 4);
  const bool back = PollUntilBack(c, [&c](const uint8_t* sense) -> uint32_t {
    c.view.ProcessMessages();
    if ((sense[2] & 0x0F) == 0x02 && sense[12] == 0x04 && sense[13] == 0x08) {
      // The drive tells the address it is writing within the current bank.
      c.view.SetProgressPosition(sense[5] * 256 + sense[6] + 1);
      return kFlashPollMs;
    }
    return kMtk3OtherSensePauseMs;
  });
  if (!back) return c.texts.endTimeout(c.drive);
  c.view.ProcessMessages();
  return std::nullopt;
}

TFailure AtapiFlashMtk5(SFlashContext& c) {
  c.view.ProcessMessages();
  c.view.SetProgressPosition(0);
  std::vector<uint8_t> piece(kWriteBufferPiece);
  bool saveSent = false;
  for (uint32_t bank : {1u, 0u}) {
    for (uint32_t i = 0; i < 8; ++i) {
      const size_t offset = bank * kBank + i * kWriteBufferPiece;
      // Bytes beyond a short image are sent as zeros.
      std::memset(piece.data(), 0, piece.size());
      if (offset < c.image.size()) {
        std::memcpy(piece.data(), c.image.data() + offset,
                    std::min<size_t>(kWriteBufferPiece, c.image.size() - offset));
      }
      const bool sent =
          SendPacket(c.atapi, c.drive, WriteBufferPacket(6, static_cast<uint32_t>(offset), kWriteBufferPiece),
                     piece.data(), kWriteBufferPiece);
      // Saving a partial download would leave the drive with broken firmware and report success.
      // A bank already saved may still be going into the flash: the failure waits for the drive.
      if (!sent) {
        if (saveSent && !PollUntilBack(c, [](const uint8_t*) { return kFlashPollMs; })) {
          return c.texts.endTimeout(c.drive);
        }
        return std::string(c.texts.flashFailed);
      }
      c.view.ProcessMessages();
      c.view.SetProgressPosition(c.view.ProgressPosition() + kProgressMax / 16);
    }
    // The save's own result stays unused: a drive may restart while it commits.
    (void)SendPacket(c.atapi, c.drive, WriteBufferPacket(7, bank * kBank, 0), nullptr, 0);
    saveSent = true;
  }
  if (!PollUntilBack(c, [](const uint8_t*) { return kFlashPollMs; })) return c.texts.endTimeout(c.drive);
  return std::nullopt;
}

}  // namespace yfs
