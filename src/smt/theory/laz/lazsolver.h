#ifndef ZOLT_LAZ_LAZSOLVER_H
#define ZOLT_LAZ_LAZSOLVER_H

// The integer solver over the rational simplex: the integrality test of the
// simplex model, equality elimination through an incremental Diophantine
// system with tightening of the other constraints, branch-and-bound lemmas
// over fresh atoms (plain splits, cuts from unsat proofs of the defining
// constraints, splits of a defining constraint), conflicts with their proofs
// and the statistics. One pseudo-random generator serves every choice.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/la/constraintmapper.h"
#include "smt/theory/la/laproof.h"
#include "smt/theory/la/linearterm.h"
#include "smt/theory/la/simplex.h"
#include "smt/theory/la/termmapper.h"
#include "smt/theory/laz/diophantine.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zolt {
class SearchObjective;
}

namespace zolt::itp {
class AtomClassifier;
}

namespace zolt::laz {

// Tells whether an LA variable stands for an interface term.
class InterfaceTermChecker {
 public:
  virtual ~InterfaceTermChecker() = default;
  virtual bool operator()(int var) const = 0;
};

// Fresh variables taken from the term mapper's variable counter, so that
// they share the index space of the arithmetic variables; handed-back ones
// are reused newest first while they are still below the counter.
class TermMapperFreshVarProvider : public FreshVarProvider {
 public:
  explicit TermMapperFreshVarProvider(la::LinearTermMapper* m) : mapper(m) {}
  int new_var() override;
  void free_var(int v) override;

  la::LinearTermMapper* mapper;
  std::vector<int> released;
  hsh::HashSet<int> released_set;
};

// The constraints of an integer conflict.
class LaZConflict : public dpll::proof::TheoryProof {
 public:
  explicit LaZConflict(const std::vector<int>& c) : TheoryProof(nullptr, nullptr), constraints(c) {}
  std::vector<int> constraints;
};

// Equalities without integer solution: sum(coeffs_i * equation of ids_i).
class LaZEqSubProof : public dpll::proof::TheoryProof {
 public:
  LaZEqSubProof(const std::vector<int>& i, const std::vector<QNumber>& c)
      : TheoryProof(nullptr, nullptr), ids(i), coeffs(c) {}
  std::vector<int> ids;
  std::vector<QNumber> coeffs;
};

// A derived constraint follows from its sources: the equalities times
// their multipliers, the source constraint, divided and rounded.
class LaZTighteningProof : public la::LaProof {
 public:
  std::vector<int> sources;
  std::vector<QNumber> source_coeffs;
  QNumber divisor;
  int tight_var = 0;
};

// The refutation of both branches of one internal branch-and-bound split:
// infeasible under the first branch constraint by branch1_proof and under
// the second by branch2_proof, one of which holds over the integers.
class LaZInternalBBProof : public dpll::proof::TheoryProof {
 public:
  LaZInternalBBProof(proof::Proof* p1, proof::Proof* p2, int c1, int c2, const la::LinearTerm& t1,
                     const la::LinearTerm& t2)
      : TheoryProof(nullptr, nullptr),
        branch1_proof(p1),
        branch2_proof(p2),
        branch1_constraint(c1),
        branch2_constraint(c2),
        branch1_term(t1),
        branch2_term(t2) {}
  ~LaZInternalBBProof() override {
    proof::release(branch1_proof);
    proof::release(branch2_proof);
  }
  proof::Proof* branch1_proof;
  proof::Proof* branch2_proof;
  int branch1_constraint;
  int branch2_constraint;
  la::LinearTerm branch1_term;
  la::LinearTerm branch2_term;
};

// A branch-and-bound clause of two or three literals (the third undefined
// for two).
class LaZBBLemma : public dpll::proof::TheoryProof {
 public:
  LaZBBLemma(TheoryLit a, TheoryLit b, TheoryLit c) : TheoryProof(nullptr, nullptr), lit1(a), lit2(b), lit3(c) {}
  TheoryLit lit1;
  TheoryLit lit2;
  TheoryLit lit3;
};

class Solver {
 public:
  // One level of the internal branch and bound: the branching variable
  // (0 for a split on an unsat proof), the two branch constraints (negated
  // once taken) and the constraints of the refutations below it.
  struct BBFrame {
    int var = 0;
    int left = 0;
    int right = 0;
    hsh::HashSet<int> conflict_set;
  };

