#pragma once
// The built-in adapter layer: each CD-ROM device /dev/sr0 .. /dev/sr23 is one adapter with a
// single device at target 0, LUN 0, reached through SG_IO. Device N stands where drive letter
// C: + N stood, so drive indices follow the device numbers.

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "drive/aspi.h"
#include "drive/command_trace.h"
#include "drive/device_ops.h"
#include "drive/passthrough_texts.h"
#include "drive/sgio.h"
#include "system/clock.h"

namespace yfs {

constexpr int kFirstLetter = 2;   // C:
constexpr int kLetterCount = 26;  // A: .. Z:
constexpr uint32_t kOpenRetryMs = 10000;
constexpr uint32_t kOpenRetryPauseMs = 20;

struct SPassThroughDrive {
  uint8_t adapter = 0;
  uint8_t target = 0;
  uint8_t lun = 0;
  uint8_t letter = 0;
  uint32_t inUse = 0;
  int handle = -1;
  uint8_t inquiry[36] = {};
};

// Device path for a drive letter index (2 = C: = /dev/sr0).
std::string DevicePathForLetter(int letter);

class TPassThrough {
 public:
  // texts: the words of its reports; trace: where the start-up scan's own inquiries are
  // recorded, when given.
  TPassThrough(IDeviceOps& ops, IClock& clock, std::ostream& err, const SPassThroughTexts& texts,
               ICommandTrace* trace = nullptr);
  ~TPassThrough();  // closes every device still open

  int ScanDriveLetters();
  uint32_t GetSupportInfo() const;
  uint8_t SendCommand(void* request);

  uint8_t AdapterCount() const { return adapterCount_; }
  // Every line said about a device (a refused permission or command, a drive held elsewhere),
  // without the program's name: those said so far at once, later ones as they come. A window
  // shows them in its list, where a user who started it from the desktop sees them.
  void OnReport(std::function<void(const std::string&)> listener);
  const SPassThroughDrive& Slot(int letter) const { return slots_.at(letter); }
  void CloseAll();

 private:
  int OpenDriveDevice(int letter);
  // The drive's lock, shared with other readers, is held while the device is opened, probed or
  // sent a command (each sends the drive something), and let go between commands so that
  // another process may update another drive, or this one, meanwhile. False (and said once)
  // when an update, dump or verify of another process holds it.
  bool ShareDrive(int letter);
  void UnshareDrive(int letter);
  struct SUnshare {
    TPassThrough& self;
    int letter;
    ~SUnshare() { self.UnshareDrive(letter); }
  };
  void ProbeDrive(int letter, SPassThroughDrive& slot);
  uint8_t CountAdapters() const;
  int FindDriveSlot(uint8_t adapter, uint8_t target, uint8_t lun) const;
  uint8_t HostAdapterInquiry(SRB_HAInquiry& request) const;
  uint8_t DeviceType(SRB_GDEVBlock& request) const;
  uint8_t Execute(SRB_ExecSCSICmd& request, bool retry);
  void CloseSlot(SPassThroughDrive& slot);
  void ReportOnce(int letter, int kind, const std::string& line);

  IDeviceOps& ops_;
  IClock& clock_;
  std::ostream& err_;
  const SPassThroughTexts& texts_;
  ICommandTrace* trace_;
  uint8_t adapterCount_ = 0;
  std::array<SPassThroughDrive, kLetterCount> slots_{};
  bool scanDone_ = false;
  std::set<std::pair<int, int>> reported_;
  std::vector<std::string> reports_;
  std::function<void(const std::string&)> reportListener_;
  std::array<bool, kLetterCount> shared_{};  // this object holds the drive's lock shared now
};

// Binds a pass-through object behind the two process-wide entry points.
SAdapterLayer BindPassThrough(TPassThrough* passThrough);
uint32_t EmulatedGetASPI32SupportInfo();
uint32_t EmulatedSendASPI32Command(void* request);

}  // namespace yfs
