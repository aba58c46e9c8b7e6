// The lemma builders of the linearisation: term constructors shared by
// every builder, tangent and secant lines with exact coefficients, and
// the lemmas of the abstract product.

#include "ic3/linearization/axioms.h"

#include "ic3/core/prover.h"

namespace zolt::ic3 {

// ---------------------------------------------------------------------------
// The base

const Term_* FunctionAxioms::make_eq(const Term_* a, const Term_* b) {
  // Equality between Booleans is built as iff. Many lemmas below rely on this: make_eq of two
  // comparisons states that they are equivalent. Only the type of a is tested, so b must have the
  // same type.
  if (a->get_symbol()->get_output_type() == term_manager->get_bool_type()) {
    return term_manager->make_iff(a, b);
  }
  return term_manager->make_equal(a, b);
}

const Term_* FunctionAxioms::make_abs(const Term_* t) {
  const Term_* ge_t = make_geq(t, make_num(QNumber(0L)));
  // Encodes the absolute value as a case split: t when t >= 0, otherwise -1 * t.
  return term_manager->make_term_ite(ge_t, t, term_manager->make_times(make_num(QNumber(-1L)), t));
}

const Term_* FunctionAxioms::slope_line_formula(const Term_* x, const QNumber& m, const QNumber& q) {
  const Term_* prod_x = term_manager->make_times(make_num(m), x);
  return term_manager->make_plus(prod_x, make_num(q));
}

const Term_* FunctionAxioms::make_tangent(const Term_* fx, const QNumber& a, const QNumber& fa, const QNumber& s) {
  // The intercept makes the line pass through (a, fa). With a = 2, fa = 4 and slope 4, q is 4 - 4
  // * 2 = -4, giving 4x - 4, which is 4 at x = 2.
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
  // A square is never negative, so it serves as its own absolute value and no case split is
  // needed.
  if (u->get_symbol() == fun_symbol && is_square(u)) {
    return u;
  }
  return FunctionAxioms::make_abs(u);
}

// Builds b*x + a*y - a*b for t = x*y. The product minus this plane equals (x - a) * (y - b), so
// the two agree wherever x = a or y = b, and the signs of the two differences decide which is
// larger. The tangent lemma rests on this.
const Term_* MultAxioms::make_tangent_plane(const Term_* t, const QNumber& a, const QNumber& b) {
  TermManager* m = term_manager;
  const Term_* A = make_num(a);
  const Term_* B = make_num(b);
  const Term_* prod_B = m->make_times(B, t->get_child(0));
  const Term_* sum = m->make_plus(prod_B, m->make_times(A, t->get_child(1)));
  const Term_* num = make_num(QNumber(-1L));
  return m->make_plus(sum, m->make_times(num, m->make_times(A, B)));
}

// Ties the abstract product to real multiplication around the point (a, b): exact values along the
// lines x = a and y = b, then strict bounds by the tangent plane away from them. Squares get
// lemmas over one variable instead of the four quadrants.
FunctionAxioms::Lemmas MultAxioms::make_tangent_lemma(const Term_* t, const QNumber& a, const QNumber& b) {
  TermManager* m = term_manager;
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const Term_* A = make_num(a);
  const Term_* B = make_num(b);
  const Term_* T = make_tangent_plane(t, a, b);
  Lemmas out;
  const Term_* fun_app_A = fun_app(A, y);
  out.push_back(make_eq(fun_app_A, m->make_times(A, y)));
  // For a square with a = b this equation would only repeat the previous one with the factors
  // swapped.
  if (x != y || a != b) {
    const Term_* fun_app_x = fun_app(x, B);
    out.push_back(make_eq(fun_app_x, m->make_times(B, x)));
  }
  if (x != y) {
    // The plane lies above the product in two opposite quadrants around
    // (a, b) and below it in the other two.
    const Term_* lt_x = make_lt(x, A);
    const Term_* both_x = m->make_and(lt_x, make_gt(y, B));
    // With a = 2 and b = 3 the plane is 3x + 2y - 6. At x = 1, y = 5 the product 5 is below the
    // plane's 7; at x = 4, y = 5 the product 20 is above its 16.
    out.push_back(make_impl(both_x, make_lt(t, T)));
    const Term_* gt_x = make_gt(x, A);
    const Term_* both_x2 = m->make_and(gt_x, make_lt(y, B));
    out.push_back(make_impl(both_x2, make_lt(t, T)));
    const Term_* lt_x2 = make_lt(x, A);
    const Term_* both_x3 = m->make_and(lt_x2, make_lt(y, B));
    out.push_back(make_impl(both_x3, make_gt(t, T)));
    const Term_* gt_x2 = make_gt(x, A);
    const Term_* both_x4 = m->make_and(gt_x2, make_gt(y, B));
    out.push_back(make_impl(both_x4, make_gt(t, T)));
    return out;
  }
  // A square: the parabola lies above its tangents and below its secant.
  const Term_* Pa = make_tangent_plane(t, a, a);
  const Term_* lt_x3 = make_lt(x, A);
  out.push_back(make_impl(lt_x3, make_gt(t, Pa)));
  const Term_* gt_x3 = make_gt(x, A);
  out.push_back(make_impl(gt_x3, make_gt(t, Pa)));
  // With equal points the second tangent is the first again, and neither branch below applies, as
  // a secant needs two points.
  if (a != b) {
    const Term_* Pb = make_tangent_plane(t, b, b);
    const Term_* lt_x4 = make_lt(x, B);
    out.push_back(make_impl(lt_x4, make_gt(t, Pb)));
    const Term_* gt_x4 = make_gt(x, B);
    out.push_back(make_impl(gt_x4, make_gt(t, Pb)));
  }
  if (a < b) {
    const Term_* gt_x5 = make_gt(x, A);
    const Term_* both_x5 = m->make_and(gt_x5, make_lt(x, B));
    // For a square, T is the secant through a and b, and x*x - T = (x - a) * (x - b) is negative
    // exactly between them, so an equivalence holds. For a = 1 and b = 3, T is 4x - 3; at x = 2
    // the square is 4 and T is 5.
    out.push_back(m->make_iff(both_x5, make_lt(t, T)));
  } else if (b < a) {
    const Term_* lt_x5 = make_lt(x, A);
    const Term_* both_x6 = m->make_and(lt_x5, make_gt(x, B));
    out.push_back(m->make_iff(both_x6, make_lt(t, T)));
  }
  return out;
}

// Compares t1 = c * u1 with t2 = c * u2, given the order of u1 and u2. A non-negative c keeps the
// order and a non-positive c reverses it: for c = -2, u1 = 1 and u2 = 3 the products are -2 and
// -6. The strict forms need c to be non-zero, since c = 0 makes both products 0.
void MultAxioms::common_factor(Lemmas& out, const Term_* t1, const Term_* t2, const Term_* c, const Term_* u1,
                               const Term_* u2) {
  TermManager* m = term_manager;
  const Term_* zero = make_num(QNumber(0L));
  const Term_* le_u1 = make_leq(u1, u2);
  const Term_* both_u1 = m->make_and(le_u1, make_geq(c, zero));
  out.push_back(make_impl(both_u1, make_leq(t1, t2)));
  const Term_* le_u1_2 = make_leq(u1, u2);
  const Term_* both_u1_2 = m->make_and(le_u1_2, make_leq(c, zero));
  out.push_back(make_impl(both_u1_2, make_geq(t1, t2)));
  const Term_* lt_u1 = make_lt(u1, u2);
  const Term_* both_u1_3 = m->make_and(lt_u1, make_gt(c, zero));
  out.push_back(make_impl(both_u1_3, make_lt(t1, t2)));
  const Term_* lt_u1_2 = make_lt(u1, u2);
  const Term_* both_u1_4 = m->make_and(lt_u1_2, make_lt(c, zero));
  out.push_back(make_impl(both_u1_4, make_gt(t1, t2)));
}

// Compares products with no common factor by absolute value: t1 pairs a1 with b1, t2 pairs a2 with
// b2. If neither factor grows in size from t2 to t1, the product does not either. The callers
// choose which factor of t2 is set against which factor of t1.
void MultAxioms::abs_pairs(Lemmas& out, const Term_* t1, const Term_* t2, const Term_* a1, const Term_* a2,
                           const Term_* b1, const Term_* b2) {
  TermManager* m = term_manager;
  const Term_* at1 = make_abs(t1);
  const Term_* at2 = make_abs(t2);
  const Term_* abs_a1 = make_abs(a1);
  const Term_* le_a = make_leq(abs_a1, make_abs(a2));
  const Term_* abs_b1 = make_abs(b1);
  const Term_* le_b = make_leq(abs_b1, make_abs(b2));
  const Term_* abs_a1_2 = make_abs(a1);
  const Term_* lt_a = make_lt(abs_a1_2, make_abs(a2));
  const Term_* abs_b1_2 = make_abs(b1);
  const Term_* lt_b = make_lt(abs_b1_2, make_abs(b2));
  const Term_* both_le_a = m->make_and(le_a, le_b);
  out.push_back(make_impl(both_le_a, make_leq(at1, at2)));
  const Term_* both_lt_a2 = m->make_and(lt_a, le_b);
  const Term_* neq0_b1 = neq0(b1);
  // One strictly smaller factor makes the product strictly smaller only if the other factor is not
  // zero. With a1 = 1, a2 = 2 and b1 = b2 = 0 both products are 0.
  const Term_* both_lt_a = m->make_and(both_lt_a2, m->make_and(neq0_b1, neq0(b2)));
  out.push_back(make_impl(both_lt_a, make_lt(at1, at2)));
  const Term_* both_lt_b2 = m->make_and(lt_b, le_a);
  const Term_* neq0_a1 = neq0(a1);
  const Term_* both_lt_b = m->make_and(both_lt_b2, m->make_and(neq0_a1, neq0(a2)));
  out.push_back(make_impl(both_lt_b, make_lt(at1, at2)));
}

// Relates two products through the order of their factors. Two squares get an equivalence on
// absolute values. Otherwise both ways of pairing the factors are tried, each using the stronger
// signed lemmas when the paired terms share a factor. Factors are compared as term pointers, and a
// product paired with itself yields nothing.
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
    const Term_* le_ax1 = make_leq(ax1, ax2);
    const Term_* abs_t1 = make_abs(t1);
    out.push_back(m->make_iff(le_ax1, make_leq(abs_t1, make_abs(t2))));
    const Term_* lt_ax1 = make_lt(ax1, ax2);
    const Term_* abs_t1_2 = make_abs(t1);
    out.push_back(m->make_iff(lt_ax1, make_lt(abs_t1_2, make_abs(t2))));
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
  // Swapping the factors of a square gives the same term, so the lemma would say nothing.
  if (is_square(t)) {
    return {};
  }
  return {make_eq(t, fun_app(t->get_child(1), t->get_child(0)))};
}

