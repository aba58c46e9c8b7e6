#ifndef ZOLT_DPLL_DPLLSOLVER_H
#define ZOLT_DPLL_DPLLSOLVER_H

// The CDCL engine of the SMT solver: Boolean variables standing for atoms,
// a watched-literal clause database with blocker literals, unit propagation,
// first-UIP conflict analysis with minimisation, learning, restarts,
// learnt-clause database reduction and activity-based branching.

#include "kit/Assert.h"
#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllclause.h"
#include "smt/dpll/heap.h"
#include "smt/itp/proof.h"
#include "smt/dpll/reallocvector.h"
#include "smt/dpll/termvarmap.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/termination.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class TermManager;
class TheoryManager;
class DpllPreprocessor;
namespace dpll::proof {
class TheoryProof;
}
namespace dpll {
class GhostFilter;
}
namespace opt {
class OptSearch;
}
// The atom's term with the negation in bit 0 (as in theorysolver.h).
typedef uintptr_t TheoryLit;

// The callback of an All-SAT enumeration. The engine calls an operation
// only when a subclass overrides it, and otherwise uses the default answer.
class AllSatModelFoundHook {
 public:
  virtual ~AllSatModelFoundHook() = default;
  // False asks the engine to stop.
  virtual bool operator()(const std::vector<TheoryLit>& model) const;
  virtual bool has_new_clauses() const;
  virtual void get_new_clause(std::vector<TheoryLit>& clause) const;
};

class DpllSolver {
 public:
  typedef dpll::Lit Lit;
  typedef dpll::Clause Clause;

  class interrupted : public Exception {
   public:
    interrupted() : Exception("interrupted") {}
    explicit interrupted(const char* msg) : Exception(msg) {}
  };

  // A watch in the list of literal p: the clause has ~p among its two
  // watched literals. Bit 0 of the reference marks a two-literal clause.
  struct Watch {
    Lit blocker;
    uintptr_t cref;

    Watch() : blocker(dpll::lit_Undef), cref(0) {}
    Watch(Lit b, Clause* c, bool binary) : blocker(b), cref(reinterpret_cast<uintptr_t>(c) | (binary ? 1u : 0u)) {}
    Clause* clause() const { return reinterpret_cast<Clause*>(cref & ~uintptr_t(1)); }
    bool binary() const { return (cref & 1u) != 0; }
  };

  // Variable order: higher activity first, lower index on ties. Entries
  // beyond the variables (left by pop_var) read as activity 0.
  struct VarOrderLt {
    // Distinct variables never tie (the index breaks equal activities): the
    // heap may take its root out bottom-up and keep the same layout.
    static constexpr bool total = true;
    const std::vector<double>& activity;
    explicit VarOrderLt(const std::vector<double>& a) : activity(a) {}
    double act(int v) const { return static_cast<std::size_t>(v) < activity.size() ? activity[v] : 0.0; }
    bool operator()(int x, int y) const {
      double ax = act(x), ay = act(y);
      // Bitwise, so that the heap can take the result without a branch.
      return (ax > ay) | ((ax == ay) & (x < y));
    }
  };

  // Learnt-clause order of database reduction: clauses of more than two
  // literals by increasing activity (theory clauses weighted), binary last.
  // reduce_db compares keys read once per clause, so that the sort does
  // not read two scattered clauses at every step.
  struct ReduceDbClauseLess {
    float weight;
    struct Key {
      float activity;  // weighted
      bool longer;     // more than two literals
      bool binary;     // exactly two
      Clause* clause;
    };
    Key key(Clause* c) const {
      return {c->activity() * (c->theory() ? weight : 1.0f), c->size() > 2, c->size() == 2, c};
    }
    bool operator()(const Key& x, const Key& y) const { return x.longer && (y.binary || x.activity < y.activity); }
    bool operator()(Clause* x, Clause* y) const { return (*this)(key(x), key(y)); }
  };

