#pragma once
// The user-space side of one logical unit of the kernel's SCSI target (target_core_user): the
// kernel puts each command into a ring in memory shared through a UIO device, the process
// answers it in place and tells the kernel.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace yfs::simd {

enum class EDataDirection { None, In, Out };

// One command as the kernel handed it over: the CDB bytes that arrived (the kernel passes as many
// as the operation code's group gives), zero past them.
struct STargetCommand {
  uint8_t cdb[16] = {};
  size_t cdbLength = 0;
  std::vector<uint8_t> data;  // data out: what the initiator sent; data in: to be filled
  size_t transferLength = 0;
};

struct STargetAnswer {
  uint8_t status = 0;  // SCSI status: 0 GOOD, 2 CHECK CONDITION
  uint8_t sense[18] = {};
};

// Decides a command's data direction from its bytes, as a drive does: the ring does not say.
using TDirectionOf = std::function<EDataDirection(const STargetCommand&)>;
using THandler = std::function<STargetAnswer(STargetCommand&, EDataDirection)>;

class TTcmuDevice {
 public:
  TTcmuDevice() = default;
  ~TTcmuDevice();
  TTcmuDevice(const TTcmuDevice&) = delete;
  TTcmuDevice& operator=(const TTcmuDevice&) = delete;

  // Opens /dev/uioN and maps its memory; false with a reason.
  bool Open(const std::string& uioPath, std::string& error);
  // Answers commands until stop becomes true (a signal interrupts the wait); false with a reason
  // when the ring or the device fails.
  bool Serve(const TDirectionOf& directionOf, const THandler& handler, const volatile bool& stop, std::string& error);

 private:
  bool ServeQueued(const TDirectionOf& directionOf, const THandler& handler, std::string& error);
  bool ServeCommand(uint8_t* entry, uint32_t entryLength, const TDirectionOf& directionOf, const THandler& handler,
                    std::string& error);
  bool Within(uint64_t offset, uint64_t length) const;

  int fd_ = -1;
  uint8_t* map_ = nullptr;
  size_t mapSize_ = 0;
};

// How many CDB bytes the kernel passes for an operation code.
size_t CdbLengthOf(uint8_t opcode);

}  // namespace yfs::simd
