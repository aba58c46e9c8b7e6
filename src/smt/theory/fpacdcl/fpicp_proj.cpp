// The projections of the propagation engine: each narrows one interval from
// the intervals of the other terms of an operation or a predicate, moving
// bounds inward only and rounding every computed bound outward, so that no
// value the operation or predicate admits is ever dropped.

#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicp.h"

namespace zolt::fp {

namespace {

using RM = IEEEFloat::rounding_mode;

// The packed order tells the two zeros apart, with -0 below +0, so an interval can end at either
// zero. Interval ends are compared through plt and peq because a numeric comparison would call the
// zeros equal and miss a bound that moves from one to the other.
bool plt(const IEEEFloat& a, const IEEEFloat& b) { return IEEEFloat::Packed(a) < IEEEFloat::Packed(b); }
bool peq(const IEEEFloat& a, const IEEEFloat& b) { return IEEEFloat::Packed(a) == IEEEFloat::Packed(b); }

// An undefined answer stays undefined. Subtraction uses this to flip the sign of Y, so that x - y
// goes through the same infinity cases as x + (-y).
lbool lnot(lbool v) {
  if (v == l_True) {
    return l_False;
  }
  return v == l_False ? l_True : l_Undef;
}

// Two undefined answers count as equal.
bool same(lbool a, lbool b) { return (a == l_Undef && b == l_Undef) || (a != l_Undef && a == b); }

IEEEFloat with_mode(const IEEEFloat& v, RM rm) {
  IEEEFloat r = v;
  r.set_rounding_mode(rm);
  return r;
}

void apply(IEEEFloat& l, FpIcp::operation op, const IEEEFloat& r) {
  switch (op) {
    case FpIcp::OP_ADD:
      l += r;
      break;
    case FpIcp::OP_SUB:
      l -= r;
      break;
    case FpIcp::OP_MUL:
      l *= r;
      break;
    case FpIcp::OP_DIV:
      l /= r;
      break;
  }
}

// The rounding mode is put on the left operand because apply builds the result in that operand.
// Both operands are taken by reference and left unchanged, so interval ends can be passed in
// directly.
IEEEFloat calc(const IEEEFloat& a, FpIcp::operation op, const IEEEFloat& b, RM rm) {
  IEEEFloat r = with_mode(a, rm);
  apply(r, op, b);
  return r;
}

// NaN, the infinities and the zeros exist exactly in each format, so the rounding mode given here
// does not affect the value.
IEEEFloat special(IEEEFloat::format f, FpIcp::specialval s) {
  IEEEFloat v(f, IEEEFloat::ROUND_EVEN);
  switch (s) {
    case FpIcp::SPECIAL_NAN:
      v.self_nan();
      break;
    case FpIcp::SPECIAL_PLUS_INF:
      v.self_inf(false);
      break;
    case FpIcp::SPECIAL_MINUS_INF:
      v.self_inf(true);
      break;
    case FpIcp::SPECIAL_PLUS_ZERO:
      v.self_zero(false);
      break;
    case FpIcp::SPECIAL_MINUS_ZERO:
      v.self_zero(true);
      break;
  }
  return v;
}

FpIcp::specialval inf_of(bool negative) { return negative ? FpIcp::SPECIAL_MINUS_INF : FpIcp::SPECIAL_PLUS_INF; }
FpIcp::specialval zero_of(bool negative) { return negative ? FpIcp::SPECIAL_MINUS_ZERO : FpIcp::SPECIAL_PLUS_ZERO; }

// The smallest positive subnormal, the smallest positive normal and the
// largest finite value of a format.
IEEEFloat min_sub(IEEEFloat::format f) {
  IEEEFloat v(f, IEEEFloat::ROUND_EVEN);
  // This relies on a fresh value being +0: one step up from there in packed order is the smallest
  // subnormal.
  v.packed_next(true);
  return v;
}

IEEEFloat min_normal(IEEEFloat::format f) {
  IEEEFloat v = IEEEFloat::max_subnormal_value(f);
  v.packed_next(true);
  return v;
}

IEEEFloat neg_of(IEEEFloat v) {
  v.self_neg();
  return v;
}

// Signs are ignored, so the two ends of [-0, +0] pass although that interval is not a singleton.
bool both_zero(const IEEEFloat& a, const IEEEFloat& b) { return a.is_zero() && b.is_zero(); }

}  // namespace

// The arguments are the low and high end of one interval, in that order. Differing signs mean that
// it spans zero: [-2, 3] and [-0, +0] count, [0, 4] counts through its end, and [1, 5] does not.
bool FpIcp::contains_zero(const IEEEFloat& a, const IEEEFloat& b) {
  return a.get_sign() != b.get_sign() || a.is_zero() || b.is_zero();
}

IEEEFloat FpIcp::get_min(const IEEEFloat& a, const IEEEFloat& b) { return plt(a, b) ? a : b; }

IEEEFloat FpIcp::get_max(const IEEEFloat& a, const IEEEFloat& b) { return plt(b, a) ? a : b; }

// A term that may or may not be NaN answers l_False here, so l_False does not prove that NaN is
// excluded. The projections read get_nan directly when they need the three-way answer.
lbool FpIcp::is_nan(const FpValueInterval& i) { return i.get_nan() == l_True ? l_True : l_False; }

// l_True means negative. The sign is known only when NaN is excluded and both ends agree, so [-0,
// +0] is undefined although it holds nothing but zeros.
lbool FpIcp::get_sign(const FpValueInterval& i) {
  if (i.get_nan() != l_False) {
    return l_Undef;
  }
  if (i.low().get_sign() != i.high().get_sign()) {
    return l_Undef;
  }
  return i.low().get_sign() ? l_True : l_False;
}

// Infinities can sit only at the ends of an interval, so looking at the ends is enough. The answer
// is l_True just for a single infinite value; [1, +inf] is undefined and [1, 5] is l_False.
lbool FpIcp::is_inf(const FpValueInterval& i) {
  if (peq(i.low(), i.high())) {
    return i.low().is_inf() ? l_True : l_False;
  }
  if (i.low().is_nan() || i.low().is_inf() || i.high().is_inf()) {
    return l_Undef;
  }
  return l_False;
}

// Forces t to one special value. As in the other projections and helpers, the result is the term
// whose interval changed, or null when nothing did, and an emptied interval counts as a change.
const Term_* FpIcp::check_set_special(const Term_* t, specialval s) {
  const FpValueInterval& T = domain(t);
  const IEEEFloat v = special(T.low().get_format(), s);
  if (!plt(v, T.low()) && !plt(T.high(), v)) {
    // The value lies inside T, so a singleton T already equals it. Returning t here would report
    // progress where there is none.
    if (T.singleton()) {
      return nullptr;
    }
    set_lower(t, v);
    set_upper(t, v);
    return t;
  }
  // The operation can give no other value than v, and T excludes it, so the intervals contradict
  // each other.
  set_empty(t);
  return t;
}

// Evaluates the operation once both operands are single values. With x = 2, y = 3 and OP_ADD the
// result is 5: a term interval [0, 10] becomes [5, 5] if fix is set, while [6, 10] empties the
// target. The direct projections pass fix with the term itself as target; the inverse ones pass
// false, because v is a value of the term and not of an operand.
const Term_* FpIcp::check_op_conflict(operation op, const Term_* target, const ProjData& d, bool fix) {
  const FpValueInterval& X = domain(d.x);
  const FpValueInterval& Y = domain(d.y);
  if (!X.initialized() || !Y.initialized() || !X.singleton() || !Y.singleton()) {
    return nullptr;
  }
  const RM rl = get_rounding(d.rm, true), ru = get_rounding(d.rm, false);
  // Two different modes mean that the rounding is not settled, so one pair of operands could still
  // round to two different results and proves nothing.
  if (rl != ru) {
    return nullptr;
  }
  const IEEEFloat v = calc(X.low(), op, Y.low(), rl);
  const FpValueInterval& T = domain(d.term);
  if (!plt(v, T.low()) && !plt(T.high(), v)) {
    if (fix && !T.singleton()) {
      set_lower(target, v);
      set_upper(target, v);
      return target;
    }
    return nullptr;
  }
  set_empty(target);
  return target;
}

// The same plan as check_op_conflict for a conversion with its one operand: evaluate, compare with
// the interval of the term, then pin it or empty the target.
const Term_* FpIcp::check_cast_conflict(const Term_* target, const ProjData& d, bool fix) {
  const FpValueInterval& X = domain(d.x);
  if (!X.initialized() || !X.singleton()) {
    return nullptr;
  }
  const RM rl = get_rounding(d.rm, true), ru = get_rounding(d.rm, false);
  if (rl != ru) {
    return nullptr;
  }
  const FpValueInterval& T = domain(d.term);
  // The mode has to be in place before set_format, as the change of format is the step that
  // rounds.
  IEEEFloat v = with_mode(X.low(), rl);
  v.set_format(T.low().get_format());
  if (!plt(v, T.low()) && !plt(T.high(), v)) {
    if (fix && !T.singleton()) {
      set_lower(target, v);
      set_upper(target, v);
      return target;
    }
    return nullptr;
  }
  set_empty(target);
  return target;
}

// Negation is exact, so unlike the other two checks this one needs no rounding mode and can decide
// as soon as x is a single value.
const Term_* FpIcp::check_neg_conflict(const Term_* target, const ProjData& d, bool fix) {
  const FpValueInterval& X = domain(d.x);
  if (!X.initialized() || !X.singleton()) {
    return nullptr;
  }
  const IEEEFloat v = neg_of(X.low());
  const FpValueInterval& T = domain(d.term);
  if (!plt(v, T.low()) && !plt(T.high(), v)) {
    if (fix && !T.singleton()) {
      set_lower(target, v);
      set_upper(target, v);
      return target;
    }
    return nullptr;
  }
  set_empty(target);
  return target;
}

// Computes one bound of an operand from an end of the result and an end of the other operand. The
// flag first says which argument is the result's end, the one to be moved; lo_side says whether it
// is the low end, which moves down, or the high end, which moves up. With three significant bits,
// x + y >= 4 and y = 1: the neighbour below 4 is 3.5, 3.5 - 1 = 2.5 is exact and excluded, so x
// starts at 3.
IEEEFloat FpIcp::theta_round(operation op, bool lo_side, const IEEEFloat& a, const IEEEFloat& b, bool first) {
  IEEEFloat m = first ? a : b;
  // A zero operand makes a sum exact. Products and quotients of non-zero
  // values may still underflow to a zero bound, so they take the general
  // path below.
  if ((op == OP_ADD || op == OP_SUB) && (a.is_zero() || b.is_zero())) {
    // The bound is used without moving the result's end. Stepping to its neighbour here would only
    // loosen the interval.
    return first ? calc(m, op, b, lo_side ? IEEEFloat::ROUND_PLUS_INF : IEEEFloat::ROUND_MINUS_INF)
                 : calc(a, op, m, lo_side ? IEEEFloat::ROUND_PLUS_INF : IEEEFloat::ROUND_MINUS_INF);
  }
  // The result bound moves one value outward: whatever rounds onto the
  // bound lies strictly beyond its outer neighbour.
  m.next_representable(!lo_side);
  // The same value is computed rounded up and rounded down. If the two agree the quotient, product
  // or sum was exact; if not, the true bound lies strictly between two neighbouring values.
  IEEEFloat r0 = first ? calc(m, op, b, IEEEFloat::ROUND_PLUS_INF) : calc(a, op, m, IEEEFloat::ROUND_PLUS_INF);
  IEEEFloat r1 = first ? calc(m, op, b, IEEEFloat::ROUND_MINUS_INF) : calc(a, op, m, IEEEFloat::ROUND_MINUS_INF);
  if (peq(r0, r1)) {
    // Exact: the bound itself is excluded, so step past it.
    if (!r0.is_inf() && !r0.is_nan()) {
      if (lo_side) {
        r0.increment(true);
      } else {
        r0.decrement(true);
      }
    }
    return r0;
  }
  // The operand lies strictly beyond the inexact bound and is itself representable, so where
  // lo_side yields a lower bound the value rounded up is still admitted, and the mirrored case
  // takes the value rounded down.
  return lo_side ? r0 : r1;
}

// ---- direct projections ------------------------------------------------

const Term_* FpIcp::add_sub_direct(const ProjData& d, bool sub) {
  // The special cases come first, in an order that matters: NaN operands, then infinities, and
  // last the bounds from the interval ends. The later steps count on NaN operands having been
  // ruled out.
  const Term_* t = d.term;
  const operation op = sub ? OP_SUB : OP_ADD;
  // A result known to be NaN has no bounds left to narrow, so all that remains is to compare it
  // with the operands once they are single values.
  if (domain(t).get_nan() == l_True) {
    return check_op_conflict(op, t, d, true);
  }
  const FpValueInterval& X = domain(d.x);
  const FpValueInterval& Y = domain(d.y);
  const lbool nx = X.get_nan(), ny = Y.get_nan();
  if (nx == l_True || ny == l_True) {
    set_nan(t, true);
    return t;
  }
  // An operand that may be NaN leaves the result open between NaN and a number, so no bound can be
  // drawn yet.
  if (nx == l_Undef || ny == l_Undef) {
    return nullptr;
  }
  const lbool ix = is_inf(X), iy = is_inf(Y), sx = get_sign(X);
  // For a subtraction sy is the sign of -y, which lets the tests below speak of a sum in both
  // cases.
  const lbool sy = sub ? lnot(get_sign(Y)) : get_sign(Y);
  if (ix == l_True) {
    if (iy == l_True) {
      // Infinities of equal sign add up to that infinity, while opposite ones give NaN: +inf +
      // -inf, or +inf - +inf.
      return check_set_special(t, same(sx, sy) ? inf_of(sx == l_True) : SPECIAL_NAN);
    }
    // If Y may be infinite, the sum is settled only when that infinity would have the same sign.
    // Otherwise NaN is still possible and the bounds below decide.
    if (iy == l_False || same(sx, sy)) {
      return check_set_special(t, inf_of(sx == l_True));
    }
  } else if (iy == l_True && (ix == l_False || same(sx, sy))) {
    return check_set_special(t, inf_of(sy == l_True));
  }
  // A sum grows with both operands, a difference shrinks as y grows, so the subtraction takes the
  // opposite end of Y. For [1, 2] - [3, 5] the bounds are 1 - 5 = -4 and 2 - 3 = -1.
  const IEEEFloat lower = calc(X.low(), op, sub ? Y.high() : Y.low(), get_rounding(d.rm, true));
  const IEEEFloat upper = calc(X.high(), op, sub ? Y.low() : Y.high(), get_rounding(d.rm, false));
  bool lower_set = false;
  const FpValueInterval& T = domain(t);
  if (!lower.is_nan() && plt(T.low(), lower)) {
    // A NaN low end in T means that the result may still be NaN, and raising it would drop that.
    // This is allowed only if no pair of opposite infinities can meet: one operand is surely
    // finite, or the signs are known and equal.
    if (!T.low().is_nan() || ix == l_False || iy == l_False || (sx != l_Undef && same(sx, sy))) {
      set_lower(t, lower);
      lower_set = true;
    }
  }
  // The interval is read again through domain, as set_lower may have created a local copy that the
  // earlier reference does not see.
  if (!upper.is_nan() && plt(upper, domain(t).high())) {
    set_upper(t, upper);
    return t;
  }
  // The exact evaluation runs only when neither bound moved, and may then still pin the term or
  // expose a contradiction.
  return lower_set ? t : check_op_conflict(op, t, d, true);
}

const Term_* FpIcp::proj_add_direct(const ProjData& d) { return add_sub_direct(d, false); }

const Term_* FpIcp::proj_sub_direct(const ProjData& d) { return add_sub_direct(d, true); }

const Term_* FpIcp::proj_mul_direct(const ProjData& d) {
  // Handles NaN, infinite and zero operands first, then bounds the product by its four corner
  // products. As with the sum, the later steps rely on both operands being numbers.
  const Term_* t = d.term;
  if (domain(t).get_nan() == l_True) {
    return check_op_conflict(OP_MUL, t, d, true);
  }
  const FpValueInterval& X = domain(d.x);
  const FpValueInterval& Y = domain(d.y);
  const lbool nx = X.get_nan(), ny = Y.get_nan();
  if (nx == l_True || ny == l_True) {
    set_nan(t, true);
    return t;
  }
  if (nx == l_Undef || ny == l_Undef) {
    return nullptr;
  }
  const lbool ix = is_inf(X), iy = is_inf(Y), sx = get_sign(X), sy = get_sign(Y);
  const bool signs = sx != l_Undef && sy != l_Undef;
  // This is meaningful only where both signs are known, since an undefined sign is treated as
  // positive here. Each use below stands under a test that settles both signs.
  const bool negative = (sx == l_True) != (sy == l_True);
  const bool xz = contains_zero(X.low(), X.high()), yz = contains_zero(Y.low(), Y.high());
  if (ix == l_True && iy == l_True) {
    return check_set_special(t, inf_of(negative));
  }
  if (ix == l_True) {
    // Infinity times zero is NaN whatever the signs, so [-0, +0] is enough and the zero need not
    // be a single value.
    if (yz && both_zero(Y.low(), Y.high())) {
      return check_set_special(t, SPECIAL_NAN);
    }
    // Y without zero keeps the product infinite. If Y can be zero or a nonzero number, the result
    // is either NaN or an infinity and falls through to the bounds.
    if (!yz && sy != l_Undef) {
      return check_set_special(t, inf_of(negative));
    }
  } else if (iy == l_True) {
    if (!xz && sx != l_Undef) {
      return check_set_special(t, inf_of(negative));
    }
    if (both_zero(X.low(), X.high())) {
      return check_set_special(t, SPECIAL_NAN);
    }
  }
  // A zero times a surely finite value is a zero, and its sign needs both signs to be known. If
  // the other operand could be infinite, NaN would be possible too.
  if (signs && ((ix == l_False && both_zero(Y.low(), Y.high())) || (iy == l_False && both_zero(X.low(), X.high())))) {
    return check_set_special(t, zero_of(negative));
  }
  const RM rl = get_rounding(d.rm, true), ru = get_rounding(d.rm, false);
  // A product can rise or fall with either operand depending on signs, so the extremes are sought
  // among all four corners. For [-2, 3] * [-5, 4] they are 10, -8, -15 and 12, giving [-15, 12].
  // The two sides are computed separately as they may round differently.
  IEEEFloat lower = calc(X.low(), OP_MUL, Y.low(), rl);
  lower = get_min(lower, calc(X.low(), OP_MUL, Y.high(), rl));
  lower = get_min(lower, calc(X.high(), OP_MUL, Y.low(), rl));
  lower = get_min(lower, calc(X.high(), OP_MUL, Y.high(), rl));
  IEEEFloat upper = calc(X.low(), OP_MUL, Y.low(), ru);
  upper = get_max(upper, calc(X.low(), OP_MUL, Y.high(), ru));
  upper = get_max(upper, calc(X.high(), OP_MUL, Y.low(), ru));
  upper = get_max(upper, calc(X.high(), OP_MUL, Y.high(), ru));
  bool lower_set = false;
  const FpValueInterval& T = domain(t);
  if (!lower.is_nan() && plt(T.low(), lower)) {
    // NaN may leave the result only if no infinity can meet a zero. An undefined answer from
    // is_inf counts as possibly infinite.
    if (!T.low().is_nan() || !((ix != l_False && yz) || (iy != l_False && xz))) {
      set_lower(t, lower);
      lower_set = true;
    }
  }
  if (!upper.is_nan() && plt(upper, domain(t).high())) {
    set_upper(t, upper);
    return t;
  }
  return lower_set ? t : check_op_conflict(OP_MUL, t, d, true);
}

const Term_* FpIcp::proj_div_direct(const ProjData& d) {
  const Term_* t = d.term;
  if (domain(t).get_nan() == l_True) {
    return check_op_conflict(OP_DIV, t, d, true);
  }
  const FpValueInterval& X = domain(d.x);
  const FpValueInterval& Y = domain(d.y);
  const lbool nx = X.get_nan(), ny = Y.get_nan();
  if (nx == l_True || ny == l_True) {
    set_nan(t, true);
    return t;
  }
  if (nx == l_Undef || ny == l_Undef) {
    return nullptr;
  }
  const lbool ix = is_inf(X), iy = is_inf(Y), sx = get_sign(X), sy = get_sign(Y);
  const bool signs = sx != l_Undef && sy != l_Undef;
  const bool negative = (sx == l_True) != (sy == l_True);
  // An infinity over an infinity is NaN whatever the signs, so no sign test is needed.
  if (ix == l_True && iy == l_True) {
    return check_set_special(t, SPECIAL_NAN);
  }
  // An infinity over a possible infinity, or a zero over a possible zero,
  // may give NaN: those cases take the bounds below.
  if (ix == l_True && iy == l_False && sy != l_Undef) {
    return check_set_special(t, inf_of(negative));
  }
  // A finite value over an infinity is zero; both signs matter, as 1 / -inf is -0. The sign of Y
  // is known here because Y is a single infinity.
  if (ix == l_False && iy == l_True && sx != l_Undef) {
    return check_set_special(t, zero_of(negative));
  }
  // Corner quotients bound the result only if the divisor stays away from zero. For [4, 8] / [1,
  // 2] they are 4, 2, 8 and 4, so the result lies in [2, 8]; with zero inside Y the quotient could
  // reach any magnitude.
  if (!contains_zero(Y.low(), Y.high())) {
    if (X.singleton() && X.low().is_zero() && signs) {
      return check_set_special(t, zero_of(negative));
    }
    const RM rl = get_rounding(d.rm, true), ru = get_rounding(d.rm, false);
    IEEEFloat lower = calc(X.low(), OP_DIV, Y.low(), rl);
    lower = get_min(lower, calc(X.low(), OP_DIV, Y.high(), rl));
    lower = get_min(lower, calc(X.high(), OP_DIV, Y.low(), rl));
    lower = get_min(lower, calc(X.high(), OP_DIV, Y.high(), rl));
    IEEEFloat upper = calc(X.low(), OP_DIV, Y.low(), ru);
    upper = get_max(upper, calc(X.low(), OP_DIV, Y.high(), ru));
    upper = get_max(upper, calc(X.high(), OP_DIV, Y.low(), ru));
    upper = get_max(upper, calc(X.high(), OP_DIV, Y.high(), ru));
    bool lower_set = false;
    // Unlike the product this needs no extra test before dropping NaN: with zero out of Y only an
    // infinity over an infinity gives NaN. Both lie at interval ends, so one of the corners is
    // then NaN itself.
    if (!lower.is_nan() && plt(domain(t).low(), lower)) {
      set_lower(t, lower);
      lower_set = true;
    }
    if (!upper.is_nan() && plt(upper, domain(t).high())) {
      set_upper(t, upper);
      return t;
    }
    return lower_set ? t : check_op_conflict(OP_DIV, t, d, true);
  }
  // Y contains zero and is a single value, so it is -0 or +0 and its sign is known.
  if (Y.singleton()) {
    if (both_zero(X.low(), X.high())) {
      return check_set_special(t, SPECIAL_NAN);
    }
    // A nonzero value over a zero is an infinity with the combined sign: 1 / -0 is -inf. A zero
    // inside X would make NaN possible.
    if (signs && !contains_zero(X.low(), X.high())) {
      return check_set_special(t, inf_of(negative));
    }
  }
  // A divisor range with zero in it gives no bounds, so only the evaluation of single values is
  // left.
  return check_op_conflict(OP_DIV, t, d, true);
}

const Term_* FpIcp::neg_narrow(const Term_* target, const Term_* source, const ProjData& d, bool direct) {
  // Serves both directions, since x = -t follows from t = -x. The conflict check still gets the
  // original d, where x is the operand and term the negation, and direct allows it to pin the
  // term.
  if (domain(target).get_nan() == l_True) {
    return check_neg_conflict(target, d, direct);
  }
  const lbool ns = domain(source).get_nan();
  if (ns == l_True) {
    set_nan(target, true);
    return target;
  }
  if (ns == l_Undef) {
    return nullptr;
  }
  // Negation reverses the order, so the ends change places: a source in [1, 3] puts the target in
  // [-3, -1]. No rounding is involved.
  const IEEEFloat lower = neg_of(domain(source).high());
  const IEEEFloat upper = neg_of(domain(source).low());
  bool changed = false;
  if (plt(domain(target).low(), lower)) {
    set_lower(target, lower);
    changed = true;
  }
  if (plt(upper, domain(target).high())) {
    set_upper(target, upper);
    changed = true;
  }
  return changed ? target : check_neg_conflict(target, d, direct);
}

const Term_* FpIcp::proj_neg_direct(const ProjData& d) { return neg_narrow(d.term, d.x, d, true); }

const Term_* FpIcp::proj_neg_inv(const ProjData& d) { return neg_narrow(d.x, d.term, d, false); }

const Term_* FpIcp::proj_cast_direct(const ProjData& d) {
  // The conversion never decreases as x grows, so each end of X gives the matching end of the
  // result. An X that may be NaN does not stop the projection: its other end can still bound the
  // result.
  const Term_* t = d.term;
  if (domain(t).get_nan() == l_True) {
    return check_cast_conflict(t, d, true);
  }
  const FpValueInterval& X = domain(d.x);
  if (X.get_nan() == l_True) {
    set_nan(t, true);
    return t;
  }
  const IEEEFloat::format ft = domain(t).low().get_format();
  // Each end is rounded in the mode for its own side, set before the change of format. An
  // unsettled rounding mode then widens the interval instead of cutting off a possible result.
  IEEEFloat lower = with_mode(X.low(), get_rounding(d.rm, true));
  lower.set_format(ft);
  IEEEFloat upper = with_mode(X.high(), get_rounding(d.rm, false));
  upper.set_format(ft);
  bool changed = false;
  // A conversion gives NaN exactly when its operand is NaN, so an operand that is surely a number
  // settles the question for the result.
  if (domain(t).get_nan() == l_Undef && X.get_nan() == l_False) {
    set_nan(t, false);
    changed = true;
  }
  // A NaN bound says nothing about the numbers in X, so it is skipped and the old end stays.
  if (!lower.is_nan() && plt(domain(t).low(), lower)) {
    set_lower(t, lower);
    changed = true;
  }
  if (!upper.is_nan() && plt(upper, domain(t).high())) {
    set_upper(t, upper);
    changed = true;
  }
  return changed ? t : check_cast_conflict(t, d, true);
}

const Term_* FpIcp::proj_cast_inv(const ProjData& d) {
  // Finds which operands can round into T. The true operand may lie outside the ends of T, so both
  // ends are widened before they are brought into the format of x.
  const Term_* x = d.x;
  if (domain(x).get_nan() == l_True) {
    return check_cast_conflict(x, d, false);
  }
  const FpValueInterval& T = domain(d.term);
  if (T.get_nan() == l_True) {
    set_nan(x, true);
    return x;
  }
  const IEEEFloat::format fx = domain(x).low().get_format();
  // The order matters: first one step down in the format of T, then the change of format rounding
  // down. An x that rounds onto the low end of T lies above its lower neighbour, so this keeps all
  // of them. The step in packed order also goes from +0 to -0, since a negative x does not convert
  // to +0.
  IEEEFloat lower = with_mode(T.low(), IEEEFloat::ROUND_MINUS_INF);
  lower.packed_next(false);
  lower.set_format(fx);
  IEEEFloat upper = with_mode(T.high(), IEEEFloat::ROUND_PLUS_INF);
  upper.packed_next(true);
  upper.set_format(fx);
  bool changed = false;
  if (domain(x).get_nan() == l_Undef && T.get_nan() == l_False) {
    set_nan(x, false);
    changed = true;
  }
  if (!lower.is_nan() && plt(domain(x).low(), lower)) {
    set_lower(x, lower);
    changed = true;
  }
  if (!upper.is_nan() && plt(upper, domain(x).high())) {
    set_upper(x, upper);
    changed = true;
  }
  return changed ? x : check_cast_conflict(x, d, false);
}

// ---- inverse projections of the arithmetic -----------------------------

const Term_* FpIcp::add_sub_mul_div_inv(operation op, const Term_* target, const ProjData& d, const IEEEFloat& lower,
                                        const IEEEFloat& upper) {
  // Applies bounds already computed for an operand. A NaN bound leaves its side open, and the
  // exact evaluation runs only if neither side moved; it may empty the target but not pin it, as
  // fix is false.
  bool lower_set = false;
  if (!lower.is_nan() && plt(domain(target).low(), lower)) {
    set_lower(target, lower);
    lower_set = true;
  }
  if (!upper.is_nan() && plt(upper, domain(target).high())) {
    set_upper(target, upper);
    return target;
  }
  return lower_set ? target : check_op_conflict(op, target, d, false);
}

namespace {

// The frame shared by the arithmetic inverse projections: 1 go on, 0 answer
// with the conflict check, -1 answer null.
int inverse_frame(const FpValueInterval& target, const FpValueInterval& T, const FpValueInterval& other) {
  if (target.get_nan() == l_True || T.get_nan() == l_True || other.get_nan() == l_True) {
    return 0;
  }
  // If the result or the other operand may be NaN, the target is not bounded. The target itself
  // may still be undefined: a result that is a number rules out a NaN operand, so raising the
  // target's low end is allowed to drop NaN.
  if (T.get_nan() == l_Undef || other.get_nan() == l_Undef) {
    return -1;
  }
  return 1;
}

}  // namespace

namespace {

// The least and the greatest of the corner bounds. A NaN corner (an
// infinity against an infinity or a zero) bounds nothing: both sides stay
// open, as the values next to that corner can reach any magnitude.
void combine_corners(IEEEFloat& lower, IEEEFloat& upper, const IEEEFloat (&c)[3]) {
  // On entry lower and upper both hold the first corner, which is why c carries only the other
  // three. NaN is tracked apart because taking the minimum and maximum alone could hide it behind
  // a number.
  bool nan = lower.is_nan();
  for (const IEEEFloat& v : c) {
    nan = nan || v.is_nan();
    lower = FpIcp::get_min(lower, v);
    upper = FpIcp::get_max(upper, v);
  }
  if (nan) {
    lower.self_nan();
    upper.self_nan();
  }
}

}  // namespace

// Returns from the enclosing function on its own, and needs d in scope there. Code after it can
// rely on the term and the other operand being numbers.
#define ICP_INVERSE_FRAME(op, target, other)                                        \
  do {                                                                              \
    const int frame = inverse_frame(domain(target), domain(d.term), domain(other)); \
    if (frame == 0) {                                                               \
      return check_op_conflict(op, target, d, false);                               \
    }                                                                               \
    if (frame < 0) {                                                                \
      return nullptr;                                                               \
    }                                                                               \
  } while (false)

const Term_* FpIcp::proj_add_inv1(const ProjData& d) {
  ICP_INVERSE_FRAME(OP_ADD, d.x, d.y);
  const FpValueInterval& T = domain(d.term);
  const FpValueInterval& Y = domain(d.y);
  // From x + y = t follows x = t - y, so the low end pairs the low end of T with the high end of
  // Y. With T = [4, 6] and Y = [1, 2] x lies near [2, 5], each side widened for rounding. Two
  // zeros are handled apart so that both zeros of x stay possible.
  const IEEEFloat lower = both_zero(T.low(), Y.high()) ? special(T.low().get_format(), SPECIAL_MINUS_ZERO)
                                                       : theta_round(OP_SUB, true, T.low(), Y.high(), true);
  const IEEEFloat upper = both_zero(T.high(), Y.low()) ? special(T.low().get_format(), SPECIAL_PLUS_ZERO)
                                                       : theta_round(OP_SUB, false, T.high(), Y.low(), true);
  return add_sub_mul_div_inv(OP_ADD, d.x, d, lower, upper);
}

const Term_* FpIcp::proj_add_inv2(const ProjData& d) {
  // Addition commutes, so exchanging x and y is enough. The same shortcut would be wrong for
  // subtraction, which has its own second inverse.
  ProjData e = d;
  e.x = d.y;
  e.y = d.x;
  return proj_add_inv1(e);
}

const Term_* FpIcp::proj_sub_inv1(const ProjData& d) {
  ICP_INVERSE_FRAME(OP_SUB, d.x, d.y);
  const FpValueInterval& T = domain(d.term);
  const FpValueInterval& Y = domain(d.y);
  // From x - y = t follows x = t + y, which grows with both, so equal ends are paired: low with
  // low, high with high.
  const IEEEFloat lower = both_zero(T.low(), Y.low()) ? special(T.low().get_format(), SPECIAL_MINUS_ZERO)
                                                      : theta_round(OP_ADD, true, T.low(), Y.low(), true);
  const IEEEFloat upper = both_zero(T.high(), Y.high()) ? special(T.low().get_format(), SPECIAL_PLUS_ZERO)
                                                        : theta_round(OP_ADD, false, T.high(), Y.high(), true);
  return add_sub_mul_div_inv(OP_SUB, d.x, d, lower, upper);
}

const Term_* FpIcp::proj_sub_inv2(const ProjData& d) {
  ICP_INVERSE_FRAME(OP_SUB, d.y, d.x);
  const FpValueInterval& T = domain(d.term);
  const FpValueInterval& X = domain(d.x);
  // Here y = x - t, so the lower bound uses the high end of T. The lo_side argument follows the
  // end of T and not the side of y, which is why it is false for the lower bound and true for the
  // upper one. With X = [5, 6] and T = [1, 2] y lies near [3, 5].
  const IEEEFloat lower = both_zero(T.high(), X.low()) ? special(T.low().get_format(), SPECIAL_MINUS_ZERO)
                                                       : theta_round(OP_SUB, false, X.low(), T.high(), false);
  const IEEEFloat upper = both_zero(T.low(), X.high()) ? special(T.low().get_format(), SPECIAL_PLUS_ZERO)
                                                       : theta_round(OP_SUB, true, X.high(), T.low(), false);
  return add_sub_mul_div_inv(OP_SUB, d.y, d, lower, upper);
}

const Term_* FpIcp::proj_mul_inv1(const ProjData& d) {
  ICP_INVERSE_FRAME(OP_MUL, d.x, d.y);
  const FpValueInterval& T = domain(d.term);
  const FpValueInterval& Y = domain(d.y);
  // A y of zero would let x be any finite value for a zero result, so nothing can be bounded while
  // zero lies in Y.
  if (contains_zero(Y.low(), Y.high())) {
    return check_op_conflict(OP_MUL, d.x, d, false);
  }
  // From x * y = t follows x = t / y, and the signs decide which corners are extreme, so all four
  // are computed. The low end of T is always moved down and the high end up. T = [4, 8] and Y =
  // [1, 2] give corners near 4, 2, 8 and 4, so x lies near [2, 8].
  IEEEFloat lower = theta_round(OP_DIV, true, T.low(), Y.low(), true);
  IEEEFloat upper = lower;
  const IEEEFloat c[3] = {theta_round(OP_DIV, true, T.low(), Y.high(), true),
                          theta_round(OP_DIV, false, T.high(), Y.low(), true),
                          theta_round(OP_DIV, false, T.high(), Y.high(), true)};
  combine_corners(lower, upper, c);
  return add_sub_mul_div_inv(OP_MUL, d.x, d, lower, upper);
}

const Term_* FpIcp::proj_mul_inv2(const ProjData& d) {
  ProjData e = d;
  e.x = d.y;
  e.y = d.x;
  return proj_mul_inv1(e);
}

const Term_* FpIcp::proj_div_inv1(const ProjData& d) {
  ICP_INVERSE_FRAME(OP_DIV, d.x, d.y);
  const FpValueInterval& T = domain(d.term);
  const FpValueInterval& Y = domain(d.y);
  // Division by zero does not keep track of the size of x, so the quotient bounds x only if zero
  // is out of Y.
  if (contains_zero(Y.low(), Y.high())) {
    return check_op_conflict(OP_DIV, d.x, d, false);
  }
  // From x / y = t follows x = t * y. The corners are products with the widened ends of T,
  // combined as for the inverse of the product.
  IEEEFloat lower = theta_round(OP_MUL, true, T.low(), Y.low(), true);
  IEEEFloat upper = lower;
  const IEEEFloat c[3] = {theta_round(OP_MUL, true, T.low(), Y.high(), true),
                          theta_round(OP_MUL, false, T.high(), Y.low(), true),
                          theta_round(OP_MUL, false, T.high(), Y.high(), true)};
  combine_corners(lower, upper, c);
  return add_sub_mul_div_inv(OP_DIV, d.x, d, lower, upper);
}

const Term_* FpIcp::proj_div_inv2(const ProjData& d) {
  ICP_INVERSE_FRAME(OP_DIV, d.y, d.x);
  const FpValueInterval& T = domain(d.term);
  const FpValueInterval& X = domain(d.x);
  // A divisor zero gives an infinite quotient: with an infinity in T the
  // divisor is not bounded away from zero.
  if (contains_zero(T.low(), T.high()) || T.low().is_inf() || T.high().is_inf()) {
    return check_op_conflict(OP_DIV, d.y, d, false);
  }
  // From x / y = t follows y = x / t, with T as the divisor and therefore the argument that moves.
  // X = [8, 8] and T = [2, 4] give corners near 4 and 2, so y lies near [2, 4].
  IEEEFloat lower = theta_round(OP_DIV, true, X.low(), T.low(), false);
  IEEEFloat upper = lower;
  const IEEEFloat c[3] = {theta_round(OP_DIV, false, X.low(), T.high(), false),
                          theta_round(OP_DIV, true, X.high(), T.low(), false),
                          theta_round(OP_DIV, false, X.high(), T.high(), false)};
  combine_corners(lower, upper, c);
  return add_sub_mul_div_inv(OP_DIV, d.y, d, lower, upper);
}

#undef ICP_INVERSE_FRAME

// ---- equality and order --------------------------------------------------

namespace {

// Lets code that narrows one argument serve the other too. The term returned is still one of the
// caller's own terms, as only the roles change.
FpIcp::ProjData swapped(const FpIcp::ProjData& d) {
  FpIcp::ProjData e = d;
  e.x = d.y;
  e.y = d.x;
  return e;
}

}  // namespace

const Term_* FpIcp::proj_eq_arg1(const ProjData& d) {
  const lbool nx = domain(d.x).get_nan(), ny = domain(d.y).get_nan();
  // This equality holds between two NaNs, so a NaN x contradicts only a y that is surely a number.
  // If y is undecided nothing happens here, and the same code with swapped arguments then makes y
  // NaN.
  if (nx == l_True) {
    if (ny == l_False) {
      set_empty(d.x);
      return d.x;
    }
    return nullptr;
  }
  if (ny == l_True) {
    set_nan(d.x, true);
    return d.x;
  }
  bool changed = false;
  if (nx == l_Undef && ny == l_False) {
    set_nan(d.x, false);
    changed = true;
  }
  const IEEEFloat ylo = domain(d.y).low(), yup = domain(d.y).high();
  // Equal values lie in both intervals, so x takes over the tighter end on each side: x in [1, 5]
  // and y in [3, 8] leave x in [3, 5]. The zeros are kept apart here.
  if (plt(domain(d.x).low(), ylo)) {
    set_lower(d.x, ylo);
    changed = true;
  }
  if (plt(yup, domain(d.x).high())) {
    set_upper(d.x, yup);
    changed = true;
  }
  return changed ? d.x : nullptr;
}

const Term_* FpIcp::proj_eq_arg2(const ProjData& d) { return proj_eq_arg1(swapped(d)); }

const Term_* FpIcp::proj_fpeq_arg1(const ProjData& d) {
  const lbool nx = domain(d.x).get_nan(), ny = domain(d.y).get_nan();
  // NaN equals nothing under this predicate, not even NaN, so no value of x can satisfy it.
  if (ny == l_True) {
    set_empty(d.x);
    return d.x;
  }
  // The contradiction is left to the projection of the other argument, which sees this NaN in the
  // place of y and empties its own target.
  if (nx == l_True) {
    return nullptr;
  }
  bool changed = false;
  if (nx == l_Undef) {
    set_nan(d.x, false);
    changed = true;
  }
  IEEEFloat ylo = domain(d.y).low(), yup = domain(d.y).high();
  // Both zeros compare equal here, so a zero end is widened to the outer zero. With y in [+0, 5] x
  // may be -0, and a bound of +0 would lose it.
  if (ylo.is_zero()) {
    ylo.set_sign(true);
  }
  if (yup.is_zero()) {
    yup.set_sign(false);
  }
  if (plt(domain(d.x).low(), ylo)) {
    set_lower(d.x, ylo);
    changed = true;
  }
  if (plt(yup, domain(d.x).high())) {
    set_upper(d.x, yup);
    changed = true;
  }
  return changed ? d.x : nullptr;
}

const Term_* FpIcp::proj_fpeq_arg2(const ProjData& d) { return proj_fpeq_arg1(swapped(d)); }

const Term_* FpIcp::eq_neg_worker(const ProjData& d, bool fp) {
  const FpValueInterval& X = domain(d.x);
  const FpValueInterval& Y = domain(d.y);
  const lbool nx = X.get_nan(), ny = Y.get_nan();
  if (nx == l_True) {
    if (ny == l_True) {
      set_empty(d.x);
      return d.x;
    }
    return nullptr;
  }
  // A NaN y rules out just NaN for x, and that is news only if x was undecided.
  if (ny == l_True) {
    if (nx != l_False) {
      set_nan(d.x, false);
      return d.x;
    }
    return nullptr;
  }
  // An inequality removes a single value, so it says nothing until y is fixed.
  if (ny == l_Undef || !Y.singleton()) {
    return nullptr;
  }
  const IEEEFloat v = Y.low();
  const IEEEFloat xlo = X.low(), xup = X.high();
  // Both zeros are equal to v in this mode, so an end at either zero jumps over the pair to the
  // smallest subnormal of its side. If both ends are zeros the new bounds cross and nothing is
  // left for x.
  if (fp && v.is_zero()) {
    const IEEEFloat m = min_sub(v.get_format());
    if (xlo.is_zero()) {
      set_lower(d.x, m);
      if (!xup.is_zero()) {
        return d.x;
      }
    } else if (!xup.is_zero()) {
      return nullptr;
    }
    set_upper(d.x, neg_of(m));
    return d.x;
  }
  if (v.is_nan()) {
    return nullptr;
  }
  if (peq(xlo, v) && peq(xup, v)) {
    set_empty(d.x);
    return d.x;
  }
  // An interval can lose v only at an end. With v = 1, x in [1, 4] starts at the next value above
  // 1, while a v strictly inside cannot be expressed and changes nothing. The packed step goes
  // from -0 to +0, as the zeros differ here.
  if (peq(xlo, v)) {
    IEEEFloat n = xlo;
    n.packed_next(true);
    set_lower(d.x, n);
    if (!peq(xup, v)) {
      return d.x;
    }
  } else if (!peq(xup, v)) {
    return nullptr;
  }
  IEEEFloat p = xup;
  p.packed_next(false);
  set_upper(d.x, p);
  return d.x;
}

const Term_* FpIcp::proj_eq_neg_arg1(const ProjData& d) { return eq_neg_worker(d, false); }

const Term_* FpIcp::proj_eq_neg_arg2(const ProjData& d) { return eq_neg_worker(swapped(d), false); }

const Term_* FpIcp::proj_fpeq_neg_arg1(const ProjData& d) {
  // With a NaN the equality is false and its negation holds for any other argument, so nothing
  // follows until both are surely numbers.
  if (domain(d.x).get_nan() != l_False || domain(d.y).get_nan() != l_False) {
    return nullptr;
  }
  return eq_neg_worker(d, true);
}

const Term_* FpIcp::proj_fpeq_neg_arg2(const ProjData& d) { return proj_fpeq_neg_arg1(swapped(d)); }

// x < y (lt) or x <= y (le), narrowing x (upper side) or y (lower side);
// drop says whether NaN may be taken out of the narrowed argument.
const Term_* FpIcp::lt_narrow_x(const ProjData& d, bool drop) {
  if (domain(d.y).get_nan() == l_True) {
    set_empty(d.x);
    return d.x;
  }
  const lbool nx = domain(d.x).get_nan();
  // As for the equality, the projection that narrows y sees this NaN and reports the
  // contradiction.
  if (nx == l_True) {
    return nullptr;
  }
  bool changed = false;
  // A comparison that holds has no NaN argument, so NaN may go even if y is still undecided.
  if (nx == l_Undef) {
    if (!drop) {
      return nullptr;
    }
    set_nan(d.x, false);
    changed = true;
  }
  // x lies strictly below y, so it can reach at most the next value under the high end of y.
  IEEEFloat v = domain(d.y).high();
  v.next_representable(false);
  if (plt(v, domain(d.x).high())) {
    set_upper(d.x, v);
    return d.x;
  }
  return changed ? d.x : nullptr;
}

const Term_* FpIcp::lt_narrow_y(const ProjData& d, bool drop) {
  if (domain(d.x).get_nan() == l_True) {
    set_empty(d.y);
    return d.y;
  }
  const lbool ny = domain(d.y).get_nan();
  if (ny == l_True) {
    return nullptr;
  }
  bool changed = false;
  if (ny == l_Undef) {
    if (!drop) {
      return nullptr;
    }
    set_nan(d.y, false);
    changed = true;
  }
  // The mirrored case: y must exceed the smallest x, so it starts at the next value above the low
  // end of x.
  IEEEFloat v = domain(d.x).low();
  v.next_representable(true);
  if (plt(domain(d.y).low(), v)) {
    set_lower(d.y, v);
    return d.y;
  }
  return changed ? d.y : nullptr;
}

const Term_* FpIcp::le_narrow_x(const ProjData& d, bool drop) {
  if (domain(d.y).get_nan() == l_True) {
    set_empty(d.x);
    return d.x;
  }
  const lbool nx = domain(d.x).get_nan();
  if (nx == l_True) {
    return nullptr;
  }
  bool changed = false;
  if (nx == l_Undef) {
    if (!drop) {
      return nullptr;
    }
    set_nan(d.x, false);
    changed = true;
  }
  IEEEFloat v = domain(d.y).high();
  // The zeros compare equal, so x <= -0 admits +0 as well. Without the change of sign that value
  // would be cut off.
  if (v.is_zero()) {
    v.set_sign(false);
  }
  if (plt(v, domain(d.x).high())) {
    set_upper(d.x, v);
    return d.x;
  }
  return changed ? d.x : nullptr;
}

const Term_* FpIcp::le_narrow_y(const ProjData& d, bool drop) {
  if (domain(d.x).get_nan() == l_True) {
    set_empty(d.y);
    return d.y;
  }
  const lbool ny = domain(d.y).get_nan();
  if (ny == l_True) {
    return nullptr;
  }
  bool changed = false;
  if (ny == l_Undef) {
    if (!drop) {
      return nullptr;
    }
    set_nan(d.y, false);
    changed = true;
  }
  IEEEFloat v = domain(d.x).low();
  // For the same reason +0 <= y still admits y = -0, so the bound goes to the lower zero.
  if (v.is_zero()) {
    v.set_sign(true);
  }
  if (plt(domain(d.y).low(), v)) {
    set_lower(d.y, v);
    return d.y;
  }
  return changed ? d.y : nullptr;
}

const Term_* FpIcp::proj_lt_arg1(const ProjData& d) { return lt_narrow_x(d, true); }
const Term_* FpIcp::proj_lt_arg2(const ProjData& d) { return lt_narrow_y(d, true); }
const Term_* FpIcp::proj_le_arg1(const ProjData& d) { return le_narrow_x(d, true); }
const Term_* FpIcp::proj_le_arg2(const ProjData& d) { return le_narrow_y(d, true); }

// The negated comparisons say nothing while a NaN is possible: with a NaN
// both x < y and x <= y are false.
const Term_* FpIcp::proj_lt_neg_arg1(const ProjData& d) {
  if (domain(d.x).get_nan() != l_False || domain(d.y).get_nan() != l_False) {
    return nullptr;
  }
  // Without NaN the negation of x < y is y <= x. After the swap x stands on the right, so
  // narrowing that side raises the low end of x. The flag is false because NaN has already been
  // excluded.
  return le_narrow_y(swapped(d), false);
}

const Term_* FpIcp::proj_lt_neg_arg2(const ProjData& d) {
  if (domain(d.x).get_nan() != l_False || domain(d.y).get_nan() != l_False) {
    return nullptr;
  }
  return le_narrow_x(swapped(d), false);
}

const Term_* FpIcp::proj_le_neg_arg1(const ProjData& d) {
  if (domain(d.x).get_nan() != l_False || domain(d.y).get_nan() != l_False) {
    return nullptr;
  }
  // The negation of x <= y is the strict y < x, so x is raised past the low end of y and not just
  // to it.
  return lt_narrow_y(swapped(d), false);
}

const Term_* FpIcp::proj_le_neg_arg2(const ProjData& d) {
  if (domain(d.x).get_nan() != l_False || domain(d.y).get_nan() != l_False) {
    return nullptr;
  }
  return lt_narrow_x(swapped(d), false);
}

// ---- classifications -----------------------------------------------------

const Term_* FpIcp::proj_isnan(const ProjData& d) {
  const lbool n = domain(d.x).get_nan();
  if (n == l_False) {
    set_empty(d.x);
    return d.x;
  }
  if (n == l_Undef) {
    set_nan(d.x, true);
    return d.x;
  }
  return nullptr;
}

const Term_* FpIcp::proj_isnan_neg(const ProjData& d) {
  const lbool n = domain(d.x).get_nan();
  if (n == l_True) {
    set_empty(d.x);
    return d.x;
  }
  if (n == l_Undef) {
    set_nan(d.x, false);
    return d.x;
  }
  return nullptr;
}

const Term_* FpIcp::proj_isinf(const ProjData& d) {
  const Term_* x = d.x;
  const lbool n = domain(x).get_nan();
  if (n == l_True) {
    set_empty(x);
    return x;
  }
  bool changed = false;
  if (n == l_Undef) {
    set_nan(x, false);
    changed = true;
  }
  const IEEEFloat::format f = domain(x).low().get_format();
  // Only the two infinities qualify. An end short of +inf forces the high end to -inf, and one
  // above -inf forces the low end to +inf: x in [1, +inf] becomes +inf alone, while [1, 5] gets
  // crossed bounds, as it holds no infinity.
  const IEEEFloat minf = special(f, SPECIAL_MINUS_INF), pinf = special(f, SPECIAL_PLUS_INF);
  if (plt(domain(x).low(), minf)) {
    set_lower(x, minf);
    changed = true;
  }
  if (plt(domain(x).high(), pinf) && !peq(domain(x).high(), minf)) {
    set_upper(x, minf);
    changed = true;
  }
  if (plt(minf, domain(x).low()) && !peq(domain(x).low(), pinf)) {
    set_lower(x, pinf);
    changed = true;
  }
  return changed ? x : nullptr;
}

const Term_* FpIcp::proj_isinf_neg(const ProjData& d) {
  const Term_* x = d.x;
  // A NaN is not infinite and satisfies the negation, so the range of numbers may be cut only once
  // NaN is excluded. The other negated classifications start with the same test.
  if (domain(x).get_nan() != l_False) {
    return nullptr;
  }
  // Infinities lie at the ends only, so capping at the largest finite values removes them.
  const IEEEFloat maxf = IEEEFloat::max_value(domain(x).low().get_format());
  const IEEEFloat nmaxf = neg_of(maxf);
  bool changed = false;
  if (plt(domain(x).low(), nmaxf)) {
    set_lower(x, nmaxf);
    changed = true;
  }
  if (plt(maxf, domain(x).high())) {
    set_upper(x, maxf);
    changed = true;
  }
  return changed ? x : nullptr;
}

const Term_* FpIcp::proj_iszero(const ProjData& d) {
  const Term_* x = d.x;
  const lbool n = domain(x).get_nan();
  if (n == l_True) {
    set_empty(x);
    return x;
  }
  bool changed = false;
  if (n == l_Undef) {
    set_nan(x, false);
    changed = true;
  }
  const IEEEFloat::format f = domain(x).low().get_format();
  // The accepted range runs from -0 to +0 in packed order. An interval of positive values gets its
  // high end cut below its low end, which leaves nothing.
  const IEEEFloat mz = special(f, SPECIAL_MINUS_ZERO), pz = special(f, SPECIAL_PLUS_ZERO);
  if (plt(domain(x).low(), mz)) {
    set_lower(x, mz);
    changed = true;
  }
  if (plt(pz, domain(x).high())) {
    set_upper(x, pz);
    changed = true;
  }
  return changed ? x : nullptr;
}

const Term_* FpIcp::proj_iszero_neg(const ProjData& d) {
  const Term_* x = d.x;
  if (domain(x).get_nan() != l_False) {
    return nullptr;
  }
  const IEEEFloat m = min_sub(domain(x).low().get_format());
  bool changed = false;
  // Zeros can be cut only from an end: [+0, 5] starts at the smallest subnormal, while [-1, 5]
  // keeps its zeros inside. An interval of zeros alone has both ends moved, and they cross.
  if (domain(x).low().is_zero()) {
    set_lower(x, m);
    changed = true;
  }
  if (domain(x).high().is_zero()) {
    set_upper(x, neg_of(m));
    changed = true;
  }
  return changed ? x : nullptr;
}

const Term_* FpIcp::proj_issubnormal(const ProjData& d) {
  const Term_* x = d.x;
  const lbool n = domain(x).get_nan();
  if (n == l_True) {
    set_empty(x);
    return x;
  }
  bool changed = false;
  if (n == l_Undef) {
    set_nan(x, false);
    changed = true;
  }
  const IEEEFloat::format f = domain(x).low().get_format();
  const IEEEFloat s = IEEEFloat::max_subnormal_value(f), ns = neg_of(s), m = min_sub(f);
  // First the range is cut to the subnormals of both signs, then zero ends are stepped over. The
  // ends are read anew each time, so an end moved by an earlier step is judged by its current
  // value.
  if (plt(domain(x).low(), ns)) {
    set_lower(x, ns);
    changed = true;
  }
  if (plt(s, domain(x).high())) {
    set_upper(x, s);
    changed = true;
  }
  if (domain(x).low().is_zero()) {
    set_lower(x, m);
    changed = true;
  }
  if (domain(x).high().is_zero()) {
    set_upper(x, neg_of(m));
    changed = true;
  }
  return changed ? x : nullptr;
}

const Term_* FpIcp::proj_issubnormal_neg(const ProjData& d) {
  const Term_* x = d.x;
  if (domain(x).get_nan() != l_False) {
    return nullptr;
  }
  const IEEEFloat::format f = domain(x).low().get_format();
  const IEEEFloat s = IEEEFloat::max_subnormal_value(f), ns = neg_of(s), minn = min_normal(f);
  const IEEEFloat pz = special(f, SPECIAL_PLUS_ZERO), mz = special(f, SPECIAL_MINUS_ZERO);
  bool changed = false;
  // A low end strictly between +0 and the smallest normal moves up to that normal. One strictly
  // between the largest negative subnormal in size and -0 moves up to -0, as zero is not subnormal
  // and stays admitted.
  const IEEEFloat lo = domain(x).low();
  if (plt(ns, lo)) {
    if (plt(pz, lo) && plt(lo, minn)) {
      set_lower(x, minn);
      changed = true;
    } else if (!plt(pz, lo) && plt(lo, mz)) {
      set_lower(x, mz);
      changed = true;
    }
  }
  // The mirror image of the low end: among negative subnormals it drops to the negated smallest
  // normal, among positive ones to +0.
  const IEEEFloat up = domain(x).high();
  if (plt(up, s)) {
    if (plt(up, mz) && plt(neg_of(minn), up)) {
      set_upper(x, neg_of(minn));
      changed = true;
    } else if (!plt(up, mz) && plt(pz, up)) {
      set_upper(x, pz);
      changed = true;
    }
  }
  return changed ? x : nullptr;
}

const Term_* FpIcp::proj_isnormal(const ProjData& d) {
  const Term_* x = d.x;
  const lbool n = domain(x).get_nan();
  if (n == l_True) {
    set_empty(x);
    return x;
  }
  bool changed = false;
  if (n == l_Undef) {
    set_nan(x, false);
    changed = true;
  }
  const IEEEFloat::format f = domain(x).low().get_format();
  const IEEEFloat minn = min_normal(f), nminn = neg_of(minn);
  const IEEEFloat maxf = IEEEFloat::max_value(f), nmaxf = neg_of(maxf);
  // Normal values form two ranges, one for each sign, with zeros and subnormals between them. A
  // low end in that gap moves to the positive range, so [-0, 5] starts at the smallest normal, and
  // one at -inf moves to the negated largest finite value.
  const IEEEFloat lo = domain(x).low();
  if (!lo.get_sign() && plt(lo, minn)) {
    set_lower(x, minn);
    changed = true;
  } else if (lo.get_sign() && plt(lo, nmaxf)) {
    set_lower(x, nmaxf);
    changed = true;
  } else if (lo.get_sign() && plt(nminn, lo)) {
    set_lower(x, minn);
    changed = true;
  }
  // A high end in the gap drops to the negative range instead. If both ends lie in the gap they
  // cross, since no normal value is left.
  const IEEEFloat up = domain(x).high();
  if (!up.get_sign() && plt(maxf, up)) {
    set_upper(x, maxf);
    changed = true;
  } else if (!up.get_sign() && plt(up, minn)) {
    set_upper(x, nminn);
    changed = true;
  } else if (up.get_sign() && plt(nminn, up)) {
    set_upper(x, nminn);
    changed = true;
  }
  return changed ? x : nullptr;
}

const Term_* FpIcp::proj_isnormal_neg(const ProjData& d) {
  const Term_* x = d.x;
  if (domain(x).get_nan() != l_False) {
    return nullptr;
  }
  const IEEEFloat::format f = domain(x).low().get_format();
  // Without NaN the values left are the infinities and the band from ns to s, with the normal
  // ranges as gaps between them. An end inside a gap moves to the next admitted value.
  const IEEEFloat s = IEEEFloat::max_subnormal_value(f), ns = neg_of(s);
  const IEEEFloat minf = special(f, SPECIAL_MINUS_INF), pinf = special(f, SPECIAL_PLUS_INF);
  bool changed = false;
  if (plt(minf, domain(x).low()) && plt(domain(x).low(), ns)) {
    set_lower(x, ns);
    changed = true;
  }
  // Below the band only -inf remains. For x in [-5, -3] the low end has just gone to ns and the
  // high end now goes to -inf, so the bounds cross, as both lie in one gap.
  if (plt(domain(x).high(), ns)) {
    set_upper(x, minf);
    changed = true;
  }
  if (plt(domain(x).high(), pinf) && plt(s, domain(x).high())) {
    set_upper(x, s);
    changed = true;
  }
  // Above the band only +inf remains, so [5, +inf] becomes +inf alone.
  if (plt(s, domain(x).low())) {
    set_lower(x, pinf);
    changed = true;
  }
  return changed ? x : nullptr;
}

}  // namespace zolt::fp
