#ifndef ZOLT_FP_FPBVEAGERSOLVER_H
#define ZOLT_FP_FPBVEAGERSOLVER_H

// The eager floating-point solver: every floating-point atom it is told is
// encoded into bit-vectors of a private term manager, bit-blasted straight
// into the main CDCL engine and tied to the atom's own variable, so that
// the engine's search does all the reasoning. Left here: equalities from
// the other theories (labels tied to bitwise equality), model values, and
// the floating-point side of the FP/BV combination.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/bv/bveagerinterface.h"
#include "smt/theory/bv/clausesink.h"
#include "smt/theory/bv/wordclausifierinterface.h"
#include "smt/theory/fp/fpbvcombination.h"
#include "smt/theory/fp/fpbvencoder.h"

#include <memory>
#include <utility>
#include <vector>

namespace zolt::fp {

class FpBvEagerSolver : public bv::BlastingSolver {
 public:
  FpBvEagerSolver(Configuration::Theory::Fp* config, TermManager* mgr, DpllSolver* engine);
  ~FpBvEagerSolver() override;

  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override { eqs_.new_decision_level(); }
  void cancel_until(int level) override { eqs_.cancel_until(level); }
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  using TheorySolver::assume;
  bool assume(TheoryEq* eq) override;
  bool check(bool) override { return eqs_.check(); }
  void get_conflict(std::vector<TheoryLit>& out) override { eqs_.get_conflict(out); }
  TheoryLit get_next_implied() override { return eqs_.get_next_implied(); }
  bool get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out) override {
    return eqs_.get_explanation(lit, required, config_->bv.delay_propagated_eqs, out);
  }
  bool has_lemmas() override { return false; }
  void retract_lemma(void*) override {}
  void build_model() override { engine_->build_model(); }
  const Term_* get_model_value(const Term_* t) override;
  void build_abstract_model() override {}
  lbool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  bool optimization_set(const SearchObjective* search) override;
  bool optimization_unset() override { return true; }

  void set_fp_bv_combination(FpBvCombination* c) override { combination_ = c; }
  void fp_bv_comb_notify_tell(const Term_* t) override;
  void fp_bv_comb_notify_retract(const Term_* t) override;
  void fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& bits) override;

  bool should_handle(const Term_* t) const;
  // The encoding's value in the engine's model (or current assignment), a
  // term of the private manager; null for a term never encoded.
  const Term_* do_get_model_value(const Term_* t, bool rebuild, bool use_model);

  FpBvEncoder* get_encoder() { return &encoder_; }
  bv::WordClausifierInterface* get_clausifier() { return clausifier_.get(); }
  TermManager* get_private_manager() { return &bvmgr_; }

 private:
  using TermList = std::vector<const Term_*>;

  const Term_* ensure_encoded(const Term_* t);
  void do_tell_atom(const Term_* t, bv::BvLit lit);
  bool do_tell_teq(const Term_* eq, bv::BvLit lit);
  void do_tell_fpbv_term(const Term_* b, const Term_* v);
  // Hands the source bit-vector leaves of the last encoding to the
  // combination, or refuses them without one.
  void share_new_bv_terms();
  void assert_side_conditions();

  // The theory's options (the configuration's) and the DPLL engine the
  // bits become variables of (the owner's).
  Configuration::Theory::Fp* config_;
  DpllSolver* engine_;
  // The bit-blaster of the encodings, owned, and its sink straight into
  // the engine.
  std::unique_ptr<bv::WordClausifierInterface> clausifier_;
  bv::eager::EagerClauseSink sink_;
  // The terms of the bit-vector encodings live in a manager of their own,
  // simplified as they are made; the encoder turns floating-point terms
  // into them.
  TermManager bvmgr_;
  StdTermSimplifier simplifier_;
  FpBvEncoder encoder_;
  // The interface equalities, through their labels in the engine (terms
  // of the outer manager).
  bv::eager::EqLabels eqs_;
  // From an encoding (of bvmgr_) back to the term it encodes.
  hsh::HashMap<const Term_*, const Term_*> back_map_;
  // Terms the combination told that were encoded already: their
  // retraction leaves the encoder alone.
  hsh::HashSet<const Term_*> pre_encoded_;
  // The combination with the bit-vector theory, null without one.
  FpBvCombination* combination_ = nullptr;
  // The atoms whose telling bit-blasted their encoding first: only those
  // retract it from the clausifier (an encoding shared with an older atom,
  // or a constant, has its cache entries below what the older one needs).
  hsh::HashMap<const Term_*, const Term_*> blasted_by_;
  // Side conditions of the encodings made, asserted as soon as they are;
  // the bit-vector terms the last encoding made, shared with the
  // combination.
  TermList side_;
  TermList new_bv_terms_;
};

}  // namespace zolt::fp

#endif
