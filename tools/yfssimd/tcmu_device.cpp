/*
 * Serves a target_core_user logical unit from user space: Open maps the UIO device's shared memory
 * and checks its mailbox version, and Serve blocks on the device for kernel events and hands each
 * batch to ServeQueued. ServeQueued walks the command ring from the tail to the kernel's head and
 * passes each command entry to ServeCommand. ServeCommand gathers the CDB and data out of the map,
 * calls the handler, and writes data, status and sense back into the same entry. Every offset the
 * kernel supplies is checked with Within before use, and after a batch the new tail is published
 * and the kernel is told with a write.
 */
#include "tcmu_device.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "tcmu_layout.h"

namespace yfs::simd {

namespace {

// The kernel moves head and reads tail concurrently: the acquire load makes entries written before
// head visible, and the release store publishes an answer before the tail that hands it back.
uint32_t Load32(const uint8_t* at) { return __atomic_load_n(reinterpret_cast<const uint32_t*>(at), __ATOMIC_ACQUIRE); }
void Store32(uint8_t* at, uint32_t value) {
  __atomic_store_n(reinterpret_cast<uint32_t*>(at), value, __ATOMIC_RELEASE);
}

// Copies instead of casting, so fields at any alignment in the map can be read.
template <typename T>
T Get(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

bool MapSize(const std::string& uioPath, size_t& size, std::string& error) {
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path becomes the device
  // name.
  const std::string name = uioPath.substr(uioPath.rfind('/') + 1);
  const std::string sysfs = "/sys/class/uio/" + name + "/maps/map0/size";
  std::ifstream in(sysfs);
  std::string text;
  if (!(in >> text)) {
    error = "cannot read " + sysfs;
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  // The size must be a whole number from 1 to 4 GiB; strtoull with base 0 also takes hexadecimal
  // such as 0x100000.
  if (errno != 0 || end == text.c_str() || value == 0 || value > (1ull << 32)) {
    error = sysfs + " holds \"" + text + "\", not a map size";
    return false;
  }
  size = static_cast<size_t>(value);
  return true;
}

}  // namespace

size_t CdbLengthOf(uint8_t opcode) {
  static constexpr size_t kByGroup[8] = {6, 10, 10, 12, 16, 12, 10, 10};
  // The group is the top 3 bits of the operation code: 0x28 >> 5 = 1 gives 10 bytes, and 0xA0 >> 5
  // = 5 gives 12.
  return kByGroup[opcode >> 5];
}

TTcmuDevice::~TTcmuDevice() {
  // Open can fail after opening or mapping, so the destructor releases whatever it got.
  if (map_) ::munmap(map_, mapSize_);
  if (fd_ >= 0) ::close(fd_);
}

bool TTcmuDevice::Open(const std::string& uioPath, std::string& error) {
  if (!MapSize(uioPath, mapSize_, error)) return false;
  fd_ = ::open(uioPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    error = uioPath + ": " + std::strerror(errno);
    return false;
  }
  void* map = ::mmap(nullptr, mapSize_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (map == MAP_FAILED) {
    error = uioPath + ": cannot map " + std::to_string(mapSize_) + " bytes: " + std::strerror(errno);
    return false;
  }
  map_ = static_cast<uint8_t*>(map);
  const auto version = Get<uint16_t>(map_ + tcmu::kVersion);
  if (version != tcmu::kMailboxVersion) {
    error = uioPath + ": mailbox version " + std::to_string(version) + ", not " + std::to_string(tcmu::kMailboxVersion);
    return false;
  }
  return true;
}

bool TTcmuDevice::Within(uint64_t offset, uint64_t length) const {
  // Written without offset + length, which could overflow: with a 4096-byte map, offset 4000 and
  // length 200 fail because 200 > 96.
  return offset <= mapSize_ && length <= mapSize_ - offset;
}

bool TTcmuDevice::Serve(const TDirectionOf& directionOf, const THandler& handler, const volatile bool& stop,
                        std::string& error) {
  // Commands queued before the device was opened woke nobody: answer them first.
  if (!ServeQueued(directionOf, handler, error)) return false;
  while (!stop) {
    uint32_t events;
    const ssize_t n = ::read(fd_, &events, sizeof events);
    // Without SA_RESTART a stop signal makes read fail with EINTR; continuing returns to the stop
    // check.
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof events)) {
      error = std::string("waiting for commands: ") + (n < 0 ? std::strerror(errno) : "short read");
      return false;
    }
    if (!ServeQueued(directionOf, handler, error)) return false;
  }
  return true;
}

bool TTcmuDevice::ServeQueued(const TDirectionOf& directionOf, const THandler& handler, std::string& error) {
  const auto ringOffset = Get<uint32_t>(map_ + tcmu::kRingOffset);
  const auto ringSize = Get<uint32_t>(map_ + tcmu::kRingSize);
  // The ring's place and size are reread on every batch from the kernel-written mailbox.
  if (ringSize == 0 || !Within(ringOffset, ringSize)) {
    error = "the command ring lies outside the shared memory";
    return false;
  }
  bool answered = false;
  uint32_t tail = Load32(map_ + tcmu::kTail);
  // Head is reread after each entry, so entries the kernel adds meanwhile are served in the same
  // batch.
  for (uint32_t head = Load32(map_ + tcmu::kHead); tail != head; head = Load32(map_ + tcmu::kHead)) {
    // The entry must leave room for its header up to the iovec array before any of its fields is
    // read.
    if (tail >= ringSize || ringSize - tail < tcmu::kIovs) {
      error = "ring entry at " + std::to_string(tail) + " past the ring's end";
      return false;
    }
    uint8_t* entry = map_ + ringOffset + tail;
    const auto lenOp = Get<uint32_t>(entry + tcmu::kLenOp);
    const uint32_t length = lenOp & ~tcmu::kOpMask;
    const uint32_t op = lenOp & tcmu::kOpMask;
    // A zero length would never move the tail, and a longer one would run past the ring's end.
    if (length == 0 || length > ringSize - tail) {
      error = "ring entry of " + std::to_string(length) + " bytes at " + std::to_string(tail);
      return false;
    }
    if (op == tcmu::kOpCommand) {
      if (!ServeCommand(entry, length, directionOf, handler, error)) return false;
    } else if (op != tcmu::kOpPad && op != tcmu::kOpTaskManagement) {
      // Operations other than command, pad and task management are marked unknown for the kernel
      // and skipped.
      entry[tcmu::kUserFlags] = static_cast<uint8_t>(entry[tcmu::kUserFlags] | tcmu::kUnknownOpFlag);
    }
    // An entry ending exactly at the ring's end wraps the tail to 0.
    tail = (tail + length) % ringSize;
    Store32(map_ + tcmu::kTail, tail);
    answered = true;
  }
  // The kernel is told only when at least one entry was consumed.
  if (answered) {
    const uint32_t kick = 0;
    if (::write(fd_, &kick, sizeof kick) != static_cast<ssize_t>(sizeof kick)) {
      error = std::string("telling the kernel: ") + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool TTcmuDevice::ServeCommand(uint8_t* entry, uint32_t entryLength, const TDirectionOf& directionOf,
                               const THandler& handler, std::string& error) {
  struct SSpan {
    uint64_t offset;
    uint64_t length;
  };
  // Everything of the request is read before the answer overlays it.
  const auto cdbOffset = Get<uint64_t>(entry + tcmu::kCdbOffset);
  const auto iovCount = Get<uint32_t>(entry + tcmu::kIovCount);
  if (!Within(cdbOffset, 1) || iovCount > (entryLength - tcmu::kIovs) / tcmu::kIovSize) {
    error = "ring entry with its CDB or data outside the shared memory";
    return false;
  }
  STargetCommand command;
  command.cdbLength = CdbLengthOf(map_[cdbOffset]);
  if (!Within(cdbOffset, command.cdbLength)) {
    error = "CDB outside the shared memory";
    return false;
  }
  std::memcpy(command.cdb, map_ + cdbOffset, command.cdbLength);
  std::vector<SSpan> spans(iovCount);
  for (uint32_t i = 0; i < iovCount; ++i) {
    const uint8_t* iov = entry + tcmu::kIovs + static_cast<size_t>(i) * tcmu::kIovSize;
    spans[i] = {Get<uint64_t>(iov), Get<uint64_t>(iov + 8)};
    if (!Within(spans[i].offset, spans[i].length)) {
      error = "data buffer outside the shared memory";
      return false;
    }
    command.transferLength += spans[i].length;
  }
  // A command with no data spans gets None without asking directionOf.
  const EDataDirection direction = command.transferLength == 0 ? EDataDirection::None : directionOf(command);
  command.data.assign(command.transferLength, 0);
  size_t at = 0;
  for (const SSpan& s : spans) {
    // Data out is gathered from the spans in order into one contiguous buffer; for the other
    // directions the buffer stays zeroed for the handler to fill.
    if (direction == EDataDirection::Out) std::memcpy(command.data.data() + at, map_ + s.offset, s.length);
    at += s.length;
  }
  const STargetAnswer answer = handler(command, direction);
  at = 0;
  for (const SSpan& s : spans) {
    if (direction == EDataDirection::In) std::memcpy(map_ + s.offset, command.data.data() + at, s.length);
    at += s.length;
  }
  entry[tcmu::kStatus] = answer.status;
  // All 96 sense bytes are cleared, and the 18 of the answer are copied only for a status other
  // than GOOD.
  std::memset(entry + tcmu::kSense, 0, tcmu::kSenseSize);
  if (answer.status != 0) std::memcpy(entry + tcmu::kSense, answer.sense, sizeof answer.sense);
  return true;
}

}  // namespace yfs::simd
