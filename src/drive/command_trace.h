#pragma once
// What became of each command sent to a drive: for a trace file a user can send in, and for the
// one line that names the command an update failed on.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "drive/aspi.h"

namespace yfs {

constexpr uint8_t kScanTraceDrive = 0xFF;

struct SCommandRecord {
  uint8_t drive = 0;  // index into the drive table; kScanTraceDrive for the start-up scan's own inquiries
  uint64_t startMs = 0;
  uint64_t durationMs = 0;
  std::array<uint8_t, kPacketLength> cdb{};
  uint8_t direction = SRB_DIR_NONE;
  uint32_t length = 0;
  uint8_t status = 0;  // the adapter layer's completion status: SS_COMP is success
  bool timedOut = false;
  std::array<uint8_t, kSenseLength> sense{};

  bool Succeeded() const { return status == SS_COMP; }
};

class ICommandTrace {
 public:
  virtual ~ICommandTrace() = default;
  virtual void Record(const SCommandRecord& record) = 0;
};

// "completed", "check condition", "no answer within 60 s (aborted)" or "failed without sense data
// (a transport or system error)".
std::string OutcomeClass(const SCommandRecord& record);
// One line of a trace file: time, drive, CDB, direction, length, duration, outcome, sense bytes.
std::string FormatCommandRecord(const SCommandRecord& record);
// The failed command in words, for the line a failed update ends with.
std::string DescribeFailedCommand(const SCommandRecord& record);

// Writes every record as one line to a file, flushed at once so that the trace survives a crash.
class TFileTrace final : public ICommandTrace {
 public:
  explicit TFileTrace(std::FILE* file) : file_(file) {}
  void Record(const SCommandRecord& record) override;

 private:
  std::FILE* file_;
};

}  // namespace yfs
