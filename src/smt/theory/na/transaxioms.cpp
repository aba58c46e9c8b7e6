// The lemma makers of exp, sin and pi. Each lemma is tried against the
// current model first and kept only when the model violates it or it would
// force its one open atom.

#include "smt/terms/termmanager.h"
#include "smt/theory/na/axioms.h"

namespace zolt::na {

namespace {

using LT = la::LinearTerm;

// The line through (a, ya) and (b, yb), a term in x.
const Term_* make_secant(TermManager* mgr, const Term_* x, const QNumber& a, const QNumber& ya, const QNumber& b,
                         const QNumber& yb) {
  const QNumber sigma = (yb - ya) * (b - a).inv();
  const QNumber beta = ya - sigma * a;
  const Term_* prod_sigma = mgr->make_times(mgr->make_number(sigma), x);
  return mgr->make_plus(prod_sigma, mgr->make_number(beta));
}

const Term_* make_line(TermManager* mgr, const Term_* x, const QNumber& m, const QNumber& b) {
  const Term_* prod_x = mgr->make_times(mgr->make_number(m), x);
  return mgr->make_plus(prod_x, mgr->make_number(b));
}

}  // namespace

// ---- exp ----

void ExpAxioms::lemma(LemmaList& lemmas, ProofList* proofs, uint64_t& counter, std::initializer_list<TheoryLit> lits) {
  // Builds one clause, so the literals are joined by "or" and every premise of an implication has
  // to arrive negated. The counter reference lets each caller book the lemma under its own
  // statistic.
  begin_lemma(lemmas);
  for (TheoryLit l : lits) {
    lemma_add_lit(l);
  }
  end_lemma<ExpLemma>(counter, proofs);
}

// States the facts of t = e^x that need no approximation: t > 0, t = 1 exactly at x = 0, t < 1
// exactly for x < 0, and t > x + 1 exactly for x != 0. A filter that answers true for t suppresses
// them all.
unsigned ExpAxioms::make_initial_lemma(const Term_* t, LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(t)) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* x = (*t)[0];
  const Term_* zero = mgr_->make_number(0);
  const Term_* one = mgr_->make_number(1);
  auto cmp = [this](const Term_* a, const Term_* b, Relation r) { return eval_->cmp_model(a, b, r, false); };
  auto leq = [this](const Term_* a, const Term_* b, bool neg = false) { return mk_tlit(mgr_->make_leq(a, b), neg); };
  auto eq = [this](const Term_* a, const Term_* b, bool neg = false) { return mk_tlit(mgr_->make_equal(a, b), neg); };
  if (cmp(t, zero, LT::GT) == l_False) {
    lemma(lemmas, proofs, num_initial_, {leq(t, zero, true)});
  }
  const lbool e = cmp(x, zero, LT::EQ), f = cmp(t, one, LT::EQ);
  // The flags are the truth values under which the clause fails: premise true, conclusion false.
  // With x = 0 and t = 2 in the model, e is true and f false, so "x != 0 or t = 1" is added. The
  // converse is tested separately with the arguments swapped.
  if (may_conflict(e, f, true, false)) {
    lemma(lemmas, proofs, num_initial_, {eq(x, zero, true), eq(t, one)});
  }
  if (may_conflict(f, e, true, false)) {
    lemma(lemmas, proofs, num_initial_, {eq(t, one, true), eq(x, zero)});
  }
  const lbool g = cmp(x, zero, LT::LT), h = cmp(t, one, LT::LT);
  if (may_conflict(g, h, true, false)) {
    lemma(lemmas, proofs, num_initial_, {leq(zero, x), leq(one, t, true)});
  }
  if (may_conflict(h, g, true, false)) {
    lemma(lemmas, proofs, num_initial_, {leq(one, t), leq(zero, x, true)});
  }
  // The line x + 1 touches e^x at x = 0, where both are 1, hence the strict bound has to leave out
  // that point.
  const Term_* x1 = mgr_->make_plus(x, one);
  const lbool n = cmp(x, zero, LT::NEQ), v = cmp(t, x1, LT::GT);
  if (may_conflict(n, v, true, false)) {
    lemma(lemmas, proofs, num_initial_, {eq(x, zero), leq(t, x1, true)});
  }
  if (may_conflict(v, n, true, false)) {
    lemma(lemmas, proofs, num_initial_, {leq(t, x1), eq(x, zero, true)});
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

// Tells whether the line m·x + b is proved to stay strictly below e^x. The curve has slope m at x
// = ln m, and comparing heights there gives ln m < 1 - b/m, that is m < e^p. For m = 1, b = 0 this
// is 1 < e and holds; for m = 1, b = 1 it is 1 < 1 and fails, as the line touches. False means
// only that no proof was found. The test for m <= 0 also keeps inv() away from zero.
bool ExpAxioms::no_exp_intersection(const QNumber& m, const QNumber& b) {
  if (m <= QNumber(0)) {
    return false;
  }
  // The line stays below e^x exactly when m < e^p: only a lower bound of
  // e^p shows that (an upper one, as for p > 1 elsewhere, would not).
  const QNumber p = QNumber(1) - b * m.inv();
  PowerSeriesApproximator ps(*ra_);
  return m < ps.maclaurin_exp_bounds(p, 3).first;
}

// Makes a lower bound of e^x from the line through (c, lower value) with the lower slope. As e^x
// is convex, a line that passes the check below is a bound for every x, so the clause needs no
// premise on x.
unsigned ExpAxioms::make_tangent_lemma(const Term_* t, const QNumber& c, const Bounds& value_bounds,
                                       const Bounds& slope_bounds, int depth, LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(t)) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* x = (*t)[0];
  QNumber m = slope_bounds.first;
  QNumber b = value_bounds.first - m * c;
  if (depth != 0) {
    const uint32_t d = static_cast<uint32_t>(depth);
    const QNumber b_short = ra_->approx(b, d, -1);
    const QNumber m_short = ra_->approx(m, d, b > QNumber(0) ? 1 : -1);
    // A depth shortens only one of the two numbers: the slope if the line with the short slope and
    // the full b is still proved to lie below the curve, else the offset.
    if (no_exp_intersection(m_short, b)) {
      m = m_short;
    } else {
      b = b_short;
    }
  }
  // The slope is the derivative of a bounding polynomial, not of exp: the
  // line is kept only when it provably stays below e^x (touching it at
  // most where the lemma is not strict), else it would be no lemma at all.
  const bool strict = !(b == 1L);
  // Checked after the shortening, because the inverse of m is taken next and the derivation of p
  // holds only for a rising line.
  if (m <= QNumber(0)) {
    return 0;
  }
  const QNumber p = QNumber(1) - b * m.inv();
  {
    PowerSeriesApproximator ps(*ra_);
    const QNumber lo = ps.maclaurin_exp_bounds(p, 3).first;
    // A line with b = 1 meets the curve at x = 0, so it can be a bound only as the tangent there,
    // x + 1, where p = 0 and m = 1 equals e^0; for this case equality is let through. Other lines
    // need the strict test: m = 1, b = 1/2 gives p = 1/2, and 1 < e^(1/2), about 1.65.
    if (strict ? !(m < lo) : !(m <= lo)) {
      return 0;
    }
  }
  const Term_* line = make_line(mgr_, x, m, b);
  if (!strict) {
    // Anything but a definite truth lets the lemma through, so an undecided comparison adds it as
    // well.
    if (eval_->cmp_model(t, line, LT::GE, false) != l_True) {
      lemma(lemmas, proofs, num_tangent_, {mk_tlit(mgr_->make_leq(line, t))});
    }
  } else if (eval_->cmp_model(t, line, LT::GT, false) != l_True) {
    lemma(lemmas, proofs, num_tangent_, {mk_tlit(mgr_->make_leq(t, line), true)});
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

// Bounds e^x from above between a and b, where a convex curve lies under its chord. The clause
// says that x within [lo, hi] implies t < s, with the end at 0 left out.
unsigned ExpAxioms::make_secant_lemma(const Term_* t, const QNumber& a, const Bounds& bounds_a, const QNumber& b,
                                      const Bounds& bounds_b, int depth, LemmaList& lemmas, ProofList* proofs) {
  if ((filter_ && (*filter_)(t)) || a == b) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* x = (*t)[0];
  const QNumber& lo = a < b ? a : b;
  const QNumber& hi = a < b ? b : a;
  // e^0 = 1 is exact: the secant through it is strict there.
  const Relation rel_lo = lo == 0L ? LT::GT : LT::GE;
  const Relation rel_hi = hi == 0L ? LT::LT : LT::LE;
  // Upper bounds, rounded up further at a depth: raising either end keeps the chord above the
  // curve. For a = 0, b = 1 with the bounds 1 and 3 the chord is 2·x + 1, and at x = 1 it gives 3
  // > e.
  QNumber ya = bounds_a.second, yb = bounds_b.second;
  if (depth != 0) {
    ya = ra_->approx(ya, static_cast<uint32_t>(depth), 1);
    yb = ra_->approx(yb, static_cast<uint32_t>(depth), 1);
  }
  const Term_* s = make_secant(mgr_, x, a, ya, b, yb);
  const Term_* nlo = mgr_->make_number(lo);
  const Term_* nhi = mgr_->make_number(hi);
  const lbool q1 = eval_->cmp_model(x, nlo, rel_lo, false);
  const lbool q2 = eval_->cmp_model(x, nhi, rel_hi, false);
  const lbool q3 = eval_->cmp_model(t, s, LT::LT, false);
  if (may_conflict(q1, q2, q3, true, true, false)) {
    // The first two literals are the negated range of x; the last one, not (s <= t), is t < s.
    lemma(lemmas, proofs, num_secant_,
          {tlit_neg(make_op(rel_lo, x, nlo)), tlit_neg(make_op(rel_hi, x, nhi)), mk_tlit(mgr_->make_leq(s, t), true)});
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

// Ties the order of the arguments to that of the values in both directions. The pair is ordered:
// with x1 > x2 and t1 = t2 in the model both premises are false and nothing is added, while the
// call with t1 and t2 swapped finds the conflict.
unsigned ExpAxioms::make_monotonicity_lemma(const Term_* t1, const Term_* t2, LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(t1, t2)) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* x1 = (*t1)[0];
  const Term_* x2 = (*t2)[0];
  const lbool a = eval_->cmp_model(x1, x2, LT::LT, false);
  const lbool b = eval_->cmp_model(t1, t2, LT::LT, false);
  if (may_conflict(a, b, true, false)) {
    lemma(lemmas, proofs, num_monotonicity_, {mk_tlit(mgr_->make_leq(x2, x1)), mk_tlit(mgr_->make_leq(t2, t1), true)});
  }
  if (may_conflict(b, a, true, false)) {
    lemma(lemmas, proofs, num_monotonicity_, {mk_tlit(mgr_->make_leq(t2, t1)), mk_tlit(mgr_->make_leq(x2, x1), true)});
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

ExpAxioms::Stats ExpAxioms::get_stats() const {
  return {{"trans_exp_num_initial_lemmas", std::to_string(num_initial_)},
          {"trans_exp_num_tangent_lemmas", std::to_string(num_tangent_)},
          {"trans_exp_num_secant_lemmas", std::to_string(num_secant_)},
          {"trans_exp_num_monotonicity_lemmas", std::to_string(num_monotonicity_)}};
}

// ---- sin ----

void SinAxioms::lemma(LemmaList& lemmas, ProofList* proofs, uint64_t& counter, std::initializer_list<TheoryLit> lits) {
  begin_lemma(lemmas);
  for (TheoryLit l : lits) {
    lemma_add_lit(l);
  }
  end_lemma<SinLemma>(counter, proofs);
}

// A symbolic constant, not a number. The sine lemmas can thus speak of pi exactly, and PiAxioms
// supplies its numeric bounds.
const Term_* SinAxioms::pi() const { return mgr_->make_constant(pi_); }

// Adds -1 <= t <= 1, sin 0 = 0 and the oddness of sine for any argument x, with no need for x to
// lie in one period.
unsigned SinAxioms::make_initial_lemma(const Term_* t, LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(t)) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* x = (*t)[0];
  const Term_* zero = mgr_->make_number(0);
  const Term_* one = mgr_->make_number(1);
  const Term_* mone = mgr_->make_number(-1);
  if (eval_->cmp_model(t, one, LT::LE, false) == l_False) {
    lemma(lemmas, proofs, num_initial_, {mk_tlit(mgr_->make_leq(t, one))});
  }
  if (eval_->cmp_model(t, mone, LT::GE, false) == l_False) {
    lemma(lemmas, proofs, num_initial_, {mk_tlit(mgr_->make_leq(mone, t))});
  }
  const lbool e = eval_->cmp_model(x, zero, LT::EQ, false);
  const lbool f = eval_->cmp_model(t, zero, LT::EQ, false);
  if (may_conflict(e, f, true, false)) {
    lemma(lemmas, proofs, num_initial_, {mk_tlit(mgr_->make_equal(x, zero), true), mk_tlit(mgr_->make_equal(t, zero))});
  }
  // Builds -sin(-x), which brings a further sine application into the problem. Only a definite
  // difference in the model adds the equation; an undecided comparison does not.
  const Term_* r = mgr_->make_times(mone, mgr_->make_term(t->get_symbol(), {mgr_->make_times(mone, x)}));
  if (eval_->cmp_model(t, r, LT::EQ, false) == l_False) {
    lemma(lemmas, proofs, num_initial_, {mk_tlit(mgr_->make_equal(t, r))});
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

// Applies only when the argument s is itself an application of shift_. The clauses rely on -pi <=
// s < pi, which make_shift_invariant_lemma states, and would be wrong for an arbitrary argument.
unsigned SinAxioms::make_shift_initial_lemma(const Term_* t, LemmaList& lemmas, ProofList* proofs) {
  const Term_* s = (*t)[0];
  if ((filter_ && (*filter_)(t)) || s->get_symbol() != shift_) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* zero = mgr_->make_number(0);
  const Term_* mone = mgr_->make_number(-1);
  const Term_* p = pi();
  const Term_* mp = mgr_->make_times(mone, p);
  const Term_* ms = mgr_->make_times(mone, s);
  auto cmp = [this](const Term_* a, const Term_* b, Relation r) { return eval_->cmp_model(a, b, r, false); };
  auto leq = [this](const Term_* a, const Term_* b, bool neg = false) { return mk_tlit(mgr_->make_leq(a, b), neg); };
  auto eq = [this](const Term_* a, const Term_* b, bool neg = false) { return mk_tlit(mgr_->make_equal(a, b), neg); };
  uint64_t& n = num_shift_initial_;
  auto mc = [](lbool a, lbool b) { return may_conflict(a, b, true, false); };

  const lbool a1 = cmp(s, zero, LT::GT), a2 = cmp(s, p, LT::LT), a3 = cmp(t, zero, LT::GT);
  // The model test includes s < pi, but the clause leaves it out because the range of s already
  // guarantees it.
  if (may_conflict(a1, a2, a3, true, true, false)) {
    lemma(lemmas, proofs, n, {leq(s, zero), leq(t, zero, true)});
  }
  if (mc(a3, a1)) {
    lemma(lemmas, proofs, n, {leq(t, zero), leq(s, zero, true)});
  }
  const lbool b1 = cmp(s, mp, LT::GT), b2 = cmp(s, zero, LT::LT), b3 = cmp(t, zero, LT::LT);
  // Here the lower end stays in the clause: s = -pi is within the range and has sine 0, not a
  // negative value.
  if (may_conflict(b1, b2, b3, true, true, false)) {
    lemma(lemmas, proofs, n, {leq(s, mp), leq(zero, s), leq(zero, t, true)});
  }
  if (mc(b3, b1)) {
    lemma(lemmas, proofs, n, {leq(zero, t), leq(s, mp, true)});
  }
  if (mc(b3, b2)) {
    lemma(lemmas, proofs, n, {leq(zero, t), leq(zero, s, true)});
  }
  // For s > 0 the curve lies below the line t = s, and for s < 0 above it. Each of the two facts
  // is added with its converse.
  const lbool c1 = cmp(t, s, LT::LT);
  if (mc(a1, c1)) {
    lemma(lemmas, proofs, n, {leq(s, zero), leq(s, t, true)});
  }
  if (mc(c1, a1)) {
    lemma(lemmas, proofs, n, {leq(s, t), leq(s, zero, true)});
  }
  const lbool d1 = cmp(t, s, LT::GT);
  if (mc(b2, d1)) {
    lemma(lemmas, proofs, n, {leq(zero, s), leq(t, s, true)});
  }
  if (mc(d1, b2)) {
    lemma(lemmas, proofs, n, {leq(t, s), leq(zero, s, true)});
  }
  // The tangent at pi is pi - s, and sine lies below it for every s < pi. As this is the whole
  // range, the clause is a single literal; the mirrored bound at -pi needs a premise, since s may
  // equal -pi.
  const Term_* upper = mgr_->make_plus(ms, p);
  const lbool e1 = cmp(t, upper, LT::LT);
  if (mc(a2, e1)) {
    lemma(lemmas, proofs, n, {leq(upper, t, true)});
  }
  const Term_* lower = mgr_->make_plus(ms, mp);
  const lbool f1 = cmp(t, lower, LT::GT);
  if (mc(b1, f1)) {
    lemma(lemmas, proofs, n, {leq(s, mp), leq(t, lower, true)});
  }
  if (mc(f1, b1)) {
    lemma(lemmas, proofs, n, {leq(t, lower), leq(s, mp, true)});
  }
  const lbool g1 = cmp(s, zero, LT::EQ), g2 = cmp(s, mp, LT::EQ), g3 = cmp(t, zero, LT::EQ);
  // Within [-pi, pi) sine is zero at 0 and at -pi only, so t = 0 leaves these two choices; pi
  // itself is outside the range.
  if (may_conflict(g3, g1, g2, true, false, false)) {
    lemma(lemmas, proofs, n, {eq(t, zero, true), eq(s, zero), eq(s, mp)});
  }
  if (mc(g1, g3)) {
    lemma(lemmas, proofs, n, {eq(s, zero, true), eq(t, zero)});
  }
  if (mc(g2, g3)) {
    lemma(lemmas, proofs, n, {eq(s, mp, true), eq(t, zero)});
  }
  // The special values of sine, one or two points each.
  auto point = [&](const QNumber& v, const Term_* base, const QNumber& f1q, const QNumber* f2q) {
    // Links the value v of t with the argument base·f1q and, when f2q is given, also base·(*f2q).
    // The value implies one of the arguments and each argument implies the value. A null f2q means
    // that v is reached at a single point of the range.
    const Term_* tv = mgr_->make_number(v);
    const Term_* s1 = mgr_->make_times(base, mgr_->make_number(f1q));
    const lbool w = cmp(t, tv, LT::EQ), x1 = cmp(s, s1, LT::EQ);
    if (!f2q) {
      if (mc(w, x1)) {
        lemma(lemmas, proofs, n, {eq(t, tv, true), eq(s, s1)});
      }
      if (mc(x1, w)) {
        lemma(lemmas, proofs, n, {eq(s, s1, true), eq(t, tv)});
      }
      return;
    }
    const Term_* s2 = mgr_->make_times(base, mgr_->make_number(*f2q));
    const lbool x2 = cmp(s, s2, LT::EQ);
    if (may_conflict(w, x1, x2, true, false, false)) {
      lemma(lemmas, proofs, n, {eq(t, tv, true), eq(s, s1), eq(s, s2)});
    }
    if (mc(x1, w)) {
      lemma(lemmas, proofs, n, {eq(s, s1, true), eq(t, tv)});
    }
    if (mc(x2, w)) {
      lemma(lemmas, proofs, n, {eq(s, s2, true), eq(t, tv)});
    }
  };
  const QNumber half(1, 2), sixth(1, 6), five_sixths(5, 6), msixth(-1, 6), mfive_sixths(-5, 6);
  // Sine is 1 at pi/2, -1 at -pi/2, 1/2 at pi/6 and 5·pi/6, and -1/2 at -pi/6 and -5·pi/6. The
  // second call has the base -pi, so its factor stays positive.
  point(QNumber(1), p, half, nullptr);
  point(QNumber(-1), mp, half, nullptr);
  point(half, p, sixth, &five_sixths);
  point(QNumber(-1, 2), p, msixth, &mfive_sixths);
  return static_cast<unsigned>(lemmas.size() - start);
}

// Relates t = sin(x) to t2 = sin(s), where s stands for x moved into [-pi, pi). The range of s and
// the equality t = t2 are single-literal lemmas; they are also added when the model leaves them
// undecided.
unsigned SinAxioms::make_shift_invariant_lemma(const Term_* t, const Term_* t2, LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(t, t2)) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* x = (*t)[0];
  const Term_* s = (*t2)[0];
  const Term_* p = pi();
  const Term_* mp = mgr_->make_times(mgr_->make_number(-1), p);
  if (eval_->cmp_model(s, mp, LT::GE, false) != l_True) {
    lemma(lemmas, proofs, num_shift_invariant_, {mk_tlit(mgr_->make_leq(mp, s))});
  }
  if (eval_->cmp_model(s, p, LT::LE, false) != l_True) {
    lemma(lemmas, proofs, num_shift_invariant_, {mk_tlit(mgr_->make_leq(p, s), true)});
  }
  if (eval_->cmp_model(t, t2, LT::EQ, false) != l_True) {
    lemma(lemmas, proofs, num_shift_invariant_, {mk_tlit(mgr_->make_equal(t, t2))});
  }
  // An x that already lies within [-pi, pi) is not moved, so s has to equal it.
  const lbool q1 = eval_->cmp_model(x, mp, LT::GE, false);
  const lbool q2 = eval_->cmp_model(x, p, LT::LT, false);
  const lbool q3 = eval_->cmp_model(x, s, LT::EQ, false);
  if (may_conflict(q1, q2, q3, true, true, false)) {
    lemma(lemmas, proofs, num_shift_invariant_,
          {mk_tlit(mgr_->make_leq(mp, x), true), mk_tlit(mgr_->make_leq(p, x)), mk_tlit(mgr_->make_equal(x, s))});
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

// Fixes s for the period numbered k: (2k - 1)·pi <= x < (2k + 1)·pi implies s = x - 2k·pi. For k =
// 1 an x in [pi, 3·pi) gives s = x - 2·pi. The integer k has to be the period of x in the model,
// otherwise a premise is false and no lemma results.
unsigned SinAxioms::make_shift_lemma(const Term_* t, const Term_* t2, const QNumber& k, LemmaList& lemmas,
                                     ProofList* proofs) {
  if (filter_ && (*filter_)(t, t2)) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* x = (*t)[0];
  const Term_* s = (*t2)[0];
  const Term_* p = pi();
  const QNumber two_k = k * QNumber(2);
  const Term_* lo = mgr_->make_times(mgr_->make_number(two_k - QNumber(1)), p);
  const Term_* hi = mgr_->make_times(mgr_->make_number(two_k + QNumber(1)), p);
  const Term_* y = mgr_->make_plus(x, mgr_->make_times(mgr_->make_number(-two_k), p));
  const lbool q1 = eval_->cmp_model(x, lo, LT::GE, false);
  const lbool q2 = eval_->cmp_model(x, hi, LT::LT, false);
  const lbool q3 = eval_->cmp_model(s, y, LT::EQ, false);
  if (may_conflict(q1, q2, q3, true, true, false)) {
    lemma(lemmas, proofs, num_shift_,
          {mk_tlit(mgr_->make_leq(lo, x), true), mk_tlit(mgr_->make_leq(hi, x)), mk_tlit(mgr_->make_equal(s, y))});
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

// Compares two sines on each stretch where sine is monotone: rising on [-pi/2, pi/2], falling on
// [-pi, -pi/2] and on [pi/2, pi). Both arguments have to lie in [-pi, pi). All three cases need s1
// < s2, so a pair in the other order yields nothing until it is swapped.
unsigned SinAxioms::make_monotonicity_lemma(const Term_* t1, const Term_* t2, LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(t1, t2)) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* s1 = (*t1)[0];
  const Term_* s2 = (*t2)[0];
  const Term_* p = pi();
  const Term_* mp = mgr_->make_times(p, mgr_->make_number(-1));
  const Term_* hp = mgr_->make_times(p, mgr_->make_number(QNumber(1, 2)));
  const Term_* mhp = mgr_->make_times(p, mgr_->make_number(QNumber(-1, 2)));
  auto cmp = [this](const Term_* a, const Term_* b, Relation r) { return eval_->cmp_model(a, b, r, false); };
  auto leq = [this](const Term_* a, const Term_* b, bool neg = false) { return mk_tlit(mgr_->make_leq(a, b), neg); };
  const lbool order = cmp(s1, s2, LT::LT);
  {
    const lbool q1 = cmp(mhp, s1, LT::LE), q3 = cmp(s2, hp, LT::LE), q4 = cmp(t1, t2, LT::LT);
    const lbool v[] = {q1, order, q3, q4};
    const bool pol[] = {true, true, true, false};
    if (may_conflict(v, pol, 4)) {
      lemma(lemmas, proofs, num_monotonicity_, {leq(mhp, s1, true), leq(s2, s1), leq(s2, hp, true), leq(t2, t1, true)});
    }
  }
  {
    const lbool w1 = cmp(mp, s1, LT::LE), w3 = cmp(s2, mhp, LT::LE), w4 = cmp(t1, t2, LT::GT);
    const lbool v[] = {w1, order, w3, w4};
    const bool pol[] = {true, true, true, false};
    if (may_conflict(v, pol, 4)) {
      lemma(lemmas, proofs, num_monotonicity_, {leq(mp, s1, true), leq(s2, s1), leq(s2, mhp, true), leq(t1, t2, true)});
    }
  }
  // Only s1 >= pi/2 is required, since s2 is larger and below pi by its range. For s1 = 2 and s2 =
  // 3 the values fall from about 0.91 to 0.14.
  const lbool u1 = cmp(hp, s1, LT::LE), u3 = cmp(t1, t2, LT::GT);
  if (may_conflict(u1, order, u3, true, true, false)) {
    lemma(lemmas, proofs, num_monotonicity_, {leq(hp, s1, true), leq(s2, s1), leq(t1, t2, true)});
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

// Bounds sine by a line near its tangent at c, from above for c > 0, where sine is concave up to
// pi, and from below for c < 0, where it is convex. c and x are meant to lie in [-pi, pi].
unsigned SinAxioms::make_tangent_lemma(const Term_* t, const QNumber& c, const Bounds& value_bounds,
                                       const Bounds& slope_bounds, int depth, LemmaList& lemmas, ProofList* proofs) {
  if (filter_ && (*filter_)(t)) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* x = (*t)[0];
  const Term_* zero = mgr_->make_number(0);
  auto cmp = [this](const Term_* a, const Term_* b, Relation r) { return eval_->cmp_model(a, b, r, false); };
  auto leq = [this](const Term_* a, const Term_* b, bool neg = false) { return mk_tlit(mgr_->make_leq(a, b), neg); };
  // The slope is only known to lie between the bounds of cos c (and is
  // shortened further at a depth): the line moves away from the curve by
  // the slope's error times the largest distance from c in [-pi, pi)
  // where the lemma speaks (pi from the side of 0, 2 pi across it), so that
  // it stays a tangent bound. pi < 4 and 2 pi < 7.
  auto line_of = [&](bool above, QNumber& m, QNumber& b) {
    m = slope_bounds.second;
    if (depth != 0) {
      // The rounding follows the sign of m, away from zero, so it cannot change the sign that
      // picks the reach and the form of the clause below.
      m = ra_->approx(m, static_cast<uint32_t>(depth), m.sign());
    }
    // After shortening, m may lie outside the slope bounds, so the distance to the farther bound
    // is what covers every possible cos c. At depth 0 with c = 1, slopes in [0.5, 0.6] and a value
    // of at most 0.85, m = 0.6 and err = 0.1, so b = 0.85 - 0.6 + 0.1·4 = 0.65.
    const QNumber e1 = abs(m - slope_bounds.first), e2 = abs(m - slope_bounds.second);
    const QNumber err = e1 < e2 ? e2 : e1;
    const QNumber reach(m.sign() >= 0 ? 4 : 7);
    const QNumber v = above ? value_bounds.second : value_bounds.first;
    b = above ? v - m * c + err * reach : v - m * c - err * reach;
    if (depth != 0) {
      // Rounds the offset away from the curve, up for an upper line and down for a lower one, so
      // shortening never costs validity.
      b = ra_->approx(b, static_cast<uint32_t>(depth), above ? 1 : -1);
    }
  };
  if (c > QNumber(0)) {
    // Concave: the line lies above.
    QNumber m, b;
    line_of(true, m, b);
    const Term_* line = make_line(mgr_, x, m, b);
    // A rising line bounds sine on the side of c only, hence the premise x > 0. The tangent at c =
    // 1 has a slope of about 0.54 and at x = -3 a value near 0.84 - 0.54·4 = -1.32, well below
    // sin(-3), about -0.14. A falling line stays positive for negative x, where sine is at most 0,
    // so it needs no premise.
    if (m >= QNumber(0)) {
      const lbool p = cmp(x, zero, LT::GT), q = cmp(t, line, LT::LT);
      if (may_conflict(p, q, true, false)) {
        lemma(lemmas, proofs, num_tangent_, {leq(x, zero), leq(line, t, true)});
      }
    } else if (cmp(t, line, LT::LT) != l_True) {
      lemma(lemmas, proofs, num_tangent_, {leq(line, t, true)});
    }
  } else if (c < QNumber(0)) {
    // Convex: the line lies below.
    QNumber m, b;
    line_of(false, m, b);
    const Term_* line = make_line(mgr_, x, m, b);
    if (m >= QNumber(0)) {
      const lbool p = cmp(x, zero, LT::LT), q = cmp(t, line, LT::GT);
      if (may_conflict(p, q, true, false)) {
        lemma(lemmas, proofs, num_tangent_, {leq(zero, x), leq(t, line, true)});
      }
    } else if (cmp(t, line, LT::GT) != l_True) {
      lemma(lemmas, proofs, num_tangent_, {leq(t, line, true)});
    }
  } else {
    // At c = 0 the tangent is t = x exactly, so the passed bounds and the depth are not used. The
    // curve lies below the line for x > 0 and above it for x < 0, and each fact comes with its
    // converse.
    const lbool e = cmp(x, zero, LT::EQ), f = cmp(t, zero, LT::EQ);
    if (may_conflict(e, f, true, false)) {
      lemma(lemmas, proofs, num_tangent_,
            {mk_tlit(mgr_->make_equal(x, zero), true), mk_tlit(mgr_->make_equal(t, zero))});
    }
    const lbool p = cmp(x, zero, LT::GT), q = cmp(t, x, LT::LT);
    if (may_conflict(p, q, true, false)) {
      lemma(lemmas, proofs, num_tangent_, {leq(x, zero), leq(x, t, true)});
    }
    if (may_conflict(q, p, true, false)) {
      lemma(lemmas, proofs, num_tangent_, {leq(x, t), leq(x, zero, true)});
    }
    const lbool p2 = cmp(x, zero, LT::LT), q2 = cmp(t, x, LT::GT);
    if (may_conflict(p2, q2, true, false)) {
      lemma(lemmas, proofs, num_tangent_, {leq(zero, x), leq(t, x, true)});
    }
    if (may_conflict(q2, p2, true, false)) {
      lemma(lemmas, proofs, num_tangent_, {leq(t, x), leq(zero, x, true)});
    }
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

// Bounds sine by the chord between a and b, from below where sine is concave and from above where
// it is convex. Both points have to lie in [-pi, pi], as the curvature changes again beyond it.
unsigned SinAxioms::make_secant_lemma(const Term_* t, const QNumber& a, const Bounds& bounds_a, const QNumber& b,
                                      const Bounds& bounds_b, int depth, LemmaList& lemmas, ProofList* proofs) {
  if ((filter_ && (*filter_)(t)) || a == b) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* x = (*t)[0];
  const QNumber& lo = a < b ? a : b;
  const QNumber& hi = a < b ? b : a;
  const Relation rel_lo = lo == 0L ? LT::GT : LT::GE;
  const Relation rel_hi = hi == 0L ? LT::LT : LT::LE;
  const Term_* nlo = mgr_->make_number(lo);
  const Term_* nhi = mgr_->make_number(hi);
  const lbool q1 = eval_->cmp_model(x, nlo, rel_lo, false);
  const lbool q2 = eval_->cmp_model(x, nhi, rel_hi, false);
  const QNumber zero(0);
  const bool concave = a >= zero && b >= zero;
  const bool convex = a <= zero && b <= zero && (a < zero || b < zero);
  // A chord whose ends lie on both sides of 0 would span a change of curvature and bound nothing,
  // so such a pair gives no lemma.
  if (!concave && !convex) {
    return 0;
  }
  // The ends are taken on the chord's own side of the curve, lower bounds under a concave arc and
  // upper bounds over a convex one, and the rounding goes the same way. For a = 0, b = 1 with the
  // lower bounds 0 and 0.8 the chord is 0.8·x, and at x = 1 it gives 0.8 < sin 1, about 0.84.
  QNumber ya = concave ? bounds_a.first : bounds_a.second;
  QNumber yb = concave ? bounds_b.first : bounds_b.second;
  if (depth != 0) {
    ya = ra_->approx(ya, static_cast<uint32_t>(depth), concave ? -1 : 1);
    yb = ra_->approx(yb, static_cast<uint32_t>(depth), concave ? -1 : 1);
  }
  const Term_* s = make_secant(mgr_, x, a, ya, b, yb);
  const lbool q3 = eval_->cmp_model(t, s, concave ? LT::GT : LT::LT, false);
  if (may_conflict(q1, q2, q3, true, true, false)) {
    // Reads t > s on the concave side and t < s on the convex one. The strict form holds at x = 0
    // for neither, as sin 0 = 0 is exact, which is why rel_lo and rel_hi leave that end out.
    const TheoryLit last = concave ? mk_tlit(mgr_->make_leq(t, s), true) : mk_tlit(mgr_->make_leq(s, t), true);
    lemma(lemmas, proofs, num_secant_, {tlit_neg(make_op(rel_lo, x, nlo)), tlit_neg(make_op(rel_hi, x, nhi)), last});
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

SinAxioms::Stats SinAxioms::get_stats() const {
  return {{"trans_sin_num_initial_lemmas", std::to_string(num_initial_)},
          {"trans_sin_num_shift_initial_lemmas", std::to_string(num_shift_initial_)},
          {"trans_sin_num_shift_invariant_lemmas", std::to_string(num_shift_invariant_)},
          {"trans_sin_num_shift_lemmas", std::to_string(num_shift_)},
          {"trans_sin_num_monotonicity_lemmas", std::to_string(num_monotonicity_)},
          {"trans_sin_num_tangent_lemmas", std::to_string(num_tangent_)},
          {"trans_sin_num_secant_lemmas", std::to_string(num_secant_)}};
}

// ---- pi ----

unsigned PiAxioms::make_bounds(const Term_* t, const Bounds& bounds, LemmaList& lemmas, ProofList* proofs) {
  // Encloses the constant t strictly between two rationals. As pi is irrational it never equals a
  // rational bound, so both facts can be strict. With the bounds 3 and 4 and a model value of 5,
  // only t < 4 is added. An undecided comparison adds nothing.
  if (filter_ && (*filter_)(t)) {
    return 0;
  }
  const std::size_t start = lemmas.size();
  const Term_* lo = mgr_->make_number(bounds.first);
  const Term_* hi = mgr_->make_number(bounds.second);
  if (eval_->cmp_model(t, lo, la::LinearTerm::GT, false) == l_False) {
    begin_lemma(lemmas);
    lemma_add_lit(mk_tlit(mgr_->make_leq(t, lo), true));
    end_lemma<PiBoundsLemma>(num_bounds_, proofs);
  }
  if (eval_->cmp_model(t, hi, la::LinearTerm::LT, false) == l_False) {
    begin_lemma(lemmas);
    lemma_add_lit(mk_tlit(mgr_->make_leq(hi, t), true));
    end_lemma<PiBoundsLemma>(num_bounds_, proofs);
  }
  return static_cast<unsigned>(lemmas.size() - start);
}

PiAxioms::Stats PiAxioms::get_stats() const { return {{"trans_pi_num_bound_lemmas", std::to_string(num_bounds_)}}; }

}  // namespace zolt::na