FunctionAxioms::Lemmas MultAxioms::make_sign_lemma(const Term_* t) {
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const Term_* neg_x = neg(x);
  // Negating both factors keeps the product and negating one flips its sign. The lemmas refer to
  // further applications of the abstract product, over the negated factors.
  return {make_eq(t, fun_app(neg_x, neg(y))), make_eq(t, neg(fun_app(neg(x), y))), make_eq(t, neg(fun_app(x, neg(y))))};
}

FunctionAxioms::Lemmas MultAxioms::make_zero_lemma(const Term_* t) {
  TermManager* m = term_manager;
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const Term_* zero = make_num(QNumber(0L));
  const Term_* x0 = make_eq(x, zero);
  const Term_* y0 = make_eq(y, zero);
  // These two equations fix the product at a zero factor; the equality of x or y with zero carries
  // over to t because a function gives equal results on equal arguments.
  Lemmas out = {make_eq(fun_app(zero, y), zero), make_eq(fun_app(x, zero), zero)};
  // A square needs only one factor tested and cannot be negative, so positive means x is on either
  // side of zero.
  if (x == y) {
    out.push_back(make_impl(make_eq(t, zero), x0));
    const Term_* gt_t = make_gt(t, zero);
    const Term_* gt_x = make_gt(x, zero);
    out.push_back(m->make_iff(gt_t, m->make_or(gt_x, make_lt(x, zero))));
    return out;
  }
  const Term_* eq_t = make_eq(t, zero);
  out.push_back(make_impl(eq_t, m->make_or(x0, y0)));
  const Term_* gt_t2 = make_gt(t, zero);
  const Term_* gt_x2 = make_gt(x, zero);
  const Term_* both_x = m->make_and(gt_x2, make_gt(y, zero));
  const Term_* lt_x = make_lt(x, zero);
  // Positive exactly when both factors have the same strict sign; the last lemma covers opposite
  // signs. Together they also force t to 0 when a factor is 0, as t is then neither positive nor
  // negative.
  out.push_back(m->make_iff(gt_t2, m->make_or(both_x, m->make_and(lt_x, make_lt(y, zero)))));
  const Term_* lt_t = make_lt(t, zero);
  const Term_* gt_x3 = make_gt(x, zero);
  const Term_* both_x2 = m->make_and(gt_x3, make_lt(y, zero));
  const Term_* lt_x2 = make_lt(x, zero);
  out.push_back(m->make_iff(lt_t, m->make_or(both_x2, m->make_and(lt_x2, make_gt(y, zero)))));
  return out;
}

