#include "firmware/firmware.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "firmware/inquiry_layout.h"

namespace yfs {

namespace {

namespace I = inquiry_layout;
namespace V = vendor_id_layout;

// Some images keep the date code or the hardware ID just in front of their INQUIRY template,
// behind a two-letter tag ("DC", "HW"); the offsets are from the template's start.
constexpr long kDateTagBefore = -12;
constexpr long kHardwareTagBefore = -4;
constexpr long kTagLength = 2;

bool IsTemplateAt(const uint8_t* image, size_t t) {
  return image[t] == 0x05 && image[t + 1] == 0x80 && image[t + 2] == 0x00;
}

bool IsMarkAt(const uint8_t* image, size_t m) {
  return std::memcmp(image + m + V::kMark.offset, "YARO", V::kMark.length) == 0 &&
         image[m + V::kHardwareMark.offset] == 'H' && image[m + V::kHardwareMark.offset + 1] == 'W';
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
  return FindFrom(image, length, from, 'Y', V::kHardwareMark.offset + V::kHardwareMark.length, IsMarkAt);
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

std::string Field(const uint8_t* image, size_t length, size_t base, SField field) {
  return Field(image, length, base, static_cast<long>(field.offset), field.length);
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
  return t ? Field(image, length, *t, I::kModel) : std::string();
}

std::string GetVersion(const uint8_t* image, size_t length) {
  const auto t = FirstTemplate(image, length);
  return t ? Field(image, length, *t, I::kRevision) : std::string();
}

std::string GetDateCode(const uint8_t* image, size_t length) {
  const auto t = FirstTemplate(image, length);
  if (!t) return {};
  if (Pair(image, length, *t, kDateTagBefore, 'D', 'C')) {
    return Field(image, length, *t, kDateTagBefore + kTagLength, I::kDateCode.length);
  }
  return Field(image, length, *t, I::kDateCode);
}

std::string GetHardwareID(const uint8_t* image, size_t length) {
  if (const auto m = FirstMark(image, length)) return Field(image, length, *m, V::kHardwareId);
  const auto t = FirstTemplate(image, length);
  if (!t) return {};
  if (Pair(image, length, *t, kHardwareTagBefore, 'H', 'W')) {
    return Field(image, length, *t, kHardwareTagBefore + kTagLength, I::kHardwareId.length);
  }
  return Field(image, length, *t, I::kHardwareId);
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
