// The bit-vector front end: the choice of its inner solver and the atoms
// it refuses without one.

#include "smt/theory/fp/bvsolverinterface.h"

#include "smt/terms/termmanager.h"
#include "smt/theory/bv/bveagerinterface.h"
#include "smt/theory/bv/bvlazyinterface.h"

namespace zolt {

BVSolverInterface::BVSolverInterface(Configuration::Theory::Bv* config, TermManager* mgr, DpllSolver* engine)
    : TheoryFront(mgr, "bv") {
  if (config->eager) {
    auto* eager = new bv::eager::EagerBVSolverInterface(config, mgr, engine);
    set_inner(eager, eager);
  } else {
    auto* lazy = new bv::lazy::LazyBVSolverInterface(config, mgr);
    set_inner(lazy, lazy);
  }
}

bool BVSolverInterface::is_own_atom(const Term_* atom) const { return bv::is_bv_atom(mgr_, atom); }

std::string BVSolverInterface::missing_solver() const { return "no bit-vector solver"; }

}  // namespace zolt
