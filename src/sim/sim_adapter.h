#pragma once
// The simulated adapter layer: the two entry points of an adapter layer in front of a set of
// simulated drives. Drive i sits at adapter i / 8, target i % 8, LUN 0.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "drive/aspi.h"
#include "sim/sim_drive.h"
#include "system/clock.h"

namespace yfs {

class TSimAdapter {
 public:
  explicit TSimAdapter(IClock& clock) : clock_(clock) {}

  TSimDrive& AddDrive(SSimDriveConfig config);
  size_t DriveCount() const { return drives_.size(); }
  TSimDrive& Drive(size_t i) { return *drives_.at(i); }

  uint32_t GetSupportInfo() const;
  uint8_t SendCommand(void* request);

  // With a delay set, execute requests answer "pending" and complete later through the clock.
  void SetCompletionDelay(std::optional<uint32_t> delayMs) { completionDelay_ = delayMs; }
  // Every execute request named by an abort request, in order.
  const std::vector<const void*>& Aborts() const { return aborts_; }
  uint8_t AdapterCount() const { return static_cast<uint8_t>((drives_.size() + 7) / 8); }

 private:
  TSimDrive* DriveAt(uint8_t adapter, uint8_t target, uint8_t lun);
  uint8_t Execute(SRB_ExecSCSICmd& request);

  IClock& clock_;
  std::vector<std::unique_ptr<TSimDrive>> drives_;
  std::optional<uint32_t> completionDelay_;
  std::vector<const void*> aborts_;
  // Requests still pending and the generation that may complete each; an abort retires it.
  const void* pending_ = nullptr;
  uint64_t pendingGeneration_ = 0;
};

SAdapterLayer BindSimAdapter(TSimAdapter* adapter);

// Binds an adapter behind the entry points for as long as it lives, so that a test or a
// benchmark that ends half-way never leaves an adapter bound that is gone.
class TSimBinding {
 public:
  explicit TSimBinding(TSimAdapter& adapter) : layer_(BindSimAdapter(&adapter)) {}
  ~TSimBinding() { BindSimAdapter(nullptr); }
  TSimBinding(const TSimBinding&) = delete;
  TSimBinding& operator=(const TSimBinding&) = delete;
  const SAdapterLayer& Layer() const { return layer_; }

 private:
  SAdapterLayer layer_;
};

}  // namespace yfs
