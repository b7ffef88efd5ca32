#pragma once
// The shared memory of a target_core_user device, mailbox version 2, as byte offsets. The
// kernel's own header cannot be compiled as C++ (its iovec clashes with the C library's, its
// inline functions convert integers to enums), so the layout is declared here.

#include <cstddef>
#include <cstdint>

namespace yfs::simd::tcmu {

constexpr uint16_t kMailboxVersion = 2;

// The mailbox at the start of the map.
constexpr size_t kVersion = 0;     // u16
constexpr size_t kRingOffset = 4;  // u32: where the command ring starts in the map
constexpr size_t kRingSize = 8;    // u32
constexpr size_t kHead = 12;       // u32: moved by the kernel
constexpr size_t kTail = 64;       // u32: moved by this process, on its own cache line

// A ring entry: an 8-byte header, then the request, which the response overlays.
constexpr size_t kLenOp = 0;  // u32: entry length with the operation in the low 3 bits
constexpr size_t kUserFlags = 7;
constexpr uint32_t kOpMask = 0x7;
constexpr uint32_t kOpPad = 0;
constexpr uint32_t kOpCommand = 1;
constexpr uint32_t kOpTaskManagement = 2;
constexpr uint8_t kUnknownOpFlag = 0x1;

constexpr size_t kIovCount = 8;    // u32
constexpr size_t kCdbOffset = 24;  // u64: where the CDB lies in the map
constexpr size_t kIovs = 48;       // iovec[]: base (an offset into the map) and length, u64 each
constexpr size_t kIovSize = 16;

constexpr size_t kStatus = 8;  // u8
constexpr size_t kSense = 16;  // 96 bytes
constexpr size_t kSenseSize = 96;

}  // namespace yfs::simd::tcmu
