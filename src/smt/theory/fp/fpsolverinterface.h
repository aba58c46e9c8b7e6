#ifndef ZOLT_FP_FPSOLVERINTERFACE_H
#define ZOLT_FP_FPSOLVERINTERFACE_H

// The floating-point theory as the theory manager sees it: the solver of
// theory.fp.mode (0 lazy bit-blasting, 1 eager bit-blasting, 2 interval
// search).

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/theory/fp/theoryfront.h"

#include <string>

namespace zolt {

class FPSolverInterface : public TheoryFront {
 public:
  FPSolverInterface(Configuration::Theory::Fp* config, TermManager* mgr, DpllSolver* engine);

  const char* get_name() const override { return "fp"; }
  // Not asked of the inner solver.
  int get_model_value_hint(const Term_* t) override { return TheorySolver::get_model_value_hint(t); }

 protected:
  bool is_own_atom(const Term_* atom) const override;
  std::string missing_solver() const override;

 private:
  int mode_;
};

}  // namespace zolt

#endif
