// Conflict-driven clause-learning SAT solver with preferred variables,
// solver-wide polarity, resource budgets, assumptions with final conflicts
// and an optional resolution-proof mode.
#ifndef TELD_SAT_SOLVER_H
#define TELD_SAT_SOLVER_H

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "sat/Containers.h"
#include "sat/Options.h"
#include "sat/SolverTypes.h"

namespace Tinsat {

class ProofManager;
typedef unsigned long ProofNodeRef;

class Solver {
 public:
  typedef Tinsat::Watcher Watcher;

  explicit Solver(bool proof = false);
  virtual ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Problem specification.
  Var newVar(lbool upol = l_Undef, bool dvar = true);
  void releaseVar(Lit l);
  bool addClause_(vec<Lit>& ps);
  bool addClause(const vec<Lit>& ps) {
    ps.copyTo(add_tmp);
    return addClause_(add_tmp);
  }
  bool addEmptyClause() {
    add_tmp.clear();
    return addClause_(add_tmp);
  }
  bool addClause(Lit p) {
    add_tmp.clear();
    add_tmp.push(p);
    return addClause_(add_tmp);
  }
  bool addClause(Lit p, Lit q) {
    add_tmp.clear();
    add_tmp.push(p);
    add_tmp.push(q);
    return addClause_(add_tmp);
  }
  bool addClause(Lit p, Lit q, Lit r) {
    add_tmp.clear();
    add_tmp.push(p);
    add_tmp.push(q);
    add_tmp.push(r);
    return addClause_(add_tmp);
  }

  // Solving.
  bool simplify();
  lbool solve_();
  bool solve() {
    budgetOff();
    assumptions.clear();
    return solve_() == l_True;
  }
  bool solve(const vec<Lit>& assumps) {
    budgetOff();
    assumps.copyTo(assumptions);
    return solve_() == l_True;
  }
  lbool solveLimited(const vec<Lit>& assumps) {
    assumps.copyTo(assumptions);
    return solve_();
  }
  bool implies(const vec<Lit>& assumps, vec<Lit>& out);
  bool okay() const { return ok; }

  // Decision heuristics.
  void addPreferred(Var v) { preferred.push(v); }
  void clearPreferred() { preferred.clear(); }
  void setPolarity(Var v, lbool b) { user_polarity[v] = b; }
  void setDecisionVar(Var v, bool b);

  // Reading.
  lbool value(Var x) const { return assignment[x]; }
  lbool value(Lit p) const { return assignment[var(p)] ^ sign(p); }
  lbool modelValue(Var x) const { return model[x]; }
  lbool modelValue(Lit p) const { return model[var(p)] ^ sign(p); }
  int nAssigns() const { return trail.size(); }
  int nClauses() const { return (int)problem_clauses; }
  int nLearnts() const { return (int)learnt_clauses; }
  int nVars() const { return next_var; }
  int nFreeVars() const { return (int)decision_vars - (level_starts.size() == 0 ? trail.size() : level_starts[0]); }
  int decisionLevel() const { return level_starts.size(); }

  // Budgets (absolute limits on the counters) and interruption.
  void setConfBudget(int64_t x) { conflict_budget = x; }
  void setPropBudget(int64_t x) { propagation_budget = x; }
  void setDecisionBudget(int64_t x) { decision_budget = x; }
  void budgetOff() { conflict_budget = propagation_budget = decision_budget = -1; }
  void interrupt() { interrupt_requested = true; }
  void clearInterrupt() { interrupt_requested = false; }
  // A flag outside the solver (a signal handler's) that counts as a request
  // while it is raised; the solver only reads it.
  void setInterruptFlag(const volatile std::sig_atomic_t* flag) { interrupt_flag = flag; }
  bool interrupted() const { return interrupt_requested || (interrupt_flag != nullptr && *interrupt_flag != 0); }

  // Memory.
  virtual void garbageCollect();
  void checkGarbage(double gf);
  void checkGarbage() { checkGarbage(gc_frac); }
  double progressEstimate() const;

  // Text output.
  void toDimacs(FILE* f, const vec<Lit>& assumps);
  void toDimacs(const char* file, const vec<Lit>& assumps);
  void toDimacs(FILE* f, Clause& c, vec<Var>& map, Var& max);
  void toDimacs(const char* file) {
    vec<Lit> as;
    toDimacs(file, as);
  }
  void printStats() const;

  ProofManager* proof() const { return proof_manager; }
  const ClauseAllocator& arena() const { return ca; }

  // Results.
  vec<lbool> model;
  LSet conflict;

  // Parameters.
  int verbosity;
  double var_decay;
  double cla_decay;
  double rnd_freq;
  double rnd_seed;
  bool luby;
  int ccmin_mode;
  int phase_saving;
  bool random_polarity;
  lbool default_polarity;
  bool rnd_init;
  double gc_frac;
  int min_learnts;
  int rfirst;
  double rinc;
  double learnt_size_factor;
  double learnt_size_inc;
  int learnt_adjust_start;
  double learnt_adjust_inc;

  // Statistics.
  uint64_t solves, starts, decisions, random_decisions, propagations, conflicts;
  uint64_t decision_vars, problem_clauses, learnt_clauses, problem_literals, learnt_literals, max_literals,
      tot_literals;

