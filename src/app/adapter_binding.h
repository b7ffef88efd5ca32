#pragma once
// Program initialisation of drive access: chooses the adapter layer once and owns what stands
// behind its entry points for the whole run.

#include <memory>
#include <ostream>
#include <string>

#include "app/texts.h"
#include "drive/aspi.h"
#include "drive/atapiimp.h"
#include "drive/device_ops.h"
#include "drive/passthrough.h"
#include "sim/sim_adapter.h"
#include "system/clock.h"

namespace yfs {

constexpr const char* kSimulateVariable = "YFSFLASH_SIMULATE";

struct SAdapterRuntime {
  SAdapterLayer layer;
  std::unique_ptr<TSimAdapter> sim;
  std::unique_ptr<IDeviceOps> deviceOps;
  std::unique_ptr<TPassThrough> passThrough;
  bool noDriveReported = false;

  bool Simulated() const { return sim != nullptr; }
  // The device a drive of the table stands for, for lists and messages.
  std::string DeviceName(const SAtapiDevice& device) const;
  // The name of a drive's lock file: the same drive gives the same name in every process.
  std::string LockKey(const SAtapiDevice& device) const;
  std::string simulateFile;
  ~SAdapterRuntime();
};

// The version record of this system: Linux counts as the NT family.
SOsVersionInfo QueryOsVersion();

// simulateFile: the drive file named by the environment, or empty for the real drives. The
// standard-output lines go to out, configuration errors to err.
// trace: where the start-up scan's commands are recorded, when given.
std::unique_ptr<SAdapterRuntime> BindAdapterLayer(IClock& clock, const SOsVersionInfo& version,
                                                  const std::string& simulateFile, std::ostream& out, std::ostream& err,
                                                  ICommandTrace* trace = nullptr);
std::string SimulateFileFromEnvironment();

class TLinuxPlatform;
// Names the drives of the table to the platform, for messages and drive locks.
void NameDrives(TLinuxPlatform& platform, const SAdapterRuntime& runtime, const TAtapiImp& atapi);

}  // namespace yfs
