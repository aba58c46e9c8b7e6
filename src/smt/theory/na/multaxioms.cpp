// The lemmas about products: each family lists its lemmas as premises and
// conclusions, each with the trigger under which the current model makes it
// worth adding (violated, or forcing its one undecided atom).

#include "smt/terms/termmanager.h"
#include "smt/theory/na/axioms.h"

#include "kit/Assert.h"

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <string>

namespace zolt::na {

namespace {

using LT = la::LinearTerm;

// Appends lit (negated when negate is set) unless its atom is a constant:
// a false literal is dropped (true result), a true one satisfies the clause
// (false result: the caller drops the clause).
bool add_unless_true(TermManager* mgr, Clause& clause, TheoryLit lit, bool negate) {
  if (lit == tlit_Undef) {
    AxiomsProvider::refuse_undefined_literal();
  }
  if (negate) {
    lit = tlit_neg(lit);
  }
  const Symbol* s = tlit_atom(lit)->get_symbol();
  bool is_true = s == mgr->get_true_symbol();
  if (is_true || s == mgr->get_false_symbol()) {
    return is_true == tlit_negated(lit);
  }
  clause.push_back(lit);
  return true;
}

// One lemma: premises (added negated) and conclusions, in order, after an
// optional guard that every lemma of a family starts with.
class Lemma {
 public:
  explicit Lemma(TermManager* mgr, const Clause& guard = Clause()) : mgr_(mgr), clause_(guard) {}
  Lemma& premise(TheoryLit l) {
    satisfied_ = satisfied_ || !add_unless_true(mgr_, clause_, l, true);
    return *this;
  }
  Lemma& conclusion(TheoryLit l) {
    satisfied_ = satisfied_ || !add_unless_true(mgr_, clause_, l, false);
    return *this;
  }
  bool satisfied() const { return satisfied_; }
  const Clause& clause() const { return clause_; }

  // Appends the clause unless a constant made it true; 1 when kept.
  template <class T>
  unsigned keep(LemmaList& lemmas, ProofList* proofs, uint64_t& counter) {
    if (satisfied_) {
      return 0;
    }
    if (clause_.empty()) {
      // Every literal folded to false: the clause would refute the problem.
      AxiomsProvider::refuse_empty_lemma(T(Clause()).get_external_name());
    }
    lemmas.push_back(clause_);
    ++counter;
    AxiomsProvider::append_proof<T>(proofs, lemmas.back());
    return 1;
  }

 private:
  TermManager* mgr_;
  Clause clause_;
  bool satisfied_ = false;
};

// A trigger: each condition's value with the polarity it must have; fires
// under the rule of may_conflict (three conditions at most).
struct Cond {
  lbool value;
  bool holds;
};

bool fires(const Cond* conds, std::size_t n) {
  lbool values[3];
  bool polarities[3];
  TELD_ASSERT(n <= 3);
  for (std::size_t i = 0; i < n; ++i) {
    values[i] = conds[i].value;
    polarities[i] = conds[i].holds;
  }
  return AxiomsProvider::may_conflict(values, polarities, n);
}

bool fires(std::initializer_list<Cond> conds) { return fires(conds.begin(), conds.size()); }

// A comparison of a lemma: its literal and its value in the model.
struct Atom {
  TheoryLit lit;
  lbool value;
};

// The lemmas "premises => conclusions" of one family whose trigger is the
// lemma itself: worth adding when the premises hold in the model and the
// conclusions do not. Each clause starts with the family's guard.
template <class T>
class Implications {
 public:
  Implications(TermManager* mgr, LemmaList& lemmas, ProofList* proofs, uint64_t& counter, Clause guard = Clause())
      : mgr_(mgr), lemmas_(lemmas), proofs_(proofs), counter_(counter), guard_(std::move(guard)) {}