FunctionAxioms::Lemmas MultAxioms::make_neutral_lemma(const Term_* t) {
  TermManager* m = term_manager;
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  const Term_* zero = make_num(QNumber(0L));
  const Term_* one = make_num(QNumber(1L));
  const Term_* eq_t_y = make_eq(t, y);
  const Term_* eq_x_one = make_eq(x, one);
  // x * y = y means (x - 1) * y = 0, hence the second case y = 0 beside x = 1. For a square the
  // mirrored lemma below would repeat this one.
  Lemmas out = {m->make_iff(eq_t_y, m->make_or(eq_x_one, make_eq(y, zero)))};
  if (x != y) {
    const Term_* eq_t = make_eq(t, x);
    const Term_* eq_y = make_eq(y, one);
    out.push_back(m->make_iff(eq_t, m->make_or(eq_y, make_eq(x, zero))));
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
  const Term_* ge_at_ay = make_geq(at, ay);
  const Term_* ge_ax_one = make_geq(ax, one);
  // The size of x decides whether multiplying by it grows or shrinks y. With x = 1/2 and y = 6 the
  // product 3 is smaller in size than y. When y = 0 both sides are 0 whatever x is, so that case
  // is listed in both equivalences.
  const Term_* iff_ge = m->make_iff(ge_at_ay, m->make_or(ge_ax_one, make_eq(y, zero)));
  const Term_* le_at_ay = make_leq(at, ay);
  const Term_* le_ax_one = make_leq(ax, one);
  Lemmas out = {iff_ge, m->make_iff(le_at_ay, m->make_or(le_ax_one, make_eq(y, zero)))};
  if (x != y) {
    const Term_* ge_ax = make_geq(at, ax);
    const Term_* ge_ay = make_geq(ay, one);
    out.push_back(m->make_iff(ge_ax, m->make_or(ge_ay, make_eq(x, zero))));
    const Term_* le_ax = make_leq(at, ax);
    const Term_* le_ay = make_leq(ay, one);
    out.push_back(m->make_iff(le_ax, m->make_or(le_ay, make_eq(x, zero))));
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
    const Term_* eq_x = make_eq(x, zero);
    // Here and below make_eq joins two Boolean terms, so each lemma is an equivalence: e^x is 1
    // only at x = 0 and below 1 only for negative x.
    out.push_back(make_eq(eq_x, make_eq(t, one)));
    const Term_* lt_x = make_lt(x, zero);
    out.push_back(make_eq(lt_x, make_lt(t, one)));
    // e^x lies above its tangent at 0, touching it only there.
    const Term_* neg_x = m->make_not(make_eq(x, zero));
    out.push_back(make_eq(neg_x, make_gt(t, m->make_plus(x, one))));
  }
  return out;
}

FunctionAxioms::Lemmas ExpAxioms::make_monotone_lemma(const Term_* t1, const Term_* t2) {
  const Term_* lt_args = make_lt(t1->get_child(0), t2->get_child(0));
  // The exponential is strictly increasing, so the order of the arguments and that of the values
  // imply each other.
  return {make_eq(lt_args, make_lt(t1, t2))};
}

FunctionAxioms::Lemmas ExpAxioms::make_tangent_lemma(const Term_* t, const QNumber& a, const Bounds& value,
                                                     const Bounds& slope) {
  const Term_* T = make_tangent(t, a, value.first, slope.first);
  // This is the line's value at x = 0. For a = 0 with both lower bounds equal to 1 it is 1, and a
  // strict comparison would fail at x = 0, where e^0 = 1.
  const QNumber c = value.first - slope.first * a;
  // The exact tangent at 0 (1 + x) touches the curve; any other line
  // built from lower bounds lies strictly below it.
  return {c == 1 ? make_geq(t, T) : make_gt(t, T)};
}

// The exponential is convex, so between two points it stays below the chord through them; upper
// bounds of the end values can only raise that chord. With a = 0, b = 1 and upper bounds 1 and 3
// the chord is 2x + 1, which is 2 at x = 1/2, where the curve is about 1.65. Equal points make
// make_secant throw.
FunctionAxioms::Lemmas ExpAxioms::make_secant_lemma(const Term_* t, const QNumber& a, const Bounds& value_a,
                                                    const QNumber& b, const Bounds& value_b) {
  TermManager* m = term_manager;
  const Term_* x = t->get_child(0);
  const QNumber& lo = a < b ? a : b;
  const QNumber& hi = a < b ? b : a;
  // An end at 0 is left out because e^0 = 1 is rational: its bound can be exact, and then chord
  // and curve meet there. At any other rational point the value is irrational, so a rational upper
  // bound lies strictly above it.
  const Term_* lower = lo == 0 ? make_gt(x, make_num(lo)) : make_geq(x, make_num(lo));
  const Term_* upper = hi == 0 ? make_lt(x, make_num(hi)) : make_leq(x, make_num(hi));
  const Term_* S = make_secant(t, a, value_a.second, b, value_b.second);
  const Term_* neg_lower = m->make_not(m->make_and(lower, upper));
  return {m->make_or(neg_lower, make_lt(t, S))};
}

// ---------------------------------------------------------------------------
// Pi

FunctionAxioms::Lemmas PiAxioms::make_initial_axioms(const Term_* p) {
  // The starting interval: 355/113 is just above pi and 333/106 just below. Both comparisons can
  // be strict because pi is irrational.
  return {make_lt(p, make_num(QNumber(355, 113))), make_gt(p, make_num(QNumber(333, 106)))};
}

FunctionAxioms::Lemmas PiAxioms::make_bounds(const Term_* p, const Bounds& bounds) {
  const Term_* gt_p = make_gt(p, make_num(bounds.first));
  // Both bounds are strict and joined into a single lemma; the pair is given as lower bound, then
  // upper bound.
  return {term_manager->make_and(gt_p, make_lt(p, make_num(bounds.second)))};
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
    const Term_* fun_app2 = fun_app(make_num(QNumber(0L)));
    out.push_back(make_eq(fun_app2, make_num(QNumber(0L))));
  }
  return out;
}

