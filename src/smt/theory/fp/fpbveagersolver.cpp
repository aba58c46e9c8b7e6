// The eager floating-point solver: atoms encoded and bit-blasted into the
// main engine, side conditions as unit clauses, theory equalities through
// labels, model values read back from the bits, and the floating-point side
// of the FP/BV combination.

#include "smt/theory/fp/fpbveagersolver.h"

#include "kit/Assert.h"
#include "smt/dpll/searchobjective.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/bveagerinterface.h"
#include "smt/theory/bv/bveagermodelevaluator.h"
#include "smt/theory/fp/fpsolverhelpers.h"

#include <string>

namespace zolt::fp {

using bv::BvLit;

FpBvEagerSolver::FpBvEagerSolver(Configuration::Theory::Fp* config, TermManager* mgr, DpllSolver* engine)
    : BlastingSolver(mgr, "FP", "FP:BV - "),
      config_(config),
      engine_(engine),
      sink_(engine),
      simplifier_(&bvmgr_),
      encoder_(mgr, &bvmgr_, config),
      eqs_(engine, "eager fp solver") {
  bvmgr_.set_simplifier(&simplifier_);
  bvmgr_.set_simplify_enabled(true);
  clausifier_ = bv::make_clausifier(&bvmgr_, &config->bv);
  encoder_.set_logger(logger_);
  // The private manager's Boolean terms are not the engine's atoms.
  sink_.enable_proxy(false);
  // True is blasted and fixed here, before any atom, so an atom whose encoding simplifies to it
  // finds it cached and does not count as the one that blasted it.
  const BvLit t = clausifier_->bit_blast(bvmgr_.get_true_term(), &sink_);
  sink_.add(t);
}

FpBvEagerSolver::~FpBvEagerSolver() {
  // Members die in reverse order of declaration, which would destroy bvmgr_ before the clausifier
  // built on it and simplifier_ before the manager pointing to it. Both ties are therefore cut by
  // hand.
  clausifier_.reset();
  bvmgr_.set_simplifier(nullptr);
}

void FpBvEagerSolver::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  clausifier_->set_logger(l);
  encoder_.set_logger(l);
}

void FpBvEagerSolver::set_termination_test(const TerminationTest* t) {
  TheorySolver::set_termination_test(t);
  clausifier_->set_termination_test(t);
  encoder_.set_termination_test(t);
}

bool FpBvEagerSolver::should_handle(const Term_* t) const { return fp::should_handle(mgr_, t); }

bool FpBvEagerSolver::is_alien(const Term_* t) { return fp::is_alien(mgr_, t); }

void FpBvEagerSolver::assert_side_conditions() {
  // Every condition is asserted, also one whose term the clausifier holds
  // already: it may sit there as a part of an atom, asserted by nothing.
  for (const Term_* c : side_) {
    const BvLit l = clausifier_->bit_blast(c, &sink_);
    sink_.add(l);
  }
  // The encoder fills this list through the pointer it is given, so clearing it keeps a condition
  // from being asserted again with the next encoding.
  side_.clear();
}

void FpBvEagerSolver::share_new_bv_terms() {
  if (!encoder_.get_new_bv_terms(new_bv_terms_)) {
    return;
  }
  if (!combination_) {
    // A fresh copy of the term, unknown to the bit-vector theory, would
    // leave the two theories free to disagree on it.
    std::ostringstream text;
    text << "the floating-point solver cannot share the bit-vector term " << outterm(mgr_, new_bv_terms_.front())
         << " without the FP<->BV combination (theory.fp.bv_combination_enabled)";
    throw Exception(text.str());
  }
  for (const Term_* b : new_bv_terms_) {
    // The broker must know the term before its bits can be asked for, so the telling comes first.
    combination_->tell_term(b);
    do_tell_fpbv_term(b, encoder_.get_cached(b));
  }
}

void FpBvEagerSolver::do_tell_fpbv_term(const Term_* b, const Term_* v) {
  back_map_[v] = b;
  std::vector<BvLit> bits;
  combination_->get_bits(b, bits);
  clausifier_->set_bits(v, &sink_, bits);
}

// The order matters: shared terms get their bits before anything is blasted, as a side condition
// may mention them and would otherwise be built over other bits.
const Term_* FpBvEagerSolver::ensure_encoded(const Term_* t) {
  const Term_* e = encoder_.get_bv_encoding(t, &side_);
  back_map_[e] = t;
  share_new_bv_terms();
  assert_side_conditions();
  return e;
}

