// Parameter synthesis for liveness properties: the liveness-to-safety
// wrapper with parametric IC3 inside, whose bad regions it hands back.
#ifndef BRENLOX_AIG_PARAML2S_H
#define BRENLOX_AIG_PARAML2S_H

#include <vector>

#include "aig/engines/live/l2s.h"

namespace brenlox {

class ParamIC3L2S : public L2S {
 public:
  ParamIC3L2S(const Options& opts, Model* model, unsigned long prop_index) : L2S("paramic3", opts, model, prop_index) {}

  // The inner engine's blocking clauses, taken over by variable index into
  // the given model's manager (the encoded model's literals live and die
  // with this engine); false without an inner engine.
  bool get_final_invariant(std::vector<std::vector<unsigned long>>* out) override;
};

}  // namespace brenlox

#endif
