// The lemma builders of the linearisation: term constructors shared by
// every builder, tangent and secant lines with exact coefficients, and
// the lemmas of the abstract product.

#include "ic3/linearization/axioms.h"

#include "ic3/core/prover.h"

namespace zolt::ic3 {

// ---------------------------------------------------------------------------
// The base

const Term_* FunctionAxioms::make_eq(const Term_* a, const Term_* b) {
  if (a->get_symbol()->get_output_type() == term_manager->get_bool_type()) {
    return term_manager->make_iff(a, b);
  }
  return term_manager->make_equal(a, b);
}

const Term_* FunctionAxioms::make_abs(const Term_* t) {
  return term_manager->make_term_ite(make_geq(t, make_num(QNumber(0L))), t,
                                     term_manager->make_times(make_num(QNumber(-1L)), t));
}

const Term_* FunctionAxioms::slope_line_formula(const Term_* x, const QNumber& m, const QNumber& q) {
  return term_manager->make_plus(term_manager->make_times(make_num(m), x), make_num(q));
}

const Term_* FunctionAxioms::make_tangent(const Term_* fx, const QNumber& a, const QNumber& fa, const QNumber& s) {
  const QNumber q = fa - s * a;
  return slope_line_formula(fx->get_child(0), s, q);
}

const Term_* FunctionAxioms::make_secant(const Term_* fx, const QNumber& a, const QNumber& fa, const QNumber& b,
                                         const QNumber& fb) {
  const QNumber dx = b - a;
  if (dx == 0) {
    // The slope would divide by zero: no line is defined by one point.
    throw Prover::error("Linearization refinement failure: secant through equal points", -1);
  }
  const QNumber dy = fb - fa;
  const QNumber m = dy * dx.inv();
  const QNumber q = fa - m * a;
  return slope_line_formula(fx->get_child(0), m, q);
}

// ---------------------------------------------------------------------------
// Products

const Term_* MultAxioms::make_abs(const Term_* u) {
  if (u->get_symbol() == fun_symbol && is_square(u)) {
    return u;
  }
  return FunctionAxioms::make_abs(u);
}

const Term_* MultAxioms::make_tangent_plane(const Term_* t, const QNumber& a, const QNumber& b) {
  TermManager* m = term_manager;
  const Term_* A = make_num(a);
  const Term_* B = make_num(b);
  const Term_* sum = m->make_plus(m->make_times(B, t->get_child(0)), m->make_times(A, t->get_child(1)));
  return m->make_plus(sum, m->make_times(make_num(QNumber(-1L)), m->make_times(A, B)));
}

FunctionAxioms::Lemmas MultAxioms::make_tangent_lemma(const Term_* t, const QNumber& a, const QNumber& b) {
  TermManager* m = term_manager;
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const Term_* A = make_num(a);
  const Term_* B = make_num(b);
  const Term_* T = make_tangent_plane(t, a, b);
  Lemmas out;
  out.push_back(make_eq(fun_app(A, y), m->make_times(A, y)));
  if (x != y || a != b) {
    out.push_back(make_eq(fun_app(x, B), m->make_times(B, x)));
  }
  if (x != y) {
    // The plane lies above the product in two opposite quadrants around
    // (a, b) and below it in the other two.
    out.push_back(make_impl(m->make_and(make_lt(x, A), make_gt(y, B)), make_lt(t, T)));
    out.push_back(make_impl(m->make_and(make_gt(x, A), make_lt(y, B)), make_lt(t, T)));
    out.push_back(make_impl(m->make_and(make_lt(x, A), make_lt(y, B)), make_gt(t, T)));
    out.push_back(make_impl(m->make_and(make_gt(x, A), make_gt(y, B)), make_gt(t, T)));
    return out;
  }
  // A square: the parabola lies above its tangents and below its secant.
  const Term_* Pa = make_tangent_plane(t, a, a);
  out.push_back(make_impl(make_lt(x, A), make_gt(t, Pa)));
  out.push_back(make_impl(make_gt(x, A), make_gt(t, Pa)));
  if (a != b) {
    const Term_* Pb = make_tangent_plane(t, b, b);
    out.push_back(make_impl(make_lt(x, B), make_gt(t, Pb)));
    out.push_back(make_impl(make_gt(x, B), make_gt(t, Pb)));
  }
  if (a < b) {
    out.push_back(m->make_iff(m->make_and(make_gt(x, A), make_lt(x, B)), make_lt(t, T)));
  } else if (b < a) {
    out.push_back(m->make_iff(m->make_and(make_lt(x, A), make_gt(x, B)), make_lt(t, T)));
  }
  return out;
}

void MultAxioms::common_factor(Lemmas& out, const Term_* t1, const Term_* t2, const Term_* c, const Term_* u1,
                               const Term_* u2) {
  TermManager* m = term_manager;
  const Term_* zero = make_num(QNumber(0L));
  out.push_back(make_impl(m->make_and(make_leq(u1, u2), make_geq(c, zero)), make_leq(t1, t2)));
  out.push_back(make_impl(m->make_and(make_leq(u1, u2), make_leq(c, zero)), make_geq(t1, t2)));
  out.push_back(make_impl(m->make_and(make_lt(u1, u2), make_gt(c, zero)), make_lt(t1, t2)));
  out.push_back(make_impl(m->make_and(make_lt(u1, u2), make_lt(c, zero)), make_gt(t1, t2)));
}

void MultAxioms::abs_pairs(Lemmas& out, const Term_* t1, const Term_* t2, const Term_* a1, const Term_* a2,
                           const Term_* b1, const Term_* b2) {
  TermManager* m = term_manager;
  const Term_* at1 = make_abs(t1);
  const Term_* at2 = make_abs(t2);
  const Term_* le_a = make_leq(make_abs(a1), make_abs(a2));
  const Term_* le_b = make_leq(make_abs(b1), make_abs(b2));
  const Term_* lt_a = make_lt(make_abs(a1), make_abs(a2));
  const Term_* lt_b = make_lt(make_abs(b1), make_abs(b2));
  out.push_back(make_impl(m->make_and(le_a, le_b), make_leq(at1, at2)));
  out.push_back(make_impl(m->make_and(m->make_and(lt_a, le_b), m->make_and(neq0(b1), neq0(b2))), make_lt(at1, at2)));
  out.push_back(make_impl(m->make_and(m->make_and(lt_b, le_a), m->make_and(neq0(a1), neq0(a2))), make_lt(at1, at2)));
}

FunctionAxioms::Lemmas MultAxioms::make_monotone_lemma(const Term_* t1, const Term_* t2) {
  Lemmas out;
  if (t1 == t2) {
    return out;
  }
  TermManager* m = term_manager;
  const Term_* x1 = t1->get_child(0);
  const Term_* y1 = t1->get_child(1);
  const Term_* x2 = t2->get_child(0);
  const Term_* y2 = t2->get_child(1);
  if (x1 == y1 && x2 == y2) {
    const Term_* ax1 = make_abs(x1);
    const Term_* ax2 = make_abs(x2);
    out.push_back(m->make_iff(make_leq(ax1, ax2), make_leq(make_abs(t1), make_abs(t2))));
    out.push_back(m->make_iff(make_lt(ax1, ax2), make_lt(make_abs(t1), make_abs(t2))));
    return out;
  }
  if (x1 == x2) {
    common_factor(out, t1, t2, x1, y1, y2);
  } else if (y1 != y2) {
    abs_pairs(out, t1, t2, x1, x2, y1, y2);
  } else {
    common_factor(out, t1, t2, y1, x1, x2);
  }
  // The same with the factors of t2 swapped.
  if (y2 == x1) {
    common_factor(out, t1, t2, x1, y1, x2);
  } else if (x2 != y1) {
    abs_pairs(out, t1, t2, x1, y2, y1, x2);
  } else {
    common_factor(out, t1, t2, y1, x1, y2);
  }
  return out;
}

FunctionAxioms::Lemmas MultAxioms::make_initial_axioms(const Term_* t) {
  Lemmas out;
  auto append = [&out](const Lemmas& l) { out.insert(out.end(), l.begin(), l.end()); };
  if (commutative) append(make_commutative_lemma(t));
  if (sign) append(make_sign_lemma(t));
  if (zero) append(make_zero_lemma(t));
  if (neutral) append(make_neutral_lemma(t));
  if (proportionality) append(make_propotionality_lemma(t));
  return out;
}

FunctionAxioms::Lemmas MultAxioms::make_commutative_lemma(const Term_* t) {
  if (is_square(t)) {
    return {};
  }
  return {make_eq(t, fun_app(t->get_child(1), t->get_child(0)))};
}

FunctionAxioms::Lemmas MultAxioms::make_sign_lemma(const Term_* t) {
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  return {make_eq(t, fun_app(neg(x), neg(y))), make_eq(t, neg(fun_app(neg(x), y))),
          make_eq(t, neg(fun_app(x, neg(y))))};
}

FunctionAxioms::Lemmas MultAxioms::make_zero_lemma(const Term_* t) {
  TermManager* m = term_manager;
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const Term_* zero = make_num(QNumber(0L));
  const Term_* x0 = make_eq(x, zero);
  const Term_* y0 = make_eq(y, zero);
  Lemmas out = {make_eq(fun_app(zero, y), zero), make_eq(fun_app(x, zero), zero)};
  if (x == y) {
    out.push_back(make_impl(make_eq(t, zero), x0));
    out.push_back(m->make_iff(make_gt(t, zero), m->make_or(make_gt(x, zero), make_lt(x, zero))));
    return out;
  }
  out.push_back(make_impl(make_eq(t, zero), m->make_or(x0, y0)));
  out.push_back(m->make_iff(make_gt(t, zero), m->make_or(m->make_and(make_gt(x, zero), make_gt(y, zero)),
                                                         m->make_and(make_lt(x, zero), make_lt(y, zero)))));
  out.push_back(m->make_iff(make_lt(t, zero), m->make_or(m->make_and(make_gt(x, zero), make_lt(y, zero)),
                                                         m->make_and(make_lt(x, zero), make_gt(y, zero)))));
  return out;
}

FunctionAxioms::Lemmas MultAxioms::make_neutral_lemma(const Term_* t) {
  TermManager* m = term_manager;
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const Term_* zero = make_num(QNumber(0L));
  const Term_* one = make_num(QNumber(1L));
  Lemmas out = {m->make_iff(make_eq(t, y), m->make_or(make_eq(x, one), make_eq(y, zero)))};
  if (x != y) {
    out.push_back(m->make_iff(make_eq(t, x), m->make_or(make_eq(y, one), make_eq(x, zero))));
  }
  return out;
}

FunctionAxioms::Lemmas MultAxioms::make_propotionality_lemma(const Term_* t) {
  TermManager* m = term_manager;
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const Term_* zero = make_num(QNumber(0L));
  const Term_* one = make_num(QNumber(1L));
  const Term_* at = make_abs(t);
  const Term_* ax = make_abs(x);
  const Term_* ay = make_abs(y);
  Lemmas out = {m->make_iff(make_geq(at, ay), m->make_or(make_geq(ax, one), make_eq(y, zero))),
                m->make_iff(make_leq(at, ay), m->make_or(make_leq(ax, one), make_eq(y, zero)))};
  if (x != y) {
    out.push_back(m->make_iff(make_geq(at, ax), m->make_or(make_geq(ay, one), make_eq(x, zero))));
    out.push_back(m->make_iff(make_leq(at, ax), m->make_or(make_leq(ay, one), make_eq(x, zero))));
  }
  return out;
}

// ---------------------------------------------------------------------------
// The exponential

FunctionAxioms::Lemmas ExpAxioms::make_initial_axioms(const Term_* t) {
  TermManager* m = term_manager;
  const Term_* x = t->get_child(0);
  const Term_* zero = make_num(QNumber(0L));
  const Term_* one = make_num(QNumber(1L));
  Lemmas out;
  if (lower_bound_axiom) {
    out.push_back(make_gt(t, zero));
  }
  if (zero_axioms) {
    out.push_back(make_eq(fun_app(zero), one));
    out.push_back(make_eq(make_eq(x, zero), make_eq(t, one)));
    out.push_back(make_eq(make_lt(x, zero), make_lt(t, one)));
    // e^x lies above its tangent at 0, touching it only there.
    out.push_back(make_eq(m->make_not(make_eq(x, zero)), make_gt(t, m->make_plus(x, one))));
  }
  return out;
}

FunctionAxioms::Lemmas ExpAxioms::make_monotone_lemma(const Term_* t1, const Term_* t2) {
  return {make_eq(make_lt(t1->get_child(0), t2->get_child(0)), make_lt(t1, t2))};
}

FunctionAxioms::Lemmas ExpAxioms::make_tangent_lemma(const Term_* t, const QNumber& a, const Bounds& value,
                                                     const Bounds& slope) {
  const Term_* T = make_tangent(t, a, value.first, slope.first);
  const QNumber c = value.first - slope.first * a;
  // The exact tangent at 0 (1 + x) touches the curve; any other line
  // built from lower bounds lies strictly below it.
  return {c == 1 ? make_geq(t, T) : make_gt(t, T)};
}

FunctionAxioms::Lemmas ExpAxioms::make_secant_lemma(const Term_* t, const QNumber& a, const Bounds& value_a,
                                                    const QNumber& b, const Bounds& value_b) {
  TermManager* m = term_manager;
  const Term_* x = t->get_child(0);
  const QNumber& lo = a < b ? a : b;
  const QNumber& hi = a < b ? b : a;
  const Term_* lower = lo == 0 ? make_gt(x, make_num(lo)) : make_geq(x, make_num(lo));
  const Term_* upper = hi == 0 ? make_lt(x, make_num(hi)) : make_leq(x, make_num(hi));
  const Term_* S = make_secant(t, a, value_a.second, b, value_b.second);
  return {m->make_or(m->make_not(m->make_and(lower, upper)), make_lt(t, S))};
}

// ---------------------------------------------------------------------------
// Pi

FunctionAxioms::Lemmas PiAxioms::make_initial_axioms(const Term_* p) {
  return {make_lt(p, make_num(QNumber(355, 113))), make_gt(p, make_num(QNumber(333, 106)))};
}

FunctionAxioms::Lemmas PiAxioms::make_bounds(const Term_* p, const Bounds& bounds) {
  return {term_manager->make_and(make_gt(p, make_num(bounds.first)), make_lt(p, make_num(bounds.second)))};
}

// ---------------------------------------------------------------------------
// The sine

FunctionAxioms::Lemmas SinAxioms::make_initial_axioms(const Term_* t) {
  Lemmas out;
  if (bound_axioms) {
    out.push_back(make_leq(t, make_num(QNumber(1L))));
    out.push_back(make_geq(t, make_num(QNumber(-1L))));
  }
  if (zero_axioms) {
    out.push_back(make_eq(fun_app(make_num(QNumber(0L))), make_num(QNumber(0L))));
  }
  return out;
}

FunctionAxioms::Lemmas SinAxioms::make_shift_initial_axioms(const Term_* t) {
  TermManager* m = term_manager;
  const Term_* a = t->get_child(0);
  const Term_* zero = make_num(QNumber(0L));
  const Term_* P = pi();
  const Term_* minus_pi = times(QNumber(-1L), P);
  const Term_* minus_a = times(QNumber(-1L), a);
  Lemmas out;
  if (symmetry_axioms) {
    out.push_back(make_eq(t, times(QNumber(-1L), fun_app(minus_a))));
  }
  if (phase_axioms) {
    out.push_back(make_eq(make_gt(a, zero), make_gt(t, zero)));
    out.push_back(make_eq(m->make_and(make_gt(a, minus_pi), make_lt(a, zero)), make_lt(t, zero)));
  }
  if (zero_axioms) {
    out.push_back(make_eq(make_gt(a, zero), make_lt(t, a)));
    out.push_back(make_eq(make_lt(a, zero), make_gt(t, a)));
  }
  if (pi_axioms_flag) {
    out.push_back(make_lt(t, m->make_plus(minus_a, P)));
    out.push_back(make_eq(make_gt(a, minus_pi), make_gt(t, m->make_plus(minus_a, minus_pi))));
  }
  if (significant_value_axioms) {
    auto at = [&](const QNumber& c) { return make_eq(a, times(c, P)); };
    out.push_back(make_eq(make_eq(t, zero), m->make_or(make_eq(a, zero), make_eq(a, minus_pi))));
    out.push_back(make_eq(make_eq(t, make_num(QNumber(1L))), at(QNumber(1, 2))));
    out.push_back(
        make_eq(make_eq(t, make_num(QNumber(-1L))), make_eq(a, times(QNumber(-1L), times(QNumber(1, 2), P)))));
    out.push_back(make_eq(make_eq(t, make_num(QNumber(1, 2))), m->make_or(at(QNumber(1, 6)), at(QNumber(5, 6)))));
    out.push_back(make_eq(make_eq(t, make_num(QNumber(-1, 2))), m->make_or(at(QNumber(-1, 6)), at(QNumber(-5, 6)))));
  }
  return out;
}

FunctionAxioms::Lemmas SinAxioms::make_shift_invariant(const Term_* s, const Term_* s2) {
  TermManager* m = term_manager;
  const Term_* x = s->get_child(0);
  const Term_* v = s2->get_child(0);
  const Term_* P = pi();
  const Term_* minus_pi = times(QNumber(-1L), P);
  return {make_geq(v, minus_pi), make_lt(v, P), make_eq(s, s2),
          make_impl(m->make_and(make_lt(x, P), make_geq(x, minus_pi)), make_eq(x, v))};
}

FunctionAxioms::Lemmas SinAxioms::make_shift_lemma(const Term_* s, const Term_* s2, const QNumber& n) {
  TermManager* m = term_manager;
  const Term_* x = s->get_child(0);
  const Term_* v = s2->get_child(0);
  const Term_* P = pi();
  const QNumber two_n = QNumber(2L) * n;
  const Term_* in_period =
      m->make_and(make_geq(x, times(two_n - QNumber(1L), P)), make_lt(x, times(two_n + QNumber(1L), P)));
  return {make_impl(in_period, make_eq(v, m->make_plus(x, times(-two_n, P))))};
}

FunctionAxioms::Lemmas SinAxioms::make_tangent_lemma(const Term_* t, const QNumber& c, const Bounds& value,
                                                     const Bounds& slope) {
  const Term_* a = t->get_child(0);
  const Term_* zero = make_num(QNumber(0L));
  if (c == 0) {
    return {make_eq(fun_app(zero), zero), make_eq(make_gt(a, zero), make_lt(t, a)),
            make_eq(make_lt(a, zero), make_gt(t, a))};
  }
  // Concave on (0, pi): a tangent through the upper bound lies above; convex
  // on (-pi, 0): one through the lower bound lies below. A falling line
  // stays on the safe side over the whole period.
  const QNumber& dhi = slope.second;
  if (c > 0) {
    const Term_* L = make_tangent(t, c, value.second, dhi);
    return {dhi >= 0 ? make_impl(make_gt(a, zero), make_lt(t, L)) : make_lt(t, L)};
  }
  const Term_* L = make_tangent(t, c, value.first, dhi);
  return {dhi >= 0 ? make_impl(make_lt(a, zero), make_gt(t, L)) : make_gt(t, L)};
}

FunctionAxioms::Lemmas SinAxioms::make_secant_lemma(const Term_* t, const QNumber& c, const Bounds& value_c,
                                                    const QNumber& d, const Bounds& value_d) {
  TermManager* m = term_manager;
  const Term_* a = t->get_child(0);
  const QNumber& l = c < d ? c : d;
  const QNumber& u = c < d ? d : c;
  const Term_* pl = l == 0 ? make_gt(a, make_num(l)) : make_geq(a, make_num(l));
  const Term_* pu = u == 0 ? make_lt(a, make_num(u)) : make_leq(a, make_num(u));
  const Term_* P = m->make_and(pl, pu);
  if (c >= 0 && d >= 0) {
    return {make_impl(P, make_gt(t, make_secant(t, c, value_c.first, d, value_d.first)))};
  }
  if (c <= 0 && d <= 0) {
    return {make_impl(P, make_lt(t, make_secant(t, c, value_c.second, d, value_d.second)))};
  }
  return {};
}

FunctionAxioms::Lemmas SinAxioms::make_monotone_lemma(const Term_* t1, const Term_* t2, int zone) {
  if (zone < -1 || zone > 1) {
    throw Exception("Sin Axioms: invalid zone selected for monotonicity lemma");
  }
  TermManager* m = term_manager;
  const Term_* a1 = t1->get_child(0);
  const Term_* a2 = t2->get_child(0);
  const Term_* P = pi();
  const Term_* between = make_lt(a1, a2);
  if (zone == -1) {
    const Term_* range =
        m->make_and(m->make_and(make_leq(times(QNumber(-1L), P), a1), between), make_leq(a2, times(QNumber(-1, 2), P)));
    return {make_impl(range, make_gt(t1, t2))};
  }
  if (zone == 0) {
    const Term_* range = m->make_and(m->make_and(make_leq(times(QNumber(-1, 2), P), a1), between),
                                     make_leq(a2, times(QNumber(1, 2), P)));
    return {make_impl(range, make_lt(t1, t2))};
  }
  return {make_impl(m->make_and(make_leq(times(QNumber(1, 2), P), a1), between), make_gt(t1, t2))};
}

QNumber sin_shift(const QNumber& x, const QNumber& p) {
  if (p <= 0) {
    // The period count divides by the period: a pi value that is not
    // positive has none.
    throw Prover::error("Linearization refinement failure: sin_shift needs a positive pi, got " + p.to_str(), -1);
  }
  const QNumber q = QNumber(2L) * p;
  const QNumber s = x + p;
  const QNumber r = s * q.inv();
  return r.floor();
}

}  // namespace zolt::ic3
