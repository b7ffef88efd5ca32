#pragma once
// The INI-like parameter text: lines split at CR LF, lookups by byte-exact, case-sensitive
// prefixes, and the whole-file helpers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace yfs {

using TLineList = std::vector<std::string>;

void SplitLines(const char* text, size_t length, TLineList& lines);
std::string JoinLines(const TLineList& lines);

bool GetBoolValue(const TLineList& lines, const std::string& section, const std::string& key, bool defaultValue);
int32_t GetIntValue(const TLineList& lines, const std::string& section, const std::string& key, int32_t defaultValue);
std::string GetStringValue(const TLineList& lines, const std::string& section, const std::string& key,
                           const std::string& defaultValue);
TLineList GetSectionLines(const TLineList& lines, const std::string& section);

// The standard decimal conversion of a value text: leading white space, an optional sign,
// digits up to the first other character; no digits give 0. Saturates instead of overflowing.
int32_t DecimalValue(const std::string& text);

// 0 when the file cannot be opened, and for a file longer than a signed 32-bit length.
int32_t GetFileLength(const std::string& path);
bool ReadFileBinary(const std::string& path, int32_t length, void* buffer);
// False when the file cannot be created or a write fails.
bool WriteFileBinary(const std::string& path, const void* buffer, size_t length);
int32_t WriteTextFile(const std::string& path, const TLineList& lines);

}  // namespace yfs
