/*
 * Tests the text and file helpers that parameter files pass through. SplitLines and JoinLines
 * convert between raw bytes and a line list, with CR LF as the only separator. The Get*Value
 * lookups read a key from such a list, and GetSectionLines returns a section's body. The lookup
 * cases pin down loose matching rules, so a change that tightens them shows here first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "parameters/paramtext.h"

namespace yfs {
namespace {

// The list is seeded with "stale", so each expectation also proves that SplitLines replaces its
// output rather than appending to it.
TLineList Split(const std::string& text) {
  TLineList lines{"stale"};
  SplitLines(text.data(), text.size(), lines);
  return lines;
}

TEST(SplitLines, OnlyCrLfEndsALine) {
  EXPECT_EQ(Split("[Main]\r\nUpdater=1\r\n"), (TLineList{"[Main]", "Updater=1"}));
  // An empty line between two CR LF pairs stays as its own entry. Trailing text without a CR LF
  // still becomes a last line.
  EXPECT_EQ(Split("a\r\n\r\nb"), (TLineList{"a", "", "b"}));
  // Empty input gives no lines at all, not one empty line.
  EXPECT_EQ(Split(""), TLineList{});
  EXPECT_EQ(Split("a\nb"), TLineList{"a\nb"});
  EXPECT_EQ(Split("a\rb\r"), TLineList{"a\rb\r"});
  // The length is passed explicitly, so an embedded NUL stays inside the line instead of ending
  // it.
  EXPECT_EQ(Split(std::string("x\0y\r\n", 5)), TLineList{std::string("x\0y", 3)});
}

TEST(JoinLines, EveryLineEndsWithCrLf) {
  EXPECT_EQ(JoinLines({"a", "bc"}), "a\r\nbc\r\n");
  // Even an empty line gets its CR LF.
  EXPECT_EQ(JoinLines({""}), "\r\n");
  EXPECT_EQ(JoinLines({}), "");
}

TEST(Lookups, PrefixMatchesFromTheSectionHeaderOn) {
  // The value is what follows the key, less one more character of any kind. For example,
  // "VersionX=3" minus "Version" (7 characters) and one more leaves "=3", and "Verify = 1" leaves
  // "= 1".
  const TLineList lines{"Early=7", "[Main] comment", "Verify = 1", "VersionX=3", "[Other]", "Late=5", " [Main]"};
  EXPECT_EQ(GetIntValue(lines, "Main", "Late", 0), 5);            // lookups run on past the next header
  EXPECT_EQ(GetIntValue(lines, "Main", "Early", -9), -9);         // before the header: not found
  EXPECT_EQ(GetStringValue(lines, "Main", "Version", ""), "=3");  // VersionX begins with the key
  EXPECT_EQ(GetStringValue(lines, "Main", "Verify", "d"), "= 1");
  // "= 1" has no leading digits, so the result is 0, not the default 4. The default only covers a
  // missing key.
  EXPECT_EQ(GetIntValue(lines, "Main", "Verify", 4), 0);  // the value begins with "="
  EXPECT_EQ(GetIntValue(lines, "main", "Late", 2), 2);    // case matters
  EXPECT_EQ(GetStringValue(lines, "Missing", "Late", "d"), "d");
  EXPECT_TRUE(GetBoolValue(lines, "Main", "Absent", true));  // a missing key gives the default
}

// A present key with an empty, absent or non-numeric value gives 0 instead of the default 55.
// Leading blanks and a plus sign are accepted, conversion stops at the first non-digit, and
// out-of-range values clamp to the int32 limits. Each case with a nonzero value expects the flag
// true, and each zero expects false.
TEST(Lookups, DecimalConversion) {
  struct {
    const char* line;
    int32_t value;
    bool flag;
  } cases[] = {
      {"n=-1", -1, true},
      {"n=100", 100, true},
      {"n=", 0, false},
      {"n", 0, false},
      {"n=12abc", 12, true},
      {"n=  +7", 7, true},
      {"n=word", 0, false},
      {"n=2", 2, true},
      {"n=99999999999", INT32_MAX, true},
      {"n=-99999999999", INT32_MIN, true},
  };
  for (const auto& c : cases) {
    const TLineList lines{"[S]", c.line};
    EXPECT_EQ(GetIntValue(lines, "S", "n", 55), c.value) << c.line;
    EXPECT_EQ(GetBoolValue(lines, "S", "n", !c.flag), c.flag) << c.line;
  }
}

TEST(Lookups, SectionLines) {
  // Unlike the key lookups, a section's lines stop at the next header. Blank lines are kept,
  // including a trailing one, and [B] is empty because [C] follows it at once.
  const TLineList lines{"[A]", "x", "", "[B]", "[C]", "y", "", "z", ""};
  EXPECT_EQ(GetSectionLines(lines, "A"), (TLineList{"x", ""}));
  EXPECT_EQ(GetSectionLines(lines, "B"), TLineList{});
  EXPECT_EQ(GetSectionLines(lines, "C"), (TLineList{"y", "", "z", ""}));
  EXPECT_EQ(GetSectionLines(lines, "D"), TLineList{});
}

class FileHelpers : public ::testing::Test {
 protected:
  FileHelpers() {
    // The directory name carries the process id, so concurrent test processes never share files;
    // the destructor removes the whole tree.
    dir = std::filesystem::temp_directory_path() / ("yfs-paramtext-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~FileHelpers() override { std::filesystem::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  std::filesystem::path dir;
};

TEST_F(FileHelpers, TextFileRoundTrip) {
  // 7 bytes is "a\r\n" (3) plus "bc\r\n" (4): WriteTextFile returns the byte count written.
  EXPECT_EQ(WriteTextFile(Path("t.ini"), {"a", "bc"}), 7);
  EXPECT_EQ(GetFileLength(Path("t.ini")), 7);
  char buffer[16] = {};
  // Asking for 16 bytes from a 7-byte file still succeeds.
  EXPECT_TRUE(ReadFileBinary(Path("t.ini"), 16, buffer));  // a shorter file gives fewer bytes
  EXPECT_EQ(std::string(buffer, 7), "a\r\nbc\r\n");
}

TEST_F(FileHelpers, FailuresAreReported) {
  // A missing file reports length 0, the same as the empty file below, so a length of 0 alone
  // cannot tell the two apart.
  EXPECT_EQ(GetFileLength(Path("missing")), 0);
  char buffer[4];
  EXPECT_FALSE(ReadFileBinary(Path("missing"), 4, buffer));
  EXPECT_FALSE(WriteFileBinary(Path("no/such/dir/f"), "x", 1));
  EXPECT_EQ(WriteTextFile(Path("no/such/dir/f"), {"a"}), 0);
  // A zero-length write with a null buffer succeeds and creates the file.
  EXPECT_TRUE(WriteFileBinary(Path("empty"), nullptr, 0));
  EXPECT_EQ(GetFileLength(Path("empty")), 0);
  // A write that fails after the open is a failure too.
  if (std::filesystem::exists("/dev/full")) {
    // /dev/full opens normally but rejects every write, which exercises the failure after a
    // successful open.
    EXPECT_FALSE(WriteFileBinary("/dev/full", "x", 1));
  }
}

}  // namespace
}  // namespace yfs
