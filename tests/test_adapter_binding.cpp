/*
 * Checks how BindAdapterLayer picks an adapter layer. A drive description file binds the
 * simulator. A broken file binds nothing and reports the faulty key on err. A platform id outside
 * the NT family reports the missing library on out. Each test builds a TAtapiImp over the returned
 * layer and checks how many drives it scans.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/adapter_binding.h"
#include "drive/winfunc.h"

namespace yfs {
namespace {

class AdapterBinding : public ::testing::Test {
 protected:
  AdapterBinding() {
    // The process id in the name keeps parallel test processes out of each other's directory, and
    // the destructor removes it whole.
    dir = std::filesystem::temp_directory_path() / ("yfs-binding-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~AdapterBinding() override { std::filesystem::remove_all(dir); }
  std::string Write(const char* name, const std::string& text) {
    std::ofstream((dir / name).string(), std::ios::binary) << text;
    return (dir / name).string();
  }
  std::filesystem::path dir;
  TVirtualClock clock;
  std::ostringstream out, err;
};

TEST_F(AdapterBinding, DriveFileBindsTheSimulatorAndCreatesItsRom) {
  const std::string file = Write("drives.ini", "[Drive 0]\nProduct=FROM FILE\nRomSize=4096\nRomFile=rom.bin\n");
  auto runtime = BindAdapterLayer(clock, QueryOsVersion(), file, out, err);
  ASSERT_TRUE(runtime->Simulated());
  TAtapiImp atapi(runtime->layer, clock, QueryOsVersion());
  ASSERT_EQ(atapi.DriveCount(), 1);
  // The model name is an eight-character vendor field followed by the product padded to sixteen,
  // 24 characters in all.
  EXPECT_EQ(GetDriveModelName(atapi, 0), "YARO    FROM FILE       ");
  EXPECT_EQ(runtime->DeviceName(atapi.Device(0)), "sim:0");
  // rom.bin did not exist beforehand, so binding created it at exactly RomSize bytes.
  EXPECT_EQ(std::filesystem::file_size(dir / "rom.bin"), 4096u);
  EXPECT_TRUE(out.str().empty());
  EXPECT_TRUE(err.str().empty());
}

TEST_F(AdapterBinding, BrokenDriveFileBindsNothing) {
  const std::string file = Write("bad.ini", "[Drive 0]\nFamily=Z80\n");
  auto runtime = BindAdapterLayer(clock, QueryOsVersion(), file, out, err);
  EXPECT_FALSE(runtime->layer.Bound());
  EXPECT_FALSE(runtime->passThrough);  // no real drive is scanned in its place
  // The message is built from the prefix, the file path, the section and the key that could not be
  // used.
  EXPECT_NE(err.str().find("YFSFLASH_SIMULATE: " + file + ": [Drive 0] Family"), std::string::npos);
  TAtapiImp atapi(runtime->layer, clock);
  EXPECT_EQ(atapi.DriveCount(), 0);
}

TEST_F(AdapterBinding, OtherPlatformFamilyReportsTheMissingLibrary) {
  auto runtime = BindAdapterLayer(clock, SOsVersionInfo{1}, "", out, err);
  EXPECT_FALSE(runtime->layer.Bound());
  EXPECT_EQ(out.str(), "WNASPI32.DLL not found\n");
  TAtapiImp atapi(runtime->layer, clock, SOsVersionInfo{1});
  EXPECT_FALSE(atapi.IsNtFamily());
  // The host query itself reports the NT family, which is why the other tests pass it.
  EXPECT_TRUE(QueryOsVersion().platformId == kPlatformNT);
}

}  // namespace
}  // namespace yfs
