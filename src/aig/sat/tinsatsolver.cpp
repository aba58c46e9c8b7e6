// The adapter from the engines' solver interface to TinSat, and the two
// factories of the process.
#include "aig/sat/tinsatsolver.h"

#include "kit/Assert.h"
#include "sat/Proof.h"

namespace brenlox {

TinsatSolverFactory tinsat_core_factory(false);
TinsatSolverFactory tinsat_simp_factory(true);

TinsatSolver::TinsatSolver(bool s, bool proof) : simp(s && !proof) {
  if (simp) {
    auto* ss = new Tinsat::SimpSolver();
    // Engines never read eliminated variables: they freeze what they mean
    // to read, so extending the model would be wasted work.
    ss->extendOnSat = false;
    solver.reset(ss);
  } else {
    solver.reset(new Tinsat::Solver(proof));
  }
}

TinsatSolver::~TinsatSolver() = default;

Tinsat::Lit TinsatSolver::map(SatLit l) const {
  TELD_ASSERT(l != satLit_Undef);
  const int v = (l > 0 ? l : -l) - 1;
  TELD_ASSERT(v < solver->nVars());
  // A variable taken out by elimination must not come back in a clause or
  // an assumption; callers freeze what they use again.
  TELD_ASSERT(!simp || !simp_solver()->isEliminated(v));
  return Tinsat::mkLit(v, l < 0);
}

int TinsatSolver::new_var() {
  const Tinsat::Var v = simp ? simp_solver()->newVar(Tinsat::l_Undef, true) : solver->newVar(Tinsat::l_Undef, true);
  // Numbers released by pop are handed out again: the last model's value of
  // the old variable is not this one's.
  if (v < solver->model.size()) solver->model[v] = Tinsat::l_Undef;
  return v + 1;
}

void TinsatSolver::add_clause(const std::vector<SatLit>& clause) { add_clause(clause, satLit_Undef); }

void TinsatSolver::add_clause(const std::vector<SatLit>& clause, SatLit extra) {
  lits.clear();
  for (SatLit l : clause) lits.push(map(l));
  if (extra != satLit_Undef) lits.push(map(extra));
  if (pushed) lits.push(~act);
  // A false answer means the clauses are unsatisfiable at level 0; the
  // solver keeps that and every later solve answers false.
  solver->addClause_(lits);
}

void TinsatSolver::set_frozen(int var, bool frozen) {
  if (simp) simp_solver()->setFrozen(var - 1, frozen);
}

void TinsatSolver::set_decision(int var, bool decide) {
  // An eliminated variable is no decision and must not become one again.
  if (simp && simp_solver()->isEliminated(var - 1)) return;
  solver->setDecisionVar(var - 1, decide);
}

void TinsatSolver::set_all_frozen(bool frozen) {
  if (!simp) return;
  for (Tinsat::Var v = 0; v < solver->nVars(); ++v) simp_solver()->setFrozen(v, frozen);
}

void TinsatSolver::preprocess() {
  if (simp) simp_solver()->eliminate(false);
}

void TinsatSolver::set_random_seed(int seed) { solver->rnd_seed = double(seed); }

bool TinsatSolver::solve(const std::vector<SatLit>& assumptions) { return solve_approx(assumptions, 0) == SAT_TRUE; }

SatValue TinsatSolver::solve_approx(const std::vector<SatLit>& assumptions, unsigned long /*budget*/) {
  // The budget is not applied: without a budget or an interrupt TinSat
  // always reaches an answer.
  lits.clear();
  if (pushed) lits.push(act);
  for (SatLit l : assumptions) lits.push(map(l));
  // Clauses already unsatisfiable at level 0 stay so; the core would drop
  // the refutation it keeps for them and answer with no proof at all.
  if (!solver->okay() && solver->proof() != nullptr) {
    solver->model.clear();
    solver->conflict.clear();
    return SAT_FALSE;
  }
  solver->decisions = 0;
  solver->propagations = 0;
  solver->conflicts = 0;
  solver->budgetOff();
  lits.copyTo(solver->assumptions);
  const Tinsat::lbool r = simp ? simp_solver()->solve_(false, false) : solver->solve_();
  if (r == Tinsat::l_True) return SAT_TRUE;
  if (r == Tinsat::l_False) return SAT_FALSE;
  return SAT_UNDEF;
}

SatValue TinsatSolver::get_model_value(SatLit lit) {
  if (lit == satLit_Undef) return SAT_UNDEF;
  const int v = (lit > 0 ? lit : -lit) - 1;
  // The model has one value per variable that existed at the last
  // satisfiable answer and is empty after any other answer.
  if (v >= solver->model.size()) return SAT_UNDEF;
  const Tinsat::lbool x = solver->model[v];
  if (x == Tinsat::l_Undef) return SAT_UNDEF;
  return (x == Tinsat::l_True) == (lit > 0) ? SAT_TRUE : SAT_FALSE;
}

void TinsatSolver::get_unsat_core(SatLitSet& core) {
  const Tinsat::LSet& c = solver->conflict;
  for (int i = 0; i < c.size(); ++i) {
    const Tinsat::Lit l = c[i];
    if (pushed && Tinsat::var(l) == Tinsat::var(act)) continue;
    const SatLit v = Tinsat::var(l) + 1;
    core.insert(Tinsat::sign(l) ? -v : v);
  }
}

void TinsatSolver::push() {
  // Clauses added from now on carry the negated activation literal, and
  // every solve assumes it: they hold until pop makes the negation a fact.
  // One level only: a push over an open group leaves that group's clauses
  // switched off for good.
  const int a = new_var();
  if (simp) simp_solver()->setFrozen(a - 1, true);
  act = Tinsat::mkLit(a - 1, false);
  pushed = true;
}

void TinsatSolver::pop() {
  TELD_ASSERT(pushed);
  if (simp) {
    simp_solver()->releaseVar(~act);
  } else {
    solver->releaseVar(~act);
  }
  act = Tinsat::lit_Undef;
  pushed = false;
}

void TinsatSolver::set_random_phase_hint(bool on) { solver->random_polarity = on; }

bool TinsatSolver::add_preferred(int var, SatValue value) {
  solver->addPreferred(var - 1);
  // TinSat's user polarity names the sign of the decision: true picks the
  // negative literal.
  const Tinsat::lbool pol = value == SAT_TRUE ? Tinsat::l_False : value == SAT_FALSE ? Tinsat::l_True : Tinsat::l_Undef;
  solver->setPolarity(var - 1, pol);
  return true;
}

void TinsatSolver::clear_preferred() { solver->clearPreferred(); }

// Proof nodes are addresses inside TinSat's proof manager: only a solver
// that records proofs has any, and 0 is none.
bool TinsatSolver::proof_node(unsigned long node) const { return solver->proof() != nullptr && node != 0; }

unsigned long TinsatSolver::get_unsat_proof() {
  Tinsat::ProofManager* pm = solver->proof();
  return pm == nullptr ? 0 : pm->refutation;
}

bool TinsatSolver::proof_is_res(unsigned long node) { return proof_node(node) && !Tinsat::ProofManager::leaf(node); }

unsigned long TinsatSolver::proof_size(unsigned long node) {
  if (!proof_node(node)) return 0;
  if (!Tinsat::ProofManager::leaf(node)) return (unsigned long)Tinsat::ProofManager::size(node);
  const Tinsat::Clause* c = solver->proof()->cls(node);
  return c == nullptr ? 0 : (unsigned long)c->size();
}

SatLit TinsatSolver::proof_lit(unsigned long node, unsigned long i) {
  if (!proof_node(node) || !Tinsat::ProofManager::leaf(node)) return satLit_Undef;
  const Tinsat::Clause* c = solver->proof()->cls(node);
  if (c == nullptr || i >= (unsigned long)c->size()) return satLit_Undef;
  const Tinsat::Lit l = (*c)[int(i)];
  const SatLit v = Tinsat::var(l) + 1;
  return Tinsat::sign(l) ? -v : v;
}

bool TinsatSolver::proof_hold(unsigned long node, bool hold) {
  Tinsat::ProofManager* pm = solver->proof();
  if (pm == nullptr || !proof_node(node)) return false;
  // Leaves are kept until the proof manager goes; resolutions are counted.
  if (hold) {
    pm->ref(node);
  } else {
    pm->unref(node);
  }
  return true;
}

bool TinsatSolver::proof_res(unsigned long node, unsigned long i, SatLit& pivot, unsigned long& antecedent) {
  if (!proof_node(node) || Tinsat::ProofManager::leaf(node)) return false;
  if (i >= (unsigned long)Tinsat::ProofManager::size(node)) return false;
  antecedent = Tinsat::ProofManager::ante(node, int(i));
  pivot = i == 0 ? satLit_Undef : Tinsat::ProofManager::pivot(node, int(i) - 1) + 1;
  return true;
}

}  // namespace brenlox