// Lemmas for a sine whose argument a lies in [-pi, pi), the range that make_shift_invariant sets
// for its shifted variable. Several are false elsewhere: at a = pi the sine is 0 although a > 0,
// against the first phase lemma.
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
    const Term_* gt_a = make_gt(a, zero);
    out.push_back(make_eq(gt_a, make_gt(t, zero)));
    const Term_* gt_a2 = make_gt(a, minus_pi);
    const Term_* both_a = m->make_and(gt_a2, make_lt(a, zero));
    out.push_back(make_eq(both_a, make_lt(t, zero)));
  }
  if (zero_axioms) {
    const Term_* gt_a3 = make_gt(a, zero);
    // For any a > 0 the sine is below its argument, and for any a < 0 above it, so the line
    // through the origin separates the two sides.
    out.push_back(make_eq(gt_a3, make_lt(t, a)));
    const Term_* lt_a = make_lt(a, zero);
    out.push_back(make_eq(lt_a, make_gt(t, a)));
  }
  if (pi_axioms_flag) {
    // The falling lines through (pi, 0) and (-pi, 0) bound the sine. The second touches it at a =
    // -pi, where both are 0, hence the equivalence with a > -pi.
    out.push_back(make_lt(t, m->make_plus(minus_a, P)));
    const Term_* gt_a4 = make_gt(a, minus_pi);
    out.push_back(make_eq(gt_a4, make_gt(t, m->make_plus(minus_a, minus_pi))));
  }
  if (significant_value_axioms) {
    auto at = [&](const QNumber& c) { return make_eq(a, times(c, P)); };
    const Term_* eq_t = make_eq(t, zero);
    const Term_* eq_a = make_eq(a, zero);
    // In [-pi, pi) the sine is 0 only at 0 and -pi. The point pi is not listed because the range
    // excludes it.
    out.push_back(make_eq(eq_t, m->make_or(eq_a, make_eq(a, minus_pi))));
    const Term_* eq_t2 = make_eq(t, make_num(QNumber(1L)));
    out.push_back(make_eq(eq_t2, at(QNumber(1, 2))));
    const Term_* eq_t3 = make_eq(t, make_num(QNumber(-1L)));
    out.push_back(make_eq(eq_t3, make_eq(a, times(QNumber(-1L), times(QNumber(1, 2), P)))));
    const Term_* eq_t4 = make_eq(t, make_num(QNumber(1, 2)));
    const Term_* at_sixth = at(QNumber(1, 6));
    // The value 1/2 is reached twice in the period, on the rising and on the falling side of pi/2;
    // -1/2 mirrors this below zero.
    out.push_back(make_eq(eq_t4, m->make_or(at_sixth, at(QNumber(5, 6)))));
    const Term_* eq_t5 = make_eq(t, make_num(QNumber(-1, 2)));
    const Term_* at_minus_sixth = at(QNumber(-1, 6));
    out.push_back(make_eq(eq_t5, m->make_or(at_minus_sixth, at(QNumber(-5, 6)))));
  }
  return out;
}

