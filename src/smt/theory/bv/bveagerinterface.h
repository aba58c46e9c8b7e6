#ifndef ZOLT_BV_BVEAGERINTERFACE_H
#define ZOLT_BV_BVEAGERINTERFACE_H

// The eager bit-vector solver: every bit-vector atom it is told is
// bit-blasted at once into the main CDCL engine, tied to the engine's own
// variable for the atom, so the engine's propagation does the bit-level
// reasoning. What is left here: unit lemmas for atoms with a constant
// encoding, equalities from the other theories (bit-blasted under fresh
// proxies and handed back as implied literals), model values, the hooks of
// the floating-point/bit-vector combination and the branching bias of a
// bit-vector objective. Ahead of it, what the bit-blasting solvers (eager
// and lazy, bit-vector and floating-point) share: the atoms and terms of
// the theory, the bit-blaster of a mode, the objective bias, their common
// base and the labels of interface equalities of the eager ones.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/bv/clausesink.h"
#include "smt/theory/bv/wordclausifierinterface.h"
#include "smt/theory/fp/fpbvcombination.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt::bv {

// An atom of the bit-vector theory: an equality of words or a comparison.
bool is_bv_atom(const TermManager* tm, const Term_* t);
bool is_bv_term(const TermManager* tm, const Term_* t);
// Whether the bit-vector solvers leave t to another theory: all but their
// equalities of such terms, the terms built from their arguments' bits,
// the Boolean connectives where the solver takes them, and bit-vector
// constants, if-then-else terms and numerals.
bool is_alien_to_bv(const TermManager* tm, const Term_* t, bool connectives);
// Raises before any bit is made when the atom holds a term that no
// bit-blaster encodes (int2bv, a sort without bits) or a floating-point
// term the bit-vector side cannot share (fp_shared: the FP/BV combination
// is there to share it).
void refuse_unblastable(const TermManager* tm, const Term_* atom, bool fp_shared);
// The bias of a bit-vector objective on the engine that holds its bits:
// phase, each bit's preferred and initial phase from the objective's value;
// branch, its bits preferred for branching. Anything but a bit-vector search
// with bits is left alone.
void bias_objective_bits(WordClausifierInterface* clausifier, DpllSolver* engine, const SearchObjective* search,
                         bool phase, bool branch);
// The same bias for bits of any word: value's bit i for bits[i].
void bias_bits(DpllSolver* engine, const std::vector<BvLit>& bits, const QNumber& value, bool phase, bool branch);
// The bit-blaster of the configuration's bit-blast mode over tm: the word
// clausifier for mode 0, the AIG one for the others.
std::unique_ptr<WordClausifierInterface> make_clausifier(TermManager* tm, Configuration::Theory::Bv* config);

// What the eager and lazy bit-vector solvers, and the floating-point
// solvers built like them, share: their log, the refusal of the atoms of
// other theories, the bookkeeping of interface terms and the comparison of
// model values.
class BlastingSolver : public TheorySolver, public FpBvCombListener {
 public:
  // The hooks of the FP/BV combination, refused by the solvers without one.
  void fp_bv_comb_notify_tell(const Term_*) override { throw Exception("unsupported"); }
  void fp_bv_comb_notify_retract(const Term_*) override { throw Exception("unsupported"); }
  void fp_bv_comb_get_bits(const Term_*, std::vector<BvLit>&) override { throw Exception("unsupported"); }

 protected:
  // section: the section of the solver's log; prefix: what starts each of
  // its lines.
  BlastingSolver(TermManager* tm, const char* section, std::string prefix)
      : TheorySolver(tm), log_section_(section), log_prefix_(std::move(prefix)) {}

