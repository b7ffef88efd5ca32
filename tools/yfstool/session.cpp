#include "session.h"

#include <cstdlib>
#include <iostream>

namespace yfs::tool {

double SDriveSession::VirtualSeconds() const {
  return virtualClock ? static_cast<double>(clock->NowMs()) / 1000.0 : 0.0;
}

SDriveSession OpenDriveSession() {
  SDriveSession s;
  const std::string simulate = SimulateFileFromEnvironment();
  const char* virtualClock = std::getenv(kVirtualClockVariable);
  s.virtualClock = !simulate.empty() && virtualClock && std::string(virtualClock) == "1";
  if (s.virtualClock) {
    s.clock = std::make_unique<TVirtualClock>();
  } else {
    s.clock = std::make_unique<TSystemClock>();
  }
  s.runtime = BindAdapterLayer(*s.clock, QueryOsVersion(), simulate, std::cout, std::cerr);
  s.atapi = std::make_unique<TAtapiImp>(s.runtime->layer, *s.clock, QueryOsVersion());
  return s;
}

}  // namespace yfs::tool