// Links a sine s over any argument x to a sine s2 over a variable v in [-pi, pi): both have the
// same value, and v is x itself when x is already in that range. For other x, make_shift_lemma
// supplies the distance.
FunctionAxioms::Lemmas SinAxioms::make_shift_invariant(const Term_* s, const Term_* s2) {
  TermManager* m = term_manager;
  const Term_* x = s->get_child(0);
  const Term_* v = s2->get_child(0);
  const Term_* P = pi();
  const Term_* minus_pi = times(QNumber(-1L), P);
  const Term_* ge_v = make_geq(v, minus_pi);
  const Term_* lt_v = make_lt(v, P);
  const Term_* eq_s = make_eq(s, s2);
  const Term_* lt_x = make_lt(x, P);
  const Term_* both_x = m->make_and(lt_x, make_geq(x, minus_pi));
  return {ge_v, lt_v, eq_s, make_impl(both_x, make_eq(x, v))};
}

FunctionAxioms::Lemmas SinAxioms::make_shift_lemma(const Term_* s, const Term_* s2, const QNumber& n) {
  TermManager* m = term_manager;
  const Term_* x = s->get_child(0);
  const Term_* v = s2->get_child(0);
  const Term_* P = pi();
  // Period n covers [(2n - 1) * pi, (2n + 1) * pi), and v is x moved back by n full turns. For n =
  // 1, x from pi up to 3 * pi gives v = x - 2 * pi; for n = 0 it gives v = x.
  const QNumber two_n = QNumber(2L) * n;
  const Term_* ge_x = make_geq(x, times(two_n - QNumber(1L), P));
  const Term_* in_period = m->make_and(ge_x, make_lt(x, times(two_n + QNumber(1L), P)));
  return {make_impl(in_period, make_eq(v, m->make_plus(x, times(-two_n, P))))};
}