  Logger& log(int level) { return (*logger_)(log_section_) << loglevel(level) << log_prefix_; }
  // Logs the pieces at the level when the log is that verbose. The pieces
  // are made either way: only cheap ones (literals, adaptors) come here.
  template <class... T>
  void note(int level, const T&... pieces) {
    if (logger_->get_verbosity() >= level) {
      (log(level) << ... << pieces) << endlog;
    }
  }
  // Whether the configuration above the theory's options asks for proofs.
  static bool proofs_asked(const Configuration::Theory* theory) {
    return theory && theory->owner && theory->owner->proof_generation;
  }
  // mine, logging at verbosity 4 a term left to another theory; a term
  // taken is the last atom told.
  bool takes(const Term_* t, bool mine);
  // After the retraction of t: the last atom told is gone, and so is the
  // interface flag when t was its first atom.
  void forget_told(const Term_* t);
  // An interface term was notified: the flag goes up, its first atom the
  // last one told.
  void note_interface_term();
  // Whether two model values agree; undefined when either is unknown.
  static lbool same_value(const Term_* a, const Term_* b);

  // The section of the solver's log and the start of its lines.
  const char* log_section_;
  std::string log_prefix_;
  // Whether an atom told so far shares terms with another theory, and the
  // first such atom (retracting it clears the flag); the last atom told.
  bool has_interface_terms_ = false;
  const Term_* first_interface_atom_ = nullptr;
  const Term_* last_told_atom_ = nullptr;
};

}  // namespace zolt::bv

namespace zolt::bv::eager {

// The interface equalities an eager solver takes from the other theories,
// for the bit-vector and the floating-point solver alike: each equality
// gets a Boolean label constant whose engine variable follows its bits and
// is never a decision; an assumed equality's label is handed back as an
// implied literal, its reason the equality's explanation, and a label that
// is false already makes the pending conflict.
class EqLabels {
 public:
  // solver names the solver in the errors ("eager bv solver").
  EqLabels(DpllSolver* engine, const char* solver) : engine_(engine), solver_(solver) {}
  ~EqLabels();
  EqLabels(const EqLabels&) = delete;
  EqLabels& operator=(const EqLabels&) = delete;

  // The label of the interface equality e, made on first use and named
  // prefix followed by e's id.
  const Term_* label_of(TermManager* tm, const Term_* e, const char* prefix);
  // Gives the label its engine variable the first time: tie(lit) writes
  // what makes lit follow the equality's bits, and answers false, the
  // equality becoming the conflict, when the two sides can never be equal.
  template <class Tie>
  bool tie_label(const TheoryEq* eq, const Term_* label, Tie tie) {
    if (engine_->proxy_for_term(label) >= 0) {
      return true;
    }
    int v = 0;
    engine_->make_proxy(label, &v);
    engine_->set_frozen(v, true);
    if (!tie(lit_of_var(v))) {
      set_conflict(eq, tlit_Undef);
      return false;
    }
    // The label follows from the bits: the engine never branches on it.
    engine_->set_decision_var(v, false);
    return true;
  }
  // Queues the label of an assumed equality for implication, unless the
  // engine has it already; a false label makes the conflict instead.
  void assume(const TheoryEq* eq, const Term_* label);
  // The conflict of eq (a copy is kept), with the label literal that was
  // false, or undefined when the equality fails outright.
  void set_conflict(const TheoryEq* eq, TheoryLit lit);
  // The TheorySolver slots of the same names.
  bool check();
  void get_conflict(std::vector<TheoryLit>& out);
  TheoryLit get_next_implied();
  bool get_explanation(TheoryLit lit, bool required, bool delay, std::vector<TheoryLit>& out);
  void new_decision_level() { ++level_; }
  void cancel_until(int level);

 private:
  lbool value(const Term_* label) const;
  void clear_conflict();

