// Split points between IEEE values: by floating-point average and by
// distance in the packed order of bit patterns.

#include "smt/theory/fpacdcl/fpicutils.h"

#include <gmpxx.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>

namespace zolt::fp::utils {

namespace {

std::string format_text(IEEEFloat::format f) {
  return "[" + std::to_string(f.exp_width) + ":" + std::to_string(f.mant_width) + "]";
}

// Packed equality and the word comparisons of the packed order follow the
// first operand's representation: a split between two formats is garbage.
void require_one_format(const IEEEFloat& a, const IEEEFloat& b) {
  if (a.get_format() != b.get_format()) {
    throw IEEEFloat::error("split point between values of two formats: " + format_text(a.get_format()) + " and " +
                           format_text(b.get_format()));
  }
  if (a.get_format().exp_width == 0 || a.get_format().mant_width == 0) {
    throw IEEEFloat::error("split point between values that are not set");
  }
}

mpz_class pattern_of(const IEEEFloat& x) { return x.get_bits().to_mpq().get_num(); }

uint64_t word_of(const IEEEFloat& x) { return mpz_get_ui(pattern_of(x).get_mpz_t()); }

// The pattern of the packed split of a (sign sa, magnitude A) and b, with a
// first in the packed order when a_first. P holds a magnitude and the sum
// of two.
template <class P>
P packed_mid(bool a_first, bool sa, const P& A, bool sb, const P& B, const P& sign_bit) {
  if (sa == sb) {
    if (sa && A == 0 && B == 0) {
      return P(0);  // both -0: one step up is +0, which no magnitude step reaches
    }
    P h = (A < B ? P(B - A) : P(A - B)) / 2;
    if (a_first && h == 0) {
      h = 1;
    }
    const P& start = a_first ? A : B;
    // Up the packed order magnitudes shrink below zero and grow above. The
    // canonical NaN is a negative pattern one above -infinity, so it fits
    // the counting as it is.
    return sa ? P(sign_bit + (start - h)) : P(start + h);
  }
  if (A == B) {
    return P(0);  // -v and +v, the two zeros among them, split at +0
  }
  // The negative operand comes first; count h steps up from it, the two
  // zeros as one point.
  const P& N = sa ? A : B;
  const P& Pos = sa ? B : A;
  P h = (N + Pos) / 2;
  if (a_first && h == 0) {
    h = 1;
  }
  return h < N ? P(sign_bit + (N - h)) : P(h - N);
}

}  // namespace

IEEEFloat pick_mid_avg(IEEEFloat x, IEEEFloat y) {
  require_one_format(x, y);
  if (x.is_nan() || y.is_nan()) {
    return pick_mid_packed(x, y);
  }
  if (x < y) {
    std::swap(x, y);
  }
  const IEEEFloat::format f = x.get_format();
  if (x.is_inf() && y.is_inf()) {
    return IEEEFloat(f, IEEEFloat::ROUND_EVEN);
  }
  // Infinities are far ends, not values to average: the largest finite
  // values stand in for them.
  if (x.is_inf()) {
    x = IEEEFloat::max_value(f);
  }
  x.set_rounding_mode(IEEEFloat::ROUND_MINUS_INF);
  if (y.is_inf()) {
    y = IEEEFloat::max_value(f);
    y.self_neg();
  }
  // Rounding every step down keeps the result at or above y: it stays
  // inside the interval being split.
  x -= y;
  if (x.is_inf()) {
    return IEEEFloat(f, IEEEFloat::ROUND_EVEN);
  }
  x /= IEEEFloat::from_number(QNumber(2), f, IEEEFloat::ROUND_EVEN);
  x += y;
  return x;
}

IEEEFloat pick_mid_packed(const IEEEFloat& a, const IEEEFloat& b) {
  require_one_format(a, b);
  const IEEEFloat::format f = a.get_format();
  const bool a_first = !(IEEEFloat::Packed(b) < IEEEFloat::Packed(a));
  const uint64_t width = f.exp_width + f.mant_width;
  // Two magnitudes and their sum fit a word in every format of up to 64
  // bits; wider ones count with unbounded integers.
  if (width < 64) {
    const uint64_t sign_bit = uint64_t(1) << width;
    uint64_t bits = packed_mid<uint64_t>(a_first, a.get_sign(), word_of(a) & ~sign_bit, b.get_sign(),
                                         word_of(b) & ~sign_bit, sign_bit);
    if (bits <= uint64_t(LONG_MAX)) {
      return IEEEFloat::from_bits(QNumber(static_cast<long>(bits)), f);
    }
    mpz_class z;
    mpz_set_ui(z.get_mpz_t(), bits);
    return IEEEFloat::from_bits(QNumber(z, mpz_class(1)), f);
  }
  mpz_class sign_bit;
  mpz_setbit(sign_bit.get_mpz_t(), width);
  mpz_class A = pattern_of(a), B = pattern_of(b);
  if (a.get_sign()) {
    A -= sign_bit;
  }
  if (b.get_sign()) {
    B -= sign_bit;
  }
  mpz_class bits = packed_mid<mpz_class>(a_first, a.get_sign(), A, b.get_sign(), B, sign_bit);
  return IEEEFloat::from_bits(QNumber(bits, mpz_class(1)), f);
}

}  // namespace zolt::fp::utils
