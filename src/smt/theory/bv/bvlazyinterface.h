#ifndef ZOLT_BV_BVLAZYINTERFACE_H
#define ZOLT_BV_BVLAZYINTERFACE_H

// The lazy bit-vector solver: the atoms it is told are bit-blasted into an
// inner CDCL engine of its own, so the main engine sees plain Boolean
// atoms. Assigned literals are only recorded; a complete check solves the
// inner engine under them (the equalities other theories propagated in a
// second phase), and an unsatisfiable run becomes a conflict of the
// responsible literals. Models are read from the inner engine's model.
// The lazy floating-point solver embeds one over its private manager, with
// the Boolean connectives its business too.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theoryeqconflict.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/itp/proof.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/bv/atommap.h"
#include "smt/theory/bv/bveagerinterface.h"
#include "smt/theory/bv/clausesink.h"
#include "smt/theory/bv/wordclausifierinterface.h"
#include "smt/theory/fp/fpbvcombination.h"

#include <memory>
#include <utility>
#include <vector>

namespace zolt::bv::lazy {

class Interpolator;

// The proof of a conflict of the inner engine: its literals as the check
// found them, before equalities were replaced by their explanations.
class BvProof : public proof::Proof {
 public:
  explicit BvProof(std::vector<TheoryLit> l) : lits(std::move(l)) {}
  std::vector<TheoryLit> lits;
};

class LazyBVSolverInterface : public BlastingSolver {
 public:
  LazyBVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm);
  ~LazyBVSolverInterface() override;

  const char* get_name() const override { return "bv"; }
  void set_logger(Logger* l) override;
  // The section (and line prefix) of this solver's messages, then l.
  void set_logger(Logger* l, const char* prefix);
  void set_termination_test(const TerminationTest* t) override;

  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override { return conflicts_.take_proof(); }
  const Term_* get_model_value(const Term_* t) override { return do_get_model_value(t, true); }
  void build_abstract_model() override {}
  lbool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  Stats get_stats() const override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                            itp::EqItpMap& eqs) override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;
  bool optimization_set(const SearchObjective* search) override;
  bool optimization_unset() override { return true; }

  void set_fp_bv_combination(FpBvCombination* c) override;

  bool should_handle(const Term_* t) const;
  void do_tell_atom(const Term_* t);
  // Registers t (or the atom of a negation) and makes it true for good in
  // the inner engine, whatever the main engine assigns.
  void tell_unlabeled_atom(const Term_* t);
  void set_handle_boolean_connectives(bool on) { handle_boolean_connectives_ = on; }
  using BlastingSolver::log;
  // The value of t read from the inner model; eval_uncached rebuilds a term
  // without bits from its sub-terms. Null when the solver knows none.
  const Term_* do_get_model_value(const Term_* t, bool eval_uncached);
  // The conflict literals of the last failed check (before explanations).
  const std::vector<TheoryLit>& get_check_conflict() const { return conflict_; }

  const AtomMap& get_atom_map() const { return atom_map_; }
  WordClausifierInterface* get_clausifier() const { return clausifier_.get(); }
  DpllSolver* get_inner_engine() const { return inner_engine_.get(); }
  LazyClauseSink* get_sink() const { return sink_.get(); }
  // Null until the first interpolation request.
  Interpolator* get_interpolator() const { return interpolator_.get(); }

 private:
  // Tells t, or records it retold when its encoding is there already.
  void tell_or_retell(const Term_* t);
  Interpolator& interpolator();

  // The theory's options (the configuration's).
  Configuration::Theory::Bv* bv_config_;
  // The bit-blaster, owned; its clauses go through sink_ into the inner
  // engine, a DPLL solver of its own made with inner_config_.
  std::unique_ptr<WordClausifierInterface> clausifier_;
  Configuration inner_config_;
  std::unique_ptr<DpllSolver> inner_engine_;
  std::unique_ptr<LazyClauseSink> sink_;
  // The inner engine's variable of each atom told, and back.
  AtomMap atom_map_;
  // Atoms whose own telling bit-blasted them: only those retract the
  // clausifier, so that a word older atoms rest on is never forgotten.
  hsh::HashSet<const Term_*> blasted_;
  // Atoms told again while already encoded, newest last; popped with the
  // backtrack point that told them.
  std::vector<const Term_*> retold_atoms_;
  // The literals assumed, in order; an undefined literal marks an assumed
  // interface equality (one per entry of assumed_eqs_ at or above it).
  std::vector<TheoryLit> trail_;
  // The trail's length at the start of each decision level above 0, non
  // decreasing and at most the trail's length.
  std::vector<std::size_t> level_marks_;
  // The inner engine's assumptions of the current check.
  std::vector<dpll::Lit> assumptions_;
  // The last conflict, as outer literals, and what its equalities make of
  // it (a failed equality, explanations, the proof).
  std::vector<TheoryLit> conflict_;
  TheoryEqConflict conflicts_;
  // The equality behind each interface-equality atom assumed, and those
  // equalities in order (owned copies, released on backjump).
  TheoryEqMap eq_atoms_;
  std::vector<TheoryEq*> assumed_eqs_;
  // The combination with the floating-point theory, null without one.
  FpBvCombination* fp_combination_ = nullptr;
  // Whether Boolean constants and connectives count as atoms of this
  // theory too (set by its owner).
  bool handle_boolean_connectives_ = false;
  // The interpolator of the inner engine's refutations, made on first use.
  std::unique_ptr<Interpolator> interpolator_;
};

}  // namespace zolt::bv::lazy

#endif