  struct Stats {
    uint64_t checks = 0;
    uint64_t restarts = 0;
    uint64_t decisions = 0;
    uint64_t random_decisions = 0;
    uint64_t propagations = 0;
    uint64_t theory_propagations = 0;
    uint64_t watched_clauses_visited = 0;
    uint64_t binary_watched_clauses_visited = 0;
    uint64_t conflicts = 0;
    uint64_t theory_conflicts = 0;
    uint64_t unused1 = 0;
    uint64_t unused2 = 0;
    uint64_t unused3 = 0;
    uint64_t unused4 = 0;
    double unused5 = 0.0;
  };

  DpllSolver(Configuration::Dpll* config, TermManager* mgr);
  virtual ~DpllSolver();
  DpllSolver(const DpllSolver&) = delete;
  DpllSolver& operator=(const DpllSolver&) = delete;

  void set_theory_manager(TheoryManager* tm);
  void set_logger(Logger* l, const std::string& section, const std::string& prefix);
  void set_termination_test(const TerminationTest* t) { termination_test = t; }

  // Variables.
  virtual int new_var();
  virtual int pop_var();
  virtual int next_var() const { return static_cast<int>(assignment.size()); }
  virtual void set_frozen(int var, bool frozen);
  void set_problem_var(int v, bool yes);
  bool is_problem_var(int v) const { return problem_var[v]; }
  lbool get_model_value(int v) const { return static_cast<std::size_t>(v) < model.size() ? model[v] : l_Undef; }
  lbool value(int v) const { return assignment[v]; }
  lbool value_lit(Lit p) const {
    TELD_ASSERT(lit_values[p] == (assignment[dpll::var(p)] ^ (p & 1)));
    return lit_values[p];
  }

  // Clauses.
  virtual Clause* add_clause_inplace(std::vector<Lit>& lits, bool theory_lemma = false, bool tell_ghost_filter = true);
  bool do_add_clause(std::vector<Lit>& lits, Clause*& out, bool simplify);
  bool do_add_clause(std::vector<Lit>& lits);
  void attach_clause(Clause* c);
  void detach_clause(Clause* c);
  // Removes the watches of the clauses detached since detach_later was
  // set, one pass per watch list, and clears the flag.
  void sweep_detached();
  // Sets detach_later for its scope and sweeps at its end, on every path
  // (a theory may throw on a retraction): removing many clauses one by one
  // would rescan the same long watch lists for each.
  class DetachBatch {
   public:
    explicit DetachBatch(DpllSolver* s) : s_(s) { s_->detach_later = true; }
    ~DetachBatch() { s_->sweep_detached(); }
    DetachBatch(const DetachBatch&) = delete;
    DetachBatch& operator=(const DetachBatch&) = delete;

   private:
    DpllSolver* s_;
  };
  bool locked(const Clause* c) const;
  bool remove_clause(Clause* c, bool retract);

  // Trail.
  void unchecked_enqueue(Lit p, Clause* from = nullptr);
  void new_decision_level();
  Clause* propagate();
  virtual void cancel_until(uint64_t level);
  uint64_t decision_level() const { return level_start.size(); }
  int num_btpoints() const { return static_cast<int>(btpoint_lits.size()); }

  // Backtrack points: point i is decided at level i + 1; popping it
  // removes the clauses that mention it and the variables made after it.
  virtual int push_backtrack_point();
  virtual void pop_backtrack_point();
  virtual void remove_clauses_containing(int x);
  // Removes the problem clauses of the set, except the reasons of level-0
  // literals; the number removed. The trail goes back to level 0, and what
  // may rest on the removed clauses is forgotten: a conflict found at the
  // point levels and the points found false. Learnt clauses stay.
  uint64_t remove_clauses(const hsh::HashSet<Clause*>& set);
  uint64_t remove_learnt_clauses();
  void get_backtrack_points(std::vector<int>& vars) const;
  void set_decision_var_dep(int var, int dep);