  vec<Lit> assumptions;
  vec<Var> preferred;
  int64_t conflict_budget;
  int64_t propagation_budget;
  int64_t decision_budget;
  bool interrupt_requested;
  const volatile std::sig_atomic_t* interrupt_flag = nullptr;
  // Set by the flat interface once the solver ran out of memory; its state
  // is not trusted afterwards.
  bool memory_exhausted = false;

 protected:
  struct VarData {
    CRef reason;
    int level;
  };
  static VarData mkVarData(CRef cr, int l) {
    VarData d = {cr, l};
    return d;
  }

  struct WatcherDeleted {
    const ClauseAllocator* ca;
    explicit WatcherDeleted(const ClauseAllocator& c) : ca(&c) {}
    bool operator()(const Watcher& w) const { return (*ca)[w.cref].mark() == 1; }
  };
  struct LitToInt {
    int operator()(Lit p) const { return toInt(p); }
  };

  struct VarOrderLt {
    const vec<double>* activity;
    bool operator()(Var x, Var y) const { return (*activity)[x] > (*activity)[y]; }
    explicit VarOrderLt(const vec<double>& act) : activity(&act) {}
  };

  struct analyze_ccmin_lt {
    const vec<int>* trail_index;
    explicit analyze_ccmin_lt(const vec<int>& ti) : trail_index(&ti) {}
    bool operator()(Lit x, Lit y) const { return (*trail_index)[var(x)] > (*trail_index)[var(y)]; }
  };

  // State.
  vec<CRef> clauses;
  vec<CRef> learnts;
  vec<Lit> trail;
  vec<int> level_starts;
  vec<double> activity;
  vec<lbool> assignment;
  vec<char> saved_phase;
  vec<lbool> user_polarity;
  vec<char> decision_var;
  vec<int> trail_index;
  vec<VarData> var_data;
  OccLists<Lit, Watcher, WatcherDeleted, LitToInt> watches;
  Heap<VarOrderLt> decision_heap;
  bool ok;
  double clause_bump;
  double var_bump;
  int propagation_head;
  int simplify_assigns;
  int64_t simplify_props;
  double progress;
  bool remove_satisfied;
  Var next_var;
  ClauseAllocator ca;
  vec<Var> released;
  vec<Var> free_vars;
  bool proof_enabled;
  ProofManager* proof_manager;
  vec<int> chain_pivots;
  vec<ProofNodeRef> chain_antecedents;
  vec<char> seen;
  vec<std::pair<int, Lit>> minimise_stack;
  vec<Lit> to_clear;
  vec<Lit> unit_buffer;
  vec<Lit> add_tmp;
  double learnt_limit;
  double adjust_interval;
  int adjust_countdown;

  friend class ProofManager;

 public:
  // Buffer the flat interface fills before adding a clause.
  vec<Lit>& unitBuffer() { return unit_buffer; }

 protected:
  // Main internal operations.
  void insertVarOrder(Var x) {
    if (!decision_heap.inHeap(x) && decision_var[x]) decision_heap.insert(x);
  }
  Lit pickBranchLit();
  void newDecisionLevel() { level_starts.push(trail.size()); }
  void uncheckedEnqueue(Lit p, CRef from = CRef_Undef);
  bool enqueue(Lit p, CRef from = CRef_Undef) {
    return value(p) != l_Undef ? value(p) != l_False : (uncheckedEnqueue(p, from), true);
  }
  CRef propagate();
  void cancelUntil(int level);
  ProofNodeRef analyze(CRef confl, vec<Lit>& out_learnt, int& out_btlevel);
  void analyzeFinal(Lit p, LSet& out_conflict);
  bool litRedundant(Lit p);
  lbool search(int nof_conflicts);
  void reduceDB();
  void removeSatisfied(vec<CRef>& cs);
  void rebuildOrderHeap();
  bool withinBudget() const {
    return !interrupted() && (conflict_budget < 0 || conflicts < (uint64_t)conflict_budget) &&
           (propagation_budget < 0 || propagations < (uint64_t)propagation_budget) &&
           (decision_budget < 0 || decisions < (uint64_t)decision_budget);
  }

  void varDecayActivity() { var_bump *= (1 / var_decay); }
  void varBumpActivity(Var v) { varBumpActivity(v, var_bump); }
  void varBumpActivity(Var v, double inc);
  void claDecayActivity() { clause_bump *= (1 / cla_decay); }
  void claBumpActivity(Clause& c);

  void attachClause(CRef cr);
  void detachClause(CRef cr, bool strict = false);
  void removeClause(CRef cr);
  bool isRemoved(CRef cr) const { return ca[cr].mark() == 1; }
  bool locked(const Clause& c) const {
    return value(c[0]) == l_True && reason(var(c[0])) != CRef_Undef && reason(var(c[0])) == ca.ael(&c);
  }
  bool satisfied(const Clause& c) const;

  void relocAll(ClauseAllocator& to);
  void relocClause(CRef& cr, ClauseAllocator& to);

  CRef reason(Var x) const { return var_data[x].reason; }
  int level(Var x) const { return var_data[x].level; }
  bool addClauseProof(vec<Lit>& ps);
  void printSearchLine();

  static double drand(double& seed) {
    seed *= 1389796;
    int q = (int)(seed / 2147483647);
    seed -= (double)q * 2147483647;
    return seed / 2147483647;
  }
  static int irand(double& seed, int size) { return (int)(drand(seed) * size); }
};

// Restart sequence 1, 1, 2, 1, 1, 2, 4, ... scaled by powers of y.
double luby(double y, int x);

}  // namespace Tinsat

#endif
