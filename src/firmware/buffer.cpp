#include "firmware/buffer.h"

#include <array>
#include <cstring>

#include "firmware/bytes.h"

namespace yfs {

namespace {

template <size_t N>
struct SMarker {
  std::array<char, N> text{};
  consteval explicit SMarker(const char (&literal)[N + 1]) {
    for (size_t i = 0; i < N; ++i) text[i] = literal[i];
  }
};

template <uint32_t V>
constexpr std::array<uint8_t, 4> kLe = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};

#pragma pack(push, 1)
template <size_t MarkerLength, uint32_t Capacity>
struct SHead {
  uint8_t dataOffset = MarkerLength + 4;
  std::array<char, MarkerLength> marker;
  std::array<uint8_t, 4> capacity = kLe<Capacity>;
};

struct SCvtBuffer {
  std::array<uint8_t, 4> leading = kLe<kCvtBufferCapacity>;
  SHead<15, kCvtBufferCapacity> head{.marker = SMarker<15>("CVT FILE BUFFER").text};
  std::array<uint8_t, kCvtBufferCapacity> data{};
  std::array<char, 15> trailing = SMarker<15>("CVT FILE BUFFER").text;
};

struct SYfsBuffers {
  std::array<uint8_t, 4> leading = kLe<kYfsBufferCapacity>;
  SHead<16, kYfsBufferCapacity> head1{.marker = SMarker<16>("YFS3 FILE BUFFER").text};
  std::array<uint8_t, kYfsBufferCapacity> data1{};
  SHead<17, kYfsBufferCapacity> head2{.marker = SMarker<17>("YFS3 FILE BUFFER2").text};
  std::array<uint8_t, kYfsBufferCapacity> data2{};
  SHead<17, kYfsBufferCapacity> head3{.marker = SMarker<17>("YFS3 FILE BUFFER3").text};
  std::array<uint8_t, kYfsBufferCapacity> data3{};
  std::array<char, 16> trailing1 = SMarker<16>("YFS3 FILE BUFFER").text;
  std::array<char, 17> trailing2 = SMarker<17>("YFS3 FILE BUFFER2").text;
  std::array<char, 17> trailing3 = SMarker<17>("YFS3 FILE BUFFER3").text;
  uint8_t end = 0;
};

struct SParameterBuffer {
  std::array<uint8_t, 4> leading = kLe<kParameterBufferCapacity>;
  SHead<16, kParameterBufferCapacity> head{.marker = SMarker<16>("PARAMETER BUFFER").text};
  std::array<uint8_t, kParameterBufferCapacity> data{};
  std::array<char, 16> trailing = SMarker<16>("PARAMETER BUFFER").text;
};
#pragma pack(pop)

}  // namespace

// Constant-initialised with non-zero heads, so the buffers land in initialised data and take
// their full size in the file; "used" keeps the linker from dropping them.
[[gnu::used]] constinit SCvtBuffer gCvtBuffer{};
[[gnu::used]] constinit SYfsBuffers gYfsBuffers{};
[[gnu::used]] constinit SParameterBuffer gParameterBuffer{};

namespace {

// The data area as the marker's address plus the data offset byte in front of it. The pointer
// is passed through an empty asm so that the compiler cannot assume the zeros it was built with:
// the packaging step changes them in the file.
uint8_t* DataArea(char* marker) {
  uint8_t* p = reinterpret_cast<uint8_t*>(marker);
  asm volatile("" : "+r"(p));
  return p + p[-1];
}

}  // namespace

const SBufferInfo& BufferInfo(EBuffer buffer) {
  for (const auto& info : kBuffers) {
    if (info.buffer == buffer) return info;
  }
  return kBuffers[0];
}

std::span<uint8_t> MutableEmbeddedBuffer(EBuffer buffer) {
  switch (buffer) {
    case EBuffer::Cvt:
      return {DataArea(gCvtBuffer.head.marker.data()), kCvtBufferCapacity};
    case EBuffer::Yfs1:
      return {DataArea(gYfsBuffers.head1.marker.data()), kYfsBufferCapacity};
    case EBuffer::Yfs2:
      return {DataArea(gYfsBuffers.head2.marker.data()), kYfsBufferCapacity};
    case EBuffer::Yfs3:
      return {DataArea(gYfsBuffers.head3.marker.data()), kYfsBufferCapacity};
    case EBuffer::Parameter: {
      uint8_t* data = DataArea(gParameterBuffer.head.marker.data());
      // The parameter text is bounded by the leading capacity in front of the data offset byte.
      const uint8_t* marker = reinterpret_cast<const uint8_t*>(gParameterBuffer.head.marker.data());
      return {data, Le32(marker - 5)};
    }
  }
  return {};
}

SEmbeddedData EmbeddedBuffers() {
  SEmbeddedData data;
  data.cvt = MutableEmbeddedBuffer(EBuffer::Cvt);
  data.yfs[0] = MutableEmbeddedBuffer(EBuffer::Yfs1);
  data.yfs[1] = MutableEmbeddedBuffer(EBuffer::Yfs2);
  data.yfs[2] = MutableEmbeddedBuffer(EBuffer::Yfs3);
  data.parameter = MutableEmbeddedBuffer(EBuffer::Parameter);
  return data;
}

std::optional<size_t> FindBufferData(std::span<const uint8_t> file, EBuffer buffer, std::string& error) {
  const SBufferInfo& info = BufferInfo(buffer);
  const size_t markerLength = std::strlen(info.marker);
  const uint8_t dataOffset = static_cast<uint8_t>(markerLength + 4);
  std::optional<size_t> found;
  for (size_t at = 1; at + markerLength + 4 <= file.size(); ++at) {
    if (std::memcmp(file.data() + at, info.marker, markerLength) != 0) continue;
    // "YFS3 FILE BUFFER" also begins the other two YFS markers and the trailing copies: only
    // a head whose data offset byte fits the marker and which is followed by the capacity counts.
    if (file[at - 1] != dataOffset || Le32(file.data() + at + markerLength) != info.capacity) continue;
    if (found) {
      error = std::string("the buffer \"") + info.marker + "\" appears more than once";
      return std::nullopt;
    }
    found = at + dataOffset;
  }
  if (!found) {
    error = std::string("no \"") + info.marker + "\" buffer in the executable";
    return std::nullopt;
  }
  if (*found + info.capacity > file.size()) {
    error = std::string("the \"") + info.marker + "\" buffer runs past the end of the file";
    return std::nullopt;
  }
  return found;
}

std::vector<uint8_t> WrapCvtFile(const uint8_t* file, uint32_t length) {
  std::vector<uint8_t> container(static_cast<size_t>(length) + 4);
  PutBe32(container.data(), length);
  if (length) std::memcpy(container.data() + 4, file, length);
  return container;
}

}  // namespace yfs
