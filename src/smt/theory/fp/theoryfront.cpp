// The front ends' forwarding: each call goes to the inner solver when there
// is one. Without one, the atoms of the theory are refused and every other
// call gets the answer of a theory that holds nothing.

#include "smt/theory/fp/theoryfront.h"

namespace zolt {

// Relays theory calls through inner_ and combination calls through listener_, two pointers that
// set_inner stores together and either of which may be null. Only inner_ is deleted, because
// listener_ is another view of the same object. Without an inner solver a call does nothing,
// returns a fixed neutral answer or runs the TheorySolver default; tell_atom alone may throw.
// Since that refusal keeps the theory's atoms out, the calls that follow have no state to
// maintain.
TheoryFront::~TheoryFront() { delete inner_; }

const char* TheoryFront::get_name() const { return inner_ ? inner_->get_name() : theory_; }

void TheoryFront::set_logger(Logger* l) {
  if (inner_) {
    inner_->set_logger(l);
  }
}

void TheoryFront::set_termination_test(const TerminationTest* t) {
  if (inner_) {
    inner_->set_termination_test(t);
  }
}

// The derived front's is_own_atom and missing_solver are consulted only when there is no inner
// solver. A floating-point front with mode 3, for instance, throws "no floating-point solver for
// theory.fp.mode 3" followed by the atom.
std::pair<bool, bool> TheoryFront::tell_atom(const Term_* atom) {
  if (inner_) {
    return inner_->tell_atom(atom);
  }
  // Leaving the atom to the other solvers would let the engine decide it
  // freely, and a verdict rest on that.
  if (is_own_atom(atom)) {
    throw error(missing_solver() + " (atom: " + atom->to_shallow_str() + ")");
  }
  // An atom of another theory is no error: the front just does not take it.
  return {false, false};
}

void TheoryFront::retract_atom(const Term_* atom) {
  if (inner_) {
    inner_->retract_atom(atom);
  }
}

void TheoryFront::new_decision_level() {
  if (inner_) {
    inner_->new_decision_level();
  }
}

// Levels pass through unchanged, so the inner solver must see each new_decision_level and
// cancel_until the front sees; the front keeps no level count of its own.
void TheoryFront::cancel_until(int level) {
  if (inner_) {
    inner_->cancel_until(level);
  }
}

void TheoryFront::push_backtrack_point() {
  if (inner_) {
    inner_->push_backtrack_point();
  }
}

void TheoryFront::pop_backtrack_point() {
  if (inner_) {
    inner_->pop_backtrack_point();
  }
}

// The qualified TheorySolver:: call bypasses virtual dispatch. A plain assume(lit) would come back
// to this override and recurse without end; the same holds for the other fallbacks to the base.
bool TheoryFront::assume(TheoryLit lit) { return inner_ ? inner_->assume(lit) : TheorySolver::assume(lit); }

bool TheoryFront::assume(TheoryEq* eq) { return inner_ ? inner_->assume(eq) : TheorySolver::assume(eq); }

bool TheoryFront::check(bool approx) { return inner_ ? inner_->check(approx) : TheorySolver::check(approx); }

void TheoryFront::get_conflict(std::vector<TheoryLit>& out) {
  if (inner_) {
    inner_->get_conflict(out);
  } else {
    TheorySolver::get_conflict(out);
  }
}

proof::Proof* TheoryFront::get_conflict_proof() {
  return inner_ ? inner_->get_conflict_proof() : TheorySolver::get_conflict_proof();
}

// With no solver, nothing was assumed that could imply a literal, so the undefined literal is the
// answer.
TheoryLit TheoryFront::get_next_implied() { return inner_ ? inner_->get_next_implied() : tlit_Undef; }

bool TheoryFront::get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out) {
  return inner_ ? inner_->get_explanation(lit, required, out) : TheorySolver::get_explanation(lit, required, out);
}

proof::Proof* TheoryFront::get_implied_proof(TheoryLit lit) {
  return inner_ ? inner_->get_implied_proof(lit) : TheorySolver::get_implied_proof(lit);
}

// Answers false without a solver, so a caller that asks here first does not reach the fallback of
// get_lemma.
bool TheoryFront::has_lemmas() { return inner_ && inner_->has_lemmas(); }

