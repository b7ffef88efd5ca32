/*
 * Checks the firmware container reader and writer. Containers built by the test helpers come in
 * old header versions, version 3 and CVT form. Each is measured with GetYFSLength, given a
 * zero-filled image sized by ImageLengthFor, and read by ReadYFS into that image and an
 * SYFSParameter. The reader tests pin where banks land, how the scramble byte is read per version,
 * which header facts are parsed, and that a refused container leaves both outputs untouched. The
 * writer tests check that what PackYFS and PackCvtFile write reads back to the same image and
 * facts, on fixed cases and on seeded random inputs.
 */
#include <gtest/gtest.h>

#include <random>

#include "container_builder.h"
#include "firmware/descramble.h"
#include "firmware/firmware.h"
#include "firmware/yfs.h"
#include "firmware/yfs_writer.h"

namespace yfs {
namespace {

using test::Pattern;

struct SRead {
  bool ok;
  SYFSParameter param;
  FirmwareImage image;
};

// Reads a container the way a caller would: measure it, size the image from that measure, and
// zero-fill it so bytes no bank supplies read as 0, then read. The start parameter lets a test
// feed in the fields left by an earlier read.
SRead Read(const std::vector<uint8_t>& c, SYFSParameter start = {}) {
  const uint32_t measured = GetYFSLength(c.data(), c.size());
  SRead r{false, std::move(start), FirmwareImage(ImageLengthFor(c.data(), c.size(), measured), 0)};
  r.ok = ReadYFS(c.data(), c.size(), r.param, r.image.data(), r.image.size());
  return r;
}

TEST(YfsReader, OldVersionsPlaceBanksAt64KiBWithTheDataAt64Or112) {
  for (size_t banks : {8u, 9u}) {
    std::vector<std::vector<uint8_t>> stored;
    for (size_t i = 0; i < banks; ++i) stored.push_back(Pattern(100 + i, uint8_t(i)));
    const auto c = test::OldContainer('1', 0, 0xBEEF, stored);
    // The container is the header plus the stored bank bytes with no padding: with 8 banks the
    // data starts at 64, with 9 banks at 112.
    EXPECT_EQ(
        c.size(), (banks == 8 ? 64u : 112u) + [&] {
          size_t s = 0;
          for (auto& b : stored) s += b.size();
          return s;
        }());
    // Each old bank takes a full 64 KiB in the image however few bytes it stores, so 9 banks
    // measure 589824.
    EXPECT_EQ(GetYFSLength(c.data(), c.size()), banks * 65536);
    auto r = Read(c);
    ASSERT_TRUE(r.ok) << banks;
    for (size_t i = 0; i < banks; ++i) {
      EXPECT_TRUE(std::equal(stored[i].begin(), stored[i].end(), r.image.begin() + i * 65536)) << i;
      EXPECT_EQ(r.image[i * 65536 + stored[i].size()], 0);
    }
    EXPECT_EQ(r.param.HeaderCheckSum, 0xBEEF);
    EXPECT_EQ(r.param.AtapiFlashType, 1);
    EXPECT_EQ(r.param.IdeFlashType, 1);
    EXPECT_EQ(r.param.MaxBankSize, 65536u);
    // Old headers carry no reserved table, so the reader supplies kOldReservedBlocks.
    EXPECT_EQ(r.param.ReservedBlocks, kOldReservedBlocks);
    EXPECT_EQ(r.param.BankSizes.size(), banks);
  }
}

TEST(YfsReader, ScrambleByteMeaningDependsOnTheVersion) {
  auto bank = Pattern(50, 0x40);
  // Old header, method 1: every bank descrambled on its own from its first stored byte.
  {
    auto c = test::OldContainer(' ', 1, 0, {bank, bank});
    auto r = Read(c);
    ASSERT_TRUE(r.ok);
    auto expected = bank;
    // The expected bytes go through the same seeded descrambler; the second bank's copy is found
    // at 64 KiB.
    DescrambleBankSeeded(expected.data(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.image.begin()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.image.begin() + 65536));
  }
  // Old header with 2, version 3 with 1: plain.
  EXPECT_TRUE(std::equal(bank.begin(), bank.end(), Read(test::OldContainer('2', 2, 0, {bank})).image.begin()));
  test::SV3 h;
  h.scramble = 1;
  EXPECT_TRUE(std::equal(bank.begin(), bank.end(), Read(test::V3Container(h, {bank})).image.begin()));
  // Version 3 with 2: method 2 keyed by header bytes 28 to 31.
  h.scramble = 2;
  h.key[0] = 3;
  h.key[1] = 9;
  h.key[2] = 4;
  h.key[3] = 1;
  auto r = Read(test::V3Container(h, {bank, bank}));
  ASSERT_TRUE(r.ok);
  auto expected = bank;
  // The test expects the key (key[1] - key[2]) * key[0] + key[3], here (9 - 4) * 3 + 1 = 16, for
  // both banks.
  DescrambleBank(expected.data(), expected.size(), uint8_t((9 - 4) * 3 + 1));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.image.begin()));
  // The second bank sits at 0x8000, the stride the default version 3 header gives.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.image.begin() + 0x8000));
}

