#include "firmware/firmware.h"

#include <cstring>
#include <optional>

namespace yfs {

namespace {

bool IsTemplateAt(const uint8_t* image, size_t t) {
  return image[t] == 0x05 && image[t + 1] == 0x80 && image[t + 2] == 0x00;
}

bool IsMarkAt(const uint8_t* image, size_t m) {
  return std::memcmp(image + m, "YARO", 4) == 0 && image[m + 16] == 'H' && image[m + 17] == 'W';
}

std::optional<size_t> FirstTemplate(const uint8_t* image, size_t length) {
  for (size_t t = 0; t + 2 < length; ++t) {
    if (IsTemplateAt(image, t)) return t;
  }
  return std::nullopt;
}

std::optional<size_t> FirstMark(const uint8_t* image, size_t length) {
  for (size_t m = 0; m + 17 < length; ++m) {
    if (IsMarkAt(image, m)) return m;
  }
  return std::nullopt;
}

// The field at base + offset of the given width, cut at a zero byte; empty when any part of it
// would lie outside the image.
std::string Field(const uint8_t* image, size_t length, size_t base, long offset, size_t width) {
  const long start = static_cast<long>(base) + offset;
  if (start < 0 || static_cast<size_t>(start) + width > length) return {};
  std::string text;
  for (size_t i = 0; i < width && image[start + i] != 0; ++i) text.push_back(static_cast<char>(image[start + i]));
  return text;
}

bool Pair(const uint8_t* image, size_t length, size_t base, long offset, char a, char b) {
  const long start = static_cast<long>(base) + offset;
  return start >= 0 && static_cast<size_t>(start) + 2 <= length && image[start] == a && image[start + 1] == b;
}

}  // namespace

uint16_t GetCheckSum(const uint8_t* bytes, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<uint16_t>(sum);
}

std::vector<size_t> FindInquiryTemplates(const uint8_t* image, size_t length) {
  std::vector<size_t> found;
  for (size_t t = 0; t + 2 < length; ++t) {
    if (IsTemplateAt(image, t)) found.push_back(t);
  }
  return found;
}

std::vector<size_t> FindHardwareIDMarks(const uint8_t* image, size_t length) {
  std::vector<size_t> found;
  for (size_t m = 0; m + 17 < length; ++m) {
    if (IsMarkAt(image, m)) found.push_back(m);
  }
  return found;
}

std::string GetModelName(const uint8_t* image, size_t length) {
  const auto t = FirstTemplate(image, length);
  return t ? Field(image, length, *t, 8, 24) : std::string();
}

std::string GetVersion(const uint8_t* image, size_t length) {
  const auto t = FirstTemplate(image, length);
  return t ? Field(image, length, *t, 32, 4) : std::string();
}

std::string GetDateCode(const uint8_t* image, size_t length) {
  const auto t = FirstTemplate(image, length);
  if (!t) return {};
  if (Pair(image, length, *t, -12, 'D', 'C')) return Field(image, length, *t, -10, 6);
  return Field(image, length, *t, 40, 6);
}

std::string GetHardwareID(const uint8_t* image, size_t length) {
  if (const auto m = FirstMark(image, length)) return Field(image, length, *m, 18, 2);
  const auto t = FirstTemplate(image, length);
  if (!t) return {};
  if (Pair(image, length, *t, -4, 'H', 'W')) return Field(image, length, *t, -2, 2);
  return Field(image, length, *t, 38, 2);
}

TFailure CheckImage(const uint8_t* image, size_t length, const SYFSParameter& param, bool checkSum,
                    bool availableModel, const std::vector<std::string>& availableModelNames,
                    const TFlashMessages& messages) {
  if (checkSum && GetCheckSum(image, length) != param.HeaderCheckSum) return messages[kCheckSumError];
  if (!availableModel) return std::nullopt;
  const std::string model = GetModelName(image, length);
  for (const auto& entry : availableModelNames) {
    if (entry == model) return std::nullopt;
  }
  return messages[kDriveUnavailable];
}

}  // namespace yfs
