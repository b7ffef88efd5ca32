#pragma once
// The five marked buffers in the executable's initialised data, which a packaging step fills
// in the finished file, and the packaging contract that finds them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace yfs {

constexpr uint32_t kCvtBufferCapacity = 0x110000;
constexpr uint32_t kYfsBufferCapacity = 0xA0000;
constexpr uint32_t kParameterBufferCapacity = 0x100000;

enum class EBuffer { Cvt, Yfs1, Yfs2, Yfs3, Parameter };

struct SBufferInfo {
  EBuffer buffer;
  uint32_t capacity;
  const char* marker;
};

inline constexpr SBufferInfo kBuffers[] = {
    {EBuffer::Cvt, kCvtBufferCapacity, "CVT FILE BUFFER"},
    {EBuffer::Yfs1, kYfsBufferCapacity, "YFS3 FILE BUFFER"},
    {EBuffer::Yfs2, kYfsBufferCapacity, "YFS3 FILE BUFFER2"},
    {EBuffer::Yfs3, kYfsBufferCapacity, "YFS3 FILE BUFFER3"},
    {EBuffer::Parameter, kParameterBufferCapacity, "PARAMETER BUFFER"},
};

const SBufferInfo& BufferInfo(EBuffer buffer);

// The data areas that start-up reads: the process's own buffers, or any bytes a test lays out.
struct SEmbeddedData {
  std::span<const uint8_t> cvt;
  std::span<const uint8_t> yfs[3];
  std::span<const uint8_t> parameter;
};

// The data areas of this executable's buffers, found as the marker's address plus the data
// offset byte in front of it.
SEmbeddedData EmbeddedBuffers();
// For tests: the writable data area of one of this process's buffers.
std::span<uint8_t> MutableEmbeddedBuffer(EBuffer buffer);

// Locating a buffer in an executable file: the offset of its data area, or nothing with a
// reason when the head is missing or not unique.
std::optional<size_t> FindBufferData(std::span<const uint8_t> file, EBuffer buffer, std::string& error);

// The CVT container of a CVT file: its length L big-endian, then the file.
std::vector<uint8_t> WrapCvtFile(const uint8_t* file, uint32_t length);

}  // namespace yfs