TEST(YfsReader, VersionThreeFacts) {
  test::SV3 h;
  h.sum = 0x1234;
  h.reserved = {{0x1000, 0x20}, {0x7000, 0x10}};
  const auto c = test::V3Container(h, {Pattern(0x8000, 1), Pattern(10, 2), {}, Pattern(0x7FFF, 3)});
  // Four banks at stride 0x8000 measure 0x20000, or 131072, bytes, because the empty third bank
  // still takes its stride.
  EXPECT_EQ(GetYFSLength(c.data(), c.size()), 4u * 0x8000);
  auto r = Read(c);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.image.size(), 131072u);
  EXPECT_EQ(r.image[0x8000], Pattern(10, 2)[0]);
  EXPECT_EQ(r.image[0x8000 + 10], 0);
  // The fourth bank starts at 3 * 0x8000 = 0x18000.
  EXPECT_EQ(r.image[0x18000], Pattern(1, 3)[0]);
  EXPECT_EQ(r.param.HeaderCheckSum, 0x1234);
  EXPECT_EQ(r.param.IdeFlashType, 1);
  EXPECT_EQ(r.param.AtapiFlashType, 4);
  EXPECT_EQ(r.param.AtapiFlashKernelType, 7);
  EXPECT_EQ(r.param.MaxBankSize, 0x8000u);
  EXPECT_EQ(r.param.KernelBlockAddress, 0x1234u);
  EXPECT_EQ(r.param.KernelBlockLength, 0x100u);
  EXPECT_EQ(r.param.BankSizes, (std::vector<uint32_t>{0x8000, 10, 0, 0x7FFF}));
  EXPECT_EQ(r.param.ReservedBlocks, (std::vector<SYFSReserveBlock>{{0x1000, 0x20}, {0x7000, 0x10}}));
}

TEST(YfsReader, CvtContainer) {
  const auto image = Pattern(300, 9);
  auto c = test::CvtContainer("Philips CDD5101", image, 0xA1B2, 0xC3D4);
  EXPECT_TRUE(IsCVT(c.data(), c.size()));
  // 340 is the 300 image bytes plus 40 more, the smallest CVT length the reader accepts.
  EXPECT_EQ(GetYFSLength(c.data(), c.size()), 340u);
  auto r = Read(c);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.image, image);
  EXPECT_EQ(r.param.HeaderCheckSum, 0xA1B2);
  EXPECT_EQ(r.param.CvtTrailerWord, 0xC3D4);
  EXPECT_EQ(r.param.CvtName, "Philips CDD5101");

  // L = 40: an empty image, the trailer words right behind the name field.
  auto empty = test::CvtContainer(std::string("Philips") + std::string(29, 'x'), {}, 0x0102, 0x0304);
  r = Read(empty);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.image.empty());
  EXPECT_EQ(r.param.HeaderCheckSum, 0x0102);
  EXPECT_EQ(r.param.CvtName.size(), 35u);  // a name field without a zero byte
}

