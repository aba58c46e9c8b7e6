// The floating-point front end: the choice of its inner solver by mode and
// the atoms it refuses while the mode has none.

#include "smt/theory/fp/fpsolverinterface.h"

#include "smt/terms/termmanager.h"
#include "smt/theory/fp/fpbveagersolver.h"
#include "smt/theory/fp/fpbvlazysolver.h"
#include "smt/theory/fpacdcl/fpicacdclsolver.h"

namespace zolt {

FPSolverInterface::FPSolverInterface(Configuration::Theory::Fp* config, TermManager* mgr, DpllSolver* engine)
    : TheoryFront(mgr, "fp"), mode_(config->mode) {
  // 0 lazy bit-blasting into an inner engine, 1 eager bit-blasting into
  // the main engine, 2 interval search; any other mode has no solver.
  if (mode_ == 0) {
    auto* lazy = new fp::FpBvLazySolver(config, mgr);
    set_inner(lazy, lazy);
  } else if (mode_ == 1) {
    auto* eager = new fp::FpBvEagerSolver(config, mgr, engine);
    set_inner(eager, eager);
  } else if (mode_ == 2) {
    auto* acdcl = new fp::FpAcdclSolver(config, mgr);
    set_inner(acdcl, acdcl);
  }
}

bool FPSolverInterface::is_own_atom(const Term_* atom) const {
  const SymbolTag::tag tag = mgr_->get_tag(atom->get_symbol());
  if (tag == SymbolTag::EQ) {
    const Type* t = atom->get_child(0)->get_symbol()->get_output_type();
    return mgr_->is_fp_type(t) || t == mgr_->get_fprounding_type();
  }
  return tag == SymbolTag::FP_EQ || tag == SymbolTag::FP_LT || tag == SymbolTag::FP_LE ||
         (tag >= SymbolTag::FP_ISNAN && tag <= SymbolTag::FP_ISPOS);
}

std::string FPSolverInterface::missing_solver() const {
  return "no floating-point solver for theory.fp.mode " + std::to_string(mode_);
}

}  // namespace zolt
