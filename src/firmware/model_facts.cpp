#include "firmware/model_facts.h"

namespace yfs {

bool ModelHasFact(const std::string& model, SModelFact::EFact fact) {
  for (const auto& f : kModelFacts) {
    if (f.fact != fact) continue;
    const size_t at = model.find(f.text);
    if (at == std::string::npos) continue;
    // Only the first occurrence counts, as the drives were told apart when the rule was made.
    if (f.match == SModelFact::EMatch::Prefix ? at == 0 : at > 0) return true;
  }
  return false;
}

}  // namespace yfs
