// Interpolation by equality substitution over a private congruence closure
// whose representatives are numbers, else shared terms.

#include "smt/itp/eqsubstinterpolator.h"

#include "smt/itp/theoryatomclassifier.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/euf/eufsolver.h"

namespace zolt::itp {

namespace {

// Makes a number, else a shared term, the representative of a merged class,
// so that substituting by representatives turns local terms into shared ones.
class EqSubstItpRootSelector : public euf::EqRootSelector {
 public:
  // Turns one side's literals into a conjunction of shared ones by replacing local constants with
  // shared terms they equal. inline_equalities feeds the side's positive equalities to a
  // congruence closure, whose root selector prefers numbers and then shared terms, substitutes by
  // the roots, and repeats while that yields new equalities. get_interpolant tries the A side
  // first, then the B side with its result negated. The closure, the selector and the substitution
  // lists live for one call, so nothing carries over between queries.
  EqSubstItpRootSelector(TermManager* mgr, TheoryAtomClassifier* c) : term_manager(mgr), classifier(c) {}
  ~EqSubstItpRootSelector() override {}

  void operator()(euf::EqNode*& a, euf::EqNode*& b) override {
    if (a->kind != euf::EqNode::TERM || b->kind != euf::EqNode::TERM) {
      if (a->size < b->size) {
        std::swap(a, b);
      }
      return;
    }
    if (term_manager->is_number(a->term->get_symbol())) {
      return;
    }
    if (term_manager->is_number(b->term->get_symbol())) {
      std::swap(a, b);
      return;
    }
    const bool sa = classifier->classify(a->term, false) == AB_COMMON;
    const bool sb = classifier->classify(b->term, false) == AB_COMMON;
    // A shared term beats a local one whatever the class sizes; when both or neither is shared,
    // the larger class stays root, so sizes 2 and 5 are swapped.
    if (sa == sb) {
      if (a->size < b->size) {
        std::swap(a, b);
      }
    } else if (sb) {
      std::swap(a, b);
    }
  }

 private:
  TermManager* term_manager;
  TheoryAtomClassifier* classifier;
};

}  // namespace

const Term_* EqSubstInterpolator::get_interpolant(const std::vector<TheoryLit>& a_lits,
                                                  const std::vector<TheoryLit>& b_lits) {
  if (const Term_* c = inline_equalities(a_lits); check_good(c, b_lits)) {
    return c;
  }
  if (const Term_* c = inline_equalities(b_lits); check_good(c, a_lits)) {
    // What B implies has to be negated, because an interpolant must contradict B; when B's own
    // equalities clash, c is false and its negation is returned.
    return term_manager->make_not(c);
  }
  return nullptr;
}

bool EqSubstInterpolator::check_good(const Term_* candidate, const std::vector<TheoryLit>&) const {
  return candidate != nullptr;
}

bool EqSubstInterpolator::as_constant(const Term_* t) const {
  return term_manager->is_constant(t->get_symbol()) || term_manager->is_term_ite(t->get_symbol());
}

const Term_* EqSubstInterpolator::inline_equalities(const std::vector<TheoryLit>& lits) {
  TermManager* m = term_manager;
  EqSubstItpRootSelector selector(m, classifier);
  euf::Solver cc(m);
  cc.deduction_level = 0;
  cc.root_selector = &selector;
  ToplevelPropagator occurrences(m, nullptr, false, true, true);
  auto shared = [&](const Term_* t) { return classifier->classify(t, false) == AB_COMMON; };
  hsh::HashSet<const Term_*> eqs;
  for (TheoryLit l : lits) {
    if (!tlit_negated(l) && m->is_equality(tlit_atom(l)->get_symbol())) {
      eqs.insert(tlit_atom(l));
    }
  }
  // Gives the backtrack in the first pass a checkpoint to undo; later passes undo the one pushed
  // by the pass before.
  cc.push_checkpoint();
  std::vector<const Term_*> reps, members, implied, sources, targets;
  // Each pass starts from an empty closure over the grown equality set:
  // a substituted equality may merge further classes. Substitutions can
  // keep making new equalities from the same literals, so the passes stop
  // after one per literal and one more, with nothing.
  const std::size_t max_passes = lits.size() + 1;
  for (std::size_t pass = 0; pass < max_passes; ++pass) {
    cc.backtrack(1);
    cc.push_checkpoint();
    for (const Term_* e : eqs) {
      cc.tell_atom(e);
      cc.push_constraint(e, true);
    }
    if (!cc.check()) {
      return m->get_false_term();
    }
    cc.get_all_representatives(&reps);
    implied.clear();
    sources.clear();
    targets.clear();
    for (const Term_* r : reps) {
      if (r->get_symbol()->get_output_type() == m->get_bool_type() || !shared(r)) {
        continue;
      }
      cc.get_congruence_class(r, members);
      for (const Term_* x : members) {
        if (x == r) {
          continue;
        }
        // Shared members are not substituted, so their equality with the root goes into the result
        // instead: from s = x and x = t, with x local and s the root, s = t is added.
        if (shared(x)) {
          implied.push_back(m->make_equal(r, x));
        } else if (as_constant(x) && !occurrences.occurs(x, r, false)) {
          // Entry i of sources is replaced by entry i of targets. A member that occurs in the root
          // is left out, since replacing x by f(x) would bring x back.
          sources.push_back(x);
          targets.push_back(r);
        }
      }
    }
    const Term_* acc = m->get_true_term();
    for (const Term_* e : implied) {
      acc = m->make_and(acc, e);
    }
    bool stable = true;
    for (TheoryLit l : lits) {
      const Term_* t = tlit_negated(l) ? m->make_not(tlit_atom(l)) : tlit_atom(l);
      if (shared(t)) {
        if (acc) {
          acc = m->make_and(acc, t);
        }
        continue;
      }
      const Term_* s = m->substitute(t, sources, targets);
      if (s != t && m->is_equality(s->get_symbol()) && eqs.insert(s).second) {
        stable = false;
      }
      // Once one literal stays local, acc is null for the rest of the pass, but the loop goes on
      // to collect new equalities for the next pass.
      acc = acc && shared(s) ? m->make_and(acc, s) : nullptr;
    }
    if (acc) {
      return acc;
    }
    // Without a new equality the next pass would build the same classes and fail in the same way.
    if (stable) {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace zolt::itp
