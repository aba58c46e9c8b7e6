#ifndef ZOLT_FP_FPBVLAZYSOLVER_H
#define ZOLT_FP_FPBVLAZYSOLVER_H

// The lazy floating-point solver: atoms are queued when told and encoded
// into bit-vectors of a private term manager only when a complete check
// needs them; that check hands the whole assumed conjunction to an inner
// lazy bit-vector solver with an engine of its own, and maps its conflicts
// back to the floating-point atoms. Side conditions of the encodings are
// asserted in the inner engine for good. No FP/BV combination.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/itp/proof.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/bv/bvlazyinterface.h"
#include "smt/theory/fp/fpbvcombination.h"
#include "smt/theory/fp/fpbvencoder.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace zolt::fp {

class FpLazyBvInterpolator;

// The proof of a conflict of the inner solver, over the main manager's
// floating-point atoms.
class FpBvProof : public proof::Proof {
 public:
  std::vector<TheoryLit> lits;
};

class FpBvLazySolver : public bv::BlastingSolver {
 public:
  FpBvLazySolver(Configuration::Theory::Fp* config, TermManager* mgr);
  ~FpBvLazySolver() override;

  const char* get_name() const override { return "fp"; }
  void set_logger(Logger* l) override;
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
  void build_model() override { inner_->build_model(); }
  const Term_* get_model_value(const Term_* t) override;
  void build_abstract_model() override { inner_->build_abstract_model(); }
  lbool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  void retract_interface_term(const Term_*) override {}
  Stats get_stats() const override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                            itp::EqItpMap& eqs) override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;
  bool optimization_set(const SearchObjective*) override { return true; }
  bool optimization_unset() override { return true; }

  void set_fp_bv_combination(FpBvCombination* c) override;

  bool should_handle(const Term_* t) const;
  bool has_alien_terms() const { return has_interface_terms_; }
  bool has_atom(const Term_* t) const { return encoder_.get_cached(t) != nullptr; }
  bool has_constraint(const Term_* t) const { return constraints_.count(t) != 0; }
  void cancel_until_last() { cancel_until(static_cast<int>(lit_levels_.size()) - 1); }

  bv::lazy::LazyBVSolverInterface* get_inner_solver() { return inner_.get(); }
  FpBvEncoder* get_encoder() { return &encoder_; }
  TermManager* get_private_manager() { return &bvmgr_; }

 private:
  // The encoding of t, its side conditions asserted in the inner solver.
  const Term_* encode(const Term_* t);
  void do_tell_atom(const Term_* t);
  void tell_pending();
  bool do_assume(TheoryLit l);

  // What an encoding told to the inner solver stands for.
  struct Source {
    // The floating-point atom (of the main manager) it encodes.
    const Term_* atom;
    // The conjunction of the encoding's side conditions told with it, null
    // when it has none.
    const Term_* side;
  };

  // The theory's options (the configuration's).
  Configuration::Theory::Fp* config_;
  // The private manager of the encodings, simplified as they are made, and
  // the encoder of the main manager's floating-point terms into it.
  TermManager bvmgr_;
  StdTermSimplifier simplifier_;
  FpBvEncoder encoder_;
  // The lazy bit-vector solver over bvmgr_ that decides the encodings,
  // with an engine of its own; owned.
  std::unique_ptr<bv::lazy::LazyBVSolverInterface> inner_;
  // Atoms told and interface equalities assumed that are not encoded yet,
  // oldest first: the next complete check or backtrack point encodes them.
  std::deque<const Term_*> pending_;
  // The literals assumed, in order (an interface equality by its atom),
  // and the atoms among them.
  std::vector<TheoryLit> assumed_;
  hsh::HashSet<const Term_*> constraints_;
  // From each encoding told to the inner solver back to its source.
  hsh::HashMap<const Term_*, Source> back_map_;
  // The inner literal each assumed literal became at the last complete
  // check: two atoms with one encoding map back to the one assumed.
  hsh::HashMap<TheoryLit, TheoryLit> assumed_of_;
  // The lengths of assumed_ and of assumed_eqs_ at the start of each
  // decision level above 0.
  std::vector<std::size_t> lit_levels_;
  std::vector<std::size_t> eq_levels_;
  // The inner solver's last conflict, read by get_conflict.
  std::vector<TheoryLit> inner_conflict_;
  // What the equalities make of a conflict (a failed equality,
  // explanations, the proof).
  TheoryEqConflict conflicts_;
  // The equality behind each assumed interface-equality literal, and those
  // equalities in order (owned copies, released on backjump).
  TheoryEqMap eq_map_;
  std::vector<TheoryEq*> assumed_eqs_;
  // Interface equalities that were ever pending: encoded without a
  // telling of their own, never retracted.
  hsh::HashSet<const Term_*> teq_atoms_;
  // The source terms whose encoding was made fresh, in order, with the
  // length at each open backtrack point: popping a point forgets the
  // encodings made under it, whose side conditions the inner engine drops.
  std::vector<const Term_*> encoded_;
  std::vector<std::size_t> push_marks_;
  // Made at the first interpolation request, from the interpolation mode.
  std::unique_ptr<FpLazyBvInterpolator> interpolator_;
  // The side conditions of the last encoding made.
  std::vector<const Term_*> side_;
  // The complete checks run (the "fpbv calls" statistic).
  uint64_t calls_ = 0;
};

}  // namespace zolt::fp

#endif
