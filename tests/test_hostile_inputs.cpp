// Hostile files and texts: each gets its clear error, nothing crashes, and no allocation grows
// past the image limit whatever a header claims.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "alloc_tracker.h"
#include "app/texts.h"
#include "app_fixture.h"
#include "container_builder.h"
#include "system/files.h"
#include "tool_runner.h"

namespace yfs {
namespace {

// The largest allocation any load may make: the image limit plus 4096 bytes.
constexpr size_t kAllocationLimit = kMaxImageLength + 4096;

// Writes v big-endian into the first four bytes of b, which must hold at least four: 0x00000028
// becomes 00 00 00 28.
void PutBe32ForTest(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

std::vector<uint8_t> V3(const test::SV3& h, const std::vector<std::vector<uint8_t>>& banks) {
  return test::V3Container(h, banks);
}

// The hostile containers, as files a user could load.
std::vector<std::pair<std::string, std::vector<uint8_t>>> HostileFiles() {
  test::SV3 h;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.push_back({"empty", {}});
  files.push_back({"one byte", {0x59}});
  auto overstated = V3(h, {test::Pattern(100, 1)});
  test::Le32At(overstated, 36, 200);  // 200 banks claimed, one present
  files.push_back({"counts overstate the file", overstated});
  files.push_back({"bank over its stride", V3(h, {test::Pattern(0x8001, 1)})});
  test::SV3 big = h;
  big.stride = 0x80000000u;
  // Three banks at a stride of 0x80000000 claim 3 * 2^31 bytes, more than 32 bits hold.
  files.push_back({"count times stride overflows", V3(big, {{}, {}, {}})});
  test::SV3 huge = h;
  huge.stride = 0x04000000u;  // 64 MiB a bank: claims 256 MiB with four empty banks
  files.push_back({"image over the limit", V3(huge, {{}, {}, {}, {}})});
  std::vector<uint8_t> cvt40(40, 0);
  std::memcpy(cvt40.data(), "Philips", 7);
  files.push_back({"CVT file of 40 bytes", cvt40});
  // Two lines of 100000 characters each, joined by CR LF, with no zero byte anywhere.
  std::string longLines(100000, 'A');
  longLines += "\r\n" + std::string(100000, 'B');
  files.push_back({"lines of 100000 characters", std::vector<uint8_t>(longLines.begin(), longLines.end())});
  return files;
}

class HostileInputs : public test::AppFixture {};

TEST_F(HostileInputs, WindowLoadingRefusesEachWithItsBox) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  TMainForm& f = Start();
  // Each hostile file ends in exactly one error box; only the empty file fails at GetFileLength,
  // every other one at GetYFSLength.
  const std::map<std::string, std::string> expected = {
      {"empty", "GetFileLength"},
      {"one byte", "GetYFSLength"},
      {"counts overstate the file", "GetYFSLength"},
      {"bank over its stride", "GetYFSLength"},
      {"count times stride overflows", "GetYFSLength"},
      {"image over the limit", "GetYFSLength"},
      {"CVT file of 40 bytes", "GetYFSLength"},
      {"lines of 100000 characters", "GetYFSLength"},
  };
  for (const auto& [name, bytes] : HostileFiles()) {
    view.errors.clear();
    // Tracking restarts for each file, so the bound applies to that one load.
    test::StartTrackingAllocations();
    EXPECT_FALSE(f.LoadFile(WriteFile("hostile", bytes))) << name;
    EXPECT_LE(test::LargestAllocationSinceStart(), kAllocationLimit) << name;
    EXPECT_EQ(view.errors, std::vector<std::string>{expected.at(name)}) << name;
    // After a failed load Start stays disabled.
    EXPECT_FALSE(f.StartEnabled());
  }

  // A directory, and a sparse file of 2 GiB that is never read.
  view.errors.clear();
  EXPECT_FALSE(f.LoadFile(dir.string()));
  const std::string sparse = (dir / "sparse.yfs").string();
  // Truncating the empty file to 2 << 30 = 2147483648 bytes makes it sparse, so it takes no disk
  // space.
  ASSERT_EQ(::truncate(WriteFile("sparse.yfs", {}).c_str(), off_t{2} << 30), 0);
  test::StartTrackingAllocations();
  EXPECT_FALSE(f.LoadFile(sparse));
  EXPECT_LE(test::LargestAllocationSinceStart(), kAllocationLimit);
  // errors was not cleared between the two loads, so the directory and the sparse file each add
  // one GetFileLength.
  EXPECT_EQ(view.errors, (std::vector<std::string>{"GetFileLength", "GetFileLength"}));

  if (::geteuid() != 0) {  // root reads every file
    const std::string locked = WriteFile("locked.yfs", {1, 2, 3});
    ::chmod(locked.c_str(), 0);
    view.errors.clear();
    EXPECT_FALSE(f.LoadFile(locked));
    EXPECT_EQ(view.errors, std::vector<std::string>{"GetFileLength"});
  }
}

// Runs yfstool; its exit code, and what it printed on standard error.
std::pair<int, std::string> Tool(const std::filesystem::path& dir, const std::string& args) {
  const test::SToolRun run = test::RunTool(dir, args);
  return {run.code, run.err};
}

TEST_F(HostileInputs, ToolRefusesEachWithOneLine) {
  // The tool gets a drives.ini holding only a [Drive 0] section header.
  WriteFile("drives.ini", {'[', 'D', 'r', 'i', 'v', 'e', ' ', '0', ']', '\n'});
  auto files = HostileFiles();
  for (const auto& [name, bytes] : files) {
    const std::string path = WriteFile("hostile.bin", bytes);
    for (const char* command : {"info", "flash --yes --no-reboot"}) {
      const auto [code, err] = Tool(dir, std::string(command) + " '" + path + "'");
      const std::string where = std::string(command) + " " + name;
      EXPECT_EQ(code, 1) << where << ": " << err;
      // A refusal is one line on standard error: exactly one newline.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << where << ": " << err;
    }
  }
  const auto [dirCode, dirErr] = Tool(dir, "info '" + dir.string() + "'");
  EXPECT_EQ(dirCode, 1);
  EXPECT_NE(dirErr.find("not a regular file"), std::string::npos) << dirErr;
  const std::string sparse = WriteFile("sparse.bin", {});
  ASSERT_EQ(::truncate(sparse.c_str(), off_t{2} << 30), 0);
  const auto [bigCode, bigErr] = Tool(dir, "info '" + sparse + "'");
  EXPECT_EQ(bigCode, 1);
  EXPECT_NE(bigErr.find("larger than 68157440 bytes"), std::string::npos) << bigErr;
}

TEST_F(HostileInputs, EmbeddedCvtLengthWords) {
  struct {
    uint32_t length;
    const char* failure;
  } cases[] = {
      {0, "Get CVT Length fail !"},
      {1, "Get CVT Length fail !"},
      {39, "Get CVT Length fail !"},
      {40, "Get CVT Length fail !"},
      {kCvtBufferCapacity, "Get CVT Length fail !"},  // past the bytes present
  };
  // Lengths from 0 to 40 and one equal to the whole buffer all fail with the same text.
  for (const auto& k : cases) {
    std::vector<uint8_t> area(kCvtBufferCapacity, 0);
    // The area starts with the big-endian length word, followed by the name at offset 4.
    PutBe32ForTest(area, k.length);
    std::memcpy(area.data() + 4, "Philips", 7);
    TFirmwareState state;
    test::StartTrackingAllocations();
    EXPECT_EQ(EmbeddedLoadText(LoadEmbeddedFirmware(state, SEmbeddedData{area, {}, {}})), std::string(k.failure))
        << k.length;
    EXPECT_LE(test::LargestAllocationSinceStart(), kAllocationLimit);
    // A failed load leaves no current image behind.
    EXPECT_FALSE(state.CurrentFirmware.image);
  }
}

TEST_F(HostileInputs, ParameterTextsWithoutEnd) {
  // A whole buffer of text without a zero byte, in lines of 100000 characters.
  std::string text = "[Main]\r\nProgramName=";
  while (text.size() < kParameterBufferCapacity) text += std::string(100000, 'x') + "\r\n";
  // Cut to capacity, the buffer ends mid-line with no zero byte.
  text.resize(kParameterBufferCapacity);
  std::vector<uint8_t> buffer(text.begin(), text.end());
  SParameter p;
  ReadParameters(p, buffer);
  // ProgramName takes its line of 100000 x's and stops at the CR LF.
  EXPECT_EQ(p.Main.ProgramName.size(), 100000u);
  EXPECT_TRUE(p.OtherSettings.CheckSum);  // every other key at its missing-key value
}

}  // namespace
}  // namespace yfs
