/*
 * Tests how LoadEmbeddedFirmware picks an image from one CVT data area and three YFS data areas,
 * with EmbeddedLoadText turning its result into a failure text or nullopt. Each test fills some
 * areas of an SBuffers with containers from V3Container or WrapCvtFile, runs the loader on a fresh
 * TFirmwareState, then checks which slots are present, whether one image was chosen and what
 * CurrentFirmware holds. The cases are every combination of filled YFS areas, a bad magic in one
 * area, a CVT container beside a YFS one, and CVT length failures up to the largest CVT file that
 * fits.
 */
#include <gtest/gtest.h>

#include "app/texts.h"
#include "container_builder.h"
#include "firmware/cvtbuf.h"

namespace yfs {
namespace {

// Data areas laid out in memory as the packaging step leaves them.
struct SBuffers {
  // Every area starts zero-filled at full capacity; the mask-0 case shows that an area left
  // untouched counts as holding no container.
  std::vector<uint8_t> cvt = std::vector<uint8_t>(kCvtBufferCapacity, 0);
  std::vector<uint8_t> yfs[3] = {std::vector<uint8_t>(kYfsBufferCapacity, 0),
                                 std::vector<uint8_t>(kYfsBufferCapacity, 0),
                                 std::vector<uint8_t>(kYfsBufferCapacity, 0)};
  // Copies the container over the start of the area and leaves the remaining bytes as they were.
  void Put(std::vector<uint8_t>& area, const std::vector<uint8_t>& container) {
    std::copy(container.begin(), container.end(), area.begin());
  }
  // Passes the CVT area, then the three YFS areas in slot order, and leaves the last member empty.
  SEmbeddedData Data() const { return {cvt, {yfs[0], yfs[1], yfs[2]}, {}}; }
};

// The seed goes into the header sum, so a test can tell which slot was chosen from HeaderCheckSum
// alone.
std::vector<uint8_t> Yfs(uint8_t seed) {
  test::SV3 h;
  h.sum = seed;
  return test::V3Container(h, {test::Pattern(100, seed)});
}

TEST(LoadEmbeddedFirmware, EachCombinationOfYfsBuffers) {
  // Bits 0 to 2 of mask choose the filled YFS slots; mask 5, for example, fills slot 0 with seed 1
  // and slot 2 with seed 3.
  for (int mask = 0; mask < 8; ++mask) {
    SBuffers b;
    for (int k = 0; k < 3; ++k) {
      if (mask & (1 << k)) b.Put(b.yfs[k], Yfs(uint8_t(k + 1)));
    }
    TFirmwareState state;
    const TFailure failure = EmbeddedLoadText(LoadEmbeddedFirmware(state, b.Data()));
    const int count = __builtin_popcount(mask);
    if (count == 0) {
      EXPECT_EQ(failure, "No YFS inside !");
      continue;
    }
    EXPECT_EQ(failure, std::nullopt) << mask;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(state.EmbeddedSlot[k].present, bool(mask & (1 << k))) << mask << k;
    EXPECT_FALSE(state.CvtLoaded);
    // A single present slot is chosen and copied into CurrentFirmware; with two or three, nothing
    // is chosen and each present slot keeps its own image.
    EXPECT_EQ(state.EmbeddedChosen, count == 1) << mask;
    EXPECT_EQ(state.CurrentFirmware.image.has_value(), count == 1) << mask;
    if (count == 1) {
      // The lowest set bit is the only one: mask 4 gives slot 2, seed 3, and so HeaderCheckSum 3.
      const int k = __builtin_ctz(mask);
      EXPECT_EQ(state.CurrentFirmware.param.HeaderCheckSum, k + 1);
      // The image comes out at 0x8000 bytes, though only 100 pattern bytes went into the
      // container.
      EXPECT_EQ(state.CurrentFirmware.image->size(), 0x8000u);
      EXPECT_EQ((*state.CurrentFirmware.image)[0], test::Pattern(1, uint8_t(k + 1))[0]);
      EXPECT_FALSE(state.EmbeddedSlot[k].image.has_value());  // released once copied
    } else {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(state.EmbeddedSlot[k].image.has_value(), bool(mask & (1 << k)));
        if (mask & (1 << k)) {
          EXPECT_EQ(state.EmbeddedSlot[k].length, 0x8000u);
        }
      }
    }
  }
}

TEST(LoadEmbeddedFirmware, WrongMagicIsMeasuredThenSkipped) {
  SBuffers b;
  auto bad = Yfs(1);
  // The magic is broken, so slot 0 is not present and slot 2 is the only one left to be chosen.
  bad[0] = 'X';
  b.Put(b.yfs[0], bad);
  b.Put(b.yfs[2], Yfs(3));
  TFirmwareState state;
  EXPECT_EQ(EmbeddedLoadText(LoadEmbeddedFirmware(state, b.Data())), std::nullopt);
  EXPECT_FALSE(state.EmbeddedSlot[0].present);
  EXPECT_TRUE(state.EmbeddedChosen);
  EXPECT_EQ(state.CurrentFirmware.param.HeaderCheckSum, 3);
}

// The CVT file is a 36-byte header that begins with the name, then the image, then a 4-byte
// trailer; the trailer's first word becomes HeaderCheckSum and its second becomes CvtTrailerWord.
TEST(LoadEmbeddedFirmware, CvtWinsOverYfs) {
  SBuffers b;
  b.Put(b.yfs[0], Yfs(1));
  const auto image = test::Pattern(500, 4);
  std::vector<uint8_t> file(36, 0);
  std::memcpy(file.data(), "Philips DRIVE", 13);
  file.insert(file.end(), image.begin(), image.end());
  file.insert(file.end(), {0x12, 0x34, 0x56, 0x78});
  b.Put(b.cvt, WrapCvtFile(file.data(), uint32_t(file.size())));
  TFirmwareState state;
  EXPECT_EQ(EmbeddedLoadText(LoadEmbeddedFirmware(state, b.Data())), std::nullopt);
  EXPECT_TRUE(state.CvtLoaded);
  EXPECT_EQ(*state.CurrentFirmware.image, image);
  EXPECT_EQ(state.CurrentFirmware.param.HeaderCheckSum, 0x1234);
  EXPECT_EQ(state.CurrentFirmware.param.CvtTrailerWord, 0x5678);
  EXPECT_EQ(state.CurrentFirmware.param.CvtName, "Philips DRIVE");
  EXPECT_TRUE(state.EmbeddedSlot[0].present);  // not looked at
  EXPECT_FALSE(state.EmbeddedSlot[0].image.has_value());
}

TEST(LoadEmbeddedFirmware, CvtFailures) {
  SBuffers b;
  // The name sits after a length word that stays zero, which gives the length failure.
  std::memcpy(b.cvt.data() + 4, "Philips", 7);  // length word 0
  TFirmwareState state;
  EXPECT_EQ(EmbeddedLoadText(LoadEmbeddedFirmware(state, b.Data())), "Get CVT Length fail !");

  // The largest CVT file that fits: 1,114,108 bytes.
  std::vector<uint8_t> file(kCvtBufferCapacity - 4, 0);
  std::memcpy(file.data(), "Philips", 7);
  b.Put(b.cvt, WrapCvtFile(file.data(), uint32_t(file.size())));
  TFirmwareState big;
  EXPECT_EQ(EmbeddedLoadText(LoadEmbeddedFirmware(big, b.Data())), std::nullopt);
  // Header and trailer take 36 + 4 = 40 bytes, so 1,114,108 bytes of file leave an image of
  // 1,114,068.
  EXPECT_EQ(big.CurrentFirmware.image->size(), file.size() - 40);
}

}  // namespace
}  // namespace yfs
