/*
 * Dispatches a flash run to its family's method through a table indexed by the family value; a
 * compile-time check keeps that table in the family table's order.
 */
#include "flash/flash_context.h"

namespace yfs {

namespace {

TFailure RunCvt(SFlashContext& c) {
  // Adapts the CVT method, which also takes the header sum, trailer word and block count, to the
  // common signature.
  return AtapiFlashCvt(c, c.param.HeaderCheckSum, c.param.CvtTrailerWord, CvtBlockCount(c.image.size()));
}

// Each family's method, in the order of the family table.
using TMethod = TFailure (*)(SFlashContext&);
constexpr std::array<std::pair<EFamily, TMethod>, kFamilies.size()> kMethods = {{
    {EFamily::Mtk, AtapiFlashMtk},
    {EFamily::Mtk3, AtapiFlashMtk3},
    {EFamily::Mtk5, AtapiFlashMtk5},
    {EFamily::Ali, AtapiFlashAli},
    {EFamily::Cvt, RunCvt},
}};

constexpr bool MethodsFollowTheTable() {
  for (size_t i = 0; i < kMethods.size(); ++i) {
    if (kMethods[i].first != kFamilies[i].family) return false;
  }
  return true;
}
static_assert(MethodsFollowTheTable(), "one method per family, in the family table's order");

}  // namespace

// Integer division rounds down, so a remainder under 16384 bytes after adding the header is not
// counted.
uint32_t CvtBlockCount(size_t imageSize) { return static_cast<uint32_t>((imageSize + kCvtHeaderLength) / 16384); }

TFailure RunFlashMethod(EFamily family, SFlashContext& context) {
  return kMethods[static_cast<size_t>(family)].second(context);
}

}  // namespace yfs