  // Proofs: with logging on, every clause has a proof and an unsatisfiable
  // result a resolution proof of the empty clause.
  void set_proof_logging(bool on) { proof_logging = on; }
  bool get_proof_logging() const { return proof_logging; }
  void store_hyp_proof(Clause* c);
  // The map takes over the caller's reference of p.
  void store_proof(Clause* c, proof::Proof* p);
  // No reference for the caller; null when the clause has none.
  proof::Proof* get_proof_of(const Clause* c);
  void delete_proof(const Clause* c);
  void create_assumption_proof(Lit lit);
  void build_toplevel_conflict_proof(Clause* conflict);
  void build_toplevel_conflict_proof(Lit lit);
  // Null when no unsatisfiable result was proved since the last solve.
  proof::Proof* get_unsat_proof();
  bool check_unsat_proof(proof::Proof*, std::vector<Lit>*) { return true; }
  void print_proof(std::ostream& out) const;
  const std::vector<Clause*>& get_proof_clauses() const { return proof_clauses; }

  // Solving.
  virtual bool solve(const std::vector<Lit>& assumps, bool keep_trail);
  virtual bool solve(const std::vector<Lit>& assumps);
  virtual bool solve(bool keep_trail);
  virtual bool solve();
  lbool solve_limited(const std::vector<Lit>& assumps, uint64_t conflict_limit, uint64_t propagation_limit,
                      uint64_t decision_limit, bool keep_trail = false);
  lbool do_solve(const std::vector<Lit>& assumps, bool keep_trail);
  Stats get_stats() const { return stats; }
  uint64_t reduce_db();
  bool simplify();
  void remove_satisfied(std::vector<Clause*>& list, int guard);
  void analyze_final(Lit p, std::vector<Lit>& out);

  // Branching.
  virtual Lit pick_branch_lit();
  void insert_var_order(int v);
  void set_decision_var(int v, bool yes);
  void add_preferred_for_branching(int v) { preferred_vars.push_back(v); }
  void clear_preferred_for_branching() {
    preferred_vars.clear();
    rescan_preferred();
  }
  const std::vector<int32_t>& get_preferred_for_branching() const { return preferred_vars; }
  void set_preferred_for_branching(const std::vector<int32_t>& vars) {
    preferred_vars = vars;
    rescan_preferred();
  }
  void set_preferred_phase(int v, lbool phase) { preferred_phase[v] = phase; }
  // The value the variable's first decision tries.
  void set_initial_phase(int v, lbool value) { saved_phase[v] = value; }
  void reset_var_order();

  // Proxies: the variable that stands for a term. make_proxy answers
  // whether the variable was created now; *var receives it either way.
  virtual bool make_proxy(const Term_* term, int* var);
  // -1 when the term has no variable.
  int proxy_for_term(const Term_* term) const;
  // Null for a variable that stands for no term.
  const Term_* term_of_var(int v) const {
    return v >= 0 && static_cast<std::size_t>(v) < var_terms.size() ? var_terms[v] : nullptr;
  }
  void unproxy(int v);

  // Theory hooks; without a theory manager they do nothing. check_theory
  // answers whether the theories are consistent.
  virtual bool check_theory(bool approx);
  Clause* get_theory_conflict();
  Clause* get_theory_reason(Lit lit, bool required);
  virtual bool enqueue_theory_implications();
  bool pending_theory_lemmas();
  unsigned next_theory_lemma(std::vector<Lit>& lits, bool* ghost_tracked, bool* permanent);
  virtual lbool add_theory_lemmas();
  virtual void build_model();
  bool model_is_good(bool partial) const;
  void verify_model() {}
  // Unassigns in the model the variables no told clause needs; the number
  // unassigned.
  int minimize_model();

  // All-SAT: the models projected on the important variables (every
  // variable standing for a term when empty), each reported to the hook
  // and blocked. -2 for an engine without variables or a satisfiable end.
  int allsat(const AllSatModelFoundHook* hook, const std::vector<int>& important);
  bool allsat_backjump_and_learn();
  int get_allsat_count() const { return allsat_count; }
  bool is_allsat_active() const { return allsat_active; }

  // Dumps of the engine's state for debugging.
  void dump_trail(std::ostream& out, bool terms_only);
  void dump_trail(bool terms_only);
  void debug_dump(std::ostream& out);
  void debug_dump();
  // Creates the file anew (never through a link, mode 0600); nothing is
  // written when that fails.
  void debug_dump(const char* filename);
  void dump_bool_model();
  dpll::GhostFilter* get_ghost_filter() const { return ghost_filter; }
  const Configuration::Dpll* get_config() const { return config; }
  TermManager* get_term_manager() const { return term_manager; }

