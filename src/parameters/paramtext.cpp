/*
 * Reads and writes INI-like parameter text held as a list of lines. Text splits into lines only at
 * CR LF and joins back with CR LF after every line. A lookup finds a section header by prefix,
 * then the first later line that starts with the key, and converts the value with DecimalValue for
 * numbers and booleans. The file helpers open files through a handle that closes itself, and
 * report failure by false or by a zero length.
 */
#include "parameters/paramtext.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <memory>

namespace yfs {

namespace {

bool StartsWith(const std::string& line, const std::string& prefix) {
  return line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0;
}

// Takes the first line that starts with the bracketed name, so "[Main]x" matches too, and a second
// header of the same name is never reached.
long FindHeader(const TLineList& lines, const std::string& section) {
  const std::string header = "[" + section + "]";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (StartsWith(lines[i], header)) return static_cast<long>(i);
  }
  return -1;
}

// The value text of the first line after the section header that begins with the key; the one
// character after the key (normally "=") is skipped whatever it is.
bool FindValue(const TLineList& lines, const std::string& section, const std::string& key, std::string& value) {
  const long header = FindHeader(lines, section);
  if (header < 0) return false;
  // The scan does not stop at the next header, so a key missing from its section is taken from a
  // later one: without a d line under [Argument default value], the lookup reads "d=1" from
  // [Argument enabled]. A key also matches any longer key that begins with it.
  for (size_t i = static_cast<size_t>(header) + 1; i < lines.size(); ++i) {
    if (StartsWith(lines[i], key)) {
      // A line that is exactly the key, or the key plus one character such as "=", gives an empty
      // value.
      value = lines[i].size() > key.size() + 1 ? lines[i].substr(key.size() + 1) : std::string();
      return true;
    }
  }
  return false;
}

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using TFile = std::unique_ptr<FILE, FileCloser>;

}  // namespace

void SplitLines(const char* text, size_t length, TLineList& lines) {
  lines.clear();
  size_t start = 0;
  size_t i = 0;
  while (i < length) {
    // A lone CR or LF stays inside its line: "a" CR LF "b" LF "c" gives the lines "a" and "b" LF
    // "c".
    if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') {
      lines.emplace_back(text + start, i - start);
      start = i + 2;
      i += 2;
    } else {
      ++i;
    }
  }
  // A text ending in CR LF adds no empty last line, while two CR LF pairs in a row give an empty
  // line between them. An empty text gives no lines.
  if (start < length) lines.emplace_back(text + start, length - start);
}

// Reserves the exact size first. Every line, the last one included, ends with CR LF, so splitting
// and then joining a text that ends in CR LF gives it back unchanged.
std::string JoinLines(const TLineList& lines) {
  std::string joined;
  size_t total = 0;
  for (const auto& line : lines) total += line.size() + 2;
  joined.reserve(total);
  for (const auto& line : lines) {
    joined += line;
    joined += "\r\n";
  }
  return joined;
}

int32_t DecimalValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // The value is clamped at INT32_MAX + 1, so it cannot overflow, and "-2147483648" still gives
    // INT32_MIN. For example, "99999999999" gives INT32_MAX and its negative gives INT32_MIN;
    // "12abc" gives 12.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

bool GetBoolValue(const TLineList& lines, const std::string& section, const std::string& key, bool defaultValue) {
  std::string value;
  if (!FindValue(lines, section, key, value)) return defaultValue;
  return DecimalValue(value) != 0;
}

int32_t GetIntValue(const TLineList& lines, const std::string& section, const std::string& key, int32_t defaultValue) {
  std::string value;
  if (!FindValue(lines, section, key, value)) return defaultValue;
  return DecimalValue(value);
}

std::string GetStringValue(const TLineList& lines, const std::string& section, const std::string& key,
                           const std::string& defaultValue) {
  std::string value;
  if (!FindValue(lines, section, key, value)) return defaultValue;
  return value;
}

// Lines are collected until the next line that starts with '['. Empty lines are kept, and a
// missing section gives an empty list.
TLineList GetSectionLines(const TLineList& lines, const std::string& section) {
  TLineList result;
  const long header = FindHeader(lines, section);
  if (header < 0) return result;
  for (size_t i = static_cast<size_t>(header) + 1; i < lines.size(); ++i) {
    if (!lines[i].empty() && lines[i][0] == '[') break;
    result.push_back(lines[i]);
  }
  return result;
}

int32_t GetFileLength(const std::string& path) {
  TFile f(std::fopen(path.c_str(), "rb"));
  if (!f) return 0;
  // A directory or a device opens too, but has no length a file could be read with.
  struct stat st {};
  if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // The length comes from seeking to the end. An empty file also gives 0, so callers cannot tell
  // it apart from a failure.
  if (fseeko(f.get(), 0, SEEK_END) != 0) return 0;
  const off_t length = ftello(f.get());
  if (length < 0 || length > INT32_MAX) return 0;
  return static_cast<int32_t>(length);
}

bool ReadFileBinary(const std::string& path, int32_t length, void* buffer) {
  TFile f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  // A shorter file simply yields fewer bytes; a file that cannot be read is a failure.
  if (length > 0 && std::fread(buffer, 1, static_cast<size_t>(length), f.get()) < static_cast<size_t>(length) &&
      std::ferror(f.get())) {
    return false;
  }
  return true;
}

// The file is closed even after a failed write, and a failed close counts as failure, since
// buffered data may only fail to write when it is flushed.
bool WriteFileBinary(const std::string& path, const void* buffer, size_t length) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = length == 0 || std::fwrite(buffer, 1, length, f) == length;
  const bool closed = std::fclose(f) == 0;
  return written && closed;
}

int32_t WriteTextFile(const std::string& path, const TLineList& lines) {
  const std::string joined = JoinLines(lines);
  // Refused above INT32_MAX bytes because the count is returned as an int32_t. An empty line list
  // writes an empty file and also returns 0.
  if (joined.size() > static_cast<size_t>(INT32_MAX)) return 0;
  if (!WriteFileBinary(path, joined.data(), joined.size())) return 0;
  return static_cast<int32_t>(joined.size());
}

}  // namespace yfs
