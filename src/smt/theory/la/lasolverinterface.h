#ifndef ZOLT_LA_LASOLVERINTERFACE_H
#define ZOLT_LA_LASOLVERINTERFACE_H

// The linear-arithmetic theory solver: arithmetic atoms become constraints
// of the simplex through the term and constraint mappers; literals and
// interface equalities are assumed, checked, explained and backtracked in
// the engine's level order; split equalities and constant atoms come back
// as lemmas; model values and model comparison serve theory combination.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theoryeqconflict.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/dl/dlsolver.h"
#include "smt/theory/la/constraintmapper.h"
#include "smt/theory/la/simplex.h"
#include "smt/theory/la/termmapper.h"
#include "smt/theory/laz/lainterpolator.h"
#include "smt/theory/laz/laitpmapper.h"
#include "smt/theory/laz/lazsolver.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

namespace zolt {

class LaSolverInterface : public TheorySolver {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // The reason of an implied constraint, cached for later explanations.
  struct Expl {
    std::vector<int> reason;
    proof::Proof* proof = nullptr;
  };

  // Equality atoms waiting for their split lemma, in queue order, each at
  // most once.
  struct EqToSplitList {
    std::vector<const Term_*> atoms;
    hsh::HashSet<const Term_*> in_list;
    void push_back(const Term_* t) {
      if (in_list.insert(t).second) {
        atoms.push_back(t);
      }
    }
    bool empty() const { return atoms.empty(); }
    bool contains(const Term_* t) const { return in_list.count(t) != 0; }
  };

  typedef la::LinearTermMapper::TEqKey TEqKey;

  // Whether a variable stands for an interface term, for the integer
  // solver.
  class InterfaceTermChecker : public laz::InterfaceTermChecker {
   public:
    InterfaceTermChecker(const la::LinearTermMapper* m, const hsh::HashSet<const Term_*>* terms)
        : mapper(m), interface_terms(terms) {}
    bool operator()(int var) const override {
      const Term_* t = mapper->term(var);
      return t && interface_terms->count(t) != 0;
    }

   private:
    const la::LinearTermMapper* mapper;
    const hsh::HashSet<const Term_*>* interface_terms;
  };

  LaSolverInterface(Configuration::Theory::La* config, TermManager* mgr);
  ~LaSolverInterface() override;

