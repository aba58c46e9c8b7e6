#ifndef ZOLT_BV_FPWORDCIRCUIT_H
#define ZOLT_BV_FPWORDCIRCUIT_H

// The circuit of a float's rounded conversion to a W-bit integer, shared by
// the two bit-blasters: a Kit gives the gates and word circuits of one form
// (clauses through a sink, or AIG literals). The float's bits are its IEEE
// pattern, bit 0 first; the rounding mode's bits are b0 + 2 b1 with 0
// nearest-even, 1 toward zero, 2 toward +infinity, 3 toward -infinity.
//
// The result is the rounded integer modulo 2^W, and 0 for NaN and the
// infinities: the values the floating-point encoder and the constant
// folding give the cases SMT-LIB leaves open.

#include "smt/terms/termmanager.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/bvlit.h"
#include "smt/theory/fp/fpbvcombination.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zolt::bv {

// The mode of one of the four rounding-mode constants; false for any other
// symbol.
inline bool fp_constant_rounding(const TermManager* tm, const Symbol* s, IEEEFloat::rounding_mode* mode) {
  if (tm->is_fprounding_even(s)) {
    *mode = IEEEFloat::ROUND_EVEN;
  } else if (tm->is_fprounding_zero(s)) {
    *mode = IEEEFloat::ROUND_ZERO;
  } else if (tm->is_fprounding_plus_inf(s)) {
    *mode = IEEEFloat::ROUND_PLUS_INF;
  } else if (tm->is_fprounding_minus_inf(s)) {
    *mode = IEEEFloat::ROUND_MINUS_INF;
  } else {
    return false;
  }
  return true;
}

// The bits of a term shared with the floating-point theory: told to the
// combination, which answers them.
inline std::vector<BvLit> fp_shared_bits(FpBvCombination* combination, const Term_* t) {
  std::vector<BvLit> bits;
  combination->tell_term(t);
  combination->get_bits(t, bits);
  return bits;
}

inline std::size_t fp_bit_length(std::size_t n) {
  std::size_t k = 0;
  while (n) {
    ++k;
    n >>= 1;
  }
  return k;
}

// Kit: using L; L t(), f(); L lnot(L), land(L, L), lor(L, L), ite(L, L, L);
// and over words (std::vector<L>, one width): add, neg, shl, lshr (the
// amount as wide as the word), ult and eq (a literal).
template <class Kit>
std::vector<typename Kit::L> fp_to_bv_circuit(Kit& k, const std::vector<typename Kit::L>& x,
                                              const std::vector<typename Kit::L>& rm, std::size_t e, std::size_t m,
                                              std::size_t W) {
  using L = typename Kit::L;
  using Word = std::vector<L>;
  auto constant = [&](unsigned long long v, std::size_t w) {
    Word r(w, k.f());
    for (std::size_t i = 0; i < w && i < 64; ++i) {
      if ((v >> i) & 1) {
        r[i] = k.t();
      }
    }
    return r;
  };
  auto resized = [&](const Word& a, std::size_t w, bool is_signed) {
    Word r(a.begin(), a.begin() + std::min(w, a.size()));
    while (r.size() < w) {
      r.push_back(is_signed ? a.back() : k.f());
    }
    return r;
  };
  const Word frac(x.begin(), x.begin() + m);
  const Word raw(x.begin() + m, x.begin() + m + e);
  const L sign = x[m + e];
  const L raw_zero = k.eq(raw, constant(0, e));
  const L raw_ones = k.eq(raw, Word(e, k.t()));
  // The significand with its hidden bit; zeros and subnormals have none and
  // the exponent of raw 1.
  Word mant = frac;
  mant.push_back(k.lnot(raw_zero));
  // sh = m - (raw - bias + raw_zero): the significand bits below the units
  // bit, negative when zero bits are to be appended.
  const std::size_t ws = std::max(e, fp_bit_length(m)) + 2;
  const unsigned long long bias = (1ull << (e - 1)) - 1;
  Word rz = constant(0, ws);
  rz[0] = raw_zero;
  const Word sh = k.add(constant(m + bias, ws), k.neg(k.add(resized(raw, ws, false), rz)));
  const L left_shift = k.lor(sh[ws - 1], k.eq(sh, constant(0, ws)));
  // Left: S bits hold the low W bits of the integer and a spare one.
  const std::size_t S = std::max(m + 1, W) + 1;
  const std::size_t Lw = std::max(S, ws);
  const Word left = resized(k.shl(resized(mant, Lw, false), resized(k.neg(sh), Lw, true)), S, false);
  // Right: a shift of T = m + 2 or more leaves nothing and less than half.
  const std::size_t T = m + 2;
  const L small = k.ult(sh, constant(T, ws));
  const Word shw = resized(sh, T, true);
  const Word tw = constant(T, T);
  Word shc(T, k.f());
  for (std::size_t i = 0; i < T; ++i) {
    shc[i] = k.ite(small, shw[i], tw[i]);
  }
  const Word mt = resized(mant, T, false);
  const Word right = k.lshr(mt, shc);
  const Word rest = k.add(mt, k.neg(k.shl(right, shc)));
  const Word half = k.shl(constant(1, T), k.add(shc, Word(T, k.t())));
  const L inexact = k.land(k.lnot(left_shift), k.lnot(k.eq(rest, constant(0, T))));
  const L more = k.ult(half, rest);
  const L tie = k.eq(rest, half);
  const L nearest = k.land(inexact, k.ite(tie, right[0], more));
  const L up_pos = k.land(inexact, k.lnot(sign));
  const L up_neg = k.land(inexact, sign);
  const L up = k.ite(rm[1], k.ite(rm[0], up_neg, up_pos), k.ite(rm[0], k.f(), nearest));
  Word integer(S, k.f());
  for (std::size_t i = 0; i < S; ++i) {
    integer[i] = k.ite(left_shift, left[i], i < T ? right[i] : k.f());
  }
  Word one = constant(0, S);
  one[0] = up;
  const Word r = k.add(integer, one);
  const Word nr = k.neg(r);
  Word out(W, k.f());
  for (std::size_t i = 0; i < W; ++i) {
    out[i] = k.land(k.ite(sign, nr[i], r[i]), k.lnot(raw_ones));
  }
  return out;
}

// ==== Term hooks over a blaster's kit (wordkits.h) ====

// The rounded conversion of the term's float to a width-bit integer.
template <class K>
typename K::W* fp_to_bv_word(K& k, const Term_* term, unsigned long width) {
  std::size_t e = 0, m = 0;
  k.tm()->is_fp_type(term->get_child(1)->get_symbol()->get_output_type(), &e, &m);
  return k.copy(fp_to_bv_circuit(k, k.arg(term, 1), k.arg(term, 0), e, m, width));
}

template <class K>
void fp_to_sbv(K& k, const Term_* term) {
  k.cache(term, fp_to_bv_word(k, term, k.width(term)));
}

template <class K>
void fp_to_ubv(K& k, const Term_* term) {
  // One bit more keeps every value of the width: only the top one goes.
  typename K::W* w = fp_to_bv_word(k, term, k.width(term) + 1);
  w->pop_back();
  k.cache(term, w);
}

template <class K>
void fp_as_ieeebv(K& k, const Term_* term) {
  k.cache(term, k.copy(k.arg(term, 0)));
}

}  // namespace zolt::bv

#endif