  // How many non-integral candidates were left, on average, right after
  // branching on a variable; the fewer the better. The left fields hold
  // the samples of first branches, the right ones those of second
  // branches.
  struct BBVarScore {
    uint64_t left_sum = 0;
    uint64_t right_sum = 0;
    uint64_t left_count = 0;
    uint64_t right_count = 0;
    double operator()() const;
  };

  // Integer variables of the model mutation: no substitution, and either
  // artificial or with a term of the integer sort. With all_int set a
  // substituted integer variable counts too (its simplex value is its
  // model value).
  struct IntVarTest {
    TermManager* tm;
    la::LinearTermMapper* mapper;
    DiophantineSystem* dioph;
    bool all_int = false;
    bool operator()(int v) const;
  };

  // Hash and equality of integer equations: entries and constant, an
  // absent constant counting as 0.
  struct Equation_hash_eq {
    bool operator()(const Equation& a, const Equation& b) const;
    std::size_t operator()(const Equation& e) const;
  };

  Solver(Configuration::Theory::La* config, TermManager* term_manager, Logger* logger, la::Solver* la_solver,
         la::LinearTermMapper* term_mapper, la::ConstraintMapper* constraint_mapper);
  virtual ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Hooks; no class of the system overrides them.
  virtual bool optimization_set(const SearchObjective*, int) { return false; }
  virtual bool optimization_unset() { return false; }
  virtual bool optimization_store_optimum() { return false; }
  virtual bool should_skip_variable(int) { return false; }
  virtual la::Solver* create_bb_solver() { return new la::Solver(false, 0); }
  virtual bool should_use_laz_equality_elimination() { return config->laz_equality_elimination; }

  void set_logger(Logger* l) { logger = l; }
  void set_termination_test(const TerminationTest* t);
  void set_interface_term_checker(const InterfaceTermChecker* c) { interface_term_checker = c; }
  void set_linear_term(int c, const la::LinearTerm& t);
  la::LinearTerm* get_linear_term(int c);
  bool constr_is_int(int c);
  const Term_* get_term(const QNumber& q);

  // Bookkeeping in step with the simplex and the mappers.
  void notify_pushed_constraint(int c);
  void pop_constraint(int c);
  void retract_constraint(int c);
  void retract_vars_upto(int n);
  // An atom was told and mapped to kp and kn (0: that polarity has no
  // index yet); a pending lemma atom among them gets its indices now.
  void notify_told_atom(const Term_* atom, int kp, int kn);

  bool get_conflict(std::vector<int>* out);
  proof::Proof* get_conflict_proof();

  bool model_is_integral(bool full);
  bool model_is_integral();
  void get_stats(std::vector<std::pair<std::string, std::string>>& out) const;
  Logger& log(int level);

  // Equality elimination.
  bool check_equalities();
  lbool check_substitute_equalities(const hsh::HashSet<TheoryLit>& split_lits, bool full);
  Equation* get_equation(int c);
  bool eval_to_zero(la::Solver* s, const Equation& e);

  // Branch and bound.
  bool branch_and_bound(const hsh::HashSet<TheoryLit>& split_lits, itp::AtomClassifier* classifier);
  bool get_branch_and_bound_clause(std::vector<const Term_*>* out, bool* extended);
  void build_branch_and_bound_clause_from_var();
  void build_branch_and_bound_clause_from_unsat_proof();
  // False when every defining constraint is an equality: no clause.
  bool build_branch_and_bound_clause_from_defining_constraint();
  const Term_* get_term_for_var(int v);
  bool var_is_good_for_bb(int v);
  bool equation_is_good_for_bb(int v);
  void mark_extended_bb_constraint(const Term_* atom);
  void mark_bb_split_constraint(const Term_* atom);
  void identify_defining_constraints(la::Solver* solver);
  bool defining_constraints_infeasible();
  bool good_unsat_proof();
  proof::Proof* get_tightening_proof(proof::Proof* p);
  int find_in_tightening_cache(int c) const;