  // The engine the labels are variables of (the owner's); the solver's
  // name for the errors.
  DpllSolver* engine_;
  const char* solver_;
  // The label constant of each interface equality, made once and kept
  // across backtracking (terms of the solver's manager).
  hsh::HashMap<const Term_*, const Term_*> labels_;
  // Assumed equalities whose label is queued for implication, by label
  // literal (owned copies); the labels to imply at this level.
  hsh::HashMap<TheoryLit, TheoryEq*> pending_eqs_;
  std::deque<TheoryLit> implied_queue_;
  // The reasons of the implied labels, until they are explained.
  hsh::HashMap<TheoryLit, std::vector<TheoryLit>> explanations_;
  // The equality of the pending conflict (owned copy), and the label that
  // was false when it was assumed (undefined when the conflict holds
  // outright); a literal only ever with an equality.
  TheoryEq* conflict_eq_ = nullptr;
  TheoryLit conflict_lit_ = tlit_Undef;
  // The engine's decision level as last seen by cancel_until.
  int level_ = 0;
};

class EagerBVSolverInterface : public BlastingSolver {
 public:
  EagerBVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm, DpllSolver* engine);

  const char* get_name() const override { return "bv"; }
  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;

  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override { eqs_.new_decision_level(); }
  void cancel_until(int level) override { eqs_.cancel_until(level); }
  void push_backtrack_point() override { clausifier_->push_backtrack_point(); }
  void pop_backtrack_point() override { clausifier_->pop_backtrack_point(); }
  using TheorySolver::assume;
  bool assume(TheoryEq* eq) override;
  bool check(bool) override { return eqs_.check(); }
  void get_conflict(std::vector<TheoryLit>& out) override { eqs_.get_conflict(out); }
  TheoryLit get_next_implied() override { return eqs_.get_next_implied(); }
  bool get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out) override {
    return eqs_.get_explanation(lit, required, bv_config_->delay_propagated_eqs, out);
  }
  bool has_lemmas() override { return !lemma_queue_.empty(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* lemma) override;
  void retract_lemma(void*) override {}
  void build_model() override { engine_->build_model(); }
  const Term_* get_model_value(const Term_* t) override { return do_get_model_value(t, true, true); }
  int get_model_value_hint(const Term_* t) override;
  void build_abstract_model() override;
  lbool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  bool optimization_set(const SearchObjective* search) override;
  bool optimization_unset() override { return true; }

  void set_fp_bv_combination(FpBvCombination* combination) override;
  void fp_bv_comb_notify_tell(const Term_* t) override { clausifier_->notify_interface_term(t, &sink_); }
  void fp_bv_comb_notify_retract(const Term_*) override {}
  void fp_bv_comb_get_bits(const Term_* t, std::vector<BvLit>& bits) override;

  // Whether t is an atom of this theory (is_bv_atom).
  bool should_handle(const Term_* t) const { return is_bv_atom(mgr_, t); }
  // The value of t read from the bits: eval_uncached rebuilds a term
  // without bits from its sub-terms; use_model reads the engine's last
  // model instead of its current assignment.
  const Term_* do_get_model_value(const Term_* t, bool eval_uncached, bool use_model);

  WordClausifierInterface* get_clausifier() const { return clausifier_.get(); }
  EagerClauseSink* get_sink() { return &sink_; }

 private:
  // The theory's options (the configuration's) and the DPLL engine the
  // bits become variables of (the owner's).
  Configuration::Theory::Bv* bv_config_;
  DpllSolver* engine_;
  // The bit-blaster of atoms and interface equalities, owned.
  std::unique_ptr<WordClausifierInterface> clausifier_;
  // Where the bit-blaster's clauses go: straight into the engine.
  EagerClauseSink sink_;
  // The interface equalities, through their proxy labels in the engine.
  EqLabels eqs_;
  // Unit lemmas for the engine: atoms whose encoding is constant, and
  // interface equalities that hold by their terms.
  std::deque<TheoryLit> lemma_queue_;
  // The combination with the floating-point theory, null without one
  // (the owner's).
  FpBvCombination* fp_combination_ = nullptr;
};

}  // namespace zolt::bv::eager

#endif
