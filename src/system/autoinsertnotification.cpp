/*
 * Finds the device instance key of a drive in the settings store, then reads or writes its
 * one-byte AutoInsertNotification value. The search goes through the drive's device key and picks
 * the first instance whose RevisionLevel matches the drive name's revision characters. A missing
 * key, or a value that is not exactly one byte, reads as kAutoInsertNotFound.
 */
#include "system/autoinsertnotification.h"

#include <optional>

namespace yfs {

namespace {

// Device key paths are cut to 35 characters: the 10-character prefix plus the first 25 characters
// of the name.
constexpr size_t kPathLength = 35;
constexpr size_t kRevisionBuffer = 8;

// Characters 24 to 27 of the drive name against the stored revision, which ends at its zero.
bool RevisionMatches(const std::vector<uint8_t>& stored, const std::string& driveName) {
  // The comparison stops at the first zero in the stored value, and a short stored value counts as
  // zero-padded. A stored "1.0" against a name revision "1.00" fails at the fourth character.
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t a = i < stored.size() ? stored[i] : 0;
    const uint8_t b = 24 + i < driveName.size() ? static_cast<uint8_t>(driveName[24 + i]) : 0;
    if (a != b) return false;
    if (a == 0) return true;
  }
  return true;
}

std::optional<std::string> FindDeviceInstanceKey(ISettingsStore& store, const std::string& driveName) {
  const std::string device = DeviceKeyPath(driveName);
  if (!store.KeyExists(device)) return std::nullopt;
  for (const std::string& name : store.SubKeys(device)) {
    std::string instance = device;
    instance += '\\';
    instance += name;
    // A sub-key that cannot be found ends the whole search, rather than moving on to the next one.
    if (!store.KeyExists(instance)) return std::nullopt;
    const auto revision = store.ReadValue(instance, "RevisionLevel");
    // Revision values longer than 8 bytes are skipped.
    if (!revision || revision->size() > kRevisionBuffer) continue;
    if (RevisionMatches(*revision, driveName)) return instance;
  }
  return std::nullopt;
}

}  // namespace

std::string DeviceKeyPath(const std::string& driveName) {
  std::string path = "Enum\\SCSI\\" + driveName;
  if (path.size() > kPathLength) path.resize(kPathLength);
  // Spaces become underscores only after the prefix, which is 10 characters long.
  for (size_t i = 10; i < path.size(); ++i) {
    if (path[i] == ' ') path[i] = '_';
  }
  return path;
}

uint8_t ReadAutoInsertNotification(ISettingsStore& store, const std::string& driveName) {
  const auto instance = FindDeviceInstanceKey(store, driveName);
  if (!instance) return kAutoInsertNotFound;
  const auto value = store.ReadValue(*instance, "AutoInsertNotification");
  if (!value || value->size() != 1) return kAutoInsertNotFound;
  return (*value)[0];
}

bool WriteAutoInsertNotification(ISettingsStore& store, const std::string& driveName, uint8_t value) {
  const auto instance = FindDeviceInstanceKey(store, driveName);
  if (!instance) return false;
  return store.WriteValue(*instance, "AutoInsertNotification", {value});
}

}  // namespace yfs