  void operator()(std::initializer_list<Atom> premises, std::initializer_list<Atom> conclusions) {
    TELD_ASSERT(premises.size() + conclusions.size() <= 3);
    Cond trigger[3];
    std::size_t n = 0;
    for (const Atom& a : premises) {
      trigger[n++] = {a.value, true};
    }
    for (const Atom& a : conclusions) {
      trigger[n++] = {a.value, false};
    }
    if (!fires(trigger, n)) {
      return;
    }
    Lemma l(mgr_, guard_);
    for (const Atom& a : premises) {
      l.premise(a.lit);
    }
    for (const Atom& a : conclusions) {
      l.conclusion(a.lit);
    }
    kept += l.template keep<T>(lemmas_, proofs_, counter_);
  }

  unsigned kept = 0;

 private:
  TermManager* mgr_;
  LemmaList& lemmas_;
  ProofList* proofs_;
  uint64_t& counter_;
  Clause guard_;
};

}  // namespace

MultAxioms::MultAxioms(TermManager* mgr, ModelEvaluator* eval) : AxiomsProvider(mgr, eval) {}

unsigned MultAxioms::make_initial_axioms(bool all, const Term_* m, LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(m)) {
    return 0;
  }
  unsigned n = make_sign_lemma(m, lemmas, proofs);
  if (n > 0 && !all) {
    return n;
  }
  n += make_zero_lemma(m, lemmas, proofs);
  if (n > 0 && !all) {
    return n;
  }
  n += make_neutral_lemma(m, lemmas, proofs);
  if (n > 0 && !all) {
    return n;
  }
  const Term_* x = (*m)[0];
  const Term_* y = (*m)[1];
  n += make_proportionality_lemma(m, x, y, lemmas, proofs);
  if (x != y) {
    n += make_proportionality_lemma(m, y, x, lemmas, proofs);
  }
  return n;
}

unsigned MultAxioms::make_sign_lemma(const Term_* m, LemmaList& lemmas, ProofList* proofs) {
  const Term_* x = (*m)[0];
  const Term_* y = (*m)[1];
  // Three other product terms of the same value; the linear abstraction
  // knows nothing of that until a lemma says so.
  const Term_* others[3];
  const Term_* neg_x = make_neg(x);
  others[0] = make_mul(neg_x, make_neg(y));
  others[1] = make_neg(make_mul(make_neg(x), y));
  others[2] = make_neg(make_mul(x, make_neg(y)));
  unsigned n = 0;
  for (const Term_* o : others) {
    // Only two definite, different values: the lemma is an equality, and
    // forcing it on an undecided side would be a guess.
    if (eval_->cmp_model(m, o, LT::NEQ, false) == l_True) {
      n += Lemma(mgr_).conclusion(make_op(LT::EQ, m, o)).keep<MulSignLemma>(lemmas, proofs, num_sign_);
    }
  }
  return n;
}

unsigned MultAxioms::make_zero_lemma(const Term_* m, LemmaList& lemmas, ProofList* proofs) {
  const Term_* x = (*m)[0];
  const Term_* y = (*m)[1];
  const Term_* zero = mgr_->make_number(0);
  auto atom = [&](const Term_* a, Relation r) {
    return Atom{make_op(r, a, zero), eval_->cmp_model(a, zero, r, false)};
  };
  const bool square = x == y;
  Implications<MulZeroLemma> lemma(mgr_, lemmas, proofs, num_zero_);

  const Atom x0 = atom(x, LT::EQ), y0 = atom(y, LT::EQ), m0 = atom(m, LT::EQ);
  lemma({x0}, {m0});
  if (!square) {
    lemma({y0}, {m0});
  }
  if (square) {
    // The trigger still asks both factors: an undecided x counts twice.
    if (fires({{m0.value, true}, {x0.value, false}, {y0.value, false}})) {
      Lemma l(mgr_);
      lemma.kept += l.premise(m0.lit).conclusion(x0.lit).keep<MulZeroLemma>(lemmas, proofs, num_zero_);
    }
  } else {
    lemma({m0}, {x0, y0});
  }

  const Atom xp = atom(x, LT::GT), yp = atom(y, LT::GT), mp = atom(m, LT::GT);
  const Atom xn = atom(x, LT::LT), yn = atom(y, LT::LT), mn = atom(m, LT::LT);
  if (square) {
    lemma({xp}, {mp});
    lemma({xn}, {mp});
    return lemma.kept;
  }
  // A positive product has factors of one sign, a negative one of two.
  lemma({mp}, {yn, xp});
  lemma({mp}, {xn, yp});
  lemma({xp, yp}, {mp});
  lemma({xn, yn}, {mp});
  lemma({mn}, {yn, xn});
  lemma({mn}, {xp, yp});
  lemma({xp, yn}, {mn});
  lemma({xn, yp}, {mn});
  return lemma.kept;
}

