#pragma once
// What every drive command of the tool sets up: the clock, the adapter layer and the command
// object, the way program initialisation does.

#include <memory>
#include <string>

#include "app/adapter_binding.h"
#include "drive/atapiimp.h"
#include "system/clock.h"

namespace yfs::tool {

constexpr const char* kVirtualClockVariable = "YFSFLASH_VIRTUAL_CLOCK";

struct SDriveSession {
  std::unique_ptr<IClock> clock;
  std::unique_ptr<SAdapterRuntime> runtime;
  std::unique_ptr<TAtapiImp> atapi;
  bool virtualClock = false;

  bool Simulated() const { return runtime->Simulated(); }
  // Simulated time spent in the protocol's waits, with the virtual clock.
  double VirtualSeconds() const;
};

// With simulated drives, YFSFLASH_VIRTUAL_CLOCK=1 lets the waits pass without taking time;
// with real drives it is ignored.
SDriveSession OpenDriveSession();

// --trace FILE: every command of every drive session goes there. False with a reason when the
// file cannot be written.
bool OpenTraceFile(const std::string& path, std::string& error);

}  // namespace yfs::tool