  // Theory-clause literal order: unassigned literals first; two literals
  // both unassigned or of the same value, the later on the trail first,
  // then the smaller code. A true and a false literal are not ordered.
  struct TheoryClauseLitLess {
    const DpllSolver& s;
    bool operator()(Lit a, Lit b) const;
  };

  // Left to subclasses. Objective searches driven inside the search: this
  // engine has no such mode, and both refuse with "unimplemented".
  virtual void optimization_set(std::vector<opt::OptSearch*>::iterator first,
                                std::vector<opt::OptSearch*>::iterator last);
  virtual void optimization_unset();
  virtual void learnt_clauses(std::vector<std::vector<Lit>>& out);
  virtual void get_conflicts(std::vector<std::vector<Lit>>& out);

  // Read access for callers and tests.
  int get_conflict_depth() const { return conflict_depth; }
  const std::vector<lbool>& get_model() const { return model; }
  const std::vector<Lit>& get_final_conflict() const { return final_conflict; }
  const std::vector<Clause*>& get_clauses() const { return clauses; }
  const std::vector<Clause*>& get_learnts() const { return learnts; }
  const std::vector<Lit>& get_trail() const { return trail; }
  Clause* get_reason(int v) const { return reason[v]; }
  int get_level(int v) const { return level[v]; }
  int get_trail_pos(int v) const { return trail_pos[v]; }
  lbool get_saved_phase(int v) const { return saved_phase[v]; }
  double get_activity(int v) const { return activity[v]; }
  bool is_decision_var(int v) const { return decision[v] != 0; }
  bool is_btpoint_var(int v) const { return btpoint_vars.count(v) != 0; }
  const ReallocVector<Watch>& get_watches(Lit p) const { return watches[p]; }
  const Clause* get_theory_reason_placeholder() const { return theory_reason_placeholder; }
  TheoryManager* get_theory_manager() const { return theory_manager; }
  const std::vector<Clause*>& get_stored_tlemmas() const { return stored_tlemmas; }
  const std::vector<Clause*>& get_pending_clauses() const { return pending_clauses; }
  // The theory lemma identifier of a clause, 0 when it has none.
  unsigned lemma_id_of(const Clause* c) const;
  uint64_t get_max_learnts() const { return max_learnts; }
  const Heap<VarOrderLt>& get_order_heap() const { return order_heap; }
  uint64_t get_clause_literals() const { return clause_literals; }
  uint64_t get_learnt_literals() const { return learnt_literals; }
  // The SAT-level preprocessor, null when dpll.preprocessor.mode is 0.
  DpllPreprocessor* get_preprocessor() const { return preprocessor; }

 protected:
  friend class DpllPreprocessor;
  lbool search();
  // The complete theory check with its conflict, lemma and implication
  // steps: l_False unsatisfiable, l_True the search goes on, l_Undef
  // nothing changed.
  lbool complete_theory_step();
  bool backjump_and_learn(Clause* confl, bool theory);
  void analyze(Clause* confl, std::vector<Lit>& out_learnt, int& out_btlevel);
  void do_analyze(Clause* confl, std::vector<Lit>& out_learnt, int& out_btlevel);
  void do_analyze_final(Lit p, std::vector<Lit>& out);
  // The reason clause of a literal implied by a theory without one yet.
  Clause* lazy_theory_reason(Lit p);
  bool lit_redundant(Lit p, uint32_t abstract_levels, bool allow_level0);
  void glucose_minimize(std::vector<Lit>& out_learnt);
  uint32_t compute_lbd(const Lit* lits, std::size_t n);
  void var_bump_activity(int v);
  void cla_bump_activity(Clause* c);
  void restart_strategy_update_agility(int v);
  void restart_schedule_init();
  void restart_schedule_update();
  bool restart_due(uint64_t search_conflicts) const;
  bool limits_reached() const;
  lbool search_btpoints();
  // Decides the point literals of the levels below upto that are missing;
  // false when a point literal is already false.
  bool establish_btpoints(std::size_t upto);
  bool add_pending_units();
  // Throws zolt::Exception "invalid literal" for a code outside the variables.
  void check_lits(const std::vector<Lit>& lits) const;
  void sort_theory_clause(std::vector<Lit>& lits) const;
  // The backtrack-point literal that ties a theory clause to the point
  // whose pop removes its newest variable; lit_Undef when none does.
  Lit btpoint_tag(const std::vector<Lit>& lits) const;
  void order_theory_clause(Clause* c);
  void log_clause_lits(const char* what, const std::vector<Lit>& lits);
  Logger& log(int lvl);
  Clause* make_clause(const std::vector<Lit>& lits, bool learnt, bool theory);
  uint32_t abstract_level(int v) const { return 1u << (level[v] & 31); }

