#pragma once
// The one command object: binds an adapter layer, keeps the drive table and sends every
// packet command of the program.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "drive/aspi.h"
#include "drive/command_trace.h"
#include "system/clock.h"

namespace yfs {

using EDriveIndex = uint8_t;

constexpr uint32_t kPlatformNT = 2;  // every other value is the Windows 95/98/ME family
constexpr int kMaxDrives = 20;
constexpr uint32_t kCommandTimeoutMs = 60000;
// A layer that leaves a device-type request pending this long is taken for dead: the scan
// stops there and keeps what it found, so that start-up cannot hang on it.
constexpr uint32_t kDeviceTypeTimeoutMs = 10000;

struct SAtapiDevice {
  uint8_t adapter = 0;
  uint8_t target = 0;
  uint8_t lun = 0;
  char name[50] = {};
};

struct SOsVersionInfo {
  uint32_t platformId = 0;
};

class TAtapiImp {
 public:
  // An unbound layer leaves the object without drives: every command then fails.
  // Every command, the start-up scan's included, goes to the trace when one is given.
  TAtapiImp(const SAdapterLayer& layer, IClock& clock, SOsVersionInfo version = {kPlatformNT},
            ICommandTrace* trace = nullptr);
  ~TAtapiImp();
  TAtapiImp(const TAtapiImp&) = delete;
  TAtapiImp& operator=(const TAtapiImp&) = delete;

  bool SendAtapiCommand(EDriveIndex drive, const uint8_t* packet, void* buffer, uint16_t length, uint8_t direction);
  bool IsValidDrive(EDriveIndex drive) const { return drive < driveCount_; }
  uint8_t GetSenseData(uint8_t* dest18) const;

  int DriveCount() const { return driveCount_; }
  const SAtapiDevice& Device(EDriveIndex drive) const { return driveTable_.at(drive); }
  uint32_t PlatformId() const { return version_.platformId; }
  bool IsNtFamily() const { return version_.platformId == kPlatformNT; }
  IClock& Clock() const { return clock_; }
  // The last command a drive did not complete, other than the TEST UNIT READY polls of a wait
  // (their failures are how a drive says it is busy); empty when none failed.
  const std::optional<SCommandRecord>& LastFailedCommand() const { return lastFailed_; }
  void ForgetFailedCommands() { lastFailed_.reset(); }

 private:
  int ScanDrives();
  void SelectDrive(EDriveIndex drive);
  uint8_t ExecuteCommand(const uint8_t* packet, void* buffer, uint32_t length, uint8_t direction);
  uint8_t ExecuteOnce(const uint8_t* packet, void* buffer, uint32_t length, uint8_t direction);
  void AbortCommand(SRB_ExecSCSICmd* request);

  uint8_t currentAdapter_ = 0;
  uint8_t currentTarget_ = 0;
  uint8_t currentLun_ = 0;
  SAdapterLayer layer_;
  int driveCount_ = 0;
  std::array<SAtapiDevice, kMaxDrives> driveTable_{};
  std::unique_ptr<SRB_ExecSCSICmd> execRequest_;
  IClock& clock_;
  SOsVersionInfo version_;
  ICommandTrace* trace_;
  uint8_t currentDrive_ = 0xFF;
  bool lastTimedOut_ = false;
  std::optional<SCommandRecord> lastFailed_;
};

}  // namespace yfs
