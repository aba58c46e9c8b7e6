// The regions of parametric IC3 over liveness-to-safety, in the given
// model's literals.
#include "aig/engines/live/paraml2s.h"

namespace brenlox {

bool ParamIC3L2S::get_final_invariant(std::vector<std::vector<unsigned long>>* out) {
  if (!inner_prover) return false;
  std::vector<std::vector<unsigned long>> inner;
  if (!inner_prover->get_final_invariant(&inner)) return false;
  AigManager& m = *given_model->aigmgr();
  out->clear();
  for (const auto& c : inner) {
    std::vector<unsigned long> clause;
    for (const unsigned long l : c) {
      // A parameter is a latch of the given model with the same index.
      const Aig v = m.aig_var(int(int64_t(AigManager::get_node(l)->left)));
      clause.push_back(AigManager::is_negated(l) ? AigManager::aig_not(v) : v);
    }
    out->push_back(std::move(clause));
  }
  return true;
}

}  // namespace brenlox
