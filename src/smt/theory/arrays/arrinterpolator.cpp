// Interpolants of array lemmas by the sides of their atoms.
#include "smt/theory/arrays/arrinterpolator.h"

#include "smt/itp/eqsubstinterpolator.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/arrays/arrsolver.h"

#include <tuple>
#include <typeinfo>

namespace zolt::arr {

const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p) {
  if (auto* w = dynamic_cast<WriteProof*>(p)) {
    const Term_* read;
    {
      // With simplification on, reading a write at its own index could fold to the stored value
      // and leave no read atom to classify. The inner scope confines the switch to building this
      // one term.
      TermManager::SimplifySwitch off(*mgr, false);
      read = mgr->make_array_read(w->write, w->index);
    }
    return get_trivial_interpolant(classifier, mgr->make_equal(read, w->write->get_child(2)), nullptr);
  }
  if (auto* c = dynamic_cast<ConstProof*>(p)) {
    return get_trivial_interpolant(classifier, c->array_eq, c->value_eq);
  }
  if (auto* r = dynamic_cast<RoWProof*>(p)) {
    return get_trivial_interpolant(classifier, r->lits);
  }
  if (dynamic_cast<ExtProof*>(p)) {
    throw error("unsupported proof type arr::ExtProof");
  }
  throw error(std::string("unknown proof type: ").append(typeid(*p).name()));
}

const Term_* Interpolator::get_trivial_interpolant(itp::TheoryAtomClassifier* classifier,
                                                   const std::vector<TheoryLit>& lits) {
  using C = itp::TheoryAtomClassifier;
  // The status is folded over the literals to find one side that fits them all; at() throws on an
  // empty list.
  int s = classifier->classify_atom(tlit_atom(lits.at(0)));
  for (std::size_t k = 1; k < lits.size(); ++k) {
    s = C::get_common_status(s, classifier->classify_atom(tlit_atom(lits[k])));
    if (s == itp::AB_MIXED) {
      throw error("uncolorable atom found in Array proof");
    }
    // There is no common side, so the split below classifies each literal by itself.
    if (s == itp::UNKNOWN) {
      break;
    }
  }
  // The negated literals contradict each other within A alone, so false follows from A. This test
  // precedes the B one, so a lemma over shared atoms also gives false.
  if (classifier->is_A_colorable(s)) {
    return mgr->get_false_term();
  }
  // Here B refutes the facts unaided, so A need contribute nothing.
  if (s == itp::B_LOCAL) {
    return mgr->get_true_term();
  }
  // The facts are the negated literals; one that fits both sides or
  // neither cannot be placed.
  std::vector<TheoryLit> a_facts, b_facts;
  // For literals l1 local to A and l2 local to B, a_facts becomes [not l1] and b_facts [not l2].
  for (TheoryLit l : lits) {
    const int st = classifier->classify_atom(tlit_atom(l));
    const bool in_a = classifier->is_A_colorable(st), in_b = classifier->is_B_colorable(st);
    if (in_a && !in_b) {
      a_facts.push_back(tlit_neg(l));
    } else if (in_b && !in_a) {
      b_facts.push_back(tlit_neg(l));
    } else {
      throw error("uncolorable Array proof");
    }
  }
  const Term_* itp = itp::EqSubstInterpolator(mgr, classifier).get_interpolant(a_facts, b_facts);
  if (!itp) {
    throw error("uncolorable Array proof");
  }
  return itp;
}

const Term_* Interpolator::get_trivial_interpolant(itp::TheoryAtomClassifier* classifier, const Term_* atom1,
                                                   const Term_* atom2) {
  using C = itp::TheoryAtomClassifier;
  const int s1 = classifier->classify_atom(atom1);
  // A null atom2 marks a lemma of one atom, as the write case passes it; a shared atom is treated
  // as A's.
  if (!atom2) {
    switch (s1) {
      case itp::A_LOCAL:
      case itp::AB_COMMON:
        return mgr->get_false_term();
      case itp::B_LOCAL:
        return mgr->get_true_term();
      case itp::AB_MIXED:
        throw error("uncolorable atom found in Array proof");
      default:
        throw error("uncolored atom found in Array proof");
    }
  }
  const int s2 = classifier->classify_atom(atom2);
  const int s = C::get_common_status(s1, s2);
  if (classifier->is_A_colorable(s)) {
    return mgr->get_false_term();
  }
  if (s == itp::B_LOCAL) {
    return mgr->get_true_term();
  }
  if (s == itp::AB_MIXED) {
    throw error("uncolorable atom found in Array proof");
  }
  // The constant-array lemma is [not atom1, atom2]: its negation holds
  // atom1 and the negation of atom2.
  std::vector<TheoryLit> a_facts, b_facts;
  std::size_t placed = 0;
  // With atom1 local to A and atom2 local to B, a_facts is [atom1], b_facts is [not atom2] and
  // placed is 2. An atom that fits both sides or neither is not counted.
  for (auto [atom, status, neg] : {std::make_tuple(atom1, s1, false), std::make_tuple(atom2, s2, true)}) {
    const bool in_a = classifier->is_A_colorable(status), in_b = classifier->is_B_colorable(status);
    if (in_a && !in_b) {
      a_facts.push_back(mk_tlit(atom, neg));
      ++placed;
    } else if (in_b && !in_a) {
      b_facts.push_back(mk_tlit(atom, neg));
      ++placed;
    }
  }
  // Both atoms must have a side; a lower count or a null result from the interpolator ends in the
  // throw below.
  if (placed == 2) {
    if (const Term_* itp = itp::EqSubstInterpolator(mgr, classifier).get_interpolant(a_facts, b_facts)) {
      return itp;
    }
  }
  throw error("uncolored atom found in Array proof");
}

}  // namespace zolt::arr
