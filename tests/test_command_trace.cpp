// Every command goes to the trace with what became of it, and a failed update can name the
// command it failed on.
#include <gtest/gtest.h>

#include "drive/command_trace.h"
#include "drive/winfunc.h"
#include "flash_rig.h"
#include "sim/sim_adapter.h"

namespace yfs {
namespace {

struct SRecordingTrace : ICommandTrace {
  void Record(const SCommandRecord& r) override { records.push_back(r); }
  std::vector<SCommandRecord> records;
};

TEST(CommandTrace, EveryCommandAndTheLastFailure) {
  TVirtualClock clock;
  TSimAdapter adapter(clock);
  SSimDriveConfig c;
  c.failCommand = 3;  // the scan's inquiry, a TEST UNIT READY, then this one
  c.failSense = {0x03, 0x0C, 0x00};
  adapter.AddDrive(c);
  SRecordingTrace trace;
  const TSimBinding binding(adapter);
  TAtapiImp atapi(binding.Layer(), clock, SOsVersionInfo{kPlatformNT}, &trace);
  ASSERT_EQ(trace.records.size(), 1u);  // the start-up scan's inquiry is traced too
  EXPECT_EQ(trace.records[0].drive, 0xFF);

  EXPECT_FALSE(TestUnitReady(atapi, 0));  // no medium: a wait's poll, not a failure to name
  EXPECT_FALSE(atapi.LastFailedCommand().has_value());
  uint8_t answer[20] = {};
  const uint8_t identify[12] = {0x5A, 0x00, 0x38, 0x59, 0x41, 0x10, 0, 0, 0, 0x04};
  EXPECT_FALSE(atapi.SendAtapiCommand(0, identify, answer, sizeof answer, SRB_DIR_IN));
  ASSERT_TRUE(atapi.LastFailedCommand().has_value());
  const SCommandRecord& failed = *atapi.LastFailedCommand();
  EXPECT_EQ(failed.drive, 0);
  EXPECT_EQ(DescribeFailedCommand(failed),
            "command 5A 00 38 59 41 10 00 00 00 04 00 00 (data in, 20 bytes) to drive 0: check condition, sense key 3 "
            "(MEDIUM ERROR), ASC 0C, ASCQ 00");
  ASSERT_EQ(trace.records.size(), 3u);
  const std::string line = FormatCommandRecord(trace.records[2]);
  EXPECT_NE(line.find("drive 0: 5A 00 38 59 41 10 00 00 00 04 00 00 | data in, 20 bytes | 0 ms | check condition | "
                      "sense 70 00 03"),
            std::string::npos)
      << line;
  EXPECT_NE(FormatCommandRecord(trace.records[1]).find("| no data | 0 ms | check condition"), std::string::npos);
  atapi.ForgetFailedCommands();
  EXPECT_FALSE(atapi.LastFailedCommand().has_value());

  // A command that never completes is aborted after 60 s, and said so.
  adapter.Drive(0).MutableConfig().hangCommand = 4;
  EXPECT_FALSE(atapi.SendAtapiCommand(0, identify, answer, sizeof answer, SRB_DIR_IN));
  ASSERT_TRUE(atapi.LastFailedCommand().has_value());
  EXPECT_TRUE(atapi.LastFailedCommand()->timedOut);
  EXPECT_EQ(atapi.LastFailedCommand()->durationMs, 60000u);
  EXPECT_NE(DescribeFailedCommand(*atapi.LastFailedCommand()).find("no answer within 60 s (aborted)"),
            std::string::npos);
}

}  // namespace
}  // namespace yfs