std::pair<bool, bool> FpBvEagerSolver::tell_atom(const Term_* t) {
  if (!takes(t, should_handle(t))) {
    return {false, false};
  }
  int v = 0;
  // The atom's own engine variable is made only once the atom is accepted; a refused atom leaves
  // the engine untouched.
  engine_->make_proxy(t, &v);
  do_tell_atom(t, bv::lit_of_var(v));
  return {true, true};
}

void FpBvEagerSolver::do_tell_atom(const Term_* t, BvLit lit) {
  if (proofs_asked(config_->owner)) {
    throw Exception("eager fp solver does not support proof generation");
  }
  const Term_* e = ensure_encoded(t);
  // Has to be asked before bit_blast, which puts e in the cache.
  const bool fresh = !clausifier_->is_cached(e);
  const BvLit a = clausifier_->bit_blast(e, &sink_);
  if (fresh) {
    blasted_by_[t] = e;
  }
  // The clauses lit | -a and -lit | a.
  sink_.equate(-lit, -a);
}

void FpBvEagerSolver::retract_atom(const Term_* t) {
  if (logger_->get_verbosity() >= 4) {
    log(4) << "retract_atom: " << t->to_shallow_str() << endlog;
  }
  const Term_* e = encoder_.get_cached(t);
  if (!e) {
    return;
  }
  auto blasted = blasted_by_.find(t);
  // Suppose atoms A and B share the encoding e and A was told first: blasted_by_ holds A alone, so
  // retracting B leaves the clausifier's entries for e, and retracting A removes them.
  if (blasted != blasted_by_.end() && blasted->second == e) {
    clausifier_->retract_upto(e);
    blasted_by_.erase(t);
  }
  forget_told(t);
  back_map_.erase(e);
  encoder_.retract_upto(t);
}

void FpBvEagerSolver::push_backtrack_point() {
  clausifier_->push_backtrack_point();
  if (combination_) {
    combination_->push_backtrack_point();
  }
}

void FpBvEagerSolver::pop_backtrack_point() {
  // Popped in the reverse order of the push. The combination's pop can call back into
  // fp_bv_comb_notify_retract, and does so while the clausifier still holds the entries of this
  // level.
  if (combination_) {
    combination_->pop_backtrack_point();
  }
  clausifier_->pop_backtrack_point();
}

void FpBvEagerSolver::notify_interface_term(const Term_* t) {
  const Type* type = t->get_symbol()->get_output_type();
  if (!mgr_->is_fp_type(type) && type != mgr_->get_fprounding_type()) {
    return;
  }
  const Term_* e = ensure_encoded(t);
  clausifier_->notify_interface_term(e, &sink_);
  note_interface_term();
}

// ---- Theory equalities ----

bool FpBvEagerSolver::do_tell_teq(const Term_* eq, BvLit lit) {
  const Term_* e = encoder_.get_bv_encoding(eq, &side_);
  share_new_bv_terms();
  assert_side_conditions();
  if (e == bvmgr_.get_false_term()) {
    return false;
  }
  if (e == bvmgr_.get_true_term()) {
    return true;
  }
  back_map_[e] = eq;
  // The label must follow the bits also when the equality's encoding is
  // known already (an atom of its own): left untied, the engine would set
  // the label without the bits agreeing.
  if (!clausifier_->is_cached(e) && bvmgr_.get_tag(e->get_symbol()) == SymbolTag::EQ) {
    // A first-time equality is handed over as its two sides, so the clausifier ties the label to
    // their bits directly.
    return clausifier_->bit_blast_theory_eq(lit, e->get_child(0), e->get_child(1), &sink_);
  }
  sink_.equate(-lit, -clausifier_->bit_blast(e, &sink_));
  return true;
}

// Foreign sorts, and all equalities while there are no interface terms, are accepted without work.
// An earlier conflict is reported before the new equality is looked at.
bool FpBvEagerSolver::assume(TheoryEq* eq) {
  if (!has_interface_terms_) {
    return true;
  }
  const Term_* a = eq->lhs();
  const Term_* b = eq->rhs();
  const Type* type = a->get_symbol()->get_output_type();
  if (!mgr_->is_fp_type(type) && type != mgr_->get_fprounding_type()) {
    note(4, "not my problem ..");
    return true;
  }
  if (!check(false)) {
    return false;
  }
  note(4, "Asserting theory eq: ", a->get_id(), " = ", b->get_id());
  const Term_* E = make_interface_equality(mgr_, a, b);
  if (E == mgr_->get_true_term()) {
    return true;
  }
  // Two sides that can never be equal make the equality a conflict by itself, with no label and no
  // second literal.
  if (E == mgr_->get_false_term()) {
    eqs_.set_conflict(eq, tlit_Undef);
    return false;
  }
  const Term_* label = eqs_.label_of(mgr_, E, ".fpteq");
  // The encoding is made inside the callback, which receives the label's literal; a false result
  // ends here, before the equality is recorded as assumed.
  if (!eqs_.tie_label(eq, label, [&](BvLit v) { return do_tell_teq(E, v); })) {
    return false;
  }
  eqs_.assume(eq, label);
  return true;
}

