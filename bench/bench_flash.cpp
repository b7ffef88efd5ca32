/*
 * Times a full MTK flash and verification of a 2 MiB image through the command object and a
 * simulated adapter on a virtual clock. A second benchmark replays the recorded command stream
 * straight into the adapter, which isolates the simulator's share of that time. A third times the
 * read-back comparison alone. Drive and MakeFirmware supply the drive configuration, the image and
 * the bank layout to the first two. After each iteration the drive log is cleared outside the
 * timed region, so it does not grow from one iteration to the next.
 */
#include <benchmark/benchmark.h>

#include <cstring>

#include "app/texts.h"
#include "drive/atapiimp.h"
#include "flash/flash_context.h"
#include "sim/sim_adapter.h"

namespace {

constexpr size_t kImage = 2u << 20;

using NullView = yfs::TNullFlashView;

yfs::SSimDriveConfig Drive() {
  yfs::SSimDriveConfig c;
  // The simulated ROM is exactly the image size, so every bank has a place in it.
  c.romSize = kImage;
  c.busyPolls = 0;
  return c;
}

// A 2 MiB image sent bank by bank: 65534 data bytes in each of the 32 banks.
void MakeFirmware(yfs::FirmwareImage& image, yfs::SYFSParameter& param) {
  image.assign(kImage, 0);
  // The last two bytes of each 64 KiB bank are zero, which leaves 65534 data bytes; for example,
  // offsets 65534 and 65535 are 0, and offset 65536 holds (65536*13+1) truncated, which is 1.
  for (size_t i = 0; i < kImage; ++i) image[i] = (i % 65536) < 65534 ? static_cast<uint8_t>(i * 13 + 1) : 0;
  param.MaxBankSize = 65536;
  // 32 banks of 65536 bytes make 2 MiB, so BankSizes has one entry per bank.
  param.BankSizes.assign(32, 65534);
}

// The whole system: flash method, command object, adapter layer, simulated drive, read-back.
void BM_MtkFlashAndVerify(benchmark::State& state) {
  yfs::TVirtualClock clock;
  yfs::TSimAdapter adapter(clock);
  yfs::TSimDrive& drive = adapter.AddDrive(Drive());
  const yfs::TSimBinding binding(adapter);
  yfs::TAtapiImp atapi(binding.Layer(), clock);
  yfs::FirmwareImage image;
  yfs::SYFSParameter param;
  MakeFirmware(image, param);
  NullView view;
  bool ok = true;
  for (auto _ : state) {
    yfs::SFlashContext c{atapi, 0, image, param, view, yfs::FlashTexts(), true, {}};
    // AtapiFlashMtk gives a falsy result on success. Because of short-circuiting, VerifyFlash runs
    // only after a successful flash, and ok stays false from the first failure on.
    ok = !yfs::AtapiFlashMtk(c) && yfs::VerifyFlash(c, 0).verified && ok;
    state.PauseTiming();
    drive.ClearLog();
    state.ResumeTiming();
  }
  // The error is reported only after the loop, so the timings of every iteration are still
  // recorded.
  if (!ok) state.SkipWithError("the flash did not verify");
}
BENCHMARK(BM_MtkFlashAndVerify)->Unit(benchmark::kMillisecond);

// The same command stream handed straight to the simulator's entry point.
void BM_StraightCommandStream(benchmark::State& state) {
  yfs::TVirtualClock clock;
  yfs::TSimAdapter adapter(clock);
  yfs::TSimDrive& drive = adapter.AddDrive(Drive());
  yfs::FirmwareImage image;
  yfs::SYFSParameter param;
  MakeFirmware(image, param);
  // Record one run through the whole system.
  std::vector<yfs::SSimLogEntry> stream;
  {
    const yfs::TSimBinding binding(adapter);
    yfs::TAtapiImp atapi(binding.Layer(), clock);
    drive.ClearLog();
    NullView view;
    yfs::SFlashContext c{atapi, 0, image, param, view, yfs::FlashTexts(), true, {}};
    yfs::AtapiFlashMtk(c);
    yfs::VerifyFlash(c, 0);
    // The log is copied while the binding is still in scope; it holds the flash commands followed
    // by the verification.
    stream = drive.Log();
  }
  std::vector<uint8_t> scratch(65536);
  for (auto _ : state) {
    size_t bankOffset = 0;
    for (const auto& e : stream) {
      yfs::SRB_ExecSCSICmd r{};
      r.SRB_Cmd = yfs::SC_EXEC_SCSI_CMD;
      r.SRB_Flags = e.direction;
      r.SRB_BufLen = e.length;
      r.SRB_SenseLen = 18;
      r.SRB_CDBLen = 12;
      std::memcpy(r.CDBByte, e.packet.data(), 12);
      // A packet with these bytes counts as a bank write, and byte 7 selects the bank; bank 3, for
      // example, reads from image offset 3 * 65536 = 196608.
      const bool bankWrite = e.packet[0] == 0x5A && e.packet[5] == 0xA0 && e.packet[6] == 0x05;
      if (bankWrite) bankOffset = static_cast<size_t>(e.packet[7]) * 65536;
      // Every other command uses the 64 KiB scratch buffer, so no entry's length may exceed 65536.
      r.SRB_BufPointer = bankWrite ? image.data() + bankOffset : scratch.data();
      adapter.SendCommand(&r);
    }
    state.PauseTiming();
    drive.ClearLog();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StraightCommandStream)->Unit(benchmark::kMillisecond);

// The byte comparison of a 2 MiB read-back alone.
void BM_Compare2MiB(benchmark::State& state) {
  std::vector<uint8_t> a(kImage, 0x5A), b(kImage, 0x5A);
  NullView view;
  // The two buffers are identical, so the comparison scans all 2 MiB.
  for (auto _ : state) benchmark::DoNotOptimize(yfs::CompareReadBack(view, a.data(), b.data(), kImage));
}
BENCHMARK(BM_Compare2MiB)->Unit(benchmark::kMillisecond);

}  // namespace
