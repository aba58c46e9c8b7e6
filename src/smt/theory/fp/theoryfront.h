#ifndef ZOLT_FP_THEORYFRONT_H
#define ZOLT_FP_THEORYFRONT_H

// What the bit-vector and floating-point front ends share: one inner
// solver, chosen by configuration and owned, to which every theory-solver
// and combination call goes. A front whose configuration names no solver
// (a mode the configuration setter never admits) holds none: it refuses
// the atoms of its theory, answers everything else as the base does, and
// is not offered to the theory manager as a working solver.

#include "smt/dpll/theorysolver.h"
#include "smt/theory/fp/fpbvcombination.h"

#include <string>
#include <utility>
#include <vector>

namespace zolt {

class TheoryFront : public TheorySolver, public FpBvCombListener {
 public:
  TheoryFront(TermManager* mgr, const char* theory) : TheorySolver(mgr), theory_(theory) {}
  ~TheoryFront() override;

  bool has_inner_solver() const { return inner_ != nullptr; }
  TheorySolver* get_inner_solver() const { return inner_; }

  const char* get_name() const override;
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
  proof::Proof* get_conflict_proof() override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out) override;
  proof::Proof* get_implied_proof(TheoryLit lit) override;
  bool has_lemmas() override;
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* lemma) override;
  void retract_lemma(void* lemma) override;
  void build_model() override;
  const Term_* get_model_value(const Term_* t) override;
  int get_model_value_hint(const Term_* t) override;
  void build_abstract_model() override;
  lbool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  void retract_interface_term(const Term_* t) override;
  bool is_interesting_interface_equality(const Term_* a, const Term_* b) override;
  Stats get_stats() const override;
  void set_classifier(itp::AtomClassifier* c) override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                            itp::EqItpMap& eqs) override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;
  bool optimization_set(const SearchObjective* s) override;
  bool optimization_unset() override;

  void fp_bv_comb_notify_tell(const Term_* t) override;
  void fp_bv_comb_notify_retract(const Term_* t) override;
  void set_fp_bv_combination(FpBvCombination* c) override;
  void fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& bits) override;

 protected:
  // Whether a front without a solver must refuse the atom.
  virtual bool is_own_atom(const Term_* atom) const = 0;
  // What a front without a solver says when it refuses an atom.
  virtual std::string missing_solver() const = 0;

  // Takes ownership; listener is the inner solver's listener part, or null.
  void set_inner(TheorySolver* inner, FpBvCombListener* listener) {
    inner_ = inner;
    listener_ = listener;
  }

  TheorySolver* inner_ = nullptr;
  FpBvCombListener* listener_ = nullptr;
  const char* theory_;
};

}  // namespace zolt

#endif