unsigned MultAxioms::make_neutral_lemma(const Term_* m, LemmaList& lemmas, ProofList* proofs) {
  const Term_* zero = mgr_->make_number(0);
  const Term_* one = mgr_->make_number(1);
  auto equal = [&](const Term_* a, const Term_* b) {
    return Atom{make_op(LT::EQ, a, b), eval_->cmp_model(a, b, LT::EQ, false)};
  };
  Implications<MulNeutralLemma> lemma(mgr_, lemmas, proofs, num_neutral_);
  // x = 1 or y = 0 exactly when m = y; then the same with the roles
  // exchanged.
  auto family = [&](const Term_* x, const Term_* y) {
    const Atom x1 = equal(x, one), y0 = equal(y, zero), my = equal(m, y);
    lemma({x1}, {my});
    lemma({y0}, {my});
    lemma({my}, {x1, y0});
  };
  const Term_* x = (*m)[0];
  const Term_* y = (*m)[1];
  family(x, y);
  if (x != y) {
    family(y, x);
  }
  return lemma.kept;
}

unsigned MultAxioms::make_proportionality_lemma(const Term_* m, const Term_* x, const Term_* y, LemmaList& lemmas,
                                                ProofList* proofs) {
  const Term_* zero = mgr_->make_number(0);
  const Term_* one = mgr_->make_number(1);
  const Term_* minus1 = mgr_->make_number(-1);
  // The absolute values as the model's signs give them: X = |x|, Y = |y|
  // and M = |m| under the guard that X and Y are not negative.
  bool xneg = eval_->cmp_model(x, zero, LT::LT, false) == l_True;
  bool yneg = eval_->cmp_model(y, zero, LT::LT, false) == l_True;
  const Term_* X = xneg ? mgr_->make_times(minus1, x) : x;
  const Term_* Y = yneg ? mgr_->make_times(minus1, y) : y;
  const Term_* M = xneg == yneg ? m : mgr_->make_times(minus1, m);
  Lemma guard(mgr_);
  guard.premise(make_op(LT::LE, zero, X)).premise(make_op(LT::LE, zero, Y));
  if (guard.satisfied()) {
    return 0;
  }
  auto atom = [&](const Term_* a, Relation r, const Term_* b) {
    return Atom{make_op(r, a, b), eval_->cmp_model(a, b, r, false)};
  };
  Implications<MulProportionalityLemma> lemma(mgr_, lemmas, proofs, num_proportionality_, guard.clause());
  // |x·y| >= |y| exactly when |x| >= 1 or y = 0, and |x·y| <= |y| exactly
  // when |x| <= 1 or y = 0: the same three lemmas for either relation.
  const Atom y0 = atom(y, LT::EQ, zero);
  for (Relation r : {LT::GE, LT::LE}) {
    const Atom m_r = atom(M, r, Y), x_r = atom(X, r, one);
    lemma({x_r}, {m_r});
    lemma({y0}, {m_r});
    lemma({m_r}, {x_r, y0});
  }
  return lemma.kept;
}