  // The pseudo-random generator: one step, a draw below n, a coin.
  uint64_t random_step();
  uint32_t random_below(uint32_t n);
  bool random_coin();

  bool is_int_var(int v) const;
  bool has_pending_clause() const { return !bb_clause.empty(); }

  // The internal branch and bound: -1 a conflict, 0 no decision, 1 an
  // integral model of the search, 2 one of the unit cube test.
  int internal_bb(const hsh::HashSet<TheoryLit>& split_lits, unsigned long limit);
  // The branch limit of the configuration: 0 none, 1 the number of
  // problem variables within 100 to 1000, any other value itself.
  unsigned long internal_bb_limit() const;
  bool internal_bb_branch(bool branch_on_proofs);
  int internal_bb_pick_variable();
  bool internal_bb_model_is_integral();
  bool internal_bb_get_value(int v, QNumber* out);
  QNumber unit_cube_delta_cap();
  bool internal_bb_get_abstract_value(int v, la::DNumber* out);
  lbool internal_bb_init(const hsh::HashSet<TheoryLit>& split_lits);
  void internal_bb_push_cube_constraints(int c, la::LinearTerm& lt, bool is_int);
  void internal_bb_deinit();
  // Drops the inner solver; the next search sets up a new one.
  void internal_bb_reset();
  // An index for a constraint of the inner problem alone (branch bounds,
  // shifted bounds, eliminated equalities), told with its term.
  int internal_bb_new_constraint(const la::LinearTerm& lt, bool is_int);

  // Integer models.
  bool get_model_value(int v, QNumber* out);
  bool get_abstract_model_value(int v, la::DNumber* out);
  bool equal_in_model(int a, int b);
  bool is_true_in_model(int c);
  void build_model(const std::vector<la::Equation>& eqs);
  void build_abstract_model(const hsh::HashSet<const Term_*>& terms);

