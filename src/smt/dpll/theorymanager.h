#ifndef ZOLT_DPLL_THEORYMANAGER_H
#define ZOLT_DPLL_THEORYMANAGER_H

// The theory manager: owns one solver per theory at fixed indices, records
// which solvers own each theory atom, hands assigned literals to the owners,
// runs the consistency checks in a fixed order and translates conflicts,
// explanations, implied literals and lemmas between theory literals and the
// engine's literals.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllclause.h"
#include "smt/dpll/interfaceterms.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class DpllSolver;
class CardinalityChecker;
class FpBvDpllCombination;
class TManagerModelComputer;
namespace proof {
class TheoryCombinationChain;
}

// What the factory makes for one slot: the solver, and whether it is a
// working solver of its theory (a stand-in for a theory not built yet
// stays disabled whatever the configuration says).
struct TheorySolverSlot {
  TheorySolver* solver = nullptr;
  bool available = false;
};

// Makes the solver of slot index (0 EUF, 1 LA, 2 BV, 3 FP, 4 arrays,
// 5 NA); the solvers made before it are passed in slot order.
typedef std::function<TheorySolverSlot(int index, Configuration::Theory* config, TermManager* mgr, DpllSolver* dpll,
                                       const std::vector<TheorySolver*>& made)>
    TheorySolverFactory;

// The factory of this program: the solvers of the theories built so far,
// and disabled stand-ins that keep the default answers for the others.
TheorySolverSlot default_theory_solver_factory(int index, Configuration::Theory* config, TermManager* mgr,
                                               DpllSolver* dpll, const std::vector<TheorySolver*>& made);

class TheoryManager {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  enum SolverIndex { EUF = 0, LA = 1, BV = 2, FP = 3, ARR = 4, NA = 5, NUM_SOLVERS = 6 };

  struct TSBasicStats {
    uint64_t total_calls = 0;
    uint64_t complete_calls = 0;
    uint64_t conflicts = 0;
    uint64_t implications = 0;
    uint64_t explanations = 0;
  };

  struct TLemmaInfo {
    TheorySolver* solver = nullptr;
    void* lemma = nullptr;
  };

  TheoryManager(Configuration::Theory* config, TermManager* mgr, DpllSolver* dpll,
                const TheorySolverFactory& factory = default_theory_solver_factory);
  virtual ~TheoryManager();
  TheoryManager(const TheoryManager&) = delete;
  TheoryManager& operator=(const TheoryManager&) = delete;