  // Ring buffer of the LBDs of the last learnt clauses (dynamic restarts).
  struct LbdQueue {
    std::vector<uint32_t> elems;
    uint32_t entries = 0;
    uint32_t capacity = 100;
    uint32_t last = 0;
    uint32_t first = 0;
    uint64_t sum = 0;
    void clear() {
      entries = first = last = 0;
      sum = 0;
    }
    void push(uint32_t x);
  };

  Configuration::Dpll* config;      // the engine's options (the caller's)
  std::vector<lbool> model;         // model of the last satisfiable solve, per variable
  std::vector<Lit> final_conflict;  // assumptions that the last unsatisfiable solve failed on

  uint64_t reduce_interval = 0;               // conflicts between two learnt-clause reductions
  uint64_t reduce_interval_increment = 0;     // growth of reduce_interval at each reduction
  uint64_t reduce_epoch = 1;                  // number of the next reduction by the conflict schedule
  double reduce_fraction = 0.5;               // share of the learnt clauses a reduction removes
  uint64_t max_learnts = 0;                   // learnt clauses kept before a reduction, 0 for no limit
  double max_learnts_growth = 1.1;            // growth of max_learnts at each reduction it caused
  int restart_strategy;                       // restart policy of the configuration (2 agility, 3 LBD queue)
  double restart_limit = 0;                   // threshold of the restart policy
  int luby_index = 0;                         // position in the Luby sequence
  int luby_unit = 0;                          // conflicts of one Luby unit
  double agility = 0.0;                       // moving average of phase flips of the assignments
  LbdQueue lbd_queue;                         // the latest learnt clauses' LBDs, for LBD restarts
  Stats stats;                                // counters over the solver's life
  uint64_t literals_before_minimization = 0;  // learnt literals before minimisation, summed
  uint64_t literals_after_minimization = 0;   // learnt literals after minimisation, summed
  uint64_t learnt_theory_clauses = 0;         // theory clauses among the learnt ones
  uint64_t solve_conflicts = 0;               // conflicts of the running solve
  uint64_t solve_propagations = 0;            // propagations of the running solve
  uint64_t solve_decisions = 0;               // decisions of the running solve