// A read sets only the fields its kind carries. The CVT read keeps the version 3 flash type,
// stride and bank sizes, and the later old read keeps the CVT name and trailer word.
TEST(YfsReader, UnchangedFieldsSurviveTheOtherKind) {
  test::SV3 h;
  auto yfsRead = Read(test::V3Container(h, {Pattern(16, 1)}));
  ASSERT_TRUE(yfsRead.ok);
  auto cvtRead = Read(test::CvtContainer("Philips A", Pattern(8, 1), 1, 2), yfsRead.param);
  ASSERT_TRUE(cvtRead.ok);
  EXPECT_EQ(cvtRead.param.AtapiFlashType, 4);
  EXPECT_EQ(cvtRead.param.MaxBankSize, 0x8000u);
  EXPECT_EQ(cvtRead.param.BankSizes, yfsRead.param.BankSizes);
  auto again = Read(test::OldContainer('1', 0, 0, {Pattern(4, 1)}), cvtRead.param);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.param.CvtName, "Philips A");
  EXPECT_EQ(again.param.CvtTrailerWord, 2);
}

// Each malformed case must be refused by ReadYFS and get a non-empty description, with the
// parameter and the image left exactly as they came in.
TEST(YfsReader, RefusesWhatItCannotReadAndTouchesNothing) {
  test::SV3 h;
  const auto good = test::V3Container(h, {Pattern(64, 1)});
  auto withByte16 = good;
  withByte16[16] = ' ';
  auto versionX = good;
  // Byte 24 holds the version character, as the writer test also checks.
  versionX[24] = 'X';
  auto truncated = good;
  truncated.resize(good.size() - 1);
  auto bankOverStride = test::V3Container(h, {Pattern(0x8001, 1)});
  test::SV3 huge = h;
  // Two banks at 0x80000000 make 0x100000000, one past 32 bits.
  huge.stride = 0x80000000u;
  auto overflow = test::V3Container(huge, {{}, {}});
  test::SV3 big = h;
  // One bank of 0x4000001 bytes is one byte over 64 MiB.
  big.stride = 0x4000001;
  auto tooLarge = test::V3Container(big, {{}});
  auto reservedPastEnd = good;
  // Puts 0x10000000 at offset 44, which sends the reserved table past the end of the bytes.
  test::Le32At(reservedPastEnd, 44, 0x10000000);
  test::SV3 bigTables = h;
  bigTables.reserved.assign(140000, {0, 0});  // more than 1 MiB of table
  auto tablesOver1MiB = test::V3Container(bigTables, {Pattern(64, 1)});
  std::vector<std::vector<uint8_t>> banks39(39, std::vector<uint8_t>(1, 2));
  auto oldTooMany = test::OldContainer('1', 0, 0, banks39);
  auto cvtShort = test::CvtContainer("Philips", {}, 0, 0);
  // Byte 3 holds the CVT length, and 39 is one below the 40-byte minimum.
  cvtShort[3] = 39;
  auto cvtLong = test::CvtContainer("Philips", Pattern(10, 1), 0, 0);
  // Claims one byte more than the container really has.
  cvtLong[3] += 1;

  struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool measured;  // GetYFSLength still measures it (only the magic is wrong)
  } cases[] = {
      {"byte 16 not zero", withByte16, true},
      {"version X", versionX, false},
      {"truncated bank data", truncated, false},
      {"bank larger than its stride", bankOverStride, false},
      {"count times stride over 32 bits", overflow, false},
      {"image over 64 MiB", tooLarge, false},
      {"reserved table past the end", reservedPastEnd, false},
      {"header tables over 1 MiB", tablesOver1MiB, false},
      {"old size table past 112", oldTooMany, false},
      {"CVT length below 40", cvtShort, false},
      {"CVT length past the bytes", cvtLong, false},
      {"empty", {}, false},
      {"ten bytes", std::vector<uint8_t>(10, 0x33), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetYFSLength(c.bytes.data(), c.bytes.size()) != 0, c.measured) << c.name;
    EXPECT_FALSE(DescribeContainerProblem(c.bytes.data(), c.bytes.size()).empty()) << c.name;
    SYFSParameter param;
    param.CvtName = "kept";
    param.AtapiFlashType = 9;
    // Filled with 0xAB so that any write by a refused read shows up.
    FirmwareImage image(0x20000, 0xAB);
    EXPECT_FALSE(ReadYFS(c.bytes.data(), c.bytes.size(), param, image.data(), image.size())) << c.name;
    EXPECT_EQ(param.CvtName, "kept");
    EXPECT_EQ(param.AtapiFlashType, 9);
    EXPECT_EQ(image, FirmwareImage(0x20000, 0xAB)) << c.name;
  }
  // The unaltered container has no problem to describe.
  EXPECT_TRUE(DescribeContainerProblem(good.data(), good.size()).empty());
}