  const char* get_name() const override { return "la"; }
  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;

  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  // A literal assume takes no constraint from: the negation of an equality
  // split into inequalities, which stand for it once the split is made (or
  // never, where the equality occurs only positively).
  bool ignores(TheoryLit lit) const;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit lit, bool force, std::vector<TheoryLit>& out) override;
  proof::Proof* get_implied_proof(TheoryLit lit) override;
  bool has_lemmas() override;
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* id) override;
  void retract_lemma(void* id) override;
  void build_model() override;
  const Term_* get_model_value(const Term_* t) override;
  void build_abstract_model() override;
  lbool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  void retract_interface_term(const Term_* t) override;
  bool is_interesting_interface_equality(const Term_* a, const Term_* b) override;
  Stats get_stats() const override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                            itp::EqItpMap& eqs) override;
  bool optimization_set(const SearchObjective* s) override;
  bool optimization_unset() override;
  bool optimization_store_optimum() override;
  virtual bool has_nonlinear_constraints();

  bool should_handle(const Term_* atom) const;
  void ensure_mapped(const Term_* t);
  bool check_int(const la::LinearTerm& lt) const;
  bool do_push(int k);
  // Pushes k into the simplex and tells the integer solver.
  bool push_into_simplex(int k);
  // Pops the simplex's newest constraint, telling the integer solver.
  int pop_from_simplex();
  // The integer part of a consistent check; false on an integer conflict.
  bool check_integer(bool approx, bool& model_known);
  void do_push_normal(bool& ok, bool& pushed);
  void activate_theory_eq(int k);
  void check_split_eqs();
  void push_euf_fragment();
  void retract_internal_constraints_upto(int k);
  const Term_* do_eval_model(const Term_* t);
  // The model value of a variable from the integer solver when there is
  // one, else from the simplex.
  bool model_value_of(int v, QNumber* out);
  // Builds the model and compares every non-linear term's value with its
  // operands' values put in; false (and a log line) at the first mismatch.
  bool check_nonlinear_model();
  void print_extra_stats(std::ostream& out);
  void create_laz_solver_if_needed();
  // Gives the interface a difference-logic solver, which then hears every
  // bound told from here on, follows the pushes and pops and is checked
  // before the simplex. Only tests install one: no option and no command
  // does. Refused with proofs on, since its conflicts carry none.
  dl::Solver* install_dl_solver();

  // The solver's state, open to its owner and to the tests.
  Configuration::Theory::La* config;
  la::Solver* la_solver;
  la::LinearTermMapper mapper;
  la::ConstraintMapper cmapper;
  std::unique_ptr<dl::Solver> dl_solver;
  std::vector<int> level_marks;
  int num_pushed = 0;
  // Split equality: bit 0 set, bit 1 while its lemma is deferred. Atom of
  // a split lemma: the address of its equality (bit 0 clear).
  hsh::HashMap<const Term_*, uintptr_t> split_info;
  bool has_int = false;
  bool last_check_ok = true;
  hsh::HashMap<int, Expl> expl_map;
  int last_implied = 0;
  std::deque<int> pending;
  std::deque<int> delayed;
  // The integer model fixed by the last build_model, by variable: the
  // integer solver's own state is given up by every later push (the
  // equalities the closure hands on when the search backs off to the first
  // level push some), and the model is read after that. A variable whose
  // value could not be read keeps the reason.
  struct LazValue {
    QNumber value;
    bool known = false;
    std::string failure;
  };
  hsh::HashMap<int, LazValue> laz_model;
  bool laz_model_built = false;
  std::vector<std::pair<const Term_*, int>> told_atoms;
  EqToSplitList eqs_to_split;
  std::vector<const Term_*> undecided_eqs;
  std::size_t num_eqs_split = 0;
  std::vector<TheoryLit> unit_lemmas;
  // Internal constraint index times two, plus 1 while it may be pushed.
  hsh::HashMap<TEqKey, int, Hasher<TEqKey>> teq_info;
  hsh::HashMap<int, TheoryEq*> teq_of_constraint;
  hsh::HashSet<int> teq_atoms;
  // The interface equality assumed that is false outright (the newest
  // one, until the conflict or a backjump), the explanations of the
  // interface equalities behind a conflict and its proof.
  TheoryEqConflict eq_conflicts;
  bool uses_shared_terms = false;
  int shared_terms_constraint = -1;
  std::size_t delayed_levels = 0;
  std::vector<la::Equation> model_eqs;
  bool euf_fragment = true;
  int euf_breaker = -1;
  std::deque<int> euf_pending;
  std::size_t euf_levels = 0;
  proof::Held<> last_proof;
  hsh::HashSet<TheoryLit> split_atoms;
  hsh::HashSet<const Term_*> interface_terms;
  int opt_var = -1;
  // Made on the first interpolation request, kept for the solver's life.
  std::unique_ptr<la::LaItpMapper> itp_mapper;
  std::unique_ptr<la::Interpolator> interpolator;
  laz::Solver* laz_solver = nullptr;
  InterfaceTermChecker iface_checker;
  std::vector<const Term_*> bb_clause;
  uint64_t la_conflicts = 0;
  uint64_t int_conflicts = 0;
  uint64_t int_checks = 0;
  uint64_t num_bb_lemmas = 0;
  uint64_t num_extended_bb_lemmas = 0;

 private:
  la::Interpolator& get_interpolator();
  Logger& log(int level) { return TheorySolver::log(level, "LA"); }
  bool proofs_on() const;
  TEqKey teq_key(const Term_* a, const Term_* b) const;
  void tell_constraint(int k, la::LinearTerm& lt, bool from_atom);
  bool is_ucnst_or_ite(const Term_* t) const;
  bool is_arith(const Term_* t) const;
  // Whether equalities over foreign terms are delayed: as the option
  // asks, in rational problems only. The integer solver's model is made
  // over the constraints the simplex holds, without the delayed ones, and
  // could break them.
  bool delaying() const { return config->delay_alien && !has_int; }
  // Appends the literals standing for constraint i: its literal, or the
  // explanation of its interface equality, recorded in the chain of
  // reasons over the LA proof.
  void append_reason(int i, TheoryEqConflict& reasons, std::vector<TheoryLit>& out);
  void queue_split(const Term_* atom, bool ask_polarity);
  bool occurs_only_positively(const Term_* atom) const;
  void set_last_proof(proof::Proof* p);
};

}  // namespace zolt

#endif
