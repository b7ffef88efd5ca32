/*
 * Chooses and owns the backend for drive access during a run. BindAdapterLayer builds either a
 * simulated adapter from a drive file or a pass-through over the Linux device nodes. It binds that
 * backend as the entry-point layer and keeps it in an SAdapterRuntime, whose destructor unbinds
 * it. DeviceName and LockKey turn a table drive into a display name and a lock-file name for
 * either backend. NameDrives passes both to the platform as callbacks that capture the runtime and
 * atapi by reference, so those two must outlive the platform's use of the callbacks.
 */
#include "app/adapter_binding.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/texts.h"
#include "system/linux_platform.h"

#include "sim/drive_file.h"

namespace yfs {

SAdapterRuntime::~SAdapterRuntime() {
  // The entry points must not outlive what they forward to.
  if (sim) BindSimAdapter(nullptr);
  // The destructor body runs before the unique_ptr members are destroyed, so the entry points are
  // unbound while their targets still exist.
  if (passThrough) BindPassThrough(nullptr);
}

std::string SAdapterRuntime::DeviceName(const SAtapiDevice& device) const {
  // Simulated drives are numbered adapter*8+target; adapter 1, target 2 gives "sim:10".
  if (sim) return "sim:" + std::to_string(device.adapter * 8 + device.target);
  if (passThrough) {
    // Returns the path of the first in-use letter slot whose adapter matches; the target is not
    // compared.
    for (int letter = kFirstLetter; letter < kLetterCount; ++letter) {
      const auto& slot = passThrough->Slot(letter);
      if (slot.inUse && slot.adapter == device.adapter) return DevicePathForLetter(letter);
    }
  }
  // The result is "?" when neither backend exists or when no slot matches.
  return "?";
}

std::string SAdapterRuntime::LockKey(const SAtapiDevice& device) const {
  if (sim) {
    std::error_code ec;
    // Canonicalising the path gives the same key for different spellings of one drive file; the
    // error_code overload does not throw.
    const auto canonical = std::filesystem::weakly_canonical(simulateFile, ec).string();
    return "sim-" + std::to_string(std::hash<std::string>{}(canonical)) + "-" +
           std::to_string(device.adapter * 8 + device.target);
  }
  const std::string path = DeviceName(device);
  // Keeps the part after the last slash, so "/dev/sr0" gives "sr0"; with no slash, npos+1 wraps to
  // 0 and the whole name is kept.
  return path.substr(path.find_last_of('/') + 1);
}

void NameDrives(TLinuxPlatform& platform, const SAdapterRuntime& runtime, const TAtapiImp& atapi) {
  platform.SetDriveNames(
      [&runtime, &atapi](uint8_t d) { return atapi.IsValidDrive(d) ? runtime.DeviceName(atapi.Device(d)) : "?"; },
      [&runtime, &atapi](uint8_t d) {
        // An invalid drive gets "drive" plus its index, for example "drive3", so each still has
        // its own lock name.
        return atapi.IsValidDrive(d) ? runtime.LockKey(atapi.Device(d)) : "drive" + std::to_string(d);
      });
}

SOsVersionInfo QueryOsVersion() { return SOsVersionInfo{kPlatformNT}; }

std::string SimulateFileFromEnvironment() {
  const char* value = std::getenv(kSimulateVariable);
  return value ? value : "";
}

std::unique_ptr<SAdapterRuntime> BindAdapterLayer(IClock& clock, const SOsVersionInfo& version,
                                                  const std::string& simulateFile, std::ostream& out, std::ostream& err,
                                                  ICommandTrace* trace) {
  auto runtime = std::make_unique<SAdapterRuntime>();
  runtime->simulateFile = simulateFile;
  // A non-empty simulateFile selects the simulator, and real devices are never opened on this
  // path.
  if (!simulateFile.empty()) {
    std::string error;
    auto drives = LoadDriveFile(simulateFile, error);
    if (!drives) {
      // Never fall back to the real drives when a simulation was asked for.
      err << "yfsflash: " << kSimulateVariable << ": " << error << '\n';
      // Returns with no layer bound and no sim stored, so the runtime's layer stays
      // default-constructed.
      return runtime;
    }
    auto sim = std::make_unique<TSimAdapter>(clock);
    for (auto& config : *drives) {
      TSimDrive& drive = sim->AddDrive(config);
      if (!drive.LoadRom(error)) {
        err << "yfsflash: " << kSimulateVariable << ": " << error << '\n';
        return runtime;
      }
    }
    // sim is stored before it is bound, so the runtime owns what the layer forwards to for as long
    // as the binding lasts.
    runtime->sim = std::move(sim);
    runtime->layer = BindSimAdapter(runtime->sim.get());
    return runtime;
  }
  // On a non-NT platform the no-library line is printed and nothing is bound.
  if (version.platformId != kPlatformNT) {
    out << kNoLibraryLine << '\n';
    return runtime;
  }
  runtime->deviceOps = std::make_unique<TLinuxDeviceOps>();
  runtime->passThrough = std::make_unique<TPassThrough>(*runtime->deviceOps, clock, err, PassThroughTexts(), trace);
  if (runtime->passThrough->ScanDriveLetters() == 0) {
    out << kNoDriveLine << '\n';
    // Records that the no-drive line has already been written to out.
    runtime->noDriveReported = true;
    return runtime;
  }
  runtime->layer = BindPassThrough(runtime->passThrough.get());
  return runtime;
}

}  // namespace yfs
