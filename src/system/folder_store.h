#pragma once
// The settings store as folders (keys) and files (values) under a root folder.

#include <filesystem>

#include "system/platform.h"

namespace yfs {

class TFolderStore final : public ISettingsStore {
 public:
  explicit TFolderStore(std::filesystem::path root) : root_(std::move(root)) {}
  bool KeyExists(const std::string& key) override;
  std::vector<std::string> SubKeys(const std::string& key) override;
  std::optional<std::vector<uint8_t>> ReadValue(const std::string& key, const std::string& name) override;
  bool WriteValue(const std::string& key, const std::string& name, const std::vector<uint8_t>& value) override;

 private:
  // Key names come partly from the drive's own answers: a component that could leave the
  // root (a slash, "." or "..") names no key at all.
  std::optional<std::filesystem::path> KeyPath(const std::string& key) const;
  std::filesystem::path root_;
};

}  // namespace yfs
