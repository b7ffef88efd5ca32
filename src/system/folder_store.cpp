/*
 * Maps settings keys to folders and value names to files under a root: a key's backslash-separated
 * components become nested folders, reads go through ReadWholeFile capped at 1 MiB, and writes go
 * through WriteFileAtomic.
 */
#include "system/folder_store.h"

#include <algorithm>
#include <system_error>

#include "system/files.h"

namespace yfs {

namespace {

bool SafeComponent(const std::string& c) {
  return !c.empty() && c != "." && c != ".." && c.find('/') == std::string::npos && c.find('\0') == std::string::npos;
}

}  // namespace

std::optional<std::filesystem::path> TFolderStore::KeyPath(const std::string& key) const {
  std::filesystem::path path = root_;
  size_t start = 0;
  // The loop also runs when start equals key.size(), so an empty key or one ending in a backslash
  // yields an empty component and is rejected; the key a\b becomes root/a/b.
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    const std::string component = key.substr(start, end - start);
    if (!SafeComponent(component)) return std::nullopt;
    path /= component;
    start = end + 1;
  }
  return path;
}

bool TFolderStore::KeyExists(const std::string& key) {
  const auto path = KeyPath(key);
  std::error_code ec;
  return path && std::filesystem::is_directory(*path, ec);
}

std::vector<std::string> TFolderStore::SubKeys(const std::string& key) {
  std::vector<std::string> names;
  const auto path = KeyPath(key);
  std::error_code ec;
  if (!path) return names;
  // The error_code forms never throw: a missing or unreadable folder gives an empty list, and an
  // iteration error ends the listing early.
  for (std::filesystem::directory_iterator it(*path, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::vector<uint8_t>> TFolderStore::ReadValue(const std::string& key, const std::string& name) {
  const auto path = KeyPath(key);
  if (!path || !SafeComponent(name)) return std::nullopt;
  std::vector<uint8_t> data;
  std::string error;
  if (!ReadWholeFile((*path / name).string(), 1 << 20, data, error)) return std::nullopt;
  return data;
}

bool TFolderStore::WriteValue(const std::string& key, const std::string& name, const std::vector<uint8_t>& value) {
  const auto path = KeyPath(key);
  // A value is written only into a key folder that already exists; no folders are created here.
  if (!path || !SafeComponent(name) || !KeyExists(key)) return false;
  std::string error;
  return WriteFileAtomic((*path / name).string(), value.data(), value.size(), 0644, error);
}

}  // namespace yfs
