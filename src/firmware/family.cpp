/*
 * Looks chip families up in kFamilies by enum index, by name or by a container's flash type, and
 * builds the name and flash-type lists; the static_assert keeps the table in EFamily order so the
 * index lookup needs no search.
 */
#include "firmware/family.h"

#include <map>

namespace yfs {

namespace {

constexpr bool TableIsInEnumOrder() {
  for (size_t i = 0; i < kFamilies.size(); ++i) {
    if (static_cast<size_t>(kFamilies[i].family) != i) return false;
  }
  return true;
}
static_assert(TableIsInEnumOrder(), "kFamilies is indexed by EFamily");

}  // namespace

const SFamilyFacts& FamilyFacts(EFamily family) { return kFamilies[static_cast<size_t>(family)]; }

const char* FamilyName(EFamily family) { return FamilyFacts(family).name; }

std::optional<EFamily> FamilyFromName(const std::string& name) {
  for (const auto& f : kFamilies) {
    if (name == f.name) return f.family;
  }
  return std::nullopt;
}

std::string FamilyNameList() {
  std::string list;
  for (size_t i = 0; i < kFamilies.size(); ++i) {
    // With five names the last one gets " or " and the others ", ".
    if (i > 0) list += i + 1 == kFamilies.size() ? " or " : ", ";
    list += kFamilies[i].name;
  }
  return list;
}

std::optional<EFamily> FamilyOfContainer(bool cvt, uint8_t atapiFlashType) {
  if (cvt) return EFamily::Cvt;
  if (atapiFlashType == 0) return std::nullopt;
  for (const auto& f : kFamilies) {
    for (const auto& t : f.flashTypes) {
      if (t.value != 0 && t.value == atapiFlashType) return f.family;
    }
  }
  // Reached only when no listed type matches exactly: a family marked takesHigherTypes claims
  // anything above its last listed value, so 7 gives MTK5, whose last listed value is 6.
  for (const auto& f : kFamilies) {
    if (!f.takesHigherTypes) continue;
    uint8_t last = 0;
    for (const auto& t : f.flashTypes) last = t.value != 0 ? t.value : last;
    if (atapiFlashType > last) return f.family;
  }
  return std::nullopt;
}

uint8_t FlashTypeOf(EFamily family) { return FamilyFacts(family).flashTypes[0].value; }

std::string FlashTypeList() {
  // The map sorts by value; a value listed twice keeps the name of the later family.
  std::map<uint8_t, const char*> byValue;
  for (const auto& f : kFamilies) {
    for (const auto& t : f.flashTypes) {
      if (t.value != 0) byValue[t.value] = t.name;
    }
  }
  std::string list;
  for (const auto& [value, name] : byValue) {
    if (!list.empty()) list += ", ";
    list += std::to_string(value) + " " + name;
  }
  return list;
}

}  // namespace yfs
