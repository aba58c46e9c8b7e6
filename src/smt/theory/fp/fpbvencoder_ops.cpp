// The floating-point operations of the FP-to-BV encoder. Those that round
// (addition, subtraction, multiplication, division, square root, rounding
// to an integral value, format conversion and conversion from bit-vectors)
// build an exact or sticky-exact intermediate float and end in the rounding
// pipeline; comparisons, tests, sign operations, minimum and maximum, the
// reading of IEEE bits and the conversions to bit-vectors need none.
//
// The cases SMT-LIB leaves open follow one rule with the constant folding
// of the model store: fp.min and fp.max of zeros of opposite sign by
// theory.fp.minmax_zero_mode; a conversion to a bit-vector gives 0 for NaN
// and the infinities and the low bits of the rounded integer otherwise.

#include "smt/theory/fp/fpbvencoder.h"

#include "smt/theory/bv/fpwordcircuit.h"

#include <algorithm>

namespace zolt::fp {

namespace {

std::size_t ops_bit_length(std::size_t n) { return bv::fp_bit_length(n); }

// An operand taken apart: unbiased exponent (e bits, emin for zeros and
// subnormals), sign flag, significand with its hidden bit (s + 1 bits), and
// the flags of the special values.
struct Parts {
  const Term_* exp;
  const Term_* sign;
  const Term_* mant;
  const Term_* inf;
  const Term_* nan;
  const Term_* zero;
};

Parts unpack(FpBvEncoder& enc, const Term_* x, IEEEFloat::format f) {
  const std::size_t top = f.exp_width + f.mant_width;
  return Parts{enc.enc_get_exponent(x, f, true),
               enc.bit(x, top),
               enc.enc_get_mantissa(x, f, true),
               enc.enc_is_inf(x, f),
               enc.enc_is_nan(x, f),
               enc.enc_is_zero(x, f)};
}

}  // namespace

// ---- Addition and subtraction ----

const Term_* FpBvEncoder::enc_add_sub_res_zero_sign(const Term_* rm, Format f, bool is_sub, const Term_* x,
                                                    const Term_* y) {
  const std::size_t top = f.exp_width + f.mant_width;
  const Term_* sx = bit(x, top);
  const Term_* sy = is_sub ? bv_not(bit(y, top)) : bit(y, top);
  const Term_* bv_not_sx = bv_not(sx);
  const Term_* both_pos = bv_and(bv_not_sx, bv_not(sy));
  const Term_* both_neg = bv_and(sx, sy);
  const Term_* rtn = dst_->make_bv_comp(rm, rm_numbers_[3]);
  const Term_* enc_is_zero_x = enc_is_zero(x, f);
  const Term_* both_zero = bv_and(enc_is_zero_x, enc_is_zero(y, f));
  // Two zeros keep a common sign (toward minus infinity everything but
  // +0 + +0 is -0); an exact cancellation is -0 only toward minus infinity.
  return enc_make_ite(both_zero, enc_make_ite(rtn, bv_not(both_pos), both_neg), rtn);
}

const Term_* FpBvEncoder::enc_add_sub(const Term_* u, bool is_sub) {
  const Format f = format_of_sort(u);
  const std::size_t e = f.exp_width, s = f.mant_width;
  const Term_* rm = arg(u, 0);
  const Term_* x = arg(u, 1);
  const Term_* y = arg(u, 2);
  debug_track_term(rm, "add_sub_arg0");
  debug_track_term(x, "add_sub_arg1");
  debug_track_term(y, "add_sub_arg2");
  const Term_* zsign = enc_add_sub_res_zero_sign(rm, f, is_sub, x, y);
  if (is_sub) {
    const Term_* bv_not_y = bv_not(bit(y, e + s));
    y = concat(bv_not_y, extract(e + s - 1, 0, y));
  }
  const Parts px = unpack(*this, x, f);
  const Parts py = unpack(*this, y, f);
  debug_track_term(px.exp, "add_exp1");
  debug_track_term(py.exp, "add_exp2");
  debug_track_term(px.mant, "add_mant1");
  debug_track_term(py.mant, "add_mant2");
  const Term_* samesign = dst_->make_bv_comp(px.sign, py.sign);
  debug_track_term(samesign, "add_samesign");
  const Term_* xbig = dst_->make_bv_sle(py.exp, px.exp);
  const Term_* bigexp = enc_make_term_ite(xbig, px.exp, py.exp);
  debug_track_term(bigexp, "add_exp_bigger");
  // The exponent difference is below 2^e as an unsigned number; it is
  // capped at s + 3, past which the smaller operand is all sticky, in a
  // width that holds both, so no format needs more significand than
  // exponent bits.
  const Term_* sub_exp = sub(px.exp, py.exp);
  const Term_* diff = enc_make_term_ite(xbig, sub_exp, sub(py.exp, px.exp));
  const std::size_t dw = std::max(e, s + 1);
  const Term_* d0 = zext(dw - e, diff);
  const Term_* cap = num(static_cast<long>(s + 3), dw);
  const Term_* dist = resize(enc_make_term_ite(dst_->make_bv_ult(d0, cap), d0, cap), s + 1, false);
  debug_track_term(dist, "add_distance");
  const Term_* big = enc_make_term_ite(xbig, px.mant, py.mant);
  const Term_* small = enc_make_term_ite(xbig, py.mant, px.mant);
  const Term_* bigx = pad_low(big, 3);
  const Term_* smallx = pad_low(small, 2);
  debug_track_term(bigx, "add_mant1_ext");
  debug_track_term(smallx, "add_mant2_ext");
  // The bits of small that fall below the two guard bits.
  const Term_* bv_lshl_small = dst_->make_bv_lshl(small, sub(num(static_cast<long>(s + 3), s + 1), dist));
  const Term_* sticky = bv_not(dst_->make_bv_comp(bv_lshl_small, num(0, s + 1)));
  debug_track_term(sticky, "add_sticky_bit");
  const Term_* aligned = concat(dst_->make_bv_lshr(smallx, zext(2, dist)), sticky);
  const Term_* a = zext(2, bigx);
  const Term_* b = zext(2, aligned);
  const Term_* eq_samesign = eq(samesign, one_);
  const Term_* add_a = add(a, b);
  const Term_* res = enc_make_term_ite(eq_samesign, add_a, sub(a, b));
  debug_track_term(res, "add_addres");
  const Term_* negres = bit(res, s + 5);
  debug_track_term(negres, "add_mant_res_sign");
  const Term_* eq_negres = eq(negres, zero_);
  const Term_* magnitude = enc_make_term_ite(eq_negres, res, dst_->make_bv_neg(res));
  debug_track_term(magnitude, "add_mant_res");
  const Term_* sext_bigexp = sext(1, bigexp);
  const Term_* resexp = add(sext_bigexp, num(2, e + 1));
  debug_track_term(resexp, "add_res_exp");
  const Term_* bv_and_inf = bv_and(px.inf, py.inf);
  const Term_* nan = bv_or(bv_or(bv_and(bv_and_inf, bv_not(samesign)), px.nan), py.nan);
  const Term_* bv_not_nan = bv_not(nan);
  const Term_* inf = bv_and(bv_not_nan, bv_or(px.inf, py.inf));
  debug_track_term(nan, "add_nan");
  debug_track_term(inf, "add_inf");
  const Term_* bigsign = enc_make_term_ite(xbig, px.sign, py.sign);
  const Term_* ite_inf = enc_make_ite(px.inf, px.sign, py.sign);
  const Term_* sign = enc_make_ite(inf, ite_inf, bv_xor(bigsign, negres));
  debug_track_term(sign, "add_add_sub_sign");
  const Term_* r = enc_do_rounding(rm, f, nan, inf, sign, resexp, magnitude, 0, false);
  debug_track_term(r, "add_absres");
  // A zero result is an exact one: its sign follows the operands and the
  // rounding mode.
  const Term_* is_zero_vec_r = is_zero_vec(extract(e + s - 1, 0, r));
  const Term_* result = enc_make_term_cond({is_zero_vec_r, dst_->get_true_term()}, {concat(zsign, num(0, e + s)), r});
  debug_track_term(result, "add_sub_result");
  return result;
}

const Term_* FpBvEncoder::encode_add(const Term_* u) { return enc_add_sub(u, false); }
const Term_* FpBvEncoder::encode_sub(const Term_* u) { return enc_add_sub(u, true); }

// ---- Multiplication ----

const Term_* FpBvEncoder::encode_mul(const Term_* u) {
  const Format f = format_of_sort(u);
  const std::size_t s = f.mant_width;
  const Term_* rm = arg(u, 0);
  const Parts px = unpack(*this, arg(u, 1), f);
  const Parts py = unpack(*this, arg(u, 2), f);
  debug_track_term(px.mant, "mul_mant1");
  debug_track_term(py.mant, "mul_mant2");
  const Term_* zext_s = zext(s + 1, px.mant);
  const Term_* m = dst_->make_bv_mul(zext_s, zext(s + 1, py.mant));
  debug_track_term(m, "mul_mant");
  // The product's top bit weighs 2^(exp_x + exp_y + 1).
  const Term_* sext_exp = sext(2, px.exp);
  const Term_* add_exp = add(sext_exp, sext(2, py.exp));
  const Term_* exp = add(add_exp, num(1, f.exp_width + 2));
  debug_track_term(exp, "mul_exp");
  const Term_* sign = bv_xor(px.sign, py.sign);
  const Term_* inf = bv_or(px.inf, py.inf);
  const Term_* bv_or_nan = bv_or(px.nan, py.nan);
  const Term_* bv_and_zero = bv_and(px.zero, py.inf);
  const Term_* nan = bv_or(bv_or_nan, bv_or(bv_and_zero, bv_and(px.inf, py.zero)));
  const Term_* r = enc_do_rounding(rm, f, nan, inf, sign, exp, m, 0, false);
  debug_track_term(r, "mul_result");
  return r;
}

// ---- Division ----

const Term_* FpBvEncoder::encode_div(const Term_* u) {
  const Format f = format_of_sort(u);
  const std::size_t e = f.exp_width, s = f.mant_width;
  const Term_* rm = arg(u, 0);
  const Parts px = unpack(*this, arg(u, 1), f);
  const Parts py = unpack(*this, arg(u, 2), f);
  // Room for normalising subnormal operands (up to s below emin) and for
  // the difference of the two exponents.
  const std::size_t we = std::max(e, ops_bit_length(s)) + 2;
  const Term_* ex = sext(we - e, px.exp);
  const Term_* ey = sext(we - e, py.exp);
  const Term_* mx = px.mant;
  const Term_* my = py.mant;
  enc_normalization_shift(f, ex, mx, 0, false);
  enc_normalization_shift(f, ey, my, 0, false);
  debug_track_term(mx, "div_mant1_norm");
  debug_track_term(my, "div_mant2_norm");
  const Term_* dividend = pad_low(mx, s + 4);
  const Term_* divisor = zext(s + 4, my);
  // A constant zero divisor (a zero or infinite operand) gives a quotient
  // that the flags mask: any non-zero divisor keeps the folding complete.
  if (divisor == num(0, 2 * s + 5)) {
    divisor = num(1, 2 * s + 5);
  }
  debug_track_term(dividend, "div_mant1_pad");
  debug_track_term(divisor, "div_mant2_pad");
  const Term_* q = dst_->make_bv_udiv(dividend, divisor);
  const Term_* r = dst_->make_bv_urem(dividend, divisor);
  debug_track_term(q, "div_div");
  debug_track_term(r, "div_rem");
  const Term_* extract_s = extract(s + 4, 0, q);
  const Term_* m = concat(extract_s, bv_not(dst_->make_bv_comp(r, num(0, 2 * s + 5))));
  debug_track_term(m, "div_mant");
  const Term_* exp = sub(ex, ey);
  debug_track_term(exp, "div_exp");
  const Term_* sign = bv_xor(px.sign, py.sign);
  const Term_* bv_or_nan = bv_or(px.nan, py.nan);
  const Term_* bv_and_zero = bv_and(px.zero, py.zero);
  const Term_* nan = bv_or(bv_or_nan, bv_or(bv_and_zero, bv_and(px.inf, py.inf)));
  const Term_* bv_not_nan = bv_not(nan);
  const Term_* inf = bv_and(bv_not_nan, bv_or(bv_and(bv_not(px.zero), py.zero), px.inf));
  debug_track_term(nan, "div_nan");
  debug_track_term(inf, "div_inf");
  // The quotient of two normalised significands lies in (1/2, 2): the top
  // two bits are all the normaliser needs to look at.
  const Term_* d = enc_do_rounding(rm, f, nan, inf, sign, exp, m, 2, false);
  const Term_* bv_not_nan2 = bv_not(nan);
  const Term_* bv_and_inf = bv_and(bv_not(inf), py.inf);
  const Term_* zero = bv_and(bv_not_nan2, bv_or(bv_and_inf, bv_and(px.zero, bv_not(py.zero))));
  debug_track_term(zero, "div_zero_cond");
  d = bv_and(sext(e + s, bv_not(zero)), d);
  const Term_* bv_and_nan = bv_and(bv_not(nan), sign);
  d = bv_or(d, concat(bv_and_nan, num(0, e + s)));
  debug_track_term(d, "div_result");
  return d;
}

// ---- Square root ----

const Term_* FpBvEncoder::encode_sqrt(const Term_* u) {
  const Format f = format_of_sort(u);
  const std::size_t e = f.exp_width, s = f.mant_width;
  const Term_* rm = arg(u, 0);
  const Term_* x = arg(u, 1);
  const Parts px = unpack(*this, x, f);
  const std::size_t we = std::max(e, ops_bit_length(s)) + 2;
  const Term_* exp = sext(we - e, px.exp);
  const Term_* mant = px.mant;
  enc_normalization_shift(f, exp, mant, 0, false);
  debug_track_term(exp, "sqrt_exp_norm");
  debug_track_term(mant, "sqrt_mant_norm");
  // An odd exponent doubles the significand, so that the exponent halves
  // exactly.
  const Term_* odd = bit(exp, 0);
  debug_track_term(odd, "sqrt_exp_odd_bit");
  const Term_* sub_exp = sub(exp, zext(we - 1, odd));
  exp = dst_->make_bv_ashr(sub_exp, num(1, we));
  debug_track_term(exp, "sqrt_exp_divided");
  const std::size_t w = s + 5;
  const Term_* zext_mant = zext(4, mant);
  const Term_* M = dst_->make_bv_lshl(zext_mant, zext(s + 4, odd));
  debug_track_term(M, "sqrt_mant_shifted");
  // Restoring digit recurrence: q holds the root's bits found so far, r
  // the scaled remainder; each step tries the next bit.
  const Term_* q = num(BVNumber::pow2(s + 2), w);
  const Term_* bv_lshl_M = dst_->make_bv_lshl(M, num(2, w));
  const Term_* r = sub(bv_lshl_M, num(BVNumber::pow2(s + 2), w));
  debug_track_term(q, "sqrt_q0");
  debug_track_term(r, "sqrt_r0");
  exp = add(exp, num(3, we));
  for (std::size_t k = s + 2; k > 0; --k) {
    const Term_* bitk = num(BVNumber::pow2(k - 1), w);
    const Term_* ri = dst_->make_bv_lshl(r, num(1, w));
    const Term_* qi = dst_->make_bv_lshl(q, num(1, w));
    debug_track_term(ri, "sqrt_ri");
    debug_track_term(qi, "sqrt_qi");
    const Term_* t = sub(ri, add(qi, bitk));
    debug_track_term(t, "sqrt_t");
    const Term_* neg = sext(w - 1, bit(t, s + 4));
    debug_track_term(neg, "sqrt_t_neg");
    q = enc_make_ite(neg, q, add(q, bitk));
    r = enc_make_ite(neg, ri, t);
    debug_track_term(q, "sqrt_q_new");
    debug_track_term(r, "sqrt_r_new");
  }
  debug_track_term(q, "sqrt_q_end");
  debug_track_term(r, "sqrt_r_end");
  const Term_* m = concat(q, bv_not(dst_->make_bv_comp(r, num(0, w))));
  debug_track_term(m, "sqrt_mant_result");
  exp = sub(exp, num(1, we));
  debug_track_term(exp, "sqrt_exp_result");
  // The root of a negative non-zero value or of a NaN is NaN; of a zero,
  // that zero (sign included).
  const Term_* bv_or_nan = bv_or(px.nan, px.sign);
  const Term_* d = enc_do_rounding(rm, f, bv_or_nan, bv_and(px.inf, bv_not(px.sign)), px.sign, exp, m, 0, false);
  const Term_* result = enc_make_ite(sext(e + s, px.zero), x, d);
  debug_track_term(result, "sqrt_result");
  return result;
}

// ---- Rounding to an integral value ----

const Term_* FpBvEncoder::encode_round_to_int(const Term_* u) {
  const Format f = format_of_sort(u);
  const std::size_t e = f.exp_width, s = f.mant_width;
  const Term_* rm = arg(u, 0);
  const Term_* x = arg(u, 1);
  const Parts px = unpack(*this, x, f);
  debug_track_term(px.exp, "round_to_int_exp1");
  debug_track_term(px.mant, "round_to_int_mant1");
  // dist, the number of significand bits below the units bit, is s - exp:
  // it needs more than s + 1 bits when the exponent is wide, and the
  // magnitudes below need s + 2 bits for the carry.
  const std::size_t wr = std::max(s, e) + 2;
  const Term_* num_s = num(static_cast<long>(s), wr);
  const Term_* dist = sub(num_s, sext(wr - e, px.exp));
  debug_track_term(dist, "round_to_int_distance");
  const Term_* nothing = dst_->make_bv_slt(dist, num(0, wr));                           // already integral
  const Term_* too_small = dst_->make_bv_sle(num(static_cast<long>(s + 1), wr), dist);  // |x| < 1
  debug_track_term(too_small, "round_to_int_mant_too_small");
  const std::size_t W = std::max(s + 2, wr);
  const Term_* mw = zext(W - (s + 1), px.mant);
  const Term_* num_W = num(1, W);
  const Term_* one = dst_->make_bv_lshl(num_W, resize(dist, W, true));
  debug_track_term(one, "round_to_int_one");
  const Term_* mask = sub(one, num(1, W));
  debug_track_term(mask, "round_to_int_mask");
  const Term_* trunc = enc_make_term_ite(nothing, mw, bv_and(mw, bv_not(mask)));
  debug_track_term(trunc, "round_to_int_zmant");
  const Term_* need = b_not(eq(mw, trunc));
  debug_track_term(need, "round_to_int_need_rounding");
  const Term_* sum = add(trunc, one);
  const Term_* b_not_too_small = b_not(too_small);
  const Term_* carry = b_and(b_not_too_small, eq(bit(sum, s + 1), one_));
  debug_track_term(carry, "round_to_int_zmant_1_overflow");
  const Term_* hidden_one = num(BVNumber::pow2(s), W);
  // Away from zero: 1 (the significand 2^s at exponent 0) when |x| < 1, the
  // next power of two on a carry, else the next multiple of the unit.
  const Term_* away = enc_make_term_ite(b_or(too_small, carry), hidden_one, sum);
  debug_track_term(away, "round_to_int_zmant_1");
  const Term_* below = sub(mw, trunc);
  const Term_* above = sub(sum, mw);
  debug_track_term(below, "round_to_int_dist_down");
  debug_track_term(above, "round_to_int_dist_up");
  const Term_* tie = eq(below, above);
  const Term_* nearer_up = dst_->make_bv_ult(above, below);
  const Term_* even = is_zero_vec(bv_and(trunc, one));
  debug_track_term(tie, "round_to_int_tie");
  debug_track_term(nearer_up, "round_to_int_nearest_up");
  debug_track_term(even, "round_to_int_zmant_even");
  const Term_* frac_nonzero = b_not(is_zero_vec(extract(s - 1, 0, px.mant)));
  const Term_* half_up = b_and(b_and(too_small, eq(px.exp, num(-1, e))), frac_nonzero);
  const Term_* sign_set = eq(px.sign, one_);
  const Term_* t = dst_->get_true_term();
  const Term_* ne_mag = enc_make_term_cond({half_up, too_small, b_and(tie, even), tie, nearer_up, t},
                                           {away, trunc, trunc, away, away, trunc});
  const Term_* ne_up = enc_make_term_cond({half_up, too_small, b_and(tie, even), tie, nearer_up, t},
                                          {one_, zero_, zero_, one_, one_, zero_});
  const Term_* mag_rows[4] = {ne_mag, trunc, enc_make_term_ite(sign_set, trunc, away),
                              enc_make_term_ite(sign_set, away, trunc)};
  const Term_* up_rows[4] = {ne_up, zero_, bv_not(px.sign), px.sign};
  const Term_* mag = enc_select_by_mode(rm, mag_rows);
  const Term_* up = enc_select_by_mode(rm, up_rows);
  debug_track_term(up, "round_to_int_is_rounding_up");
  const Term_* mant = enc_make_term_ite(need, extract(s, 0, mag), px.mant);
  debug_track_term(mant, "round_to_int_res_mant");
  const Term_* rounded_up = b_and(need, eq(up, one_));
  const Term_* exp = add(px.exp, zext(e - 1, flag(b_and(carry, rounded_up))));
  const Term_* b_and_too_small = b_and(too_small, rounded_up);
  exp = enc_make_term_ite(b_and_too_small, num(0, e), exp);
  debug_track_term(exp, "round_to_int_exp_incr");
  // Only a format whose largest finite value is not integral (exponents
  // narrower than the significand) can carry past its largest exponent.
  const Term_* b_and_carry = b_and(carry, rounded_up);
  const Term_* overflow = flag(b_and(b_and_carry, eq(px.exp, num(f.bias(), e))));
  const Term_* result = enc_pack_and_bias(f, px.nan, bv_or(px.inf, overflow), px.sign, exp, mant, nullptr);
  debug_track_term(result, "round_to_int_result");
  return result;
}

// ---- Conversions between formats and from bit-vectors ----

const Term_* FpBvEncoder::encode_cast(const Term_* u) {
  std::size_t e1 = 0, s1 = 0, e2 = 0, s2 = 0;
  src_->is_fp_cast(u->get_symbol(), &e1, &s1, &e2, &s2);
  const Format from = checked_format(e1, s1), to = checked_format(e2, s2);
  const Term_* rm = arg(u, 0);
  const Term_* x = arg(u, 1);
  if (from == to) {
    return x;
  }
  Parts px = unpack(*this, x, from);
  debug_track_term(px.exp, "cast_exp1");
  debug_track_term(px.mant, "cast_mant1");
  const Term_* result = nullptr;
  // Widening is exact; without rounding circuitry when every source value
  // is normal in the target (or the exponent width is the same, so that
  // subnormals stay subnormal).
  const long emin1 = 1 - long(IEEEFloat::format(e1, s1).bias().to_mpq().get_num().get_si());
  const long emin2 = 1 - long(IEEEFloat::format(e2, s2).bias().to_mpq().get_num().get_si());
  const bool widening = e2 >= e1 && s2 >= s1;
  if (widening && (e2 == e1 || emin1 - long(s1) >= emin2)) {
    const Term_* mant = pad_low(px.mant, s2 - s1);
    const Term_* exp = px.exp;
    debug_track_term(mant, "cast_mant_padded");
    if (e2 > e1) {
      exp = sext(e2 - e1, exp);
      enc_normalization_shift(to, exp, mant, 0, false);
    }
    debug_track_term(exp, "cast_exp_padded");
    result = enc_pack_and_bias(to, px.nan, px.inf, px.sign, exp, mant, nullptr);
  } else {
    result = enc_do_rounding(rm, to, px.nan, px.inf, px.sign, px.exp, px.mant, 0, true);
  }
  debug_track_term(result, "cast_result");
  return result;
}

const Term_* FpBvEncoder::enc_from_bv(const Term_* u, bool is_signed) {
  std::size_t w = 0, e = 0, s = 0;
  if (is_signed) {
    src_->is_fp_from_sbv(u->get_symbol(), &w, &e, &s);
  } else {
    src_->is_fp_from_ubv(u->get_symbol(), &w, &e, &s);
  }
  const Format f = checked_format(e, s);
  const Term_* rm = arg(u, 0);
  const Term_* b = arg(u, 1);
  // The top bit of the w-bit integer weighs 2^(w-1).
  const std::size_t c = std::max<std::size_t>(2, ops_bit_length(w - 1) + 1);
  const Term_* exp = num(static_cast<long>(w - 1), c);
  if (!is_signed) {
    return enc_do_rounding(rm, f, zero_, zero_, zero_, exp, b, 0, false);
  }
  // The most negative value is its own negation and reads right unsigned.
  const Term_* sign = bit(b, w - 1);
  const Term_* eq_sign = eq(sign, zero_);
  const Term_* magnitude = enc_make_term_ite(eq_sign, b, dst_->make_bv_neg(b));
  return enc_do_rounding(rm, f, zero_, zero_, sign, exp, magnitude, 0, false);
}

const Term_* FpBvEncoder::encode_from_sbv(const Term_* u) { return enc_from_bv(u, true); }
const Term_* FpBvEncoder::encode_from_ubv(const Term_* u) { return enc_from_bv(u, false); }

// ---- Comparisons ----

const Term_* FpBvEncoder::enc_compare(const Term_* x, const Term_* y, Format f, FpComp kind) {
  const std::size_t top = f.exp_width + f.mant_width;
  const Term_* enc_is_nan_x = enc_is_nan(x, f);
  const Term_* nan = eq(bv_or(enc_is_nan_x, enc_is_nan(y, f)), one_);
  const Term_* enc_is_zero_x = enc_is_zero(x, f);
  const Term_* both_zero = eq(bv_and(enc_is_zero_x, enc_is_zero(y, f)), one_);
  const Term_* same = eq(x, y);
  if (kind == FP_EQ) {
    const Term_* b_or_same = b_or(same, both_zero);
    return b_and(b_or_same, b_not(nan));
  }
  const Term_* negx = eq(bit(x, top), one_);
  const Term_* bit_x = bit(x, top);
  const Term_* diffsign = b_not(eq(bit_x, bit(y, top)));
  const Term_* below = dst_->make_bv_ult(x, y);
  const Term_* bit_x2 = bit(x, top);
  const Term_* both_neg = eq(bv_and(bit_x2, bit(y, top)), one_);
  // Of two negative values the larger pattern is the smaller value.
  const Term_* less = enc_make_ite(diffsign, negx, b_not(dst_->make_iff(below, both_neg)));
  if (kind == FP_LE) {
    const Term_* b_not_nan = b_not(nan);
    return b_and(b_not_nan, b_or(b_or(less, both_zero), same));
  }
  const Term_* b_and_less = b_and(less, b_not(same));
  const Term_* b_not_both_zero = b_not(both_zero);
  return b_and(b_and_less, b_and(b_not_both_zero, b_not(nan)));
}

const Term_* FpBvEncoder::enc_fp_comparison(const Term_* u, FpComp kind) {
  return enc_compare(arg(u, 0), arg(u, 1), format_of_sort(u->get_child(0)), kind);
}

const Term_* FpBvEncoder::encode_fp_equal(const Term_* u) { return enc_fp_comparison(u, FP_EQ); }
const Term_* FpBvEncoder::encode_le(const Term_* u) { return enc_fp_comparison(u, FP_LE); }
const Term_* FpBvEncoder::encode_lt(const Term_* u) { return enc_fp_comparison(u, FP_LT); }

// ---- Classification ----

const Term_* FpBvEncoder::encode_isnan(const Term_* u) {
  return enc_bvbool(enc_is_nan(arg(u, 0), format_of_sort(u->get_child(0))));
}

const Term_* FpBvEncoder::encode_isinf(const Term_* u) {
  return enc_bvbool(enc_is_inf(arg(u, 0), format_of_sort(u->get_child(0))));
}

const Term_* FpBvEncoder::encode_iszero(const Term_* u) {
  return enc_bvbool(enc_is_zero(arg(u, 0), format_of_sort(u->get_child(0))));
}

const Term_* FpBvEncoder::encode_issubnormal(const Term_* u) {
  const Format f = format_of_sort(u->get_child(0));
  const Term_* x = arg(u, 0);
  const Term_* is_zero_vec_x = is_zero_vec(enc_get_exponent(x, f, false));
  return b_and(is_zero_vec_x, b_not(enc_bvbool(enc_is_zero(x, f))));
}

const Term_* FpBvEncoder::encode_isnormal(const Term_* u) {
  const Format f = format_of_sort(u->get_child(0));
  const Term_* x = arg(u, 0);
  debug_track_term(x, "isnormal_input");
  const Term_* raw = enc_get_exponent(x, f, false);
  debug_track_term(raw, "isnormal_exp");
  const Term_* nonzero = b_not(is_zero_vec(raw));
  const Term_* special = eq(raw, num(f.max_exponent(), f.exp_width));
  debug_track_term(nonzero, "isnormal_exp_nonzero");
  debug_track_term(special, "isnormal_exp_special");
  const Term_* r = b_and(nonzero, b_not(special));
  debug_track_term(r, "isnormal_result");
  return r;
}

const Term_* FpBvEncoder::encode_isneg(const Term_* u) {
  const Format f = format_of_sort(u->get_child(0));
  const Term_* x = arg(u, 0);
  const Term_* bv_not_x = bv_not(enc_is_nan(x, f));
  return enc_bvbool(bv_and(bv_not_x, bit(x, f.exp_width + f.mant_width)));
}

const Term_* FpBvEncoder::encode_ispos(const Term_* u) {
  const Format f = format_of_sort(u->get_child(0));
  const Term_* x = arg(u, 0);
  const Term_* bv_not_x = bv_not(enc_is_nan(x, f));
  return enc_bvbool(bv_and(bv_not_x, bv_not(bit(x, f.exp_width + f.mant_width))));
}

// ---- Sign operations ----

const Term_* FpBvEncoder::encode_neg(const Term_* u) {
  const Format f = format_of_sort(u);
  const std::size_t top = f.exp_width + f.mant_width;
  const Term_* x = arg(u, 0);
  const Term_* bv_not_x = bv_not(bit(x, top));
  const Term_* bv_or_x = bv_or(bv_not_x, enc_is_nan(x, f));
  return concat(bv_or_x, extract(top - 1, 0, x));
}

const Term_* FpBvEncoder::encode_abs(const Term_* u) {
  const Format f = format_of_sort(u);
  const std::size_t top = f.exp_width + f.mant_width;
  const Term_* x = arg(u, 0);
  const Term_* enc_is_nan_x = enc_is_nan(x, f);
  return concat(enc_is_nan_x, extract(top - 1, 0, x));
}

// ---- Minimum and maximum ----

const Term_* FpBvEncoder::enc_min_max(const Term_* u, bool is_min) {
  const Format f = format_of_sort(u);
  const std::size_t top = f.exp_width + f.mant_width;
  const int mode = config_ ? config_->minmax_zero_mode : 0;
  if (mode < 0 || mode > 4) {
    throw error("unknown semantics for fp.min/fp.max");
  }
  const Term_* x = arg(u, 0);
  const Term_* y = arg(u, 1);
  const Term_* nanx = enc_is_nan(x, f);
  const Term_* nany = enc_is_nan(y, f);
  const Term_* same = dst_->make_bv_comp(x, y);
  const Term_* xy = flag(enc_compare(x, y, f, FP_LT));
  const Term_* yx = flag(enc_compare(y, x, f, FP_LT));
  const Term_* takex = bv_or(is_min ? xy : yx, nany);
  const Term_* takey = bv_or(is_min ? yx : xy, nanx);
  // Only two zeros of opposite sign reach the zero choice.
  const Term_* negx = bit(x, top);
  const Term_* z = nullptr;
  switch (mode) {
    case 0:
      z = is_min ? enc_make_ite(negx, x, y) : enc_make_ite(negx, y, x);
      break;
    case 1:
      z = enc_make_ite(negx, y, x);
      break;
    case 2:
      z = x;
      break;
    case 3:
      z = y;
      break;
    default: {
      // A fresh float, unless the operands cannot be opposite zeros.
      const Term_* enc_is_zero_x = enc_is_zero(x, f);
      const Term_* bv_and_x = bv_and(enc_is_zero_x, enc_is_zero(y, f));
      const Term_* opposite = bv_and(bv_and_x, bv_not(same));
      z = opposite == zero_ ? x : encode_constant(u);
      break;
    }
  }
  return enc_make_ite(same, x, enc_make_ite(takex, x, enc_make_ite(takey, y, z)));
}

const Term_* FpBvEncoder::encode_min(const Term_* u) { return enc_min_max(u, true); }
const Term_* FpBvEncoder::encode_max(const Term_* u) { return enc_min_max(u, false); }

// ---- IEEE bits and conversions to bit-vectors ----

const Term_* FpBvEncoder::encode_from_ieeebv(const Term_* u) {
  const Format f = format_of_sort(u);
  const Term_* b = arg(u, 0);
  const Term_* r = encode_constant(u);
  // Every NaN pattern reads as the canonical NaN, every other pattern bit
  // for bit.
  const Term_* enc_bvbool_b = enc_bvbool(enc_is_nan(b, f));
  const Term_* eq_r = eq(r, canonical_nan(f));
  side_.push_back(enc_make_ite(enc_bvbool_b, eq_r, eq(r, b)));
  return r;
}

const Term_* FpBvEncoder::enc_to_bv(const Term_* u, bool is_signed) {
  std::size_t e = 0, s = 0, w = 0;
  if (is_signed) {
    src_->is_fp_to_sbv(u->get_symbol(), &e, &s, &w);
  } else {
    src_->is_fp_to_ubv(u->get_symbol(), &e, &s, &w);
  }
  const Format f = checked_format(e, s);
  const Term_* rm = arg(u, 0);
  const Term_* x = arg(u, 1);
  const Parts px = unpack(*this, x, f);
  // The unsigned conversion computes one bit more and drops it.
  const std::size_t W = is_signed ? w : w + 1;
  // The value is mant * 2^(exp - s): sh = s - exp bits lie below the units
  // bit, or -sh zero bits are appended.
  const std::size_t ws = std::max(e, ops_bit_length(s)) + 2;
  const Term_* num_s = num(static_cast<long>(s), ws);
  const Term_* sh = sub(num_s, sext(ws - e, px.exp));
  const Term_* left_shift = dst_->make_bv_sle(sh, num(0, ws));
  // Left: S bits hold the low W bits of the integer and a spare one.
  const std::size_t S = std::max(s + 1, W) + 1;
  const std::size_t L = std::max(S, ws);
  const Term_* zext_L = zext(L - (s + 1), px.mant);
  const Term_* left = resize(dst_->make_bv_lshl(zext_L, resize(dst_->make_bv_neg(sh), L, true)), S, false);
  // Right: a shift of s + 2 or more leaves nothing and less than half, so
  // the amount is capped there and the arithmetic stays in s + 2 bits.
  const std::size_t T = s + 2;
  const Term_* cap = num(static_cast<long>(T), ws);
  const Term_* shc = resize(enc_make_term_ite(dst_->make_bv_slt(sh, cap), sh, cap), T, false);
  const Term_* mt = zext(1, px.mant);
  const Term_* right = dst_->make_bv_lshr(mt, shc);
  const Term_* rest = sub(mt, dst_->make_bv_lshl(right, shc));
  const Term_* num_T = num(1, T);
  const Term_* half = dst_->make_bv_lshl(num_T, sub(shc, num(1, T)));
  const Term_* b_not_left_shift = b_not(left_shift);
  const Term_* inexact = b_and(b_not_left_shift, b_not(is_zero_vec(rest)));
  const Term_* more = dst_->make_bv_ult(half, rest);
  const Term_* tie = eq(rest, half);
  const Term_* odd = eq(bit(right, 0), one_);
  const Term_* negative = eq(px.sign, one_);
  const Term_* up_ne = b_and(inexact, enc_make_ite(tie, odd, more));
  const Term_* up_rows[4] = {flag(up_ne), zero_, flag(b_and(inexact, b_not(negative))), flag(b_and(inexact, negative))};
  const Term_* up = enc_select_by_mode(rm, up_rows);
  const Term_* integer = enc_make_term_ite(left_shift, left, resize(right, S, false));
  const Term_* r = add(integer, zext(S - 1, up));
  const Term_* v = enc_make_term_ite(negative, dst_->make_bv_neg(r), r);
  // NaN and the infinities give 0.
  const Term_* special = eq(bv_or(px.nan, px.inf), one_);
  const Term_* num_W = num(0, W);
  const Term_* res = enc_make_term_ite(special, num_W, resize(v, W, false));
  return is_signed ? res : extract(W - 2, 0, res);
}

const Term_* FpBvEncoder::encode_to_sbv(const Term_* u) { return enc_to_bv(u, true); }
const Term_* FpBvEncoder::encode_to_ubv(const Term_* u) { return enc_to_bv(u, false); }

}  // namespace zolt::fp