TheoryLemmaInfo TheoryFront::get_lemma(std::vector<TheoryLit>& out) {
  return inner_ ? inner_->get_lemma(out) : TheorySolver::get_lemma(out);
}

// The lemma pointer is an opaque handle, passed on uninspected here and in retract_lemma.
proof::Proof* TheoryFront::get_lemma_proof(void* lemma) {
  return inner_ ? inner_->get_lemma_proof(lemma) : TheorySolver::get_lemma_proof(lemma);
}

void TheoryFront::retract_lemma(void* lemma) {
  if (inner_) {
    inner_->retract_lemma(lemma);
  } else {
    TheorySolver::retract_lemma(lemma);
  }
}

void TheoryFront::build_model() {
  if (inner_) {
    inner_->build_model();
  }
}

const Term_* TheoryFront::get_model_value(const Term_* t) { return inner_ ? inner_->get_model_value(t) : nullptr; }

int TheoryFront::get_model_value_hint(const Term_* t) {
  return inner_ ? inner_->get_model_value_hint(t) : TheorySolver::get_model_value_hint(t);
}

void TheoryFront::build_abstract_model() {
  if (inner_) {
    inner_->build_abstract_model();
  }
}

// Without a solver there is no model to compare in, so the answer commits to neither equal nor
// different.
lbool TheoryFront::equal_in_model(const Term_* a, const Term_* b) {
  return inner_ ? inner_->equal_in_model(a, b) : l_Undef;
}

// A front without a solver claims no term as its own, hence true for every term, where the
// neighbouring queries default to false or null.
bool TheoryFront::is_alien(const Term_* t) { return !inner_ || inner_->is_alien(t); }

void TheoryFront::notify_interface_term(const Term_* t) {
  if (inner_) {
    inner_->notify_interface_term(t);
  }
}

void TheoryFront::retract_interface_term(const Term_* t) {
  if (inner_) {
    inner_->retract_interface_term(t);
  }
}

bool TheoryFront::is_interesting_interface_equality(const Term_* a, const Term_* b) {
  return inner_ && inner_->is_interesting_interface_equality(a, b);
}

TheorySolver::Stats TheoryFront::get_stats() const { return inner_ ? inner_->get_stats() : Stats(); }

void TheoryFront::set_classifier(itp::AtomClassifier* c) {
  if (inner_) {
    inner_->set_classifier(c);
  } else {
    TheorySolver::set_classifier(c);
  }
}

const Term_* TheoryFront::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) {
  return inner_ ? inner_->get_theory_interpolant(c, p) : TheorySolver::get_theory_interpolant(c, p);
}

std::pair<proof::Proof*, proof::Proof*> TheoryFront::split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                                       itp::EqItpMap& eqs) {
  return inner_ ? inner_->split_mixed_proof(c, p, eqs) : TheorySolver::split_mixed_proof(c, p, eqs);
}

ExternalProof* TheoryFront::get_external_proof(ProofManager* pm, proof::Proof* p) {
  return inner_ ? inner_->get_external_proof(pm, p) : nullptr;
}

// The two defaults differ on purpose of the result: setting an objective fails without a solver,
// while unsetting succeeds because there is nothing to undo.
bool TheoryFront::optimization_set(const SearchObjective* s) { return inner_ && inner_->optimization_set(s); }

bool TheoryFront::optimization_unset() { return inner_ ? inner_->optimization_unset() : true; }

// This and the next three test listener_ rather than inner_, since an inner solver may come
// without a listener part.
void TheoryFront::fp_bv_comb_notify_tell(const Term_* t) {
  if (listener_) {
    listener_->fp_bv_comb_notify_tell(t);
  }
}

void TheoryFront::fp_bv_comb_notify_retract(const Term_* t) {
  if (listener_) {
    listener_->fp_bv_comb_notify_retract(t);
  }
}

void TheoryFront::set_fp_bv_combination(FpBvCombination* c) {
  if (listener_) {
    listener_->set_fp_bv_combination(c);
  }
}

// Without a listener, bits stays as the caller passed it.
void TheoryFront::fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& bits) {
  if (listener_) {
    listener_->fp_bv_comb_get_bits(t, bits);
  }
}

}  // namespace zolt