  virtual bool optimization_set(opt::OptSearch* s);
  virtual void optimization_unset();
  virtual void optimization_is_sat(opt::OptSearch* const* first, opt::OptSearch* const* last);

  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t);
  void set_polarity_checker(PolarityChecker* p);
  void set_classifier(itp::AtomClassifier* c);

  // The first enabled solver of that name, else null.
  TheorySolver* get_tsolver(const char* name) const;
  TheorySolver* solver(int index) const { return solvers_[index]; }
  bool enabled(int index) const { return enabled_[index] != 0; }

  void tell_atom(const Term_* atom, int var);
  void retract_atom(const Term_* atom, int var);
  // The atom of var now occurs in the problem: when it was met first in a
  // lemma that took no part in interface-term detection, it takes part now.
  void include_atom(const Term_* atom, int var);
  void new_decision_level();
  void cancel_until(int level);
  void push_backtrack_point();
  void pop_backtrack_point();
  void do_assume(dpll::Lit lit, bool filter);
  // True: consistent.
  bool check_approx();
  bool check_complete();
  bool conflict() const { return failed_solver_ != -1; }
  int failed_solver() const { return failed_solver_; }
  void get_conflict(std::vector<dpll::Lit>& out);
  dpll::Lit get_next_implied();
  bool get_explanation(dpll::Lit lit, bool required, std::vector<dpll::Lit>& out);
  // A backjump level (0 or more) when theory combination needs more
  // search, else negative.
  int boolean_model_found();

  bool has_lemmas();
  unsigned get_lemma(std::vector<dpll::Lit>& out, bool* problem, bool* permanent);
  void retract_lemma(unsigned id);

  // New theory proofs (one reference for the caller) of a lemma, of the
  // current conflict and of an implied literal.
  dpll::proof::TheoryProof* get_lemma_proof(unsigned id);
  dpll::proof::TheoryProof* get_conflict_proof();
  dpll::proof::TheoryProof* get_implied_proof(dpll::Lit lit);

  // With debug.dump_theory_lemmas, writes the formula that a sound theory
  // step makes unsatisfiable to the next free "tlemma_N.smt2" of the
  // current directory.
  void dump_tlemma(TheoryLit implied, const std::vector<TheoryLit>& lits, bool is_lemma);

  // Theory proofs for interpolation and export. The split parts and the
  // chains are new nodes, one reference each for the caller.
  std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*> split_mixed_proof(itp::TheoryAtomClassifier* c,
                                                                                    dpll::proof::TheoryProof* p,
                                                                                    itp::EqItpMap& eqs);
  std::pair<proof::TheoryCombinationChain*, proof::TheoryCombinationChain*> split_theory_combination_mixed_proof(
      itp::TheoryAtomClassifier* c, proof::TheoryCombinationChain* chain, itp::EqItpMap& eqs);
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, dpll::proof::TheoryProof* p);
  const Term_* get_theory_combination_interpolant(itp::TheoryAtomClassifier* c, proof::TheoryCombinationChain* chain);
  // Null when some part has no exported proof.
  ExternalProof* get_external_proof(ProofManager* pm, dpll::proof::TheoryProof* p);

  void build_model();
  // The model value of t, or t itself when no solver gives one (null
  // when EUF, combining, has no value for it).
  const Term_* get_model_value(const Term_* t);
  // The theory section of the configuration (may be null).
  Configuration::Theory* get_config() const { return config_; }
  typedef std::vector<std::pair<std::string, TheorySolver::Stats>> StatsReport;
  StatsReport get_stats() const;

  // Theory combination: finds the interface terms of a told atom and
  // tells the solvers about the new ones; the undo takes back everything
  // recorded since the atom of var was told.
  void update_interface_terms(const Term_* atom);
  void undo_theory_combination_info(const Term_* atom, int var);
  // Creates interface-equality atoms for a complete Boolean model; sets
  // *added when the candidate list gave a new one. A level to backtrack
  // to, or -1.
  int generate_interface_equalities(bool* added);
  bool check_same_args(const Term_* a, const Term_* b);
  std::pair<const Term_*, const Term_*> do_create_interface_equality(const Term_* a, const Term_* b);
  bool tell_interface_equality_to_classifier(int var, const Term_* eq);

  const hsh::HashSet<const Term_*>& interface_terms() const { return interface_terms_; }
  // The group set of t, mask 0 when it has none.
  TSolverIndexSet owner_groups(const Term_* t) const {
    auto it = owner_groups_.find(t);
    return it == owner_groups_.end() ? TSolverIndexSet() : it->second;
  }
  bool has_arg_position(const Term_* t, const Symbol* f, int pos) const {
    auto it = arg_positions_.find(t);
    return it != arg_positions_.end() && it->second.count(ArgPos{f, pos}) != 0;
  }
  bool is_extra_const_eq(const Term_* eq) const { return extra_const_eqs_.count(eq) != 0; }
  std::size_t undo_frames() const { return undo_frames_.size(); }
  bool is_excluded_var(int var) const { return excluded_vars_.count(var) != 0; }
  CardinalityChecker* cardinality_checker() const { return card_checker_; }
  TManagerModelComputer* model_computer() const { return model_computer_; }
  // The broker of floating-point and bit-vector interface terms; null
  // unless both theories and theory.fp.bv_combination_enabled are on.
  FpBvDpllCombination* fp_bv_combination() const { return fp_bv_combination_; }
  uint64_t necessary_interface_eqs() const { return necessary_ieqs_; }
  uint64_t extra_interface_eqs() const { return extra_ieqs_; }

  // Whether a theory atom was ever told: before that no variable is a
  // theory variable.
  bool atoms_told() const { return atoms_told_; }
  // Whether the engine hands the literal of var to the theories.
  bool is_theory_var(int var) const {
    return var >= 0 && static_cast<std::size_t>(var) < non_theory_var_.size() && !non_theory_var_[var];
  }
  const std::vector<bool>& non_theory_vars() const { return non_theory_var_; }
  // Bit i: solver i took the atom of var.
  unsigned atom_owners(int var) const { return atom_owners_[var]; }
  const TSBasicStats& stats(int index) const { return stats_[index]; }
  uint64_t interface_eq_batch_limit() const { return interface_eq_batch_limit_; }
  TheoryEqPropagator* eq_propagator() const { return eq_propagator_; }

 private:
  // The walk of one told atom (the visit rules of interface-term
  // detection) and the owner-group propagation after it.
  class InterfaceTermDetector {
   public:
    explicit InterfaceTermDetector(TheoryManager* m) : mgr(m) {}
    void init();
    int visit(const Term_* t, bool pre);
    void update_const_eqs();
    bool as_constant(const Term_* t) const;

    TheoryManager* mgr;
    std::vector<const Term_*> new_interface_terms;
    hsh::HashSet<const Term_*> new_const_eqs;
    std::size_t undo_mark = 0;
    std::vector<TheorySolver*> euf_group;
    std::vector<TheorySolver*> other_group;
  };

  void make_interface_term(const Term_* t);
  void add_extra_const_eq(const Term_* eq);
  void give_group(const Term_* t, int g);
  void add_arg_position(const Term_* t, const Symbol* f, int pos);
  const Term_* value_lookup(const Term_* u);
  bool get_interface_eqs_model(std::vector<const Term_*>& list, int mode);
  bool pairwise_interface_eqs(std::vector<const Term_*>& list, int mode);
  void build_euf_model();
  void build_solver_models();

  Logger& log(int level);
  // The atom of a chain equality, told to the query's classifier.
  const Term_* classify_chain_eq(itp::TheoryAtomClassifier* c, const TheoryEq* eq);
  TheoryLit to_tlit(dpll::Lit lit) const;
  dpll::Lit to_lit(TheoryLit lit) const;
  bool is_filtered(dpll::Lit lit, const Term_* atom) const;
  int atom_polarity(const Term_* atom) const;
  void grow_atom_tables(int var);

  Configuration::Theory* config_;
  TermManager* mgr_;
  DpllSolver* dpll_;
  std::unique_ptr<Logger> own_logger_;  // the manager's own logger until set_logger gives another
  Logger* logger_;
  const TerminationTest* termination_test_ = nullptr;
  PolarityChecker* polarity_checker_ = nullptr;
  TheoryEqPropagator* eq_propagator_ = nullptr;
  std::vector<bool> non_theory_var_;
  std::vector<TheorySolver*> solvers_;
  std::vector<uint8_t> enabled_;
  // One bit per solver.
  std::vector<uint8_t> atom_owners_;
  int failed_solver_ = -1;
  std::vector<TheoryLit> scratch_;
  std::size_t implied_cursor_ = 0;
  hsh::HashMap<TheoryLit, std::size_t> implied_by_;
  unsigned next_lemma_id_ = 1;
  unsigned tlemma_count_ = 1;
  std::vector<unsigned> free_lemma_ids_;
  TheorySolver* lemma_source_ = nullptr;
  hsh::HashMap<unsigned long, TLemmaInfo> lemma_infos_;
  hsh::HashSet<int> excluded_vars_;
  bool suppress_detection_ = false;
  bool atoms_retracted_ = true;
  // Whether any theory atom was ever told (retractions leave it set):
  // until then no solver holds anything to check or imply, and the
  // approximate checks that the engine makes after every propagation
  // skip them, with the implications after them (on a purely Boolean
  // problem they took a third of its work). The complete check and the
  // lemmas still ask every solver: a solver may make lemmas of its own.
  bool atoms_told_ = false;
  uint64_t interface_eq_batch_limit_;
  std::vector<TSBasicStats> stats_;
  itp::AtomClassifier* classifier_ = nullptr;

  hsh::HashSet<const Term_*> interface_terms_;
  hsh::HashMap<const Term_*, TSolverIndexSet> owner_groups_;
  hsh::HashMap<const Term_*, ArgPosSet> arg_positions_;
  hsh::HashSet<const Term_*> extra_const_eqs_;
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> const_eqs_of_;
  std::vector<TCombUndoFrame> undo_frames_;
  InterfaceTermDetector detector_{this};
  // The marks of the detector's walks, kept from one atom to the next: a
  // walk's own marks grow to the largest term id, which is a pass over as
  // many bits per atom as there are terms.
  std::vector<bool> detector_marks_;
  hsh::HashSet<const Term_*> eq_candidates_;
  CardinalityChecker* card_checker_ = nullptr;
  FpBvDpllCombination* fp_bv_combination_ = nullptr;
  TManagerModelComputer* model_computer_ = nullptr;
  friend class TManagerModelComputer;
  bool lemma_from_card_ = false;
  uint64_t necessary_ieqs_ = 0;
  uint64_t extra_ieqs_ = 0;
};

}  // namespace zolt

#endif
