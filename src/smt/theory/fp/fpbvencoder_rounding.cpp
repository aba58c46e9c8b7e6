// The FP-to-BV rounding pipeline: an exact intermediate float (sign,
// exponent of the significand's top bit, significand of any width) is
// normalised, denormalised with a sticky bit, rounded under a constant or
// symbolic rounding mode and packed with the bias, overflow turning into
// infinity or the largest finite value; and the named if-then-else that
// keeps term if-then-else out of the bit-vector formula.

#include "smt/theory/fp/fpbvencoder.h"

#include "kit/Assert.h"
#include "smt/theory/bv/fpwordcircuit.h"

#include <algorithm>

namespace zolt::fp {

namespace {

// A value enters enc_do_rounding as separate sign, exponent and significand terms; the stages
// rewrite the exponent, significand and flags through reference parameters until enc_pack_and_bias
// joins them into one bit-vector. The order is fixed: rounding cuts at a position that presumes a
// leading one at the top, the range test must see the exponent after the rounding carry, and
// packing asserts exact widths. The selections share ite_names_, which maps an if-then-else to its
// constant, and side_, which holds the conditions defining those constants, so a returned term has
// its meaning only together with side_.
std::size_t bit_length(std::size_t n) { return bv::fp_bit_length(n); }

}  // namespace

// Looks r up by pointer, so the same if-then-else term gets the same constant again. fresh tells
// the caller whether it must still push the defining conditions; skipping them when fresh is true
// would leave the constant unconstrained.
const Term_* FpBvEncoder::ite_name(const Term_* r, bool& fresh) {
  auto known = ite_names_.find(r);
  fresh = known == ite_names_.end();
  if (!fresh) {
    return known->second;
  }
  const Term_* k = dst_->make_constant(
      dst_->make_unique_symbol(fresh_name("fp.i", ite_counter_), r->get_symbol()->get_output_type()));
  ite_names_[r] = k;
  return k;
}

const Term_* FpBvEncoder::enc_make_term_ite(const Term_* c, const Term_* t, const Term_* f) {
  const Term_* r = dst_->make_term_ite(c, t, f);
  // When make_term_ite simplifies the choice away, that result is used directly and neither a name
  // nor side conditions are spent on it.
  if (!dst_->is_term_ite(r->get_symbol())) {
    return r;
  }
  bool fresh = false;
  const Term_* k = ite_name(r, fresh);
  if (fresh) {
    const Term_* b_not_c = b_not(c);
    // Two clauses define k: c forces k = t, and a false c forces k = f.
    side_.push_back(b_or(b_not_c, eq(k, t)));
    side_.push_back(b_or(c, eq(k, f)));
  }
  return k;
}

// The first true condition wins. The last condition is not read when the nested term is built but
// does guard its own side condition, so callers pass true there; otherwise k would be free when no
// condition holds.
const Term_* FpBvEncoder::enc_make_term_cond(const TermList& conds, const TermList& values) {
  const std::size_t n = values.size();
  TELD_ASSERT(n >= 1 && conds.size() == n);
  const Term_* r = values[n - 1];
  for (std::size_t i = n - 1; i > 0; --i) {
    r = dst_->make_term_ite(conds[i - 1], values[i - 1], r);
  }
  if (!dst_->is_term_ite(r->get_symbol())) {
    return r;
  }
  bool fresh = false;
  const Term_* k = ite_name(r, fresh);
  if (fresh) {
    // g says that no earlier condition held. For conditions a, b, true the guards become a, then
    // not a and b, then not a and not b, so exactly one value is forced on k.
    const Term_* g = dst_->get_true_term();
    for (std::size_t i = 0; i < n; ++i) {
      const Term_* b_not_g = b_not(b_and(g, conds[i]));
      side_.push_back(b_or(b_not_g, eq(k, values[i])));
      g = b_and(g, b_not(conds[i]));
    }
  }
  return k;
}

// A constant mode is recognised by pointer and picks its row without any side condition. The rows
// stand for nearest-even, toward zero, toward plus infinity and toward minus infinity; with a
// symbolic rm, any value other than the first three numbers takes the last row.
const Term_* FpBvEncoder::enc_select_by_mode(const Term_* rm, const Term_* const rows[4]) {
  for (int i = 0; i < 4; ++i) {
    if (rm == rm_numbers_[i]) {
      return rows[i];
    }
  }
  return enc_make_term_cond(
      {eq(rm, rm_numbers_[0]), eq(rm, rm_numbers_[1]), eq(rm, rm_numbers_[2]), dst_->get_true_term()},
      TermList(rows, rows + 4));
}

// ---- Normalisation ----

void FpBvEncoder::enc_normalization_shift(Format f, const Term_*& exp, const Term_*& mant, std::size_t limit,
                                          bool extend) {
  // Widening comes before the shift because normalising only lowers the exponent, and the
  // subtraction could wrap in the old width.
  if (extend) {
    exp = sext(1, exp);
  }
  if (dst_->is_number(mant->get_symbol())) {
    enc_normalization_shift_const(f, exp, mant, limit);
  } else if (limit > 0) {
    enc_normalization_shift_linear(f, exp, mant, limit);
  } else {
    enc_normalization_shift_log(f, exp, mant);
  }
}

// Scans from the top for the first set bit: 00101 has it at i = 2, so the significand becomes
// 10100 and the exponent drops by 2, leaving the value unchanged. If the n scanned bits are all
// zero, both terms stay as they are.
void FpBvEncoder::enc_normalization_shift_const(Format, const Term_*& exp, const Term_*& mant, std::size_t limit) {
  const std::size_t wm = width(mant), we = width(exp);
  const std::size_t n = limit > 0 && limit <= wm ? limit : wm;
  QNumber v;
  dst_->is_number(mant->get_symbol(), &v);
  for (std::size_t i = 0; i < n; ++i) {
    if (BVNumber::test_bit(v, wm - 1 - i)) {
      if (i > 0) {
        mant = dst_->make_bv_lshl(mant, num(static_cast<long>(i), wm));
        exp = sub(exp, num(static_cast<long>(i), we));
      }
      return;
    }
  }
}

// Suits callers who know the leading one lies in the top limit bits, as division does with 2. A
// leading one already in place, or n or more leading zeros, gives z = 0 and no shift.
void FpBvEncoder::enc_normalization_shift_linear(Format, const Term_*& exp, const Term_*& mant, std::size_t limit) {
  const std::size_t wm = width(mant), we = width(exp);
  const std::size_t n = std::min(limit, wm);
  debug_track_term(exp, "norm_shift_exp");
  debug_track_term(mant, "norm_shift_mant");
  // z is the number of leading zeros when below n, else 0: the OR of the
  // one count i whose prefix of i zeros and a one matches.
  const std::size_t zw = std::max<std::size_t>(bit_length(n) + 1, 2);
  const Term_* z = num(0, zw);
  for (std::size_t i = 1; i < n; ++i) {
    const Term_* prefix = extract(wm - 1, wm - 1 - i, mant);
    // The prefix has i + 1 bits and equals 1 only for i zeros followed by a one. At most one i can
    // match, so OR-ing the masked counts yields that count: 00101 with n = 3 hits at i = 2.
    const Term_* hit = dst_->make_bv_comp(prefix, num(1, i + 1));
    const Term_* num_i = num(static_cast<long>(i), zw);
    z = bv_or(z, bv_and(num_i, sext(zw - 1, hit)));
  }
  mant = dst_->make_bv_lshl(mant, resize(z, wm, false));
  exp = sub(exp, resize(z, we, false));
}

// Handles any number of leading zeros. For a zero significand h stays 0, so the exponent still
// falls by wm - 1, unlike in the other two variants; the exponent width must leave room for that.
void FpBvEncoder::enc_normalization_shift_log(Format, const Term_*& exp, const Term_*& mant) {
  const std::size_t wm = width(mant), we = width(exp);
  debug_track_term(exp, "norm_shift_exp");
  debug_track_term(mant, "norm_shift_mant");
  debug_track_term(mant, "enc_norm_log_mant");
  // Binary search for the highest set bit: W is the smallest power of two
  // above wm, and stage j halves the range by looking at the upper 2^j bits.
  const std::size_t k = std::max<std::size_t>(bit_length(wm), 1);
  const std::size_t W = std::size_t(1) << k;
  const Term_* m = zext(W - wm, mant);
  const Term_* h = num(0, W);
  for (std::size_t j = k; j > 0; --j) {
    const std::size_t c = std::size_t(1) << (j - 1);
    // The mask covers bits c to 2c - 1. If one is set, m moves down by c and c is added to h, so
    // the remaining candidates always fit in the low c bits. For 00101, W is 8: c = 4 finds
    // nothing, c = 2 hits, c = 1 finds nothing, so h = 2 and the shift is 4 - 2 = 2.
    QNumber mask = BVNumber::pow2(2 * c) - BVNumber::pow2(c);
    const Term_* bv_and_mask = bv_and(m, num(mask, W));
    const Term_* any = bv_not(dst_->make_bv_comp(bv_and_mask, num(0, W)));
    const Term_* num_c = num(static_cast<long>(c), W);
    const Term_* amount = bv_and(num_c, sext(W - 1, any));
    m = dst_->make_bv_lshr(m, amount);
    h = bv_or(h, amount);
  }
  const Term_* shift = sub(num(static_cast<long>(wm - 1), W), h);
  debug_track_term(shift, "enc_norm_log_shift");
  // The shift is at most wm - 1, so cutting it to wm bits loses nothing.
  mant = dst_->make_bv_lshl(mant, extract(wm - 1, 0, shift));
  exp = sub(exp, W < we ? zext(we - W, shift) : extract(we - 1, 0, shift));
  debug_track_term(exp, "enc_norm_log_final_exp");
  debug_track_term(mant, "enc_norm_log_final_mant");
}

// ---- Denormalisation ----

void FpBvEncoder::enc_denormalization_shift(Format f, const Term_*& exp, const Term_*& mant) {
  const std::size_t we = width(exp), wm = width(mant);
  debug_track_term(exp, "denorm_shift_exp");
  debug_track_term(mant, "denorm_shift_mant");
  const QNumber bias = f.bias();
  const Term_* small = num(QNumber(1) - bias, we);
  debug_track_term(small, "denorm_shift_smallexp");
  // Meaningful only when exp is below small. Otherwise it may wrap to a large unsigned number,
  // which is harmless because kept and sticky both depend on denormal.
  const Term_* distance = sub(small, exp);
  debug_track_term(distance, "denorm_shift_distance");
  const Term_* denormal = dst_->make_bv_slt(exp, small);
  debug_track_term(denormal, "denorm_shift_denormal");
  // A denormal result gets the exponent whose biased form is 0.
  exp = enc_make_term_ite(denormal, num(-bias, we), exp);
  if (we < wm) {
    distance = zext(wm - we, distance);
  }
  // A shift of wm - 1 already leaves just the top bit, at position 0. The cap also makes the later
  // cut to wm bits lossless.
  const Term_* cap = num(static_cast<long>(wm - 1), std::max(we, wm));
  const Term_* r = enc_make_term_ite(dst_->make_bv_ult(distance, cap), distance, cap);
  if (wm < we) {
    r = extract(wm - 1, 0, r);
  }
  debug_track_term(r, "denorm_shift_rshift");
  const Term_* shifted = dst_->make_bv_lshr(mant, r);
  const Term_* kept = enc_make_term_ite(denormal, shifted, mant);
  // Shifting back and comparing exposes the dropped bits: 1011 shifted by 2 gives 0010, back 1000,
  // and the difference 0011 sets the sticky bit.
  const Term_* lost = bv_xor(dst_->make_bv_lshl(shifted, r), mant);
  debug_track_term(lost, "denorm_shift_shifted");
  const Term_* sticky = bv_and(flag(denormal), bv_not(dst_->make_bv_comp(lost, num(0, wm))));
  debug_track_term(sticky, "denorm_shift_shifted_nonzero");
  mant = concat(kept, sticky);
  debug_track_term(mant, "denorm_shift_out_mant");
  debug_track_term(exp, "denorm_shift_out_exp");
}

// ---- Rounding ----

void FpBvEncoder::enc_round_mantissa(const Term_* rm, Format f, const Term_* sign, const Term_*& exp,
                                     const Term_*& mant, const Term_*& corr, bool extend) {
  const std::size_t s = f.mant_width;
  const std::size_t fw = width(mant), g = s + 1;
  if (fw < g) {
    mant = pad_low(mant, g - fw);
    return;
  }
  if (fw == g) {
    return;
  }
  const std::size_t d = fw - g;
  const Term_* lastbits = d > 1 ? extract(d - 2, 0, mant) : nullptr;
  const Term_* sticky = lastbits ? bv_not(dst_->make_bv_comp(lastbits, num(0, d - 1))) : zero_;
  debug_track_term(sticky, "round_sticky_bit");
  const Term_* round = bit(mant, d - 1);
  debug_track_term(round, "round_rounding_bit");
  const Term_* chopped = extract(fw - 1, d, mant);
  debug_track_term(chopped, "round_mant_after_chop");
  const Term_* least = bit(chopped, 0);
  debug_track_term(least, "round_rounding_least");
  const Term_* inexact = bv_or(round, sticky);
  // Nearest-even goes up above half, or at exactly half when the kept part is odd: 1011 with round
  // 1 and sticky 0 becomes 1100, while 1010 stays. The directed modes go up on any lost bit when
  // the sign points their way.
  const Term_* inc_rows[4] = {bv_and(round, bv_or(least, sticky)), zero_, bv_and(bv_not(sign), inexact),
                              bv_and(sign, inexact)};
  // Marks the modes in which an overflow stops at the largest finite value: toward zero always,
  // toward plus infinity for negative values, toward minus infinity for positive ones.
  const Term_* corr_rows[4] = {zero_, one_, sign, bv_not(sign)};
  const Term_* inc = enc_select_by_mode(rm, inc_rows);
  const Term_* c = enc_select_by_mode(rm, corr_rows);
  debug_track_term(inc, "round_increment");
  const Term_* zext_chopped = zext(1, chopped);
  const Term_* sum = add(zext_chopped, zext(g, inc));
  corr = c;
  debug_track_term(corr, "out_correction_bit");
  const Term_* overflow = bit(sum, g);
  debug_track_term(overflow, "round_overflow");
  if (extend) {
    exp = sext(1, exp);
  }
  exp = add(exp, zext(width(exp) - 1, overflow));
  debug_track_term(sum, "mant_round_before_integer_part");
  const Term_* extract_g = extract(g, s, sum);
  // Or-ing the two top bits replaces a right shift after a carry: 1111 + 1 = 10000 has zeros
  // below, so 1000 results with the exponent raised by one. A denormal 0111 + 1 = 1000 gains its
  // hidden bit without a carry, so its exponent stays at -bias.
  const Term_* integer = bv_not(dst_->make_bv_comp(extract_g, num(0, 2)));
  debug_track_term(integer, "round_mant_integer_part");
  mant = concat(integer, extract(s - 1, 0, sum));
  debug_track_term(mant, "mant_round_mant");
  debug_track_term(exp, "exp_round_mant");
}

void FpBvEncoder::enc_round_exponent(Format f, const Term_* nan, const Term_* mant, const Term_*& exp,
                                     const Term_*& inf, const Term_*& corr) {
  const std::size_t e = f.exp_width, w = width(exp);
  if (w == e) {
    return;
  }
  debug_track_term(exp, "exp_old_exp");
  // 2^(e-1) is the unbiased exponent of infinity.
  const Term_* max_exp = num(BVNumber::pow2(e - 1), w);
  debug_track_term(max_exp, "exp_max_exp");
  const Term_* b_not_exp = b_not(dst_->make_bv_slt(exp, max_exp));
  // A zero significand may come with a large exponent, since constant normalisation leaves it
  // alone: a 32-bit constant zero keeps exponent 31, which must not turn into infinity when e is
  // 5.
  const Term_* too_large = flag(b_and(b_not_exp, b_not(is_zero_vec(mant))));
  debug_track_term(too_large, "exp_exponent_too_large");
  if (corr) {
    const Term_* bv_not_nan = bv_not(nan);
    // This must run before inf absorbs too_large, or the correction would always vanish. Only an
    // overflow of a finite value keeps it; true infinities and NaN are never reduced.
    corr = bv_and(bv_and(bv_and(bv_not_nan, bv_not(inf)), too_large), corr);
    debug_track_term(corr, "exp_out_correction_bit");
  }
  inf = bv_or(inf, too_large);
  // In-range exponents lie between -bias and bias and survive the cut to e bits; for an overflow
  // the packed exponent is all ones anyway.
  exp = extract(e - 1, 0, exp);
  debug_track_term(exp, "exp_round_exp");
}

// Expects mant scaled so that its top bit weighs 2^exp, with exp signed. The flags travel
// alongside, and for NaN or infinity the computed digits are overridden at packing. limit is the
// promise passed to normalisation, with 0 for no promise.
const Term_* FpBvEncoder::enc_do_rounding(const Term_* rm, Format f, const Term_* nan, const Term_* inf,
                                          const Term_* sign, const Term_* exp, const Term_* mant, std::size_t limit,
                                          bool extend) {
  const std::size_t e = f.exp_width, s = f.mant_width;
  // The exponent must hold 2^(e-1) (infinity) and whatever normalisation
  // takes off: up to the significand's width below the smallest input, and
  // the denormalisation distance from there. Narrower, it would wrap for
  // wide significands of narrow formats (a product of two subnormals).
  const std::size_t L = std::max<std::size_t>({e, bit_length(s), 1}) + 1;
  const std::size_t we = width(exp), wm = width(mant);
  // For a product with e = 8 and s = 23, we is 10 and wm is 48, so L is 9 and W is max(10, 7) + 1
  // = 11.
  const std::size_t W = std::max(L, std::max(we, bit_length(wm) + 1) + 1);
  exp = sext(W - we, exp);
  enc_normalization_shift(f, exp, mant, limit, extend);
  // Two bits below the last kept one keep a far-too-small value apart from
  // the rounding bit: denormalisation parks its top bit at position 0 and
  // the sticky bit carries the rest.
  if (width(mant) < s + 3) {
    mant = pad_low(mant, s + 3 - width(mant));
  }
  enc_denormalization_shift(f, exp, mant);
  const Term_* corr = nullptr;
  enc_round_mantissa(rm, f, sign, exp, mant, corr, extend);
  enc_round_exponent(f, nan, mant, exp, inf, corr);
  if (corr) {
    debug_track_term(corr, "round_correction_bit");
  }
  const Term_* r = enc_pack_and_bias(f, nan, inf, sign, exp, mant, corr);
  debug_track_term(r, "round_ret");
  return r;
}

// Also serves callers that did no rounding; they pass a null corr. The raw exponent depends on the
// hidden bit, so a subnormal may arrive with exponent -bias or 1 - bias. Splitting off the low
// bits needs e and s of at least 2.
const Term_* FpBvEncoder::enc_pack_and_bias(Format f, const Term_* nan, const Term_* inf, const Term_* sign,
                                            const Term_* exp, const Term_* mant, const Term_* corr) {
  const std::size_t e = f.exp_width, s = f.mant_width;
  TELD_ASSERT(width(exp) == e && width(mant) == s + 1);
  const Term_* biased = add(exp, num(f.bias(), e));
  debug_track_term(biased, "biased_exp");
  debug_track_term(mant, "pack_input_mant");
  const Term_* hidden = bit(mant, s);
  const Term_* denormal = sext(e - 1, bv_not(hidden));
  debug_track_term(denormal, "pack_denormal");
  // No hidden bit: raw exponent 0. A hidden bit at biased exponent 0 (a
  // denormal that rounded up to the smallest normal): raw exponent 1.
  const Term_* m = bv_and(bv_not(denormal), biased);
  const Term_* extract2 = extract(e - 1, 1, m);
  const Term_* bit2 = bit(m, 0);
  const Term_* field = concat(extract2, bv_or(bit2, bv_and(dst_->make_bv_comp(m, num(0, e)), hidden)));
  debug_track_term(nan, "pack_nan");
  debug_track_term(inf, "pack_inf");
  const Term_* sign_bit = bv_or(nan, sign);
  debug_track_term(sign_bit, "pack_res_sign");
  const Term_* special = bv_or(nan, inf);
  const Term_* sext_s = sext(s - 2, bv_not(special));
  const Term_* bv_and_s = bv_and(sext_s, extract(s - 1, 1, mant));
  const Term_* bv_not_inf = bv_not(inf);
  // NaN wins over infinity: its sign bit is 1 and its fraction is zero except for the lowest bit,
  // which gives one single pattern. Infinity clears the whole fraction.
  const Term_* fraction = concat(bv_and_s, bv_or(nan, bv_and(bv_not_inf, bit(mant, 0))));
  debug_track_term(fraction, "pack_res_mant");
  const Term_* exponent = bv_or(sext(e - 1, special), field);
  debug_track_term(exponent, "pack_res_exp");
  const Term_* body = concat(exponent, fraction);
  if (corr && corr != zero_) {
    // An infinity under a correction of 1 becomes the largest finite
    // magnitude.
    body = sub(body, zext(e + s - 1, corr));
  }
  return concat(sign_bit, body);
}

}  // namespace zolt::fp
