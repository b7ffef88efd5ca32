/*
 * Tests ReadParameters on zero-padded text buffers: an all-zero buffer yields the built-in default
 * lines, while any text replaces them whole, so keys it lacks take their missing-key values rather
 * than the defaults. Further tests cover a text that fills the buffer with no zero byte, and
 * WriteDefaultParameterFile, whose 765-byte output must read back like the built-in lines and
 * match a stored copy byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "parameters/parameters.h"

namespace yfs {
namespace {

// Copies text to the start of a zero-filled buffer of capacity bytes, 4096 unless given; the zeros
// after the text end it.
std::vector<uint8_t> Buffer(const std::string& text, size_t capacity = 4096) {
  std::vector<uint8_t> b(capacity, 0);
  std::copy(text.begin(), text.end(), b.begin());
  return b;
}

TEST(Parameters, EmptyBufferTakesTheDefaultLines) {
  ASSERT_EQ(DefaultParameterLines().size(), 59u);
  SParameter p;
  const auto empty = Buffer("");
  ReadParameters(p, empty);
  EXPECT_FALSE(p.Main.Updater);
  EXPECT_EQ(p.Main.ProgramName, "Yaro Flash YFS3 Utility");
  EXPECT_FALSE(p.OtherSettings.CheckSum);
  EXPECT_FALSE(p.OtherSettings.HardwareID);
  EXPECT_FALSE(p.ArgumentDefault.d);
  EXPECT_TRUE(p.ArgumentEnabled.g);
  EXPECT_TRUE(p.OtherSettings.ImmediateAtapi);
  EXPECT_TRUE(p.ArgumentDefault.Disable98AutoInsertNotification);
  EXPECT_TRUE(p.ArgumentEnabled.Disable98AutoInsertNotification);
  EXPECT_EQ(p.ArgumentDefault.n, -1);
  EXPECT_EQ(p.ArgumentDefault.a, 1);
  EXPECT_TRUE(p.OtherSettings.Verify);
  // The default model names keep their trailing spaces.
  EXPECT_EQ(p.AvailableModelNames, (TLineList{"YARO    KVD-M227Q4      ", "YARO    ZTP-5081        "}));
  EXPECT_EQ(p.Title.size(), 2u);
  EXPECT_EQ(p.Title[0].substr(0, 10), "       -- ");
  EXPECT_TRUE(p.FlashHelp.empty());
}

TEST(Parameters, ABufferTextReplacesTheDefaultsWhole) {
  SParameter p;
  ReadParameters(p, Buffer("[Main]\r\nUpdater=1\r\n"));
  EXPECT_TRUE(p.Main.Updater);
  // Updater=1 is the buffer's only key, yet ShowCaption, CheckSum, HardwareID and d come out true
  // and g false: keys the text lacks take their missing-key values, which differ from the defaults
  // above in several keys.
  EXPECT_TRUE(p.Main.ShowCaption);
  EXPECT_TRUE(p.OtherSettings.CheckSum);
  EXPECT_TRUE(p.OtherSettings.HardwareID);
  EXPECT_TRUE(p.ArgumentDefault.d);
  EXPECT_FALSE(p.ArgumentEnabled.g);
  EXPECT_FALSE(p.OtherSettings.ImmediateAtapi);
  EXPECT_FALSE(p.ArgumentDefault.Disable98AutoInsertNotification);
  EXPECT_TRUE(p.ArgumentEnabled.Disable98AutoInsertNotification);
  EXPECT_TRUE(p.AvailableModelNames.empty());
  EXPECT_TRUE(p.Title.empty());

  ReadParameters(p, Buffer("[Argument default value]\r\nn=-1\r\n[Other settings]\r\nErasePadChar=300\r\n"
                           "[AvailableModelNames]\r\nYARO    ZTP-5081        \r\nYARO    ZTP-5081\r\n"));
  EXPECT_EQ(p.ArgumentDefault.n, -1);
  // ErasePadChar keeps 300 only to a byte: 300 - 256 = 44.
  EXPECT_EQ(p.OtherSettings.ErasePadChar, 44);
  // Model names keep their trailing spaces, so the two lines stay distinct.
  EXPECT_EQ(p.AvailableModelNames, (TLineList{"YARO    ZTP-5081        ", "YARO    ZTP-5081"}));
}

TEST(Parameters, TextThatFillsTheWholeBuffer) {
  std::string text = "[Main]\r\nProgramName=";
  text += std::string(4096 - text.size(), 'x');
  const auto full = Buffer(text);
  ASSERT_EQ(full.size(), 4096u);
  SParameter p;
  ReadParameters(p, full);
  // The value runs to the end of the buffer: 4096 less the 20 bytes of "[Main]\r\nProgramName=" (6
  // + 2 + 12).
  EXPECT_EQ(p.Main.ProgramName.size(), 4096u - 20);
}

TEST(Parameters, DefaultFileIs765BytesAndReadsBackTheSame) {
  // The process id keeps directories of parallel runs apart.
  const auto dir = std::filesystem::temp_directory_path() / ("yfs-params-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "default.ini").string();
  ASSERT_TRUE(WriteDefaultParameterFile(path));
  EXPECT_EQ(GetFileLength(path), 765);
  std::vector<uint8_t> buffer(2048, 0);
  // The 2048-byte buffer stays zero past the 765 bytes read, so the text ends there.
  ASSERT_TRUE(ReadFileBinary(path, 765, buffer.data()));
  SParameter fromFile, builtIn;
  ReadParameters(fromFile, buffer);
  // Empty input gives the built-in lines, the reference for the file read back.
  ReadParameters(builtIn, {});
  EXPECT_EQ(fromFile.AvailableModelNames, builtIn.AvailableModelNames);
  EXPECT_EQ(fromFile.Title, builtIn.Title);
  EXPECT_EQ(fromFile.OtherSettings.ImmediateAtapi, builtIn.OtherSettings.ImmediateAtapi);
  EXPECT_EQ(fromFile.ArgumentEnabled.g, builtIn.ArgumentEnabled.g);
  EXPECT_EQ(fromFile.ArgumentDefault.n, builtIn.ArgumentDefault.n);
  // Byte for byte the file a packager starts from, kept apart from the code's own table so that
  // a typo of the same length in a key cannot pass.
  std::vector<uint8_t> written(765), expected(765);
  ASSERT_TRUE(ReadFileBinary(path, 765, written.data()));
  const std::string golden = YFS_TEST_DATA "/default-parameters.ini";
  ASSERT_EQ(GetFileLength(golden), 765);
  ASSERT_TRUE(ReadFileBinary(golden, 765, expected.data()));
  EXPECT_EQ(std::string(written.begin(), written.end()), std::string(expected.begin(), expected.end()));
  // A path inside a missing directory makes the write fail.
  EXPECT_FALSE(WriteDefaultParameterFile((dir / "no/such/dir/x.ini").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace yfs
