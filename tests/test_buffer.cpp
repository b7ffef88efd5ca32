#include <gtest/gtest.h>

#include <cstring>

#include "firmware/buffer.h"
#include "system/files.h"

namespace yfs {
namespace {

void Put(std::vector<uint8_t>& f, const std::string& s) { f.insert(f.end(), s.begin(), s.end()); }
void PutLe32(std::vector<uint8_t>& f, uint32_t v) {
  for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
}

// The YFS group as an executable lays it out.
std::vector<uint8_t> YfsGroup(size_t& data1, size_t& data2, size_t& data3) {
  std::vector<uint8_t> f(100, 0xCC);
  PutLe32(f, kYfsBufferCapacity);
  const char* markers[3] = {"YFS3 FILE BUFFER", "YFS3 FILE BUFFER2", "YFS3 FILE BUFFER3"};
  size_t* data[3] = {&data1, &data2, &data3};
  for (int i = 0; i < 3; ++i) {
    f.push_back(uint8_t(std::strlen(markers[i]) + 4));
    Put(f, markers[i]);
    PutLe32(f, kYfsBufferCapacity);
    *data[i] = f.size();
    f.resize(f.size() + kYfsBufferCapacity, 0);
  }
  // The trap: buffer 3's last data byte reads as a data offset of 20 in front of a trailing copy.
  f.back() = 20;
  for (auto* m : markers) Put(f, m);
  f.push_back(0);
  return f;
}

TEST(FindBufferData, TakesOnlyTheHeadWhoseOffsetAndCapacityFit) {
  size_t d1, d2, d3;
  const auto f = YfsGroup(d1, d2, d3);
  std::string error;
  EXPECT_EQ(FindBufferData(f, EBuffer::Yfs1, error), d1) << error;
  EXPECT_EQ(FindBufferData(f, EBuffer::Yfs2, error), d2) << error;
  EXPECT_EQ(FindBufferData(f, EBuffer::Yfs3, error), d3) << error;
  EXPECT_FALSE(FindBufferData(f, EBuffer::Cvt, error));
  EXPECT_EQ(error, "no \"CVT FILE BUFFER\" buffer in the executable");

  // A file cut inside a data area is refused, not read past its end.
  std::vector<uint8_t> cut(f.begin(), f.begin() + static_cast<long>(d1 + 10));
  EXPECT_FALSE(FindBufferData(cut, EBuffer::Yfs1, error));
  EXPECT_EQ(error, "the \"YFS3 FILE BUFFER\" buffer runs past the end of the file");

  // Two heads of the same buffer: which one would the program read? Refuse.
  auto twice = f;
  twice.insert(twice.end(), f.begin(), f.end());
  EXPECT_FALSE(FindBufferData(twice, EBuffer::Yfs2, error));
  EXPECT_EQ(error, "the buffer \"YFS3 FILE BUFFER2\" appears more than once");
}

TEST(FindBufferData, FindsEveryBufferOfThisExecutableOnce) {
  std::vector<uint8_t> self;
  std::string error;
  ASSERT_TRUE(ReadWholeFile("/proc/self/exe", 1u << 30, self, error)) << error;
  for (const auto& info : kBuffers) {
    const auto offset = FindBufferData(self, info.buffer, error);
    ASSERT_TRUE(offset) << info.marker << ": " << error;
    // The file holds the zero data area itself: the buffers are initialised data.
    for (size_t i = 0; i < info.capacity; i += 4096) ASSERT_EQ(self[*offset + i], 0) << info.marker;
  }
  EXPECT_EQ(EmbeddedBuffers().parameter.size(), kParameterBufferCapacity);
  EXPECT_EQ(EmbeddedBuffers().yfs[2].size(), kYfsBufferCapacity);
}

}  // namespace
}  // namespace yfs
