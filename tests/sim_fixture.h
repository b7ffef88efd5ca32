#pragma once
// A simulated adapter layer bound behind the entry points, with a virtual clock.

#include <gtest/gtest.h>

#include "sim_rig.h"

namespace yfs::test {

class SimFixture : public ::testing::Test, protected SSimRig {
 protected:
  // Binds the layer and scans, as program initialisation does.
  TAtapiImp& Start() { return Bind(); }
};

}  // namespace yfs::test