FunctionAxioms::Lemmas SinAxioms::make_tangent_lemma(const Term_* t, const QNumber& c, const Bounds& value,
                                                     const Bounds& slope) {
  const Term_* a = t->get_child(0);
  const Term_* zero = make_num(QNumber(0L));
  // At 0 the tangent is the argument itself, known exactly, so the bounds passed in are not used.
  if (c == 0) {
    const Term_* eq_zero = make_eq(fun_app(zero), zero);
    const Term_* gt_a = make_gt(a, zero);
    const Term_* eq_gt_a = make_eq(gt_a, make_lt(t, a));
    const Term_* lt_a = make_lt(a, zero);
    return {eq_zero, eq_gt_a, make_eq(lt_a, make_gt(t, a))};
  }
  // Concave on (0, pi): a tangent through the upper bound lies above; convex
  // on (-pi, 0): one through the lower bound lies below. A falling line
  // stays on the safe side over the whole period.
  const QNumber& dhi = slope.second;
  if (c > 0) {
    const Term_* L = make_tangent(t, c, value.second, dhi);
    // A rising line needs the guard a > 0, because it falls below the sine on the negative side.
    // For c = 1 the line is about 0.84 + 0.54 * (a - 1), which at a = -3 is -1.32, while the sine
    // there is about -0.14.
    if (dhi >= 0) {
      const Term_* gt_a = make_gt(a, zero);
      return {make_impl(gt_a, make_lt(t, L))};
    }
    return {make_lt(t, L)};
  }
  const Term_* L = make_tangent(t, c, value.first, dhi);
  // The mirror case: a rising line from a negative point climbs above the sine for positive a, so
  // the lemma is limited to a < 0.
  if (dhi >= 0) {
    const Term_* lt_a = make_lt(a, zero);
    return {make_impl(lt_a, make_gt(t, L))};
  }
  return {make_gt(t, L)};
}

