#ifndef ZOLT_DPLL_THEORYCOMBINATIONPROOF_H
#define ZOLT_DPLL_THEORYCOMBINATIONPROOF_H

// The proof of a theory step that used equalities another solver
// propagated: the solver's own reasoning and, in order, each equality with
// the proof that derived it (a Nelson-Oppen combination).

#include "smt/dpll/dpllproof.h"
#include "smt/dpll/theoryeqpropagator.h"

#include <utility>
#include <vector>

namespace zolt::proof {

class TheoryCombinationChain : public Proof {
 public:
  // Takes over one reference of the conflict proof.
  explicit TheoryCombinationChain(dpll::proof::TheoryProof* conflict) : conflict_(conflict) {}
  ~TheoryCombinationChain() override {
    release(conflict_);
    for (auto& e : chain_) {
      e.first->destroy();
      release(e.second);
    }
  }
  // Takes over the equality and one reference of the proof.
  void add_to_chain(TheoryEq* eq, dpll::proof::TheoryProof* p) {
    try {
      chain_.push_back(std::make_pair(eq, p));
    } catch (...) {
      eq->destroy();
      release(p);
      throw;
    }
  }
  dpll::proof::TheoryProof* conflict() const { return conflict_; }
  const std::vector<std::pair<TheoryEq*, dpll::proof::TheoryProof*>>& chain() const { return chain_; }

 private:
  dpll::proof::TheoryProof* conflict_;
  std::vector<std::pair<TheoryEq*, dpll::proof::TheoryProof*>> chain_;
};

}  // namespace zolt::proof

#endif