// Reserved ranges name the drive's flash ROM, which may be larger than the image: they are read
// as stored, and the zeroing stays inside the image.
TEST(YfsReader, ReservedRangesPastTheImageAreKept) {
  test::SV3 h;
  // The first range straddles the image end at 0x8000, and the second lies wholly past it. The
  // third ends beyond 32 bits, since 0xFFFFFF00 + 0x200 exceeds 0xFFFFFFFF.
  h.reserved = {{0x7FF0, 0x20}, {0x20000, 0x100}, {0xFFFFFF00u, 0x200}};
  const auto bytes = test::V3Container(h, {Pattern(0x8000, 1)});
  ASSERT_EQ(DescribeContainerProblem(bytes.data(), bytes.size()), "");
  ASSERT_EQ(GetYFSLength(bytes.data(), bytes.size()), 0x8000u);
  SYFSParameter param;
  FirmwareImage image(0x8000, 0);
  ASSERT_TRUE(ReadYFS(bytes.data(), bytes.size(), param, image.data(), image.size()));
  EXPECT_EQ(param.ReservedBlocks,
            (std::vector<SYFSReserveBlock>{{0x7FF0, 0x20}, {0x20000, 0x100}, {0xFFFFFF00u, 0x200}}));
  // Zeroing is clipped to the image: only 0x7FF0 to 0x7FFF change, and the image keeps its size.
  ZeroReservedBlocks(image, param.ReservedBlocks);
  EXPECT_EQ(image.size(), 0x8000u);
  for (size_t p = 0x7FF0; p < 0x8000; ++p) EXPECT_EQ(image[p], 0) << p;
  // The byte just before the first range is left alone.
  EXPECT_NE(image[0x7FEF], 0);
}

TEST(YfsWriter, WhatPackWritesReadsBackToTheSameImage) {
  auto image = Pattern(3 * 65536, 0x21);
  for (size_t i = 0; i < 3; ++i) {
    image[i * 65536] = kScrambleSeedAddend;  // method 1 can carry only such banks
    image[i * 65536 + 65535] = 0;            // and 16-bit sizes end before the last byte
  }
  struct {
    char version;
    bool scramble;
  } cases[] = {{'3', false}, {'3', true}, {' ', false}, {'1', true}, {'2', true}};
  for (const auto& c : cases) {
    SPackOptions o;
    o.version = c.version;
    o.scramble = c.scramble;
    o.key = {5, 0x90, 0x11, 0x42};
    o.reserved = {{0x100, 0x10}};
    o.atapiFlashType = 6;
    std::vector<uint8_t> container;
    std::string error;
    ASSERT_TRUE(PackYFS(image.data(), image.size(), o, container, error)) << error;
    auto r = Read(container);
    ASSERT_TRUE(r.ok) << c.version << c.scramble;
    EXPECT_EQ(r.image, image) << c.version << c.scramble;
    EXPECT_EQ(container[24], uint8_t(c.version));
    // Byte 25 is the scramble method: version 3 writes 2, old versions write 1, and unscrambled
    // containers write 0.
    EXPECT_EQ(container[25], c.scramble ? (c.version == '3' ? 2 : 1) : 0);
    if (c.version == '3') {
      EXPECT_EQ(r.param.AtapiFlashType, 6);
      EXPECT_EQ(r.param.ReservedBlocks, o.reserved);
    }
  }
}

