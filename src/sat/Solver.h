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
  // Adds the clause ps (which it may reorder and shrink); the overloads
  // below fill a scratch clause and call it, so that a derived solver's own
  // addClause_ takes every form.
  virtual bool addClause_(vec<Lit>& ps);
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
  void addPreferred(Var v) {
    preferred.push(v);
    preferred_next = 0;
  }
  void clearPreferred() {
    preferred.clear();
    preferred_next = 0;
  }
  void setPolarity(Var v, lbool b) { user_polarity[v] = b; }
  void setDecisionVar(Var v, bool b);
  // Keeps v out of the decisions while b holds, for a caller that knows
  // every clause holding v to be satisfied by a literal that is never made
  // false: the search then answers with v unassigned, as any value of it
  // extends the model. Propagation may still assign it.
  void setDormant(Var v, bool b) {
    dormant[v] = b;
    // An unassigned variable left the heap only while dormant; an assigned
    // one comes back when it is unassigned.
    if (!b && value(v) == l_Undef) insertVarOrder(v);
  }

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

  // Checks the solver's invariants (trail and levels, reasons, watches); the
  // whole state is read, so it is called between steps, never inside them.
  // Does nothing in builds without invariant checks; returns true.
  bool checkInvariants() const;

  ProofManager* proof() const { return proof_manager; }
  const ClauseAllocator& arena() const { return ca; }

  // Results.
  vec<lbool> model;  // the satisfying assignment of the last solve that answered true
  LSet conflict;     // the final conflict: negated assumptions that make the problem unsatisfiable

  // Parameters.
  int verbosity;              // 0 silent, 1 search lines, 2 also garbage collections
  double var_decay;           // factor the variable bump is divided by after each conflict
  double cla_decay;           // factor the clause bump is divided by after each conflict
  double rnd_freq;            // chance that a decision picks a random heap variable
  double rnd_seed;            // state of the solver's own random generator
  bool luby;                  // Luby restarts, else geometric ones
  int ccmin_mode;             // learnt-clause minimisation: 0 none, 1 local, 2 recursive
  int phase_saving;           // 0 none, 1 within the last level only, 2 every undone literal
  bool random_polarity;       // decisions take a random sign
  lbool default_polarity;     // sign of every decision when not undefined (true: negative literal)
  bool rnd_init;              // new variables start with a small random activity
  double gc_frac;             // share of wasted arena that triggers a garbage collection
  int min_learnts;            // least learnt-clause limit at the start of a solve
  int rfirst;                 // conflicts before the first restart
  double rinc;                // growth of the restart interval
  double learnt_size_factor;  // learnt limit at the start, as a share of the problem clauses
  double learnt_size_inc;     // growth of the learnt limit at each adjustment
  int learnt_adjust_start;    // conflicts before the first adjustment of the learnt limit
  double learnt_adjust_inc;   // growth of the interval between adjustments

  // Statistics: counts of solves, restarts, decisions, propagated literals,
  // conflicts; decision variables; clauses and literals by origin, and the
  // literals of learnt clauses before (max) and after (tot) minimisation.
  uint64_t solves, starts, decisions, random_decisions, propagations, conflicts;
  uint64_t decision_vars, problem_clauses, learnt_clauses, problem_literals, learnt_literals, max_literals,
      tot_literals;

  vec<Lit> assumptions;  // literals decided first, one level each, in this order
  vec<Var> preferred;    // variables decided before the heap's, in this order
  // Every preferred variable before this position is assigned: the scan
  // for the next one starts here, and goes back to 0 when a backtrack
  // unassigns variables.
  int preferred_next = 0;
  int64_t conflict_budget;                                     // limit on conflicts, -1 for none
  int64_t propagation_budget;                                  // limit on propagations, -1 for none
  int64_t decision_budget;                                     // limit on decisions, -1 for none
  bool interrupt_requested;                                    // interrupt() was called and not cleared
  const volatile std::sig_atomic_t* interrupt_flag = nullptr;  // outside request flag, or null
  // Set by the flat interface once the solver ran out of memory; its state
  // is not trusted afterwards.
  bool memory_exhausted = false;

 protected:
  struct VarData {
    CRef reason;  // clause that implied the variable, CRef_Undef for decisions and level-0 facts
    int level;    // decision level at which the variable was assigned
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
  vec<CRef> clauses;         // problem clauses of two or more literals (all of them in proof mode)
  vec<CRef> learnts;         // learnt clauses
  vec<Lit> trail;            // assigned literals in the order assigned
  vec<int> level_starts;     // trail position where each decision level (1, 2, ...) begins
  vec<double> activity;      // per variable: the decision heuristic's score
  vec<lbool> assignment;     // per variable: its current value
  vec<char> saved_phase;     // per variable: sign it had when last undone (1: negative)
  vec<lbool> user_polarity;  // per variable: sign the user asked for, l_Undef for none
  vec<char> decision_var;    // per variable: whether it may be decided
  vec<char> dormant;         // per variable: left out of decisions for now (setDormant)
  vec<int> trail_index;      // proof mode: per variable its trail position, -1 unassigned
  vec<VarData> var_data;     // per variable: reason and level
  OccLists<Lit, Watcher, WatcherDeleted, LitToInt> watches;  // per literal: clauses watching its negation
  Heap<VarOrderLt> decision_heap;           // decision variables by activity, the unassigned ones at least
  bool ok;                                  // false once the clauses are unsatisfiable at level 0
  double clause_bump;                       // amount a clause's activity grows by when it takes part in a conflict
  double var_bump;                          // amount a variable's activity grows by when it takes part in a conflict
  int propagation_head;                     // trail position of the next literal to propagate
  int simplify_assigns;                     // level-0 assignments at the last simplify, -1 before any
  int64_t simplify_props;                   // propagations left before simplify works again
  double progress;                          // progress estimate at the last interrupted search
  bool remove_satisfied;                    // simplify also removes satisfied problem clauses
  Var next_var;                             // number of variables ever made
  ClauseAllocator ca;                       // arena holding every clause
  vec<Var> released;                        // released variables not yet given back to free_vars
  vec<Var> free_vars;                       // variable numbers newVar hands out again
  bool proof_enabled;                       // resolution-proof mode: no clause dropped the proof needs
  ProofManager* proof_manager;              // owned; the proof, in proof mode, else null
  vec<int> chain_pivots;                    // proof mode: pivots of the resolution chain being built
  vec<ProofNodeRef> chain_antecedents;      // proof mode: clauses of that chain
  vec<char> seen;                           // per variable: mark of analyze and minimisation, all 0 between calls
  vec<std::pair<int, Lit>> minimise_stack;  // litRedundant's depth-first stack
  vec<Lit> to_clear;                        // literals whose seen mark analyze resets at its end
  vec<Lit> unit_buffer;                     // scratch clause for units and the flat interface
  vec<Lit> add_tmp;                         // scratch copy for addClause
  double learnt_limit;                      // learnt clauses kept before reduceDB
  double adjust_interval;                   // conflicts between adjustments of learnt_limit
  int adjust_countdown;                     // conflicts left before the next adjustment

  friend class ProofManager;

 public:
  // Buffer the flat interface fills before adding a clause.
  vec<Lit>& unitBuffer() { return unit_buffer; }

 protected:
  // Main internal operations.
  void insertVarOrder(Var x) {
    if (!decision_heap.inHeap(x) && decision_var[x] && !dormant[x]) decision_heap.insert(x);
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