const Term_* MultAxioms::make_tangent_plane(const Term_* m, const QNumber& a, const QNumber& b) {
  const Term_* x = (*m)[0];
  const Term_* y = (*m)[1];
  const Term_* na = mgr_->make_number(a);
  const Term_* nb = mgr_->make_number(b);
  const Term_* bx = mgr_->make_times(nb, x);
  const Term_* ay = mgr_->make_times(na, y);
  const Term_* num = mgr_->make_number(-1);
  const Term_* ab = mgr_->make_times(num, mgr_->make_times(na, nb));
  return mgr_->make_plus(mgr_->make_plus(bx, ay), ab);
}

unsigned MultAxioms::make_tangent_lemma(const Term_* m, const QNumber& a, const QNumber& b, bool check,
                                        LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(m)) {
    return 0;
  }
  const Term_* x = (*m)[0];
  const Term_* y = (*m)[1];
  const Term_* na = mgr_->make_number(a);
  const Term_* nb = mgr_->make_number(b);
  const bool square = x == y;
  auto cmp = [&](const Term_* s, Relation r, const Term_* t) {
    return check ? eval_->cmp_model(s, t, r, false) : l_Undef;
  };
  // With check off every trigger fires: the frontier wants the lemmas
  // whatever the model says.
  unsigned n = 0;
  auto lemma = [&](std::initializer_list<Cond> trigger, std::initializer_list<TheoryLit> premises,
                   TheoryLit conclusion) {
    if (check && !fires(trigger)) {
      return;
    }
    Lemma l(mgr_);
    for (TheoryLit p : premises) {
      l.premise(p);
    }
    n += l.conclusion(conclusion).keep<MulTangentLemma>(lemmas, proofs, num_tangent_);
  };

  // On the lines x = a and y = b the product is linear.
  const Term_* ay = mgr_->make_times(na, y);
  const TheoryLit eq_x = make_op(LT::EQ, x, na);
  lemma({{cmp(x, LT::EQ, na), true}, {cmp(m, LT::EQ, ay), false}}, {eq_x}, make_op(LT::EQ, m, ay));
  if (!(square && a == b)) {
    const Term_* bx = mgr_->make_times(nb, x);
    const TheoryLit eq_y = make_op(LT::EQ, y, nb);
    lemma({{cmp(y, LT::EQ, nb), true}, {cmp(m, LT::EQ, bx), false}}, {eq_y}, make_op(LT::EQ, m, bx));
  }

  // x·y - T = (x - a)·(y - b): the product is below the plane where the
  // two differences have opposite signs and above it where they agree.
  const Term_* T = make_tangent_plane(m, a, b);
  const lbool x_le = cmp(x, LT::LE, na), x_ge = cmp(x, LT::GE, na);
  const lbool y_le = cmp(y, LT::LE, nb), y_ge = cmp(y, LT::GE, nb);
  const lbool m_ge = cmp(m, LT::GE, T), m_le = cmp(m, LT::LE, T);
  // The triggers use the non-strict conditions, the lemmas the strict ones.
  const TheoryLit x_lt_a = make_op(LT::LT, x, na), x_gt_a = make_op(LT::GT, x, na);
  const TheoryLit y_lt_b = make_op(LT::LT, y, nb), y_gt_b = make_op(LT::GT, y, nb);
  const TheoryLit below = make_op(LT::LT, m, T), above = make_op(LT::GT, m, T);
  if (!square) {
    lemma({{x_le, true}, {y_ge, true}, {m_le, false}}, {x_lt_a, y_gt_b}, below);
    lemma({{x_ge, true}, {y_le, true}, {m_le, false}}, {x_gt_a, y_lt_b}, below);
    lemma({{x_le, true}, {y_le, true}, {m_ge, false}}, {x_lt_a, y_lt_b}, above);
    lemma({{x_ge, true}, {y_ge, true}, {m_ge, false}}, {x_gt_a, y_gt_b}, above);
    return n;
  }
  // A square: x·x - T = (x - a)·(x - b), negative only between a and b.
  // Here y is x, so the conditions on y are those of x against b.
  if (a == b) {
    lemma({{x_le, true}, {m_ge, false}}, {x_lt_a}, above);
    lemma({{x_ge, true}, {m_ge, false}}, {x_gt_a}, above);
  } else if (a < b) {
    lemma({{x_ge, true}, {y_le, true}, {m_le, false}}, {x_gt_a, y_lt_b}, below);
    lemma({{x_le, true}, {m_ge, false}}, {x_lt_a}, above);
    lemma({{y_ge, true}, {m_ge, false}}, {y_gt_b}, above);
  } else {
    lemma({{x_le, true}, {y_ge, true}, {m_le, false}}, {x_lt_a, y_gt_b}, below);
    lemma({{x_ge, true}, {m_ge, false}}, {x_gt_a}, above);
    lemma({{y_le, true}, {m_ge, false}}, {y_lt_b}, above);
  }
  return n;
}