  // The solver's state, open to its owner and to the tests.
  Configuration::Theory::La* config;
  TermManager* term_manager;
  Logger* logger;
  la::Solver* la_solver;
  la::LinearTermMapper* term_mapper;
  la::ConstraintMapper* constraint_mapper;
  TermMapperFreshVarProvider* fresh_var_provider;
  const TerminationTest* termination_test = nullptr;
  const InterfaceTermChecker* interface_term_checker = nullptr;
  bool proofs_enabled;
  proof::Proof* conflict_proof = nullptr;
  bool conflict_proof_ready = false;
  std::vector<int> nonint_vars;
  hsh::HashMap<int, Equation*> equation_cache;
  hsh::HashMap<int, Equation*> defining_constraints;
  QNumber cut_alpha;
  DiophantineSystem dioph_system;
  int integral_state = 0;
  bool dioph_changed = false;
  int tightened_upto = -1;
  int cuts_countdown = 1;
  int cuts_period = 2;
  DiophantineSystem defining_system;
  std::vector<int> defining_conflict;
  Equation cut_equation;
  QNumber cut_gcd;
  std::vector<const Term_*> bb_clause;
  bool bb_clause_extended = false;
  hsh::HashSet<int> bb_split_constraints;
  hsh::HashSet<int> extended_bb_constraints;
  // Atoms of the last lemma not yet told, to the set their indices join
  // once told (true: extended).
  hsh::HashMap<const Term_*, bool> pending_bb_atoms;
  std::vector<int> conflict_constraints;
  std::vector<QNumber> conflict_coeffs;
  hsh::HashMap<QNumber, const Term_*, Hasher<QNumber>> number_terms;
  hsh::HashMap<int, la::LinearTerm> linear_terms;
  hsh::HashMap<int, int> tightening_cache;
  hsh::HashMap<int, std::vector<int>> tightened_sources;
  std::vector<std::pair<int, std::vector<int>>> redundant_constraints;
  hsh::HashMap<int, QNumber> redundant_values;
  hsh::HashMap<int, QNumber> redundant_abstract_values;
  uint64_t num_eq_conflicts = 0;
  uint64_t num_eq_elim_conflicts = 0;
  uint64_t num_internal_bb_calls = 0;
  uint64_t num_internal_bb_timeouts = 0;
  uint64_t num_internal_bb_conflicts = 0;
  uint64_t num_internal_bb_branches = 0;
  uint64_t num_bb_lemmas = 0;
  uint64_t num_extended_bb_lemmas = 0;
  std::vector<BBFrame> bb_frames;
  hsh::HashMap<int, BBVarScore> bb_var_scores;
  std::vector<int> bb_constraints;
  la::ConstraintMapper* bb_constraint_mapper = nullptr;
  la::Solver* bb_solver = nullptr;
  std::vector<int> bb_problem_constraints;
  std::vector<int> cube_constraints;
  hsh::HashMap<int, proof::Proof*> bb_constraint_proofs;
  uint64_t random_state;
  hsh::HashSet<Equation, Equation_hash_eq, Equation_hash_eq> bb_cut_equations;
  // The inner solver lives from one search to the next: its rows, basis
  // and values are kept, and a search pops the bounds of the last one and
  // pushes its own. The constraints of the outer problem that it was told,
  // each with its term and the index it holds it under (an index given
  // back and reused for another constraint must not be taken for the old
  // one). Indices of the inner problem's own constraints come from a range
  // of their own and are not reused while the inner solver lives; the last
  // search's are retracted by the next.
  struct BBTold {
    la::LinearTerm lt;    // the term the inner solver was told
    bool is_int = false;  // told as an integer constraint
    int inner = 0;        // the inner solver's index for it (the outer one unless told again)
  };
  hsh::HashMap<int, BBTold> bb_told;
  // Without proofs, an outer index that stands for another term than the
  // one the inner solver holds under it is told again under an index of
  // the inner range: the pushes of the current search, and the outer
  // constraint of each such index, which the explanations are given in.
  std::vector<int> bb_problem_pushes;
  hsh::HashMap<int, int> bb_inner_outer;
  // The variables of the current copy (its constraints' variables and
  // slack variables, increasing): the candidates of the integrality test.
  std::vector<int> bb_vars;
  // Told constraints of the inner solver that no longer stand for their
  // outer index (never pushed again); past a bound the solver is rebuilt.
  uint64_t bb_retired = 0;
  int bb_outer(int k) const {
    auto it = bb_inner_outer.find(k);
    return it == bb_inner_outer.end() ? k : it->second;
  }
  std::vector<int> bb_stale;
  static constexpr int bb_first_own_constraint = 1 << 30;
  int bb_next_own_constraint = bb_first_own_constraint;
  // The term mapper's variable counter after the last search: the inner
  // slack variables lie below it, taken from the shared counter, so a
  // release of variables below it retires the inner solver.
  int bb_var_top = 0;
  uint64_t num_internal_bb_rebuilds = 0;
  // The inner model is integral but keeps a disequality on its value.
  bool bb_diseq_stuck = false;
  hsh::HashMap<int, std::pair<QNumber, std::vector<QNumber>>> tightening_data;
  hsh::HashMap<proof::Proof*, proof::Proof*> tightening_proofs;

 private:
  void record_dioph_conflict();
  // The values a state-1 model gives every asserted constraint hold, and
  // the simplex keeps every asserted disequality (so no later repair moves
  // the parameters of the substitutions).
  bool substitution_model_holds();
  // The rounded unit-cube point satisfies every constraint of the copy.
  bool cube_point_holds();
  // The values of the variables made redundant by the set-up, last first;
  // value gives the other variables' values.
  template <class Value>
  void compute_redundant_values(hsh::HashMap<int, QNumber>& out, const Value& value);
  // The linear term of a branch constraint, for the log and the proofs.
  void bb_refute(BBFrame& f, int b);
  proof::Proof* bb_make_proof(int l, int r);
  // The constraint indices of a simplex's stack, each once, oldest first.
  static std::vector<int> stack_constraints(const la::Solver* s);
  const Term_* sum_term(const la::Equation& e, int skip, bool from_zero);
  const Term_* lit_term(TheoryLit l);
};

}  // namespace zolt::laz

#endif