// ---- Models ----

const Term_* FpBvEagerSolver::do_get_model_value(const Term_* t, bool rebuild, bool use_model) {
  const Term_* e = encoder_.get_cached(t);
  if (!e) {
    return nullptr;
  }
  bv::eager::EagerBVModelEvaluator evaluate(&bvmgr_, clausifier_.get(), &sink_);
  return evaluate(e, rebuild, use_model, false);
}

const Term_* FpBvEagerSolver::get_model_value(const Term_* t) {
  const Type* type = t->get_symbol()->get_output_type();
  std::size_t e = 0, s = 0;
  QNumber value;
  if (mgr_->is_fp_type(type, &e, &s)) {
    const Term_* c = do_get_model_value(t, true, true);
    if (!c || !bvmgr_.is_number(c->get_symbol(), &value)) {
      return nullptr;
    }
    // The number is the bit pattern of the float, not its numeric value; e and s, filled in by
    // is_fp_type, say how to split it.
    return mgr_->make_fp_bits_number(value, e, s);
  }
  if (type == mgr_->get_fprounding_type()) {
    const Term_* c = do_get_model_value(t, true, true);
    if (!c) {
      return nullptr;
    }
    const Term_* modes[4] = {mgr_->make_fprounding_even(), mgr_->make_fprounding_zero(),
                             mgr_->make_fprounding_plus_inf(), mgr_->make_fprounding_minus_inf()};
    for (const Term_* m : modes) {
      // Matches by pointer against the modes encoded so far. One without an encoding gives null
      // and cannot match, since c is not null here; with no match the result is null.
      if (encoder_.get_cached(m) == c) {
        return m;
      }
    }
  }
  return nullptr;
}

lbool FpBvEagerSolver::equal_in_model(const Term_* a, const Term_* b) {
  // Unlike get_model_value, this passes false for use_model and so reads the current assignment.
  const Term_* va = do_get_model_value(a, true, false);
  return same_value(va, do_get_model_value(b, true, false));
}

bool FpBvEagerSolver::optimization_set(const SearchObjective* search) {
  // The engine's search leans toward the objective's best finite pattern:
  // its bits' phases, and with branching its bits decided first.
  const std::optional<SearchObjective::Bits> objective = search ? search->fp_objective_bits() : std::nullopt;
  if (!objective || (!config_->fp_opt_polarity && !config_->fp_opt_branching)) {
    return true;
  }
  const Term_* encoded = encoder_.get_cached(objective->term);
  std::vector<bv::BvLit> bits;
  // The bits are only looked up, not made: an objective that was not encoded or blasted is left
  // without a bias, and the call still returns true.
  if (encoded && clausifier_->get_bits(encoded, bits)) {
    bv::bias_bits(engine_, bits, objective->value, config_->fp_opt_polarity, config_->fp_opt_branching);
  }
  return true;
}

// ---- The FP/BV combination ----

void FpBvEagerSolver::fp_bv_comb_notify_tell(const Term_* t) {
  // Looked up before encoding, because afterwards a term that was encoded earlier could not be
  // told from a new one, and its retraction would take away an encoding that others still use.
  const Term_* e = encoder_.get_cached(t);
  if (e) {
    pre_encoded_.insert(t);
  } else {
    e = encoder_.get_bv_encoding(t, &side_);
  }
  // May tell the broker further terms while it is still telling t. FpBvDpllCombination puts t on
  // its trail after them, so a pop retracts t before the terms it depends on.
  share_new_bv_terms();
  assert_side_conditions();
  back_map_[e] = t;
  clausifier_->notify_interface_term(e, &sink_);
}

void FpBvEagerSolver::fp_bv_comb_notify_retract(const Term_* t) {
  // The mark is used up here, so a later telling of t decides afresh.
  if (pre_encoded_.erase(t)) {
    return;
  }
  encoder_.retract_upto(t);
}

void FpBvEagerSolver::fp_bv_comb_get_bits(const Term_* t, std::vector<BvLit>& bits) {
  bits.clear();
  const Term_* e = encoder_.get_cached(t);
  if (!e) {
    throw error("eager fp solver: no encoding to give the bits of: " + t->to_shallow_str());
  }
  // Makes the bits if they are missing. The exception above covers a term that was not encoded,
  // upon which FpBvDpllCombination drops its entry for t.
  clausifier_->make_bits(e, bits, &sink_);
}

}  // namespace zolt::fp