  uint64_t clause_literals = 0;  // literals of the attached problem clauses
  uint64_t learnt_literals = 0;  // literals of the attached learnt clauses
  int32_t conflict_depth = -1;   // backtrack points in force when a level-0 conflict was found, -1 for none
  std::vector<Clause*> clauses;  // problem clauses (one reference each)
  std::vector<Clause*> learnts;  // learnt and theory clauses (one reference each)
  // While set, detach_clause leaves the watches to sweep_detached: removing
  // many clauses one by one would rescan the same long lists each time.
  bool detach_later = false;
  // Detached clauses waiting for their watches to go, each holding a
  // reference until then, and the watch lists they are in.
  std::vector<Clause*> detached;
  std::vector<Lit> detached_lists;
  std::vector<uintptr_t> sweep_table;  // scratch of sweep_detached: the detached clauses' addresses, hashed
  std::vector<ReduceDbClauseLess::Key> reduce_keys;  // scratch of reduce_db
  double clause_increment = 1.0;                     // bump of a clause's activity when it takes part in a conflict
  double var_increment = 1.0;                        // bump of a variable's activity when it takes part in a conflict
  std::vector<double> activity;                      // per variable: decision score
  std::vector<ReallocVector<Watch>> watches;         // per literal: clauses watching its negation
  std::vector<lbool> assignment;                     // per variable: current value
  // Per literal: the value of the literal, assignment[var] ^ sign, so that
  // propagation reads a literal's value with one load. Written only through
  // assign_value and unassign_value, which keep the two in step.
  std::vector<lbool> lit_values;
  void assign_value(Lit p) {
    assignment[dpll::var(p)] = static_cast<lbool>(p & 1);
    lit_values[p] = l_True;
    lit_values[p ^ 1] = l_False;
  }
  void unassign_value(int v) {
    assignment[v] = l_Undef;
    lit_values[2 * v] = l_Undef;
    lit_values[2 * v + 1] = l_Undef ^ 1;
  }
  std::vector<lbool> saved_phase;                      // per variable: value to decide next (4: the initial phase)
  std::vector<lbool> preferred_phase;                  // per variable: phase the user asked for
  std::vector<uint8_t> decision;                       // per variable: whether it may be decided
  hsh::HashMap<int, hsh::HashSet<int>> decision_deps;  // variables that may be decided only once others are assigned
  std::vector<int32_t> preferred_vars;                 // variables decided before the heap's, in this order
  // Position in preferred_vars before which every variable is assigned (or
  // eliminated): the decision scan starts there instead of at the front.
  std::size_t preferred_head = 0;
  // Per decision level (1, 2, ...): preferred_head when the level was opened,
  // which backtracking to the level below restores.
  std::vector<std::size_t> preferred_head_by_level;
  // Sends the next decision scan back to the front of preferred_vars: for
  // changes other than backtracking that may unassign or bring back a
  // variable before the head.
  void rescan_preferred() {
    preferred_head = 0;
    std::fill(preferred_head_by_level.begin(), preferred_head_by_level.end(), 0);
  }
  std::vector<Lit> trail;            // assigned literals in the order assigned
  std::vector<int32_t> trail_pos;    // per variable: its trail position, -1 when unassigned
  std::vector<int32_t> level_start;  // trail position where each decision level (1, 2, ...) begins
  std::vector<Clause*> reason;    // per variable: implying clause, null for decisions, or the lazy theory placeholder
  std::vector<int32_t> level;     // per variable: decision level of its assignment
  uint64_t propagation_head = 0;  // trail position of the next literal to propagate
  int64_t simplify_assigns = -1;  // level-0 assignments at the last simplify, -1 before any
  int64_t simplify_budget = 0;    // propagations left before simplify works again
  std::vector<Lit> assumptions;   // literals decided first, one level each, after the backtrack points
  Heap<VarOrderLt> order_heap;    // decision variables by activity
  uint64_t random_state;          // state of the solver's own random generator
  bool remove_satisfied_problem_clauses;    // simplify also drops satisfied problem clauses
  std::vector<Lit> glucose_bump_lits;       // current-level literals of the analysis with learnt reasons, bumped by LBD
  uint32_t next_clause_id = 0;              // id of the next clause made
  bool proof_logging = false;               // a proof is kept for every clause
  TheoryManager* theory_manager = nullptr;  // the theories, null for pure SAT
  std::vector<uint64_t> theory_trail_pos_by_level;  // theory_trail_pos at the start of each level
  uint64_t theory_trail_pos = 0;                    // trail position up to which the theories were told the assignments
  TermManager* term_manager;                        // terms of the proxies (not owned)
  std::unique_ptr<Logger> own_logger;               // the solver's own logger until set_logger gives another
  Logger* logger;                                   // log output
  std::string log_section;                          // section name of the log lines
  std::string log_prefix;                           // prefix of the log lines
  const TerminationTest* termination_test = nullptr;  // polled during search; throws to stop it
  std::vector<bool> problem_var;                      // per variable: occurs in the problem (not only in lemmas)
  std::vector<Lit> btpoint_lits;                      // the literal of each backtrack point, oldest first
  hsh::HashSet<int> btpoint_vars;                     // variables of btpoint_lits
  std::vector<int32_t> btpoint_clause_ids;            // next_clause_id when each backtrack point was pushed
  std::vector<uint64_t> btpoint_tlemma_marks;         // size of stored_tlemmas when each backtrack point was pushed
  std::vector<std::pair<int, int>>
      decision_dep_trail;  // decision dependencies added, undone by pops (-1 marks a point)
  // The level-0 repair of a pop: trail literals taken off with their reasons.
  std::vector<std::pair<Lit, Clause*>> repair_scratch;
  // The clauses removed by the running pop; the repair must not read them.
  hsh::HashSet<const Clause*> popped_clauses;
  bool collect_popped = false;  // while set, removed clauses go to popped_clauses