// Over generated images and options: whatever pack writes reads back to the same facts and the
// same image (padded with zeros to whole banks), and whatever the reader would refuse, pack
// refuses with a reason instead of writing it.
TEST(YfsWriter, PackAndReaderAgreeOverGeneratedInputs) {
  // A fixed seed makes each round reproducible, and the trace names its round, version, stride and
  // length.
  std::mt19937 random(20261215);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  // Strides run from one byte to 0x80000000, so some rounds break the size limits and must be
  // refused.
  const uint32_t strides[] = {1, 0x100, 0x8000, 0x10000, 0x12345, 0x400000, 0x2000000, 0x80000000u};
  const char versions[] = {' ', '1', '2', '3'};
  size_t written = 0, refused = 0;
  for (int round = 0; round < 400; ++round) {
    SPackOptions o;
    o.version = versions[pick(4)];
    o.scramble = pick(2) == 1;
    for (auto& k : o.key) k = static_cast<uint8_t>(pick(256));
    o.ideFlashType = static_cast<uint8_t>(pick(8));
    o.atapiFlashType = static_cast<uint8_t>(pick(8));
    o.kernelType = static_cast<uint8_t>(pick(4));
    o.stride = strides[pick(8)];
    o.kernelBlockAddress = pick(0x10000);
    o.kernelBlockLength = pick(0x1000);
    for (uint32_t r = pick(4); r > 0; --r) o.reserved.push_back({static_cast<uint32_t>(random()), pick(0x10000)});
    if (pick(3) == 0) o.checkSum = static_cast<uint16_t>(pick(0x10000));
    if (o.version != '3') {  // what an old header cannot carry at all is the option parser's to refuse
      o.stride = 65536;
      o.reserved.clear();
    }
    // With stride 1 every byte is a bank of its own, so the image is kept to 4096 bytes.
    const size_t length = 1 + pick(o.stride == 1 ? 4096 : 200000);
    std::vector<uint8_t> image(length);
    // Roughly one byte in three is forced to zero.
    for (auto& b : image) b = static_cast<uint8_t>(pick(3) == 0 ? 0 : random());
    if (pick(2) == 0) {
      // Seeding the first byte of each 64 KiB bank with kScrambleSeedAddend gives method 1 a
      // chance to pass.
      for (size_t b = 0; b < length; b += 65536) image[b] = kScrambleSeedAddend;
    }
    std::vector<uint8_t> container;
    std::string error;
    const std::string trace = "round " + std::to_string(round) + " version '" + o.version + "' stride " +
                              std::to_string(o.stride) + " length " + std::to_string(length);
    if (!PackYFS(image.data(), image.size(), o, container, error)) {
      ++refused;
      EXPECT_FALSE(error.empty()) << trace;
      // A refusal writes nothing into the container.
      EXPECT_TRUE(container.empty()) << trace;
      continue;
    }
    ++written;
    ASSERT_EQ(DescribeContainerProblem(container.data(), container.size()), "") << trace;
    const auto r = Read(container);
    ASSERT_TRUE(r.ok) << trace;
    std::vector<uint8_t> padded = image;
    // The reader's image covers whole banks, so the source is zero-padded to that length before
    // comparing.
    padded.resize(r.image.size(), 0);
    EXPECT_EQ(r.image, padded) << trace;
    // Without a given checksum the header carries GetCheckSum of the unpadded image.
    EXPECT_EQ(r.param.HeaderCheckSum, o.checkSum.value_or(GetCheckSum(image.data(), image.size()))) << trace;
    if (o.version == '3') {
      EXPECT_EQ(r.param.MaxBankSize, o.stride) << trace;
      EXPECT_EQ(r.param.ReservedBlocks, o.reserved) << trace;
      EXPECT_EQ(r.param.IdeFlashType, o.ideFlashType) << trace;
      EXPECT_EQ(r.param.AtapiFlashType, o.atapiFlashType) << trace;
      EXPECT_EQ(r.param.AtapiFlashKernelType, o.kernelType) << trace;
      EXPECT_EQ(r.param.KernelBlockAddress, o.kernelBlockAddress) << trace;
      EXPECT_EQ(r.param.KernelBlockLength, o.kernelBlockLength) << trace;
    } else {
      // Old headers always read back as flash type 1 with a 65536-byte stride.
      EXPECT_EQ(r.param.AtapiFlashType, 1) << trace;
      EXPECT_EQ(r.param.MaxBankSize, 65536u) << trace;
    }
  }
  // Both outcomes must have been seen for the property to mean anything.
  EXPECT_GT(written, 100u);
  EXPECT_GT(refused, 20u);
}