FunctionAxioms::Lemmas SinAxioms::make_secant_lemma(const Term_* t, const QNumber& c, const Bounds& value_c,
                                                    const QNumber& d, const Bounds& value_d) {
  TermManager* m = term_manager;
  const Term_* a = t->get_child(0);
  const QNumber& l = c < d ? c : d;
  const QNumber& u = c < d ? d : c;
  // As for the exponential, an end at 0 is left out, since sin(0) = 0 can be met exactly by its
  // bound.
  const Term_* pl = l == 0 ? make_gt(a, make_num(l)) : make_geq(a, make_num(l));
  const Term_* pu = u == 0 ? make_lt(a, make_num(u)) : make_leq(a, make_num(u));
  const Term_* P = m->make_and(pl, pu);
  // On the concave side the chord lies below the curve, and lower bounds of the end values keep it
  // there. With c = 0, d = 1 and lower bounds 0 and 4/5 the chord at 1/2 is 0.4, while the sine is
  // about 0.48. The convex side uses upper bounds and the opposite comparison.
  if (c >= 0 && d >= 0) {
    return {make_impl(P, make_gt(t, make_secant(t, c, value_c.first, d, value_d.first)))};
  }
  if (c <= 0 && d <= 0) {
    return {make_impl(P, make_lt(t, make_secant(t, c, value_c.second, d, value_d.second)))};
  }
  // Points on both sides of 0 yield no lemma: the curve changes from convex to concave there, so
  // neither argument covers the whole interval.
  return {};
}

// Compares two sines whose arguments lie in the same monotone stretch of [-pi, pi): zone -1 falls
// from -pi to -pi/2, zone 0 rises up to pi/2 and zone 1 falls from there. The caller picks the
// zone, but the range is part of each lemma's premise, so arguments outside it are left
// unconstrained.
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
    const Term_* both_P = m->make_and(make_leq(times(QNumber(-1L), P), a1), between);
    const Term_* range = m->make_and(both_P, make_leq(a2, times(QNumber(-1, 2), P)));
    return {make_impl(range, make_gt(t1, t2))};
  }
  if (zone == 0) {
    const Term_* both_P2 = m->make_and(make_leq(times(QNumber(-1, 2), P), a1), between);
    const Term_* range = m->make_and(both_P2, make_leq(a2, times(QNumber(1, 2), P)));
    return {make_impl(range, make_lt(t1, t2))};
  }
  // Only zone 1 is left here. The premise sets no upper limit on a2, so the lemma counts on
  // arguments staying below pi, as make_shift_invariant requires of v.
  const Term_* both_P3 = m->make_and(make_leq(times(QNumber(1, 2), P), a1), between);
  return {make_impl(both_P3, make_gt(t1, t2))};
}

// Computes the period number n that make_shift_lemma takes, with p in the place of pi: the n for
// which (2n - 1) * p <= x < (2n + 1) * p.
QNumber sin_shift(const QNumber& x, const QNumber& p) {
  if (p <= 0) {
    // The period count divides by the period: a pi value that is not
    // positive has none.
    throw Prover::error("Linearization refinement failure: sin_shift needs a positive pi, got " + p.to_str(), -1);
  }
  const QNumber q = QNumber(2L) * p;
  const QNumber s = x + p;
  // Adding p first centres period 0 on zero. For x = 7 and p = 22/7, s is 71/7 and q is 44/7, so r
  // = 71/44 and n = 1. For x = -4 and p = 3, r is -1/6, and rounding down rather than towards zero
  // gives the correct period -1.
  const QNumber r = s * q.inv();
  return r.floor();
}

}  // namespace zolt::ic3
