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
  yfs::TAtapiImp atapi(yfs::BindSimAdapter(&adapter), clock);
  for (auto _ : state) {
    benchmark::DoNotOptimize(yfs::GetDriveModelName(atapi, 0));
    adapter.Drive(0).ClearLog();
  }
  yfs::BindSimAdapter(nullptr);
}
BENCHMARK(BM_IdentifySimulatedDrive);

}  // namespace
