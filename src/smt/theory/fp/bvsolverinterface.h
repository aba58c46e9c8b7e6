#ifndef ZOLT_FP_BVSOLVERINTERFACE_H
#define ZOLT_FP_BVSOLVERINTERFACE_H

// The bit-vector theory as the theory manager sees it: the eager solver
// over the main engine when theory.bv.eager is on, else the lazy one with
// an inner engine of its own.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/theory/fp/theoryfront.h"

#include <string>

namespace zolt {

class BVSolverInterface : public TheoryFront {
 public:
  BVSolverInterface(Configuration::Theory::Bv* config, TermManager* mgr, DpllSolver* engine);

 protected:
  bool is_own_atom(const Term_* atom) const override;
  std::string missing_solver() const override;
};

}  // namespace zolt

#endif
