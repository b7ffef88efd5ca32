/*
 * Maps simulated flash families to their text names and back through one table, so both directions
 * agree; an unknown family prints as "?" and an unknown name gives nothing.
 */
#include "sim/sim_config.h"

namespace yfs {

namespace {
struct SFamilyName {
  ESimFamily family;
  const char* name;
};
constexpr SFamilyName kFamilies[] = {
    {ESimFamily::Mtk, "MTK"}, {ESimFamily::Mtk3, "MTK3"}, {ESimFamily::Mtk5, "MTK5"},
    {ESimFamily::Ali, "ALI"}, {ESimFamily::Cvt, "CVT"},
};
}  // namespace

const char* SimFamilyName(ESimFamily family) {
  for (const auto& f : kFamilies) {
    if (f.family == family) return f.name;
  }
  return "?";
}

// Matching is exact and case-sensitive.
std::optional<ESimFamily> SimFamilyFromName(const std::string& name) {
  for (const auto& f : kFamilies) {
    if (name == f.name) return f.family;
  }
  return std::nullopt;
}

}  // namespace yfs
