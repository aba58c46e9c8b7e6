// Interpolants of non-linear lemmas by the side of their atoms.

#include "smt/theory/na/nainterpolator.h"

#include "smt/itp/theoryatomclassifier.h"
#include "smt/terms/termmanager.h"

namespace zolt::na {

namespace {

[[noreturn]] void uncolorable(const Clause& clause) {
  std::string text = "uncolorable NA lemma: [ ";
  for (TheoryLit l : clause) {
    const std::string atom = tlit_atom(l)->to_str();
    text += (tlit_negated(l) ? "(not " + atom + ")" : atom) + " ";
  }
  throw Exception(text + "]");
}

}  // namespace

const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* c, const NaProof* proof) {
  return get_trivial_interpolant(c, proof->clause);
}

const Term_* Interpolator::get_trivial_interpolant(itp::TheoryAtomClassifier* c, const Clause& clause) {
  // No lemma is empty; one that were would refute A and B alike, which no
  // side can be given for.
  if (clause.empty()) {
    uncolorable(clause);
  }
  int s = c->classify_atom(tlit_atom(clause[0]));
  for (std::size_t i = 1; i < clause.size(); ++i) {
    s = itp::TheoryAtomClassifier::get_common_status(s, c->classify_atom(tlit_atom(clause[i])));
    if (s == itp::TheoryAtomClassifier::AB_MIXED) {
      throw error("uncolorable atom found in NA proof: ");
    }
    if (s == itp::TheoryAtomClassifier::UNKNOWN) {
      uncolorable(clause);
    }
  }
  if (s == itp::TheoryAtomClassifier::A_LOCAL || s == itp::TheoryAtomClassifier::AB_COMMON) {
    return mgr_->get_false_term();
  }
  if (s == itp::TheoryAtomClassifier::B_LOCAL) {
    return mgr_->get_true_term();
  }
  uncolorable(clause);
}

}  // namespace zolt::na
