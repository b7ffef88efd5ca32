#pragma once
// What every test over simulated drives stands on: a virtual clock, the simulated adapter, its
// binding behind the entry points and the command object; and the areas start-up reads.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/mainflash.h"
#include "drive/atapiimp.h"
#include "firmware/buffer.h"
#include "firmware/cvtbuf.h"
#include "sim/sim_adapter.h"
#include "system/clock.h"

namespace yfs::test {

struct SSimRig {
  SSimRig() : adapter(clock) {}

  TSimDrive& Add(SSimDriveConfig config = {}) { return adapter.AddDrive(std::move(config)); }

  // Binds the layer and scans, as program initialisation does.
  TAtapiImp& Bind(uint32_t platformId = kPlatformNT, ICommandTrace* trace = nullptr) {
    atapi.reset();
    binding.reset();
    binding.emplace(adapter);
    atapi = std::make_unique<TAtapiImp>(binding->Layer(), clock, SOsVersionInfo{platformId}, trace);
    return *atapi;
  }

  // Declared in the order of their lifetimes: the command object goes first, then the binding.
  TVirtualClock clock;
  TSimAdapter adapter;
  std::optional<TSimBinding> binding;
  std::unique_ptr<TAtapiImp> atapi;
};

// The parameter text and the embedded areas, as empty as an unpacked executable has them.
struct SStartupAreas {
  SStartupAreas() {
    for (auto& area : yfsAreas) area.assign(kYfsBufferCapacity, 0);
    cvtArea.assign(kCvtBufferCapacity, 0);
  }
  void Params(const std::string& text) {
    paramText.assign(text.begin(), text.end());
    paramText.push_back(0);
  }
  void EmbedYfs(int slot, const std::vector<uint8_t>& container) {
    std::copy(container.begin(), container.end(), yfsAreas[slot].begin());
  }
  SStartupData Startup() const {
    return SStartupData{paramText, {cvtArea, {yfsAreas[0], yfsAreas[1], yfsAreas[2]}, paramText}};
  }

  std::vector<uint8_t> paramText;
  std::vector<uint8_t> yfsAreas[3];
  std::vector<uint8_t> cvtArea;
};

}  // namespace yfs::test
