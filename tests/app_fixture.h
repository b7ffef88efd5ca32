#pragma once
// The application over simulated drives: a fake view and platform, a virtual clock, firmware
// with a real identity, and the parameter text and embedded areas start-up reads.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/mainflash.h"
#include "fake_app.h"
#include "firmware/firmware.h"
#include "firmware/yfs_writer.h"
#include "sim_rig.h"

namespace yfs::test {

// An image that answers as the given drive: an inquiry template with "HW" in front and a
// vendor identity record.
inline FirmwareImage IdentityImage(size_t size, const std::string& model24, const std::string& version,
                                   const std::string& hw, uint8_t seed = 1) {
  FirmwareImage image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
  const size_t t = 0x400;
  const uint8_t head[3] = {0x05, 0x80, 0x00};
  std::memcpy(&image[t - 4], "HW", 2);
  std::memcpy(&image[t - 2], hw.data(), 2);
  std::memcpy(&image[t], head, 3);
  std::memcpy(&image[t + 8], model24.data(), 24);
  std::memcpy(&image[t + 32], version.data(), 4);
  std::memcpy(&image[0x800], "YARO", 4);
  std::memcpy(&image[0x810], "HW", 2);
  std::memcpy(&image[0x812], hw.data(), 2);
  // The MTK whole-image way never writes the last two bytes of a 64 KiB bank.
  for (size_t b = 65534; b < size; b += 65536) image[b] = image[b + 1 < size ? b + 1 : b] = 0;
  return image;
}

inline std::vector<uint8_t> Container(const FirmwareImage& image, uint8_t atapiFlashType,
                                      std::vector<SYFSReserveBlock> reserved = {}) {
  SPackOptions o;
  o.atapiFlashType = atapiFlashType;
  o.reserved = std::move(reserved);
  o.stride = 0x8000;  // not 65536: the MTK methods then send the image whole
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(PackYFS(image.data(), image.size(), o, out, error)) << error;
  return out;
}

inline SSimDriveConfig DriveLike(const std::string& vendor, const std::string& product, const std::string& hw,
                                 EFamily family = EFamily::Mtk) {
  SSimDriveConfig c;
  c.vendor = vendor;
  c.product = product;
  c.hardwareId = hw;
  c.revision = "1.00";
  c.family = family;
  c.romSize = 4 * 65536;
  return c;
}

class AppFixture : public ::testing::Test, protected SSimRig, protected SStartupAreas {
 protected:
  AppFixture()
      : dir(std::filesystem::temp_directory_path() / ("yfs-app-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        platform(dir / "store") {
    std::filesystem::create_directories(dir / "store");
  }
  ~AppFixture() override { std::filesystem::remove_all(dir); }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto path = dir / name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path.string();
  }

  // Program initialisation and the window's creation.
  TMainForm& Start(uint32_t platformId = kPlatformNT) {
    form.reset();
    Bind(platformId);
    form = std::make_unique<TMainForm>(*atapi, view, platform, Startup(), "yfsflash");
    form->FormCreate();
    for (size_t i = 0; i < adapter.DriveCount(); ++i) adapter.Drive(i).ClearLog();
    return *form;
  }

  std::filesystem::path dir;
  FakeView view;
  FakePlatform platform;
  std::unique_ptr<TMainForm> form;
};

constexpr const char* kModel = "YARO    DVDRW YR-1633S  ";

}  // namespace yfs::test
