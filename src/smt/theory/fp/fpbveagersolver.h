#ifndef ZOLT_FP_FPBVEAGERSOLVER_H
#define ZOLT_FP_FPBVEAGERSOLVER_H

// The eager floating-point solver: every floating-point atom it is told is
// encoded into bit-vectors of a private term manager, bit-blasted straight
// into the main CDCL engine and tied to the atom's own variable, so that
// the engine's search does all the reasoning. Left here: equalities from
// the other theories (labels tied to bitwise equality), model values, and
// the floating-point side of the FP/BV combination.

#include "smt/api/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/bv/clausesink.h"
#include "smt/theory/bv/wordclausifierinterface.h"
#include "smt/theory/fp/fpbvcombination.h"
#include "smt/theory/fp/fpbvencoder.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace zolt::fp {

class FpBvEagerSolver : public TheorySolver, public FpBvCombListener {
 public:
  FpBvEagerSolver(Configuration::Theory::Fp* config, TermManager* mgr, DpllSolver* engine);
  ~FpBvEagerSolver() override;

  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override { ++level_; }
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  using TheorySolver::assume;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out) override;
  bool has_lemmas() override { return false; }
  void retract_lemma(void*) override {}
  void build_model() override { engine_->build_model(); }
  const Term_* get_model_value(const Term_* t) override;
  void build_abstract_model() override {}
  lbool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  bool optimization_set(opt::OptSearch* search) override;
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

  Logger& log(int level);
  bool proof_generation() const;
  const Term_* ensure_encoded(const Term_* t);
  void do_tell_atom(const Term_* t, bv::BvLit lit);
  bool do_tell_teq(const Term_* eq, bv::BvLit lit);
  void do_tell_fpbv_term(const Term_* b, const Term_* v);
  // Hands the source bit-vector leaves of the last encoding to the
  // combination, or refuses them without one.
  void share_new_bv_terms();
  void assert_side_conditions();
  void tie(bv::BvLit a, bv::BvLit b);
  lbool value_of_var(int v) const;
  void clear_conflict();

  Configuration::Theory::Fp* config_;
  DpllSolver* engine_;
  std::unique_ptr<bv::WordClausifierInterface> clausifier_;
  bv::eager::EagerClauseSink sink_;
  TermManager bvmgr_;
  StdTermSimplifier simplifier_;
  FpBvEncoder encoder_;
  hsh::HashMap<TheoryLit, TheoryEq*> pending_eqs_;
  std::deque<TheoryLit> implied_queue_;
  TheoryEq* conflict_eq_ = nullptr;
  hsh::HashMap<const Term_*, const Term_*> labels_;
  hsh::HashMap<TheoryLit, std::vector<TheoryLit>> explanations_;
  TheoryLit conflict_lit_ = tlit_Undef;
  int level_ = 0;
  hsh::HashMap<const Term_*, const Term_*> back_map_;
  hsh::HashSet<const Term_*> pre_encoded_;
  bool has_interface_terms_ = false;
  const Term_* interface_atom_ = nullptr;
  const Term_* told_atom_ = nullptr;
  FpBvCombination* combination_ = nullptr;
  // The atoms whose telling bit-blasted their encoding first: only those
  // retract it from the clausifier (an encoding shared with an older atom,
  // or a constant, has its cache entries below what the older one needs).
  hsh::HashMap<const Term_*, const Term_*> blasted_by_;
  TermList side_;
  TermList new_bv_terms_;
};

}  // namespace zolt::fp

#endif
