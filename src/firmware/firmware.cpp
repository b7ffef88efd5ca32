#include "firmware/firmware.h"

#include <algorithm>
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

// The next position from `from` on where `first` stands and the whole pattern fits before the
// end; memchr skips ahead much faster than a byte loop.
template <typename Match>
std::optional<size_t> FindFrom(const uint8_t* image, size_t length, size_t from, uint8_t first, size_t span,
                               Match match) {
  if (length < span) return std::nullopt;
  const size_t last = length - span;  // the highest position whose pattern fits
  while (from <= last) {
    const void* hit = std::memchr(image + from, first, last - from + 1);
    if (!hit) return std::nullopt;
    const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - image);
    if (match(image, at)) return at;
    from = at + 1;
  }
  return std::nullopt;
}

std::optional<size_t> NextTemplate(const uint8_t* image, size_t length, size_t from) {
  return FindFrom(image, length, from, 0x05, 3, IsTemplateAt);
}

std::optional<size_t> NextMark(const uint8_t* image, size_t length, size_t from) {
  return FindFrom(image, length, from, 'Y', 18, IsMarkAt);
}

std::optional<size_t> FirstTemplate(const uint8_t* image, size_t length) { return NextTemplate(image, length, 0); }
std::optional<size_t> FirstMark(const uint8_t* image, size_t length) { return NextMark(image, length, 0); }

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
  return start >= 0 && static_cast<size_t>(start) + 2 <= length && image[start] == static_cast<uint8_t>(a) &&
         image[start + 1] == static_cast<uint8_t>(b);
}

}  // namespace

uint16_t GetCheckSum(const uint8_t* bytes, size_t count) {
  // Eight bytes at a time: the even and the odd bytes of a word are added in four 16-bit lanes
  // each, flushed before a lane can overflow (255 * 2 * 128 < 65536).
  constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
  uint64_t total = 0;
  size_t i = 0;
  while (count - i >= 8) {
    uint64_t lanes = 0;
    const size_t words = std::min<size_t>((count - i) / 8, 128);
    for (size_t w = 0; w < words; ++w, i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      lanes += (word & kLanes) + ((word >> 8) & kLanes);
    }
    for (int lane = 0; lane < 4; ++lane) total += (lanes >> (16 * lane)) & 0xFFFF;
  }
  for (; i < count; ++i) total += bytes[i];
  return static_cast<uint16_t>(total);
}

std::vector<size_t> FindInquiryTemplates(const uint8_t* image, size_t length) {
  std::vector<size_t> found;
  for (auto t = NextTemplate(image, length, 0); t; t = NextTemplate(image, length, *t + 1)) found.push_back(*t);
  return found;
}

std::vector<size_t> FindHardwareIDMarks(const uint8_t* image, size_t length) {
  std::vector<size_t> found;
  for (auto m = NextMark(image, length, 0); m; m = NextMark(image, length, *m + 1)) found.push_back(*m);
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

void ZeroReservedBlocks(std::vector<uint8_t>& bytes, const std::vector<SYFSReserveBlock>& reserved) {
  for (const auto& r : reserved) {
    if (r.Address >= bytes.size()) continue;
    const size_t end =
        static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(r.Address) + r.Length, bytes.size()));
    std::fill(bytes.begin() + r.Address, bytes.begin() + static_cast<long>(end), 0);
  }
}

EImageCheck CheckImage(const uint8_t* image, size_t length, const SYFSParameter& param, bool checkSum,
                       bool availableModel, const std::vector<std::string>& availableModelNames) {
  if (checkSum && GetCheckSum(image, length) != param.HeaderCheckSum) return EImageCheck::kCheckSumDiffers;
  if (!availableModel) return EImageCheck::kFits;
  const std::string model = GetModelName(image, length);
  for (const auto& entry : availableModelNames) {
    if (entry == model) return EImageCheck::kFits;
  }
  return EImageCheck::kModelNotAvailable;
}

}  // namespace yfs
