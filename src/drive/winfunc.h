#pragma once
// Drive identification, the drive list and the ready wait.

#include <cstdint>
#include <string>
#include <vector>

#include "drive/atapiimp.h"

namespace yfs {

using TDriveList = std::vector<EDriveIndex>;

constexpr uint32_t kReadyPollMs = 200;
constexpr uint32_t kReadyLimitMs = 120000;

std::string GetDriveModelName(TAtapiImp& atapi, EDriveIndex drive);
std::string GetDriveVersion(TAtapiImp& atapi, EDriveIndex drive);
std::string GetDriveDateCode(TAtapiImp& atapi, EDriveIndex drive);
std::string GetDriveHardwareID(TAtapiImp& atapi, EDriveIndex drive);
TDriveList GetDriveList(const TAtapiImp& atapi);

bool TestUnitReady(TAtapiImp& atapi, EDriveIndex drive);
// True when the drive is ready or holds no medium; false when it did neither within
// kReadyLimitMs, which the caller reports.
bool WaitDriveReady(TAtapiImp& atapi, EDriveIndex drive);
// The same wait with another limit.
bool WaitDriveReadyFor(TAtapiImp& atapi, EDriveIndex drive, uint32_t limitMs);
// Whether sense data says the drive holds no medium (NOT READY, 3A): a wait ends on it.
bool IsNoMediumSense(const uint8_t* sense18);

// The bytes [offset, offset + length) of an answer, cut at the first zero byte.
std::string TextFromAnswer(const uint8_t* answer, size_t answerSize, size_t offset, size_t length);

}  // namespace yfs