unsigned MultAxioms::make_bound_lemma(const Term_* c, const Term_* t, const Term_* k, TheoryLit lit, Relation rel,
                                      const Term_* lhs, const Term_* rhs, LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(c, t, k)) {
    return 0;
  }
  if (mgr_->is_number(c->get_symbol())) {
    return 0;
  }
  QNumber cv;
  if (!eval_->get_model(c, cv) || cv.is_zero()) {
    return 0;
  }
  // Multiplying both sides of t rel k by c keeps the relation for a
  // positive c and flips it for a negative one.
  const Term_* zero = mgr_->make_number(0);
  const bool positive = cv > 0;
  const TheoryLit sign = positive ? make_op(LT::GT, c, zero) : make_op(LT::LT, c, zero);
  const Relation rel2 = positive ? rel : LT::flip_op(rel);
  const lbool f = eval_->cmp_model(t, k, rel, false);
  const lbool l = eval_->cmp_model(lhs, rhs, rel2, false);
  const TheoryLit L = make_op(rel2, lhs, rhs);
  if (L == tlit_Undef) {
    return 0;
  }
  if (f == l_True && l == l_False) {
    return Lemma(mgr_).premise(sign).premise(lit).conclusion(L).keep<MulBoundLemma>(lemmas, proofs, num_bound_);
  }
  if (l == l_True && f == l_False) {
    return Lemma(mgr_).premise(L).conclusion(lit).premise(sign).keep<MulBoundLemma>(lemmas, proofs, num_bound_);
  }
  return 0;
}

