#pragma once
// The chip families: one record each, read by the flash methods' dispatch, the update run, the
// simulated drive, the drive files and the tools. Adding a family starts here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace yfs {

enum class EFamily { Mtk, Mtk3, Mtk5, Ali, Cvt };

// How a written image is checked. Some models of a read-back family answer with their own
// checksum instead (see model_facts.h).
enum class EVerifyKind { ReadBack, None };

// What the window shows while the method writes: lines and progress steps from the method, or a
// wait line before and a full bar after (a family whose drive gives no progress of its own).
enum class EProgressPlan { ByMethod, WaitThenFull };

// One value of a container's ATAPI flash type and the name it goes by.
struct SFlashType {
  uint8_t value = 0;
  const char* name = nullptr;
};

struct SFamilyFacts {
  EFamily family;
  const char* name;
  // The flash types that choose this family (value 0 ends the list); a family that a container's
  // kind chooses has none.
  std::array<SFlashType, 3> flashTypes;
  // Every flash type above the last listed one chooses this family as well.
  bool takesHigherTypes;
  EVerifyKind verify;
  // The update run closes the tray and has the disc removed before this family's method runs.
  bool runHandlesTray;
  EProgressPlan progress;
};

inline constexpr std::array<SFamilyFacts, 5> kFamilies = {{
    {EFamily::Mtk,
     "MTK",
     {{{1, "MTK"}, {3, "MTK2"}, {5, "MTK4"}}},
     false,
     EVerifyKind::ReadBack,
     true,
     EProgressPlan::ByMethod},
    {EFamily::Mtk3, "MTK3", {{{4, "MTK3"}}}, false, EVerifyKind::ReadBack, true, EProgressPlan::ByMethod},
    {EFamily::Mtk5, "MTK5", {{{6, "MTK5"}}}, true, EVerifyKind::ReadBack, true, EProgressPlan::ByMethod},
    {EFamily::Ali, "ALI", {{{2, "ALI"}}}, false, EVerifyKind::ReadBack, true, EProgressPlan::ByMethod},
    {EFamily::Cvt, "CVT", {}, false, EVerifyKind::None, false, EProgressPlan::WaitThenFull},
}};

const SFamilyFacts& FamilyFacts(EFamily family);
const char* FamilyName(EFamily family);
std::optional<EFamily> FamilyFromName(const std::string& name);
// "MTK, MTK3, MTK5, ALI or CVT", for help texts and refusals.
std::string FamilyNameList();
// The family a container chooses: a CVT container always the CVT family, otherwise its flash
// type; none for a flash type that names no method (0).
std::optional<EFamily> FamilyOfContainer(bool cvt, uint8_t atapiFlashType);
// The flash type a container of the family is packed with (its first listed one).
uint8_t FlashTypeOf(EFamily family);
// "1 MTK, 2 ALI, 3 MTK2, 4 MTK3, 5 MTK4, 6 MTK5": every listed flash type by value.
std::string FlashTypeList();

}  // namespace yfs
