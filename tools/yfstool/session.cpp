#include "session.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace yfs::tool {

double SDriveSession::VirtualSeconds() const {
  return virtualClock ? static_cast<double>(clock->NowMs()) / 1000.0 : 0.0;
}

namespace {
std::unique_ptr<TFileTrace> gTrace;
}  // namespace

bool OpenTraceFile(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  gTrace = std::make_unique<TFileTrace>(file);  // open until the process ends, so nothing is lost
  return true;
}

SDriveSession OpenDriveSession() {
  SDriveSession s;
  const std::string simulate = SimulateFileFromEnvironment();
  const char* virtualClock = std::getenv(kVirtualClockVariable);
#ifdef YFS_VIRTUAL_CLOCK_FOR_DEVICES
  // The build for the kernel-path tests, whose drives are simulated behind the kernel: never
  // installed, as a real drive needs the waits.
  const bool drivesMayWait = true;
#else
  const bool drivesMayWait = !simulate.empty();
#endif
  s.virtualClock = drivesMayWait && virtualClock && std::string(virtualClock) == "1";
  if (s.virtualClock) {
    s.clock = std::make_unique<TVirtualClock>();
  } else {
    s.clock = std::make_unique<TSystemClock>();
  }
  s.runtime = BindAdapterLayer(*s.clock, QueryOsVersion(), simulate, std::cout, std::cerr, gTrace.get());
  s.atapi = std::make_unique<TAtapiImp>(s.runtime->layer, *s.clock, QueryOsVersion(), gTrace.get());
  return s;
}

}  // namespace yfs::tool
