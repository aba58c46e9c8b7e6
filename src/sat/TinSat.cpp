/*
 * Translates the flat C calls into calls on a Solver or SimpSolver, whose address and kind both
 * travel in the handle. Calls that may allocate or search run inside a guard that turns a memory
 * failure into a code and leaves a lasting mark on the solver, while plain getters and setters
 * bypass it. Variables and literals are shifted between the caller's numbering from 1 and the
 * solver's from 0. Models, conflicts and proofs are read from the solver after a solve, so their
 * accessors report what the last one left.
 */
#include "sat/TinSat.h"

#include <new>

#include "sat/Proof.h"
#include "sat/SimpSolver.h"
#include "sat/Solver.h"

using Tinsat::lbool;
using Tinsat::Lit;
using Tinsat::ProofManager;
using Tinsat::ProofNodeRef;
using Tinsat::SimpSolver;
using Tinsat::Solver;

namespace {

inline bool isProof(TinSat_ptr h) { return ((uintptr_t)h & 1u) != 0; }
// TinSat_Create stores the address of a SimpSolver, so this cast relies on its Solver base lying
// at the start of the object.
inline Solver* core(TinSat_ptr h) { return reinterpret_cast<Solver*>((uintptr_t)h & ~(uintptr_t)1); }
// Valid only when isProof answers false: a proof handle points at a plain Solver.
inline SimpSolver* simp(TinSat_ptr h) { return static_cast<SimpSolver*>(core(h)); }

// 3 becomes variable 2 unsigned and -3 variable 2 negated; 0 names no literal and must not be
// passed.
inline Lit toSolverLit(int lit) { return lit < 0 ? Tinsat::mkLit(-lit - 1, true) : Tinsat::mkLit(lit - 1, false); }
// The solver packs a literal as twice the variable plus the sign: 4 gives 3 and 5 gives -3.
inline int fromSolverLit(Lit p) {
  int x = Tinsat::toInt(p);
  return (x & 1) ? -(x / 2 + 1) : x / 2 + 1;
}

template <class F>
int guarded(TinSat_ptr h, F f) {
  Solver* s = core(h);
  // An exception may have left the solver half updated, so once marked it is not entered again.
  if (s->memory_exhausted) return TINSAT_OUT_OF_MEMORY;
  try {
    return f();
  } catch (const Tinsat::OutOfMemoryException&) {
  } catch (const std::bad_alloc&) {
  }
  s->memory_exhausted = true;
  return TINSAT_OUT_OF_MEMORY;
}

void setDefaultPolarity(Solver* s) {
  s->random_polarity = false;
  s->default_polarity = Tinsat::l_True;
}

int solveWith(TinSat_ptr h) {
  Solver* s = core(h);
  s->budgetOff();
  lbool res = isProof(h) ? s->solve_() : simp(h)->solve_(true, false);
  // With the budgets off only an interrupt leaves the answer undefined.
  if (res == Tinsat::l_Undef) return TINSAT_INTERRUPTED;
  return res == Tinsat::l_True ? 1 : 0;
}

}  // namespace