TEST(YfsWriter, RefusesWhatTheReaderWouldRefuse) {
  struct SCase {
    const char* name;
    size_t length;
    uint32_t stride;
    size_t reserved;
    const char* why;
  };
  // For the first case, 0x2000002 bytes at stride 0x2000001 need two banks, which pad out to
  // 0x4000002 bytes, just over 64 MiB.
  const SCase cases[] = {
      {"padding to whole banks passes 64 MiB", 0x2000002, 0x2000001, 0, "image larger than 64 MiB"},
      {"tables over 1 MiB", 0x30000, 0x10000, 140000, "larger than 1 MiB"},
      {"no stride", 0x30000, 0, 0, "stride must not be 0"},
  };
  for (const auto& k : cases) {
    const std::vector<uint8_t> image(k.length, 5);
    SPackOptions o;
    o.stride = k.stride;
    o.reserved.assign(k.reserved, {0, 1});
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(PackYFS(image.data(), image.size(), o, out, error)) << k.name;
    EXPECT_NE(error.find(k.why), std::string::npos) << k.name << ": " << error;
  }
}

TEST(YfsWriter, RefusesWhatAnOldHeaderCannotCarry) {
  auto image = Pattern(65536, 0x21);
  SPackOptions o;
  o.version = '1';
  o.scramble = true;
  std::vector<uint8_t> out;
  std::string error;
  // A zero last byte keeps the size within 16 bits, so the first byte under method 1 is the only
  // reason left to refuse.
  image[65535] = 0;
  EXPECT_FALSE(PackYFS(image.data(), image.size(), o, out, error));
  EXPECT_NE(error.find("method 1 can only carry banks that begin with 0x02"), std::string::npos) << error;
  o.scramble = false;
  // A nonzero last byte needs all 65536 bytes stored, one more than a 16-bit size holds.
  image[65535] = 1;
  EXPECT_FALSE(PackYFS(image.data(), image.size(), o, out, error));
  EXPECT_NE(error.find("16-bit size"), std::string::npos) << error;
  // 39 banks need a size table past offset 112, as in the reader's refusal case.
  std::vector<uint8_t> big(39 * 65536, 0);
  EXPECT_FALSE(PackYFS(big.data(), big.size(), o, out, error));
}

TEST(YfsWriter, CvtFileWrapsToAContainer) {
  const auto image = Pattern(1000, 3);
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(PackCvtFile(image.data(), image.size(), "Philips X", 0x1234, 0xABCD, file, error));
  // 1040 is the 1000 image bytes plus the 40 that make up the smallest CVT length.
  EXPECT_EQ(file.size(), 1040u);
  // Only the name differs here: "Other" is refused where "Philips X" was written.
  EXPECT_FALSE(PackCvtFile(image.data(), image.size(), "Other", 0, 0, file, error));
}

}  // namespace
}  // namespace yfs
