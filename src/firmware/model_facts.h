#pragma once
// Facts that hold for particular drive models rather than for a whole chip family.

#include <string>

namespace yfs {

struct SModelFact {
  const char* text;
  enum class EMatch { Prefix, InsideAfterFirst } match;
  enum class EFact { VerifiesByOwnChecksum, ListShowsDateCode } fact;
};

// A model whose text first contains "KV-R318/D" after its first character answers with its own
// checksum instead of having its ROM read back; PIONEER drives show their date code in the list.
inline constexpr SModelFact kModelFacts[] = {
    {"KV-R318/D", SModelFact::EMatch::InsideAfterFirst, SModelFact::EFact::VerifiesByOwnChecksum},
    {"PIONEER", SModelFact::EMatch::Prefix, SModelFact::EFact::ListShowsDateCode},
};

bool ModelHasFact(const std::string& model, SModelFact::EFact fact);

}  // namespace yfs