extern "C" {

TinSat_ptr TinSat_Create(void) {
  // Declared outside the try so that the handlers can delete a solver built before the failure; if
  // the constructor itself threw, this is still null and the delete does nothing.
  SimpSolver* s = nullptr;
  try {
    s = new SimpSolver();
    setDefaultPolarity(s);
  } catch (const Tinsat::OutOfMemoryException&) {
    delete s;
    return nullptr;
  } catch (const std::bad_alloc&) {
    delete s;
    return nullptr;
  }
  return static_cast<TinSat_ptr>(s);
}

TinSat_ptr TinSat_CreateExt(int proof) {
  if (proof == 0) return TinSat_Create();
  Solver* s = nullptr;
  try {
    s = new Solver(true);
    setDefaultPolarity(s);
  } catch (const Tinsat::OutOfMemoryException&) {
    delete s;
    return nullptr;
  } catch (const std::bad_alloc&) {
    delete s;
    return nullptr;
  }
  return reinterpret_cast<TinSat_ptr>((uintptr_t)s | 1u);
}

void TinSat_Delete(TinSat_ptr handle) {
  Solver* s = core(handle);
  if (s == nullptr) return;
  delete s;
}

int TinSat_Nof_Variables(TinSat_ptr handle) { return core(handle)->nVars(); }

uint64_t TinSat_Nof_Clauses(TinSat_ptr handle) { return core(handle)->problem_clauses; }

int TinSat_New_Variable(TinSat_ptr handle) {
  return guarded(handle, [&]() {
    if (isProof(handle)) return core(handle)->newVar(Tinsat::l_Undef, true) + 1;
    SimpSolver* s = simp(handle);
    Tinsat::Var v = s->newVar(Tinsat::l_Undef, true);
    // Preprocessing may eliminate variables that are not frozen, yet the caller can still name
    // this one in later clauses and assumptions.
    s->setFrozen(v, true);
    return v + 1;
  });
}

int TinSat_Add_Clause(TinSat_ptr handle, const int* lits, unsigned n) {
  return guarded(handle, [&]() {
    Solver* s = core(handle);
    Tinsat::vec<Lit>& buf = s->unitBuffer();
    buf.clear();
    for (unsigned i = 0; i < n; i++) buf.push(toSolverLit(lits[i]));
    if (isProof(handle))
      s->addClause_(buf);
    else
      simp(handle)->addClause_(buf);
    return s->okay() ? 1 : 0;
  });
}

int TinSat_simplifyDB(TinSat_ptr handle) {
  return guarded(handle, [&]() {
    Solver* s = core(handle);
    s->simplify();
    return s->okay() ? 1 : 0;
  });
}

int TinSat_Solve(TinSat_ptr handle) {
  return guarded(handle, [&]() {
    // Drops the assumptions of an earlier TinSat_Solve_Assume, which would otherwise still
    // constrain this solve.
    core(handle)->assumptions.clear();
    return solveWith(handle);
  });
}

int TinSat_Solve_Assume(TinSat_ptr handle, int n, const int* lits) {
  return guarded(handle, [&]() {
    Solver* s = core(handle);
    s->simplify();
    // Clauses already contradictory answer 0 without a search, whatever the assumptions.
    if (!s->okay()) return 0;
    s->assumptions.clear();
    for (int i = 0; i < n; i++) s->assumptions.push(toSolverLit(lits[i]));
    return solveWith(handle);
  });
}

void TinSat_Set_Interrupt_Flag(TinSat_ptr handle, const volatile sig_atomic_t* flag) {
  core(handle)->setInterruptFlag(flag);
}

int TinSat_Get_Value(TinSat_ptr handle, int v) {
  Solver* s = core(handle);
  if (v < 1 || v > s->nVars()) return -1;
  if (v > s->model.size()) return 0;                  // no satisfiable answer to read from
  if (s->model[v - 1] == Tinsat::l_Undef) return -1;  // a dormant variable the search left unassigned
  return s->model[v - 1] == Tinsat::l_True ? 1 : 0;
}

int TinSat_Get_Nof_Conflict_Lits(TinSat_ptr handle) { return core(handle)->conflict.size(); }

void TinSat_Get_Conflict_Lits(TinSat_ptr handle, int* out) {
  const Tinsat::LSet& conflict = core(handle)->conflict;
  // The conflict holds negated assumptions, so the negation gives back what the caller passed. The
  // array must have room for TinSat_Get_Nof_Conflict_Lits entries.
  for (int i = 0; i < conflict.size(); i++) out[i] = fromSolverLit(~conflict[i]);
}

void TinSat_Set_Polarity_Mode(TinSat_ptr handle, int mode) {
  Solver* s = core(handle);
  switch (mode) {
    case 0:
      s->random_polarity = false;
      s->default_polarity = Tinsat::l_False;
      break;
    case 1:
      s->random_polarity = false;
      s->default_polarity = Tinsat::l_True;
      break;
    case 3:
      s->random_polarity = true;
      s->default_polarity = Tinsat::l_Undef;
      break;
    default:
      s->random_polarity = false;
      s->default_polarity = Tinsat::l_Undef;
      break;
  }
}

int TinSat_Get_Polarity_Mode(TinSat_ptr handle) {
  Solver* s = core(handle);
  // Tested first because mode 3 also leaves default_polarity undefined, which alone would read as
  // mode 2.
  if (s->random_polarity) return 3;
  if (s->default_polarity == Tinsat::l_True) return 1;
  if (s->default_polarity == Tinsat::l_False) return 0;
  return 2;
}

void TinSat_Set_Random_Seed(TinSat_ptr handle, double seed) { core(handle)->rnd_seed = seed; }

void TinSat_Set_Dormant(TinSat_ptr handle, int v, int dormant) {
  guarded(handle, [&]() {
    Solver* s = core(handle);
    if (v >= 1 && v <= s->nVars()) s->setDormant(v - 1, dormant != 0);
    return 0;
  });
}

void TinSat_Set_Preferred_Variable(TinSat_ptr handle, int var) {
  guarded(handle, [&]() {
    core(handle)->addPreferred(var);
    return 0;
  });
}

void TinSat_Clear_Preferred_Variables(TinSat_ptr handle) { core(handle)->clearPreferred(); }

TinSat_proof_node TinSat_Get_Unsat_Proof(TinSat_ptr handle) {
  ProofManager* pm = core(handle)->proof();
  if (pm == nullptr) return nullptr;
  return reinterpret_cast<TinSat_proof_node>(pm->refutation);
}

int TinSat_Proof_IsRes(TinSat_ptr, TinSat_proof_node node) { return ProofManager::leaf((ProofNodeRef)node) ? 0 : 1; }

int TinSat_Proof_Size(TinSat_ptr handle, TinSat_proof_node node) {
  ProofNodeRef n = (ProofNodeRef)node;
  if (ProofManager::leaf(n)) return core(handle)->proof()->cls(n)->size();
  return ProofManager::size(n);
}

int TinSat_Proof_Lit(TinSat_ptr handle, TinSat_proof_node node, int i) {
  const Tinsat::Clause* c = core(handle)->proof()->cls((ProofNodeRef)node);
  return fromSolverLit((*c)[i]);
}

void TinSat_Proof_Res(TinSat_ptr, TinSat_proof_node node, int i, int* pivot, TinSat_proof_node* ante) {
  ProofNodeRef n = (ProofNodeRef)node;
  // A leaf leaves both outputs unwritten. In a chain the first antecedent has no pivot and reports
  // 0; antecedent 2 reports pivot 1 of the chain, shifted to the caller's numbering.
  if (ProofManager::leaf(n)) return;
  *ante = reinterpret_cast<TinSat_proof_node>(ProofManager::ante(n, i));
  *pivot = i == 0 ? 0 : ProofManager::pivot(n, i - 1) + 1;
}

int TinSat_Out_Of_Memory(TinSat_ptr handle) {
  Solver* s = core(handle);
  return s != nullptr && s->memory_exhausted ? 1 : 0;
}

}  // extern "C"