  hsh::HashMap<int, proof::Proof*> proofs;  // proof of each clause by id (one reference each)
  std::vector<Clause*> proof_clauses;       // clauses kept only for proofs (units, removed clauses)
  proof::Proof* unsat_proof = nullptr;      // refutation of the last unsatisfiable solve
  bool unsat_proof_simplified = false;      // unsat_proof was already simplified
  // The resolution chain of the running conflict analysis (one reference
  // held), handed to the learnt clause.
  proof::Proof* analyze_proof = nullptr;
  void release_unsat_proof();
  // Records a TheoryLemma of the clause and tp (whose reference it takes).
  void store_theory_lemma_proof(Clause* c, dpll::proof::TheoryProof* tp);
  Clause* theory_reason_placeholder;          // reason of a lazily explained theory implication
  std::vector<int32_t> ghost_deferred;        // ghost variables skipped by branching, back into the heap at backtrack
  dpll::GhostFilter* ghost_filter = nullptr;  // filter of ghost literals, null when off
  bool allsat_active = false;                 // an all-SAT enumeration is running
  std::vector<int> allsat_vars;               // variables whose models the enumeration distinguishes
  int allsat_count = 0;                       // models found by the enumeration
  const AllSatModelFoundHook* allsat_hook = nullptr;  // called for each model found
  std::vector<TheoryLit> allsat_model;                // the model handed to the hook
  bool allsat_has_hook_clauses() const;
  bool preprocessed_this_solve = false;     // the preprocessor ran during this solve
  bool trail_kept = false;                  // the last solve kept its trail
  bool limits_active = false;               // the limits below apply to this solve
  uint64_t conflict_limit = 0;              // conflicts allowed to this solve
  uint64_t decision_limit = 0;              // decisions allowed to this solve
  uint64_t propagation_limit = 0;           // propagations allowed to this solve
  std::vector<uint8_t> seen;                // per variable: mark of conflict analysis, all 0 between analyses
  std::vector<Lit> analyze_stack;           // lit_redundant's depth-first stack
  std::vector<Lit> analyze_toclear;         // literals whose seen mark the analysis resets
  std::vector<Lit> learnt_buffer;           // the clause being learnt
  uint32_t lbd_stamp = 1;                   // stamp of the current LBD count in lbd_level_marks
  uint64_t lbd_count = 0;                   // LBD of the last clause counted
  ReallocVector<uint32_t> lbd_level_marks;  // per level: stamp of the last count that met it
  std::vector<Clause*> pending_clauses;     // clauses added during search, attached at the next step
  std::vector<const Term_*> var_terms;      // per variable: the term it is the proxy of, or null
  dpll::TermVarMap term_vars;               // the proxy variable of each term
  std::vector<Clause*> stored_tlemmas;      // theory lemmas kept when lemmas are stored (one reference each)
  hsh::HashMap<int, unsigned> lemma_ids;    // the theory's lemma id of each theory clause, by clause id
  std::vector<Lit> theory_lits;             // scratch clause of theory explanations
  mutable std::vector<uint64_t> sort_keys;  // scratch of sort_theory_clause
  mutable std::vector<uint32_t>
      sort_marks;  // per variable: copies still to place by sort_theory_clause, all 0 between calls
  DpllPreprocessor* preprocessor = nullptr;  // the preprocessor, null when off (owned)
};

}  // namespace zolt

#endif
