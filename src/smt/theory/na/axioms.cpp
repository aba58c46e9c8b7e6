// The lemma provider: building lemma clauses, the model test of a lemma,
// negation and comparison literals, and the hooks' default behaviour.

#include "smt/theory/na/axioms.h"

#include "smt/terms/termmanager.h"

namespace zolt::na {

// A lemma maker calls begin_lemma, then lemma_add_lit for its literals, then end_lemma. The member
// open_ links these calls: it points to the caller's list while a lemma is being built and is null
// otherwise, so calls made after a lemma was discarded do nothing. Literals come from make_op,
// which states every supported relation with <= and = atoms, over terms that make_mul and make_neg
// build. The may_conflict overloads touch none of this state and tell from truth values alone
// whether a lemma is worth building.
NaProof::~NaProof() = default;

AxiomsFilter::~AxiomsFilter() = default;
bool AxiomsFilter::operator()(const Term_*) { return false; }
bool AxiomsFilter::operator()(const Term_*, const Term_*) { return false; }
bool AxiomsFilter::operator()(const Term_*, const Term_*, const Term_*) { return false; }
const Symbol* AxiomsFilter::get_sin_shift_symbol() { return nullptr; }

AxiomsListener::~AxiomsListener() = default;
void AxiomsListener::operator()(const Clause&) {}

AxiomsProvider::AxiomsProvider(TermManager* mgr, ModelEvaluator* eval) : mgr_(mgr), eval_(eval) {}

const Term_* AxiomsProvider::make_mul(const Term_* a, const Term_* b) {
  // Built as written: the simplifier would fold (-x)·(-y) back into x·y,
  // and the sign lemmas need the other product term.
  TermManager::SimplifySwitch off(*mgr_, false);
  return mgr_->make_times(a, b);
}

// Negation recurses through binary sums and into a numeral first factor, so 2·x + y becomes (-2)·x
// + (-1)·y. The scaled product goes through make_mul and keeps its shape, while other terms get a
// factor -1 through the simplifying make_times.
const Term_* AxiomsProvider::make_neg(const Term_* t) {
  const Symbol* s = t->get_symbol();
  QNumber c;
  if (mgr_->is_number(s, &c)) {
    return mgr_->make_number(-c);
  }
  SymbolTag::tag tag = mgr_->get_tag(s);
  if (tag == SymbolTag::PLUS && t->get_arity() == 2) {
    const Term_* a = make_neg((*t)[0]);
    const Term_* b = make_neg((*t)[1]);
    return mgr_->make_plus(a, b);
  }
  if (tag == SymbolTag::TIMES && t->get_arity() == 2 && mgr_->is_number((*t)[0]->get_symbol())) {
    return make_mul(make_neg((*t)[0]), (*t)[1]);
  }
  return mgr_->make_times(mgr_->make_number(-1), t);
}

// Strict relations are negated <= atoms with the sides swapped: a < b is not (b <= a), and a > b
// is not (a <= b).
TheoryLit AxiomsProvider::make_op(Relation rel, const Term_* a, const Term_* b) {
  switch (rel) {
    case la::LinearTerm::LT:
      return mk_tlit(mgr_->make_leq(b, a), true);
    case la::LinearTerm::LE:
      return mk_tlit(mgr_->make_leq(a, b));
    case la::LinearTerm::EQ:
      return mk_tlit(mgr_->make_equal(a, b));
    case la::LinearTerm::GE:
      return mk_tlit(mgr_->make_leq(b, a));
    case la::LinearTerm::GT:
      return mk_tlit(mgr_->make_leq(a, b), true);
    default:
      return tlit_Undef;
  }
}

void AxiomsProvider::begin_lemma(LemmaList& lemmas) {
  lemmas.emplace_back();
  // The list is remembered, not the clause, so growth of the list leaves no dangling pointer. The
  // open clause must stay the last element until end_lemma.
  open_ = &lemmas;
}

void AxiomsProvider::lemma_add_lit(TheoryLit lit) {
  if (lit == tlit_Undef) {
    // make_op's answer for not-equal: a lemma built on it would lose the
    // literal silently and say more than the maker meant.
    open_ = nullptr;
    refuse_undefined_literal();
  }
  if (!open_) {
    return;
  }
  const Symbol* s = tlit_atom(lit)->get_symbol();
  bool is_true = s == mgr_->get_true_symbol();
  if (is_true || s == mgr_->get_false_symbol()) {
    // The literal is true when exactly one of "atom is true" and "literal is negated" holds.
    if (is_true != tlit_negated(lit)) {
      // A true literal satisfies the lemma: it says nothing.
      open_->pop_back();
      // With open_ null, the maker's remaining literals and its end_lemma are ignored, so a
      // discarded lemma is neither counted nor given a proof.
      open_ = nullptr;
    }
    return;
  }
  open_->back().push_back(lit);
}

void AxiomsProvider::refuse_undefined_literal() {
  throw error("NA - internal error: undefined literal added to a lemma");
}

void AxiomsProvider::refuse_empty_lemma(const char* rule) {
  throw error(std::string("NA - internal error: a ") + rule +
              " lemma kept no literal (every literal was false), which would refute the problem");
}

// For values (true, undefined) and polarities (true, false) the answer is true: the lemma forces
// the second atom to be true.
bool AxiomsProvider::may_conflict(const lbool* v, const bool* p, std::size_t n) {
  int undefined = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (is_undef(v[i])) {
      if (++undefined > 1) {
        return false;
      }
    } else if (!check_pos(v[i], p[i])) {
      return false;
    }
  }
  return true;
}

bool AxiomsProvider::may_conflict(lbool v1, lbool v2, bool p1, bool p2) {
  const lbool v[] = {v1, v2};
  const bool p[] = {p1, p2};
  return may_conflict(v, p, 2);
}

bool AxiomsProvider::may_conflict(lbool v1, lbool v2, lbool v3, bool p1, bool p2, bool p3) {
  const lbool v[] = {v1, v2, v3};
  const bool p[] = {p1, p2, p3};
  return may_conflict(v, p, 3);
}

bool AxiomsProvider::may_conflict(lbool v1, lbool v2, lbool v3, lbool v4, bool p1, bool p2, bool p3, bool p4) {
  const lbool v[] = {v1, v2, v3, v4};
  const bool p[] = {p1, p2, p3, p4};
  return may_conflict(v, p, 4);
}

}  // namespace zolt::na
