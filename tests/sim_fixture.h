#pragma once
// A simulated adapter layer bound behind the entry points, with a virtual clock.

#include <gtest/gtest.h>

#include <memory>

#include "drive/atapiimp.h"
#include "sim/sim_adapter.h"
#include "system/clock.h"

namespace yfs::test {

class SimFixture : public ::testing::Test {
 protected:
  SimFixture() : adapter(clock) {}
  ~SimFixture() override { BindSimAdapter(nullptr); }

  TSimDrive& Add(SSimDriveConfig config = {}) { return adapter.AddDrive(std::move(config)); }

  // Binds the layer and scans, as program initialisation does.
  TAtapiImp& Start() {
    atapi = std::make_unique<TAtapiImp>(BindSimAdapter(&adapter), clock);
    return *atapi;
  }

  TVirtualClock clock;
  TSimAdapter adapter;
  std::unique_ptr<TAtapiImp> atapi;
};

}  // namespace yfs::test
