/*
 * Tests the simulated-drive file reader: ParseDriveText turns [Drive N] sections into
 * SSimDriveConfig entries, LoadDriveFile reads them from disk, and DriveFileKeys lists the keys it
 * takes. The tests check each key's parsed value and the defaults of a sparse section, the text
 * each malformed input is refused with, the message for an unreadable file, and that the README's
 * key table matches DriveFileKeys.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "sim/drive_file.h"

namespace yfs {
namespace {

TEST(DriveFile, ReadsEveryKey) {
  const std::string text =
      "[Drive 1]\nVendor=OTHER\nMaker=0\n"
      "[Drive 0]\r\nVendor=YARO\r\nProduct=DVDRW  X\r\nRevision=1.1 \r\nDateCode=060512\r\nHardwareID=B7\r\n"
      "Family=MTK3\r\nRomSize=0x200000\r\nRomFile=rom0.bin\r\nPreserve=0x1000:16,0x20000:0x100\r\n"
      "Disc=1\r\nTrayOpen=1\r\nTakeDiscAfterEjects=0\r\nReadyPolls=3\r\nBusyPolls=4\r\n"
      "FailCommand=7\r\nFailSense=02/3a/01\r\nFailOpcode=0x5A\r\nCorruptOffset=0\r\nNeverReady=1\r\nHangCommand=9\r\n";
  std::string error;
  // The directory prefixes a relative RomFile, giving "/tmp/sims/rom0.bin".
  const auto drives = ParseDriveText(text, "/tmp/sims", error);
  ASSERT_TRUE(drives) << error;
  ASSERT_EQ(drives->size(), 2u);
  const SSimDriveConfig& d = (*drives)[0];
  EXPECT_EQ(d.vendor, "YARO");
  EXPECT_EQ(d.product, "DVDRW  X");
  // Inner and trailing blanks of identity texts are kept as written.
  EXPECT_EQ(d.revision, "1.1 ");
  EXPECT_EQ(d.dateCode, "060512");
  EXPECT_EQ(d.hardwareId, "B7");
  EXPECT_EQ(d.family, EFamily::Mtk3);
  EXPECT_EQ(d.romSize, 0x200000u);
  EXPECT_EQ(d.romFile, "/tmp/sims/rom0.bin");
  ASSERT_EQ(d.preserve.size(), 2u);
  EXPECT_EQ(d.preserve[1].address, 0x20000u);
  EXPECT_EQ(d.preserve[1].length, 0x100u);
  EXPECT_TRUE(d.disc);
  EXPECT_TRUE(d.trayOpen);
  EXPECT_EQ(d.takeDiscAfterEjects, 0u);
  EXPECT_EQ(d.readyPolls, 3u);
  EXPECT_EQ(d.busyPolls, 4u);
  EXPECT_EQ(d.failCommand, 7u);
  // FailSense is read as hexadecimal KEY/ASC/ASCQ: "02/3a/01" gives 2, 0x3A and 1.
  EXPECT_EQ(d.failSense.key, 2);
  EXPECT_EQ(d.failSense.asc, 0x3A);
  EXPECT_EQ(d.failSense.ascq, 1);
  EXPECT_EQ(d.failOpcode, 0x5A);
  EXPECT_EQ(d.corruptOffset, 0u);
  EXPECT_TRUE(d.neverReady);
  EXPECT_EQ(d.hangCommand, 9u);
  // Defaults.
  const SSimDriveConfig& o = (*drives)[1];
  EXPECT_EQ(o.vendor, "OTHER");
  EXPECT_FALSE(o.maker);
  EXPECT_EQ(o.product, "SIMULATED DRIVE");
  EXPECT_EQ(o.family, EFamily::Mtk);
  EXPECT_EQ(o.romSize, 1048576u);
  EXPECT_EQ(o.takeDiscAfterEjects, 1u);
  EXPECT_EQ(o.busyPolls, 2u);
  // Unset, these two compare false, while an explicit CorruptOffset=0 compares equal to 0.
  EXPECT_FALSE(o.failOpcode);
  EXPECT_FALSE(o.corruptOffset);
}

TEST(DriveFile, MalformedTextsAreRefusedWithAReason) {
  struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[Drive 0]\nRomSize=lots\n", "[Drive 0] RomSize: not a number: 'lots'"},
      {"[Drive 0]\nVendr=X\n", "[Drive 0]: unknown line 'Vendr=X'"},
      {"[Drive 0]\nFamily=MTK9\n", "[Drive 0] Family: must be MTK, MTK3, MTK5, ALI or CVT: 'MTK9'"},
      {"[Drive 1]\n", "drive sections must be numbered 0, 1, 2, ... without gaps; [Drive 1] is out of order"},
      {"[Drive 0]\n[Drive 0]\n", "section [Drive 0] appears twice"},
      {"[Drives]\n", "unknown section '[Drives]' (expected [Drive N])"},
      {"[Drive 0]\nVendor=NINECHARS\n", "[Drive 0]: an identity text is longer than its field"},
      {"[Drive 0]\nFailSense=5/24\n", "[Drive 0] FailSense: expected KEY/ASC/ASCQ in hexadecimal: '5/24'"},
      {"[Drive 0]\nPreserve=0x10\n", "[Drive 0] Preserve: expected ADDRESS:LENGTH[,ADDRESS:LENGTH...]: '0x10'"},
      {"[Drive 0]\nRomSize=0x7FFFFFFF\n", "[Drive 0] RomSize: must be 1 to 67108864"},
      {"[Drive 0]\nFailCommand=99999999999\n", "not a number"},
      {"[Drive 0]\nFailOpcode=0x100\n", "must be one byte"},
  };
  // The expected text need only appear somewhere in the error, so the last two cases check a
  // fragment.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseDriveText(c.text, ".", error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(DriveFile, UnreadableFileIsNamed) {
  std::string error;
  EXPECT_FALSE(LoadDriveFile("/nonexistent/drives.ini", error));
  EXPECT_EQ(error, "/nonexistent/drives.ini: cannot be read");
}

// The README's table of drive-file keys names exactly the keys the reader takes.
TEST(DriveFile, TheReadmeListsEveryKeyAndNoOther) {
  std::ifstream readme(YFS_README);
  ASSERT_TRUE(readme) << YFS_README;
  std::set<std::string> listed;
  bool inSection = false;
  for (std::string line; std::getline(readme, line);) {
    // Every "## " heading starts a new section, and only table rows under "## The simulated drive"
    // are read.
    if (line.rfind("## ", 0) == 0) inSection = line == "## The simulated drive";
    if (!inSection || line.rfind("| `", 0) != 0) continue;
    // The first cell runs from after the leading "| " up to the next " |".
    const std::string first = line.substr(2, line.find(" |", 2) - 2);
    // Each backtick pair in the cell yields one key, and the next search starts past the closing
    // backtick; "`Vendor`, `Product`" yields Vendor and Product.
    for (size_t at = first.find('`'); at != std::string::npos; at = first.find('`', first.find('`', at + 1) + 1)) {
      const size_t end = first.find('`', at + 1);
      listed.insert(first.substr(at + 1, end - at - 1));
    }
  }
  const auto keys = DriveFileKeys();
  // Comparing sets ignores order and repeated names.
  EXPECT_EQ(listed, std::set<std::string>(keys.begin(), keys.end()));
}

}  // namespace
}  // namespace yfs
