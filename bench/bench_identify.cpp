#include <benchmark/benchmark.h>

#include "drive/atapiimp.h"
#include "drive/winfunc.h"
#include "sim/sim_adapter.h"

namespace {

// One identification round trip through the whole command path to a simulated drive.
void BM_IdentifySimulatedDrive(benchmark::State& state) {
  yfs::TVirtualClock clock;
  yfs::TSimAdapter adapter(clock);
  adapter.AddDrive({});
  const yfs::TSimBinding binding(adapter);
  yfs::TAtapiImp atapi(binding.Layer(), clock);
  for (auto _ : state) {
    benchmark::DoNotOptimize(yfs::GetDriveModelName(atapi, 0));
    adapter.Drive(0).ClearLog();
  }
}
BENCHMARK(BM_IdentifySimulatedDrive);

}  // namespace
