// Every place that takes a container decides its kind as the reader does, and takes every
// container the reader reads.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "container_builder.h"
#include "firmware/buffer.h"
#include "firmware/container_load.h"
#include "flash_rig.h"
#include "tool_runner.h"

namespace yfs {
namespace {

using ContainerKinds = test::AppFixture;

// A CVT container that already carries its length word, handed over as a file.
std::vector<uint8_t> WrappedCvt(const FirmwareImage& image) {
  std::vector<uint8_t> file(36, 0);
  std::memcpy(file.data(), "Philips WRAPPED", 15);
  file.insert(file.end(), image.begin(), image.end());
  file.insert(file.end(), {0x12, 0x34, 0x00, 0x07});
  return WrapCvtFile(file.data(), static_cast<uint32_t>(file.size()));
}

TEST_F(ContainerKinds, AWrappedCvtContainerIsCvtEverywhere) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7", EFamily::Cvt));
  const auto image = test::IdentityImage(3 * 16384 - 40, test::kModel, "1.10", "B7");
  const std::string path = WriteFile("wrapped.yfs", WrappedCvt(image));
  WriteFile("drives.ini", {'[', 'D', 'r', 'i', 'v', 'e', ' ', '0', ']', '\n'});

  // The window writes it with the CVT method, not with a flash type some earlier container left.
  TMainForm& f = Start();
  f.Firmware.CurrentFirmware.param.AtapiFlashType = 4;
  ASSERT_TRUE(f.LoadFile(path)) << view.errors[0];
  EXPECT_TRUE(f.Firmware.CvtLoaded);
  EXPECT_EQ(view.edits[EEdit::Edit1], "Philips WRAPPED");
  f.BitBtn2Click();
  EXPECT_EQ(f.LastRun(), ERunOutcome::Completed);
  EXPECT_TRUE(test::RomMatches(adapter.Drive(0).Rom(), image, {}));

  const auto info = test::RunTool(dir, "info --json '" + path + "'");
  EXPECT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("\"kind\": \"cvt\""), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"cvt_name\": \"Philips WRAPPED\""), std::string::npos) << info.out;

  // The updater would not use it from a YFS buffer: packaging says so instead of writing it.
  const std::string exe = (dir / "probe").string();
  const auto package = test::RunTool(dir, "package '" YFSTOOL_EXECUTABLE "' -o '" + exe + "' --yfs '" + path + "'");
  EXPECT_EQ(package.code, 1);
  EXPECT_NE(package.err.find("a CVT file or container goes with --cvt"), std::string::npos) << package.err;
  EXPECT_FALSE(std::filesystem::exists(exe));
}

// The largest image the reader takes, with its header in front, loads from a file.
TEST_F(ContainerKinds, TheLargestContainerLoads) {
  Add(test::DriveLike("YARO", "DVDRW YR-1633S", "B7"));
  std::vector<uint8_t> image(kMaxImageLength, 0x11);
  SPackOptions o;
  o.stride = 0x10000;
  std::vector<uint8_t> container;
  std::string error;
  ASSERT_TRUE(PackYFS(image.data(), image.size(), o, container, error)) << error;
  ASSERT_GT(container.size(), kMaxImageLength);
  const std::string path = WriteFile("largest.yfs", container);
  container.clear();
  Params("[Other settings]\r\nCheckSum=0\r\nHardwareID=0\r\nModelName=0\r\n");
  TMainForm& f = Start();
  EXPECT_TRUE(f.LoadFile(path)) << (view.errors.empty() ? "" : view.errors[0]);
  EXPECT_EQ(f.Firmware.CurrentFirmware.image->size(), kMaxImageLength);
  WriteFile("drives.ini", {'[', 'D', 'r', 'i', 'v', 'e', ' ', '0', ']', '\n'});
  const auto info = test::RunTool(dir, "info '" + path + "'");
  EXPECT_EQ(info.code, 0) << info.err;
}

// What the preview shows is what packaging stores: LF-only line ends count as line ends.
TEST_F(ContainerKinds, ParameterPreviewReadsLfOnlyTexts) {
  WriteFile("drives.ini", {'[', 'D', 'r', 'i', 'v', 'e', ' ', '0', ']', '\n'});
  const std::string text = "[Main]\nUpdater=1\n[Other settings]\nCheckSum=0\nModelName=1\n";
  const std::string path = WriteFile("lf.ini", std::vector<uint8_t>(text.begin(), text.end()));
  const auto show = test::RunTool(dir, "params show '" + path + "'");
  ASSERT_EQ(show.code, 0) << show.err;
  EXPECT_NE(show.out.find("Updater=1\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("CheckSum=0\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("ModelName=1\n"), std::string::npos) << show.out;
}

// The one loader of the window and the tool: which outcome each kind of file gets, and that the
// window's boxes follow it.
TEST_F(ContainerKinds, TheLoaderTellsNoImageFromUnreadable) {
  const auto image = test::IdentityImage(3 * 16384 - 40, test::kModel, "1.10", "B7");
  std::vector<uint8_t> cvtFile = WrappedCvt(image);
  cvtFile.erase(cvtFile.begin(), cvtFile.begin() + 4);  // without the length word: a CVT file
  std::vector<uint8_t> noMagic = test::V3Container(test::SV3{}, {test::Pattern(100, 1)});
  noMagic[0] = 'X';
  std::vector<uint8_t> shortCvt(cvtFile.begin(), cvtFile.begin() + 40);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    EContainerLoad outcome;
    bool cvt;
    const char* box;
  } cases[] = {
      {"YFS", test::V3Container(test::SV3{}, {test::Pattern(100, 1)}), EContainerLoad::kLoaded, false, nullptr},
      {"CVT file", cvtFile, EContainerLoad::kLoaded, true, nullptr},
      {"CVT container", WrappedCvt(image), EContainerLoad::kLoaded, true, nullptr},
      {"CVT file of 40 bytes", shortCvt, EContainerLoad::kNoImage, true, "GetYFSLength"},
      {"no magic", noMagic, EContainerLoad::kUnreadable, false, "No YFS inside !"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, EContainerLoad::kNoImage, false, "GetYFSLength"},
  };
  TMainForm& f = Start();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SLoadedContainer loaded;
    std::string why;
    EXPECT_EQ(LoadContainer(k.bytes, loaded, why), k.outcome);
    EXPECT_EQ(loaded.cvt, k.cvt);
    EXPECT_EQ(why.empty(), k.outcome == EContainerLoad::kLoaded) << why;
    if (k.outcome == EContainerLoad::kLoaded) {
      EXPECT_FALSE(loaded.image.empty());
    }

    view.errors.clear();
    const bool windowLoaded = f.LoadFile(WriteFile("k.bin", k.bytes));
    if (k.box) {
      EXPECT_FALSE(windowLoaded);
      ASSERT_EQ(view.errors.size(), 1u);
      EXPECT_EQ(view.errors[0], k.box);
    } else {
      // Loaded; the matching may still refuse it for the drive.
      EXPECT_TRUE(windowLoaded || view.errors.size() == 1u);
    }
  }
}

}  // namespace
}  // namespace yfs