unsigned MultAxioms::make_monotonicity_lemma(const Term_* m1, const Term_* m2, LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(m1, m2)) {
    return 0;
  }
  // A is the factor of larger absolute value where the model tells.
  auto order = [&](const Term_* m, const Term_*& A, const Term_*& B) {
    const Term_* x = (*m)[0];
    const Term_* y = (*m)[1];
    bool x_larger = eval_->cmp_model(x, y, LT::GT, true) == l_True;
    A = x_larger ? x : y;
    B = x_larger ? y : x;
  };
  const Term_ *A1, *B1, *A2, *B2;
  order(m1, A1, B1);
  order(m2, A2, B2);

  // A shared factor c: m1 = c·t and m2 = c·k, so the order of t and k
  // carries over to the products (a bound lemma, counted here).
  auto less = [&](const Term_* a, const Term_* b) { return mk_tlit(mgr_->make_leq(b, a), true); };
  const Term_ *c = nullptr, *t = nullptr, *k = nullptr;
  if (B1 == B2) {
    c = B1, t = A1, k = A2;
  } else if (B1 == A2) {
    c = B1, t = A1, k = B2;
  } else if (A1 == B2) {
    c = A1, t = B1, k = A2;
  } else if (A1 == A2) {
    c = A1, t = B1, k = B2;
  }
  if (c) {
    const uint64_t before = num_bound_;
    unsigned n = make_bound_lemma(c, t, k, less(t, k), LT::LT, m1, m2, lemmas, proofs);
    if (n > 0) {
      num_bound_ = before;
      num_monotonicity_ += n;
      return n;
    }
  }

  const Term_* zero = mgr_->make_number(0);
  const Term_* minus1 = mgr_->make_number(-1);
  auto negative = [&](const Term_* f) { return eval_->cmp_model(f, zero, LT::LT, false) == l_True; };
  const bool nB1 = negative(B1), nA1 = negative(A1), nB2 = negative(B2), nA2 = negative(A2);
  auto absval = [&](const Term_* f, bool neg) { return neg ? mgr_->make_times(minus1, f) : f; };
  const Term_* aB1 = absval(B1, nB1);
  const Term_* aA1 = absval(A1, nA1);
  const Term_* aB2 = absval(B2, nB2);
  const Term_* aA2 = absval(A2, nA2);
  const Term_* M1 = nA1 == nB1 ? m1 : mgr_->make_times(minus1, m1);
  const Term_* M2 = nA2 == nB2 ? m2 : mgr_->make_times(minus1, m2);
  // The signs the model gives the factors, as premises; a strict factor
  // must be non-zero for a strict conclusion.
  auto with_signs = [&](bool strict_a, bool strict_b) {
    Lemma l(mgr_);
    auto sign = [&](const Term_* f, bool neg, bool strict) {
      l.premise(neg ? make_op(LT::LT, f, zero) : strict ? make_op(LT::GT, f, zero) : make_op(LT::LE, zero, f));
    };
    sign(B1, nB1, strict_b);
    sign(A1, nA1, strict_a);
    sign(B2, nB2, strict_b);
    sign(A2, nA2, strict_a);
    return l;
  };
  auto cmp = [&](const Term_* a, Relation r, const Term_* b) { return eval_->cmp_model(a, b, r, false); };
  unsigned n = 0;
  auto add = [&](Lemma& l) { n += l.keep<MulMonotonicityLemma>(lemmas, proofs, num_monotonicity_); };

  const lbool b_le = cmp(aB1, LT::LE, aB2), a_le = cmp(aA1, LT::LE, aA2), m_le = cmp(M1, LT::LE, M2);
  if (fires({{b_le, true}, {a_le, true}, {m_le, false}})) {
    Lemma l = with_signs(false, false);
    add(l.premise(make_op(LT::LE, aB1, aB2)).premise(make_op(LT::LE, aA1, aA2)).conclusion(make_op(LT::LE, M1, M2)));
  }
  const lbool b_lt = cmp(aB1, LT::LT, aB2), a_le2 = cmp(aA1, LT::LE, aA2), m_lt = cmp(M1, LT::LT, M2);
  const lbool b_le2 = cmp(aB1, LT::LE, aB2), a_lt = cmp(aA1, LT::LT, aA2);
  if (fires({{b_lt, true}, {a_le2, true}, {m_lt, false}})) {
    Lemma l = with_signs(true, false);
    add(l.premise(make_op(LT::LT, aB1, aB2)).premise(make_op(LT::LE, aA1, aA2)).conclusion(make_op(LT::LT, M1, M2)));
  }
  if (fires({{b_le2, true}, {a_lt, true}, {m_lt, false}})) {
    Lemma l = with_signs(false, true);
    add(l.premise(make_op(LT::LE, aB1, aB2)).premise(make_op(LT::LT, aA1, aA2)).conclusion(make_op(LT::LT, M1, M2)));
  }
  return n;
}

MultAxioms::Stats MultAxioms::get_stats() const {
  return {
      {"num_zero_lemmas", std::to_string(num_zero_)},
      {"num_sign_lemmas", std::to_string(num_sign_)},
      {"num_neutral_lemmas", std::to_string(num_neutral_)},
      {"num_proportionality_lemmas", std::to_string(num_proportionality_)},
      {"num_bound_lemmas", std::to_string(num_bound_)},
      {"num_tangent_lemmas", std::to_string(num_tangent_)},
      {"num_monotonicity_lemmas", std::to_string(num_monotonicity_)},
  };
}

}  // namespace zolt::na
