// Start-up of the real window in updater mode with a 2 MiB embedded image and one simulated
// drive: the time until Start is enabled, and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <cstring>
#include <iostream>

#include "app/qt/boxes.h"
#include "app/qt/mainwindow.h"
#include "app/texts.h"
#include "firmware/buffer.h"
#include "firmware/yfs_writer.h"
#include "sim/sim_adapter.h"
#include "system/linux_platform.h"

namespace {

// 32 banks of 64 KiB with 16 KiB of data in each: a 2 MiB image in a container that fits a buffer.
std::vector<uint8_t> Container() {
  std::vector<uint8_t> image(32 * 65536, 0);
  for (size_t b = 0; b < 32; ++b) {
    for (size_t i = 0; i < 16384; ++i) image[b * 65536 + i] = static_cast<uint8_t>(i * 7 + b + 1);
    image[b * 65536] = 0x02;  // method 1 carries only banks that begin so
  }
  std::memcpy(&image[0x400], "\x05\x80\x00", 3);
  std::memcpy(&image[0x408], "YARO    DVDRW YR-1633S  1.10", 28);
  // An old header stores each bank without its trailing zeros: 512 KiB for the 2 MiB image.
  yfs::SPackOptions o;
  o.version = '1';
  o.scramble = true;
  std::vector<uint8_t> trimmed;
  std::string error;
  yfs::PackYFS(image.data(), image.size(), o, trimmed, error);
  return trimmed;
}

void BM_UpdaterStartUpUntilStart(benchmark::State& state) {
  const std::vector<uint8_t> container = Container();
  const std::string params = "[Main]\r\nUpdater=1\r\n[Other settings]\r\nHardwareID=0\r\n";
  std::vector<uint8_t> paramText(params.begin(), params.end());
  paramText.push_back(0);
  std::vector<uint8_t> yfs0(yfs::kYfsBufferCapacity, 0), empty(yfs::kYfsBufferCapacity, 0),
      cvt(yfs::kCvtBufferCapacity, 0);
  if (container.empty() || container.size() > yfs0.size()) {
    state.SkipWithError("the container does not fit the buffer");
    return;
  }
  std::copy(container.begin(), container.end(), yfs0.begin());
  yfs::qt::TBoxes::SetUnattended(true);
  bool started = true;
  for (auto _ : state) {
    yfs::TVirtualClock clock;
    yfs::TSimAdapter adapter(clock);
    yfs::SSimDriveConfig drive;
    drive.product = "DVDRW YR-1633S";
    adapter.AddDrive(drive);
    const yfs::TSimBinding binding(adapter);
    yfs::TAtapiImp atapi(binding.Layer(), clock);
    yfs::TLinuxPlatform platform(true, std::cout, yfs::PlatformTexts());
    yfs::qt::TMainWindow window(atapi, platform, {paramText, {cvt, {yfs0, empty, empty}, paramText}}, "bench");
    window.Create();
    started = started && window.Form().StartEnabled();
  }
  if (!started) state.SkipWithError("Start was not enabled");
  state.counters["container_bytes"] = static_cast<double>(container.size());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_UpdaterStartUpUntilStart)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
