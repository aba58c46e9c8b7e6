/*
 * Implements IEEE floating-point values of arbitrary exponent and mantissa widths. The formats
 * 8:23 and 11:52 are computed on machine words by the softfloat routines, while other formats keep
 * their bit pattern as an integer in a heap-allocated QNumber and are computed with GMP. The
 * integer arithmetic splits patterns into Parts, unbiases them, forms an exact result or one with
 * a sticky bit, and rounds once in round_and_pack. The representation tag decides which member of
 * data_ is live, so each change of representation must release or create the QNumber in step with
 * the tag. Two orders are offered: the IEEE one, and a bitwise one through Packed.
 */
#include "smt/terms/utils/ieeefloat.h"

#include "smt/terms/utils/softfloat.h"

#include <algorithm>
#include <string>

namespace zolt {

namespace {

namespace sw = swflt;

const IEEEFloat::format binary32(8, 23);
const IEEEFloat::format binary64(11, 52);

mpz_class pow2(uint64_t k) {
  mpz_class r;
  mpz_setbit(r.get_mpz_t(), k);
  return r;
}

// Takes the numerator only, so q must be an integer; a fraction would silently lose its
// denominator.
mpz_class to_mpz(const QNumber& q) { return q.to_mpq().get_num(); }

QNumber to_q(const mpz_class& z) { return QNumber(z, mpz_class(1)); }

// GMP reports a size of 1 for zero, so zero is handled apart to give a length of 0.
uint64_t bitlen(const mpz_class& z) { return z == 0 ? 0 : mpz_sizeinbase(z.get_mpz_t(), 2); }

bool bit(const mpz_class& z, uint64_t i) { return mpz_tstbit(z.get_mpz_t(), i) != 0; }

mpz_class shl(const mpz_class& z, uint64_t k) {
  mpz_class r;
  mpz_mul_2exp(r.get_mpz_t(), z.get_mpz_t(), k);
  return r;
}

mpz_class shr(const mpz_class& z, uint64_t k) {
  mpz_class r;
  mpz_fdiv_q_2exp(r.get_mpz_t(), z.get_mpz_t(), k);
  return r;
}

// The floor remainder is never negative, so a negative z wraps as in two's complement:
// low_bits(-1, 8) is 255. to_integer relies on this for its exponent arithmetic.
mpz_class low_bits(const mpz_class& z, uint64_t k) {
  mpz_class r;
  mpz_fdiv_r_2exp(r.get_mpz_t(), z.get_mpz_t(), k);
  return r;
}

[[noreturn]] void precision_limit() { throw IEEEFloat::error("reached limit on float precision"); }

// Exponents are unbounded integers here, but shift counts are machine words; a value that does not
// fit ends in the precision error instead of being truncated.
long to_long(const mpz_class& z) {
  if (!mpz_fits_slong_p(z.get_mpz_t())) {
    precision_limit();
  }
  return z.get_si();
}

enum Kind { K_ZERO, K_SUBNORMAL, K_NORMAL, K_INF, K_NAN };

// A pattern split into its fields, and the value in working form
// (-1)^sign * M * 2^(E - m).
struct Parts {
  bool sign = false;
  mpz_class exp;
  mpz_class frac;
  Kind kind = K_ZERO;

  // The layout from the top is one sign bit, e exponent bits, m mantissa bits. An exponent field
  // of all zeros marks zeros and subnormals, one of all ones marks infinities and NaNs, and the
  // mantissa being zero or not separates each pair.
  Parts(IEEEFloat::format f, const mpz_class& bits) {
    uint64_t e = f.exp_width, m = f.mant_width;
    sign = bit(bits, e + m);
    frac = low_bits(bits, m);
    exp = low_bits(shr(bits, m), e);
    if (exp == 0) {
      kind = frac == 0 ? K_ZERO : K_SUBNORMAL;
    } else if (exp == pow2(e) - 1) {
      kind = frac == 0 ? K_INF : K_NAN;
    } else {
      kind = K_NORMAL;
    }
  }

  // Normals gain the hidden bit 2^m. Subnormals have none and use the exponent of field 1, so with
  // 8:23 both field 0 and field 1 give E = -126. Zero comes out as M = 0. The result has no
  // numeric meaning for infinities and NaNs, so callers filter those first.
  void unbias(IEEEFloat::format f, mpz_class& E, mpz_class& M) const {
    mpz_class bias = pow2(f.exp_width - 1) - 1;
    E = exp - bias;
    M = frac;
    if (exp == 0) {
      E += 1;
    } else {
      M += pow2(f.mant_width);
    }
  }
};

mpz_class sign_bit(IEEEFloat::format f, bool sign) { return sign ? pow2(f.exp_width + f.mant_width) : mpz_class(0); }

// The single NaN pattern of the integer paths: sign set, exponent all ones, mantissa 1. For 8:23
// that is 0xFF800001.
mpz_class nan_bits(IEEEFloat::format f) {
  return pow2(f.exp_width + f.mant_width) + shl(pow2(f.exp_width) - 1, f.mant_width) + 1;
}

mpz_class inf_bits(IEEEFloat::format f, bool sign) {
  return shl(pow2(f.exp_width) - 1, f.mant_width) + sign_bit(f, sign);
}

// The largest finite pattern sits directly below infinity, so subtracting one borrows through the
// mantissa: for 8:23, 0x7F800000 - 1 is 0x7F7FFFFF. The sign is added after the subtraction.
mpz_class largest_bits(IEEEFloat::format f, bool sign) {
  return shl(pow2(f.exp_width) - 1, f.mant_width) - 1 + sign_bit(f, sign);
}

// Rounds (-1)^sign * M * 2^(E - m) into a pattern of format f.
mpz_class round_and_pack(IEEEFloat::format f, uint32_t rm, bool sign, mpz_class E, mpz_class M) {
  uint64_t e = f.exp_width, m = f.mant_width;
  // add_sub hands over a signed sum with sign = false; the sign of M is folded in here so that the
  // rest works on a magnitude.
  if (M < 0) {
    M = -M;
    sign = !sign;
  }
  // A zero keeps the sign it was given, whatever the rounding mode. Sums that cancel exactly are
  // answered by exact_zero before they get here.
  if (M == 0) {
    return sign_bit(f, sign);
  }
  const mpz_class bias = pow2(e - 1) - 1;
  const mpz_class max_exp = pow2(e) - 1;
  // The shift that puts the leading one at bit m. With m = 23 and a 27-bit M, sh is 3, so three
  // low bits are to be rounded off; a negative sh means M is too short and moves left.
  mpz_class sh = mpz_class(static_cast<long>(bitlen(M) - 1)) - mpz_class(static_cast<unsigned long>(m));
  mpz_class be = E + sh + bias;
  bool overflow = be >= max_exp;
  if (!overflow) {
    // The result is below the normal range, so the exponent is pinned to 1 - bias and the shift
    // grows to match, leaving fewer than m + 1 significant bits.
    if (be <= 0) {
      sh = 1 - bias - E;
    }
    long s = to_long(sh);
    E += sh;
    bool guard = false, sticky = false;
    // The guard is the highest bit dropped and sticky tells whether a one lies below it. For s = 3
    // the guard is bit 2, and sticky holds if the lowest set bit of M is bit 0 or 1. Both must be
    // read before M is shifted. If s exceeds the length of M, M becomes 0 and only sticky
    // survives.
    if (s > 0) {
      guard = bit(M, s - 1);
      sticky = s > 1 && mpz_scan1(M.get_mpz_t(), 0) < static_cast<mp_bitcnt_t>(s - 1);
      M = shr(M, s);
    } else if (s < 0) {
      M = shl(M, -s);
    }
    // Exact results skip the switch, so an unknown rounding mode is rejected only when something
    // has to be rounded.
    if (guard || sticky) {
      bool inc = false;
      switch (rm) {
        case IEEEFloat::ROUND_EVEN:
          // More than half rounds up, and an exact half rounds up only if the kept significand is
          // odd.
          inc = guard && (sticky || bit(M, 0));
          break;
        case IEEEFloat::ROUND_ZERO:
          break;
        case IEEEFloat::ROUND_PLUS_INF:
          // M is a magnitude, so rounding toward plus infinity enlarges positive values and merely
          // truncates negative ones.
          inc = !sign;
          break;
        case IEEEFloat::ROUND_MINUS_INF:
          inc = sign;
          break;
        default:
          throw IEEEFloat::error("bad rounding mode: " + std::to_string(rm));
      }
      if (inc) {
        M += 1;
        // The increment carried out of the significand, turning 1.11...1 into 10.0...0. The bit
        // shifted out is zero, so nothing more is lost, but the larger exponent may now overflow.
        if (bit(M, m + 1)) {
          be += 1;
          overflow = be >= max_exp;
          E += 1;
          M = shr(M, 1);
        }
      }
    }
    if (!overflow) {
      mpz_class field = 0;
      // The hidden bit decides the encoding: without it the value is subnormal and the field stays
      // 0. A subnormal that rounds up to exactly 2^m has the bit set and gets field 1, the
      // smallest normal.
      if (bit(M, m)) {
        mpz_clrbit(M.get_mpz_t(), m);
        field = E + bias;
      }
      return shl(field, m) + M + sign_bit(f, sign);
    }
  }
  // On overflow, modes that round this sign toward zero stop at the largest finite value; the
  // others go to infinity.
  bool to_largest = (rm == IEEEFloat::ROUND_ZERO) || (rm == IEEEFloat::ROUND_PLUS_INF && sign) ||
                    (rm == IEEEFloat::ROUND_MINUS_INF && !sign);
  return to_largest ? largest_bits(f, sign) : inf_bits(f, sign);
}

// The zero left when operands cancel is +0, except that rounding toward minus infinity gives -0.
mpz_class exact_zero(IEEEFloat::format f, uint32_t rm) { return sign_bit(f, rm == IEEEFloat::ROUND_MINUS_INF); }

mpz_class add_sub(bool subtract, IEEEFloat::format f, uint32_t rm, const mpz_class& a, const mpz_class& b) {
  Parts pa(f, a), pb(f, b);
  // Subtraction is addition with the sign of b flipped, so from here on sb replaces pb.sign.
  bool sb = pb.sign != subtract;
  if (pa.kind == K_NAN || pb.kind == K_NAN) {
    return nan_bits(f);
  }
  if (pa.kind == K_INF) {
    // Infinities of opposite effective sign have no defined sum; otherwise a is already the
    // answer.
    return pb.kind == K_INF && sb != pa.sign ? nan_bits(f) : a;
  }
  if (pb.kind == K_INF) {
    return inf_bits(f, sb);
  }
  if (pa.kind == K_ZERO && pb.kind == K_ZERO) {
    return pa.sign != sb ? exact_zero(f, rm) : a;
  }
  mpz_class Ea, Ma, Eb, Mb;
  pa.unbias(f, Ea, Ma);
  pb.unbias(f, Eb, Mb);
  // With the signs moved into the significands, one integer addition covers both adding and
  // cancelling.
  if (pa.sign) Ma = -Ma;
  if (sb) Mb = -Mb;
  if (Ea < Eb) {
    std::swap(Ea, Eb);
    std::swap(Ma, Mb);
  }
  // Align exactly; an operand lying entirely below the rounding position
  // of the other is kept only as a sticky unit.
  mpz_class diff = Ea - Eb;
  const uint64_t m = f.mant_width;
  // Nearby exponents are aligned by shifting the larger operand left, which loses nothing. The
  // limit also bounds the shift, since formats with wide exponents could otherwise ask for an
  // enormous one. For m = 10, exponents up to 24 apart take this branch.
  if (diff <= mpz_class(static_cast<unsigned long>(2 * m + 4))) {
    Ma = shl(Ma, diff.get_ui());
    Ea = Eb;
  } else {
    // The larger operand is normal here, because its exponent is above the minimum. After m + 3
    // zero bits are appended, adding 1, 0 or -1 disturbs only places below the guard position, so
    // rounding still sees on which side of Ma the exact sum lies. Lowering Ea by the same amount
    // keeps the value.
    Ma = shl(Ma, m + 3);
    Ea -= static_cast<unsigned long>(m + 3);
    Mb = sgn(Mb);
  }
  mpz_class sum = Ma + Mb;
  if (sum == 0) {
    return exact_zero(f, rm);
  }
  return round_and_pack(f, rm, false, Ea, sum);
}

mpz_class mul(IEEEFloat::format f, uint32_t rm, const mpz_class& a, const mpz_class& b) {
  Parts pa(f, a), pb(f, b);
  bool sign = pa.sign != pb.sign;
  if (pa.kind == K_NAN || pb.kind == K_NAN) {
    return nan_bits(f);
  }
  if (pa.kind == K_INF || pb.kind == K_INF) {
    // Infinity times zero is NaN; this has to be settled before the exponents are used.
    return pa.kind == K_ZERO || pb.kind == K_ZERO ? nan_bits(f) : inf_bits(f, sign);
  }
  mpz_class Ea, Ma, Eb, Mb;
  pa.unbias(f, Ea, Ma);
  pb.unbias(f, Eb, Mb);
  // The product is Ma * Mb * 2^(Ea + Eb - 2m). round_and_pack subtracts m once by itself, so only
  // the other m is taken off here.
  return round_and_pack(f, rm, sign, Ea + Eb - static_cast<unsigned long>(f.mant_width), Ma * Mb);
}

mpz_class div(IEEEFloat::format f, uint32_t rm, const mpz_class& a, const mpz_class& b) {
  Parts pa(f, a), pb(f, b);
  bool sign = pa.sign != pb.sign;
  if (pa.kind == K_NAN || pb.kind == K_NAN) {
    return nan_bits(f);
  }
  // Testing a zero divisor first makes infinity / 0 an infinity and 0 / 0 a NaN.
  if (pb.kind == K_ZERO) {
    return pa.kind == K_ZERO ? nan_bits(f) : inf_bits(f, sign);
  }
  if (pb.kind == K_INF) {
    return pa.kind == K_INF ? nan_bits(f) : sign_bit(f, sign);
  }
  if (pa.kind == K_INF) {
    return inf_bits(f, sign);
  }
  if (pa.kind == K_ZERO) {
    return sign_bit(f, sign);
  }
  mpz_class Ea, Ma, Eb, Mb;
  pa.unbias(f, Ea, Ma);
  pb.unbias(f, Eb, Mb);
  // Enough quotient bits for the significand, a guard bit and more,
  // whatever the operands' sizes; the remainder becomes a sticky bit.
  const uint64_t m = f.mant_width;
  // Ma is at least 1 and Mb is below 2^bitlen(Mb), so the quotient is at least 2^(2m + 3). That
  // leaves room below the m + 1 significand bits even if Ma is the smallest subnormal.
  uint64_t k = 2 * m + 3 + bitlen(Mb);
  mpz_class q, r;
  mpz_class n = shl(Ma, k);
  mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), Mb.get_mpz_t());
  mpz_class E = Ea - Eb - static_cast<unsigned long>(k) + static_cast<unsigned long>(m);
  // A nonzero remainder means the true quotient lies strictly between q and q + 1. Appending a one
  // bit records that without touching the guard bit, and E drops by one because q has doubled.
  if (r != 0) {
    q = 2 * q + 1;
    E -= 1;
  }
  return round_and_pack(f, rm, sign, E, q);
}

mpz_class square_root(IEEEFloat::format f, uint32_t rm, const mpz_class& a) {
  Parts pa(f, a);
  if (pa.kind == K_NAN) {
    return nan_bits(f);
  }
  // Zeros return before the sign test, so the root of -0 is -0; negative infinity falls to the
  // sign test and becomes NaN.
  if (pa.kind == K_ZERO) {
    return a;
  }
  if (pa.sign) {
    return nan_bits(f);
  }
  if (pa.kind == K_INF) {
    return a;
  }
  mpz_class E, M;
  pa.unbias(f, E, M);
  const uint64_t m = f.mant_width;
  // The value is now M * 2^t, and t must be even for its half to be an integer. An odd t of -3
  // becomes -4 with M doubled, which leaves the value unchanged.
  mpz_class t = E - static_cast<unsigned long>(m);
  if (mpz_odd_p(t.get_mpz_t())) {
    M *= 2;
    t -= 1;
  }
  // The root of M * 2^(2l) has at least m + 3 bits.
  uint64_t l = m + 3;
  mpz_class R = shl(M, 2 * l), root, rem;
  mpz_sqrtrem(root.get_mpz_t(), rem.get_mpz_t(), R.get_mpz_t());
  mpz_class half;
  mpz_class tt = t - static_cast<unsigned long>(2 * l);
  // The exact division is valid because t was made even and 2 * l is even.
  mpz_divexact_ui(half.get_mpz_t(), tt.get_mpz_t(), 2);
  mpz_class Er = half + static_cast<unsigned long>(m);
  // The sticky bit of an inexact root, appended as in div.
  if (rem != 0) {
    root = 2 * root + 1;
    Er -= 1;
  }
  return round_and_pack(f, rm, false, Er, root);
}

// The softfloat flags are global state; they are reset after operations so that none carry over
// into later ones.
void clear_flags() { sw::float_exception_flags = 0; }

// Neighbour steps on a pattern type P (a machine word or an integer).
template <typename P>
void step_next_representable(P& p, bool up, bool sign, Kind kind, const P& sbit, const P& largest) {
  if (kind == K_NAN) {
    return;
  }
  // Both zeros count as one point: up gives pattern 1, the smallest positive subnormal, and down
  // gives its negative twin.
  if (kind == K_ZERO) {
    p = up ? P(1) : P(sbit + 1);
    return;
  }
  // In sign-magnitude form a step toward zero lowers the pattern, and that happens when a negative
  // value goes up or a positive one goes down.
  bool toward_zero = sign == up;
  // Infinity steps back to the largest finite value and stays put in the other direction.
  if (kind == K_INF) {
    if (toward_zero) {
      p = sign ? P(largest + sbit) : largest;
    }
    return;
  }
  // Plain integer steps cross from subnormal to normal by themselves, and the largest finite
  // pattern 0x7F7FFFFF steps to 0x7F800000, infinity. The smallest negative subnormal going up
  // ends at -0.
  p = toward_zero ? P(p - 1) : P(p + 1);
}

template <typename P>
void step_packed_next(P& p, bool up, bool sign, bool zero, const P& sbit) {
  // Here the two zeros are separate neighbours: -0 goes up to +0 and +0 down to -0. The remaining
  // moves, +0 up and -0 down, both add one to the pattern.
  if (zero) {
    if (sign && up) {
      p = 0;
    } else if (!sign && !up) {
      p = sbit;
    } else {
      p = p + 1;
    }
    return;
  }
  p = sign == up ? P(p - 1) : P(p + 1);
}

}  // namespace

IEEEFloat::error::~error() = default;

QNumber IEEEFloat::format::bias() const { return to_q(pow2(exp_width - 1) - 1); }
QNumber IEEEFloat::format::max_exponent() const { return to_q(pow2(exp_width) - 1); }
QNumber IEEEFloat::format::max_mantissa() const { return to_q(pow2(mant_width) - 1); }

IEEEFloat::IEEEFloat() : format_(0, 0), mode_repr_(0) { data_.f64 = 0; }

IEEEFloat::IEEEFloat(format f, rounding_mode rm) : IEEEFloat(f, get_best_repr(f), rm) {}

IEEEFloat::IEEEFloat(format f, Repr r, rounding_mode rm) : format_(f) {
  set_repr_mode(r, rm);
  // Clearing the widest word first leaves no undefined upper bits when only f32 is used, as the
  // copy operations move the whole f64.
  data_.f64 = 0;
  if (r == REPR_NUMBER) {
    data_.num = new QNumber();
  }
}

IEEEFloat::IEEEFloat(const IEEEFloat& other) : format_(other.format_), mode_repr_(other.mode_repr_) {
  // Copying f64 carries over either word size. For a number it copies the pointer too, which must
  // be replaced by a fresh QNumber or both objects would delete the same one.
  data_.f64 = other.data_.f64;
  if (get_repr() == REPR_NUMBER) {
    data_.num = new QNumber(*other.data_.num);
  }
}

IEEEFloat& IEEEFloat::operator=(const IEEEFloat& other) {
  if (this == &other) {
    return *this;
  }
  // The copy is allocated before the old number is deleted, so an exception from new leaves this
  // object unchanged.
  QNumber* copy = other.get_repr() == REPR_NUMBER ? new QNumber(*other.data_.num) : nullptr;
  if (get_repr() == REPR_NUMBER) {
    delete data_.num;
  }
  format_ = other.format_;
  mode_repr_ = other.mode_repr_;
  data_.f64 = other.data_.f64;
  if (copy) {
    data_.num = copy;
  }
  return *this;
}

IEEEFloat::~IEEEFloat() {
  if (get_repr() == REPR_NUMBER) {
    delete data_.num;
  }
}

IEEEFloat::Repr IEEEFloat::get_best_repr(format f) {
  if (f == binary32) {
    return REPR_FLOAT32;
  }
  if (f == binary64) {
    return REPR_FLOAT64;
  }
  return REPR_NUMBER;
}

// Moves a pattern held as a number into a machine word; objects already in a word are left alone.
// The bits are read before the number is deleted, and the pointer is deleted before the word
// overwrites it.
void IEEEFloat::self_specialize_repr(Repr r) {
  if (r == get_repr() || get_repr() != REPR_NUMBER) {
    return;
  }
  mpz_class bits = to_mpz(*data_.num);
  uint64_t word = mpz_get_ui(bits.get_mpz_t());
  delete data_.num;
  if (r == REPR_FLOAT32) {
    data_.f64 = 0;
    data_.f32 = static_cast<uint32_t>(word);
  } else {
    data_.f64 = word;
  }
  set_repr_mode(r, mode_repr_);
}

void IEEEFloat::set_pattern(const QNumber& bits) {
  // The representation follows from format_, so a caller that changes the format must store it
  // before calling this. The pattern is stored as given: NaNs are not normalised here.
  Repr best = get_best_repr(format_);
  if (best == REPR_NUMBER) {
    if (get_repr() == REPR_NUMBER) {
      *data_.num = bits;
    } else {
      data_.num = new QNumber(bits);
    }
    set_repr_mode(REPR_NUMBER, mode_repr_);
    return;
  }
  // The word is extracted before the delete, so this also works if bits refers to the number being
  // released.
  uint64_t word = mpz_get_ui(to_mpz(bits).get_mpz_t());
  if (get_repr() == REPR_NUMBER) {
    delete data_.num;
  }
  data_.f64 = 0;
  if (best == REPR_FLOAT32) {
    data_.f32 = static_cast<uint32_t>(word);
  } else {
    data_.f64 = word;
  }
  set_repr_mode(best, mode_repr_);
}

IEEEFloat IEEEFloat::from_bits(const QNumber& bits, format f) {
  IEEEFloat r(f, ROUND_EVEN);
  mpz_class b = to_mpz(bits);
  // NaN payloads collapse to the one pattern of nan_bits, which lets the bitwise Packed comparison
  // treat NaNs as equal.
  r.set_pattern(Parts(f, b).kind == K_NAN ? to_q(nan_bits(f)) : bits);
  return r;
}

uint32_t IEEEFloat::word32() const { return get_repr() == REPR_FLOAT32 ? data_.f32 : static_cast<uint32_t>(word64()); }

// Gives the low 64 bits of the pattern whatever the representation, so a word-based operation can
// read its right operand. This reinterprets bits and does not convert between formats.
uint64_t IEEEFloat::word64() const {
  switch (get_repr()) {
    case REPR_FLOAT32:
      return data_.f32;
    case REPR_FLOAT64:
      return data_.f64;
    default:
      return mpz_get_ui(to_mpz(*data_.num).get_mpz_t());
  }
}

QNumber IEEEFloat::get_bits() const {
  switch (get_repr()) {
    case REPR_FLOAT32:
      return QNumber(static_cast<long>(data_.f32));
    // The word goes through an unsigned conversion because a pattern with the sign bit set would
    // turn negative as a signed 64-bit integer.
    case REPR_FLOAT64: {
      mpz_class z;
      mpz_set_ui(z.get_mpz_t(), data_.f64);
      return to_q(z);
    }
    default:
      return *data_.num;
  }
}

bool IEEEFloat::get_sign() const {
  switch (get_repr()) {
    case REPR_FLOAT32:
      return sw::float32_sign(data_.f32);
    case REPR_FLOAT64:
      return sw::float64_sign(data_.f64);
    default:
      return bit(to_mpz(*data_.num), format_.exp_width + format_.mant_width);
  }
}

void IEEEFloat::set_sign(bool negative) {
  switch (get_repr()) {
    case REPR_FLOAT32:
      data_.f32 = sw::float32_set_sign(data_.f32, negative);
      break;
    case REPR_FLOAT64:
      data_.f64 = sw::float64_set_sign(data_.f64, negative);
      break;
    default: {
      mpz_class b = to_mpz(*data_.num);
      uint64_t i = format_.exp_width + format_.mant_width;
      if (negative) {
        mpz_setbit(b.get_mpz_t(), i);
      } else {
        mpz_clrbit(b.get_mpz_t(), i);
      }
      *data_.num = to_q(b);
    }
  }
}

// NaN is skipped so that its pattern, sign bit included, does not change.
void IEEEFloat::self_neg() {
  if (!is_nan()) {
    set_sign(!get_sign());
  }
}

bool IEEEFloat::is_nan() const {
  switch (get_repr()) {
    case REPR_FLOAT32:
      return sw::float32_is_nan(data_.f32);
    case REPR_FLOAT64:
      return sw::float64_is_nan(data_.f64);
    default:
      return Parts(format_, to_mpz(*data_.num)).kind == K_NAN;
  }
}

bool IEEEFloat::is_inf() const {
  switch (get_repr()) {
    case REPR_FLOAT32:
      return sw::float32_is_inf(data_.f32);
    case REPR_FLOAT64:
      return sw::float64_is_inf(data_.f64);
    default:
      return Parts(format_, to_mpz(*data_.num)).kind == K_INF;
  }
}

bool IEEEFloat::is_zero() const {
  switch (get_repr()) {
    case REPR_FLOAT32:
      return sw::float32_is_zero(data_.f32);
    case REPR_FLOAT64:
      return sw::float64_is_zero(data_.f64);
    default:
      return Parts(format_, to_mpz(*data_.num)).kind == K_ZERO;
  }
}

bool IEEEFloat::is_subnormal() const {
  switch (get_repr()) {
    case REPR_FLOAT32:
      return sw::float32_is_subnormal(data_.f32);
    case REPR_FLOAT64:
      return sw::float64_is_subnormal(data_.f64);
    default:
      return Parts(format_, to_mpz(*data_.num)).kind == K_SUBNORMAL;
  }
}

bool IEEEFloat::is_normal() const { return !is_nan() && !is_inf() && !is_zero() && !is_subnormal(); }

void IEEEFloat::self_nan() {
  switch (get_repr()) {
    case REPR_FLOAT32:
      data_.f32 = sw::float32_make_nan();
      break;
    case REPR_FLOAT64:
      data_.f64 = sw::float64_make_nan();
      break;
    default:
      *data_.num = to_q(nan_bits(format_));
  }
}

void IEEEFloat::self_zero(bool negative) {
  switch (get_repr()) {
    case REPR_FLOAT32:
      data_.f32 = negative ? 0x80000000U : 0;
      break;
    case REPR_FLOAT64:
      data_.f64 = negative ? 0x8000000000000000ULL : 0;
      break;
    default:
      *data_.num = to_q(sign_bit(format_, negative));
  }
}

void IEEEFloat::self_inf(bool negative) {
  switch (get_repr()) {
    case REPR_FLOAT32:
      data_.f32 = sw::float32_set_sign(sw::float32_make_inf(), negative);
      break;
    case REPR_FLOAT64:
      data_.f64 = sw::float64_set_sign(sw::float64_make_inf(), negative);
      break;
    default:
      *data_.num = to_q(inf_bits(format_, negative));
  }
}

// Subnormals are reported as K_NORMAL, which suffices for step_next_representable because it takes
// the same plain step for both.
static Kind native_kind32(uint32_t w) {
  return sw::float32_is_nan(w) ? K_NAN : sw::float32_is_inf(w) ? K_INF : sw::float32_is_zero(w) ? K_ZERO : K_NORMAL;
}

static Kind native_kind64(uint64_t w) {
  return sw::float64_is_nan(w) ? K_NAN : sw::float64_is_inf(w) ? K_INF : sw::float64_is_zero(w) ? K_ZERO : K_NORMAL;
}

// Moves to the adjacent numeric value, treating -0 and +0 as one point. The constants are the sign
// bit and the largest positive finite pattern; the integer path computes the same two from the
// format.
void IEEEFloat::next_representable(bool up) {
  switch (get_repr()) {
    case REPR_FLOAT32:
      step_next_representable<uint32_t>(data_.f32, up, sw::float32_sign(data_.f32), native_kind32(data_.f32),
                                        0x80000000U, 0x7F7FFFFFU);
      break;
    case REPR_FLOAT64:
      step_next_representable<uint64_t>(data_.f64, up, sw::float64_sign(data_.f64), native_kind64(data_.f64),
                                        0x8000000000000000ULL, 0x7FEFFFFFFFFFFFFFULL);
      break;
    default: {
      mpz_class b = to_mpz(*data_.num);
      Parts p(format_, b);
      step_next_representable<mpz_class>(b, up, p.sign, p.kind, sign_bit(format_, true), largest_bits(format_, false));
      *data_.num = to_q(b);
    }
  }
}

// Steps in the bitwise order, where -0 and +0 are distinct. NaNs and infinities get no special
// treatment, so +Inf going up becomes a NaN pattern.
void IEEEFloat::packed_next(bool up) {
  switch (get_repr()) {
    case REPR_FLOAT32:
      step_packed_next<uint32_t>(data_.f32, up, sw::float32_sign(data_.f32), sw::float32_is_zero(data_.f32),
                                 0x80000000U);
      break;
    case REPR_FLOAT64:
      step_packed_next<uint64_t>(data_.f64, up, sw::float64_sign(data_.f64), sw::float64_is_zero(data_.f64),
                                 0x8000000000000000ULL);
      break;
    default: {
      mpz_class b = to_mpz(*data_.num);
      Parts p(format_, b);
      step_packed_next<mpz_class>(b, up, p.sign, p.kind == K_ZERO, sign_bit(format_, true));
      *data_.num = to_q(b);
    }
  }
}

// With through_zero set, going from -0 to +0 is a step of its own; otherwise -0 moves straight to
// the smallest positive subnormal.
void IEEEFloat::increment(bool through_zero) {
  if (through_zero && is_zero() && get_sign()) {
    set_sign(false);
    return;
  }
  next_representable(true);
}

void IEEEFloat::decrement(bool through_zero) {
  if (through_zero && is_zero() && !get_sign()) {
    set_sign(true);
    return;
  }
  next_representable(false);
}

namespace {

// Called before the patterns are built: with an exponent width of 0, for example, largest_bits
// would come out as -1, which is no pattern.
void require_widths(IEEEFloat::format f) {
  if (f.exp_width == 0 || f.mant_width == 0) {
    throw IEEEFloat::error("no floating-point format has a zero width: [" + std::to_string(f.exp_width) + ":" +
                           std::to_string(f.mant_width) + "]");
  }
}

}  // namespace

IEEEFloat IEEEFloat::max_value(format f) {
  require_widths(f);
  return from_bits(to_q(largest_bits(f, false)), f);
}

IEEEFloat IEEEFloat::max_subnormal_value(format f) {
  require_widths(f);
  // Exponent field zero and all mantissa bits set, for example 0x007FFFFF for 8:23.
  return from_bits(to_q(pow2(f.mant_width) - 1), f);
}

int IEEEFloat::native_mode() const {
  switch (get_rounding_mode()) {
    case ROUND_EVEN:
      return sw::float_round_nearest_even;
    case ROUND_ZERO:
      return sw::float_round_to_zero;
    case ROUND_PLUS_INF:
      return sw::float_round_up;
    case ROUND_MINUS_INF:
      return sw::float_round_down;
    default:
      return -1;
  }
}

// Does no rounding itself: it resets the flags and replaces whatever NaN the operation produced by
// the standard one. It treats anything but REPR_FLOAT32 as a 64-bit word, so it must not be called
// on a number.
void IEEEFloat::round_native_result() {
  clear_flags();
  if (get_repr() == REPR_FLOAT32) {
    if (sw::float32_is_nan(data_.f32)) {
      data_.f32 = sw::float32_make_nan();
    }
  } else if (sw::float64_is_nan(data_.f64)) {
    data_.f64 = sw::float64_make_nan();
  }
}

// The left operand supplies the format, representation and rounding mode, and the right one is
// read as a bare pattern, so both should have the same format. In the integer branch NUMBER_CALL
// refers to the locals a and b; both are copied out before the result is stored, so x += x works.
#define IEEEFLOAT_BINARY_OP(OPERATOR, NAME32, NAME64, NUMBER_CALL)    \
  IEEEFloat& IEEEFloat::OPERATOR(const IEEEFloat& o) {                \
    switch (get_repr()) {                                             \
      case REPR_FLOAT32:                                              \
        data_.f32 = sw::NAME32(data_.f32, o.word32(), native_mode()); \
        round_native_result();                                        \
        break;                                                        \
      case REPR_FLOAT64:                                              \
        data_.f64 = sw::NAME64(data_.f64, o.word64(), native_mode()); \
        round_native_result();                                        \
        break;                                                        \
      default: {                                                      \
        mpz_class a = to_mpz(*data_.num), b = to_mpz(o.get_bits());   \
        *data_.num = to_q(NUMBER_CALL);                               \
      }                                                               \
    }                                                                 \
    return *this;                                                     \
  }

IEEEFLOAT_BINARY_OP(operator+=, float32_add, float64_add, add_sub(false, format_, get_rounding_mode(), a, b))
IEEEFLOAT_BINARY_OP(operator-=, float32_sub, float64_sub, add_sub(true, format_, get_rounding_mode(), a, b))
IEEEFLOAT_BINARY_OP(operator*=, float32_mul, float64_mul, mul(format_, get_rounding_mode(), a, b))
IEEEFLOAT_BINARY_OP(operator/=, float32_div, float64_div, div(format_, get_rounding_mode(), a, b))

#undef IEEEFLOAT_BINARY_OP

IEEEFloat& IEEEFloat::sqrt() {
  switch (get_repr()) {
    case REPR_FLOAT32:
      data_.f32 = sw::float32_sqrt(data_.f32, native_mode());
      round_native_result();
      break;
    case REPR_FLOAT64:
      data_.f64 = sw::float64_sqrt(data_.f64, native_mode());
      round_native_result();
      break;
    default:
      *data_.num = to_q(square_root(format_, get_rounding_mode(), to_mpz(*data_.num)));
  }
  return *this;
}

void IEEEFloat::set_format(format f) {
  if (f == format_) {
    return;
  }
  if (get_repr() == REPR_FLOAT64 && f == binary32) {
    uint32_t w = sw::float64_to_float32(data_.f64, native_mode());
    format_ = f;
    // The narrowed word was taken out first; clearing f64 then zeroes the half that f32 does not
    // cover.
    data_.f64 = 0;
    data_.f32 = w;
    set_repr_mode(REPR_FLOAT32, mode_repr_);
    // Must follow the change of representation, because round_native_result picks the word size
    // from it.
    round_native_result();
    return;
  }
  if (get_repr() == REPR_FLOAT32 && f == binary64) {
    // No rounding mode is needed, since every binary32 value is exact in binary64.
    uint64_t w = sw::float32_to_float64(data_.f32);
    format_ = f;
    data_.f64 = w;
    set_repr_mode(REPR_FLOAT64, mode_repr_);
    round_native_result();
    return;
  }
  Parts p(format_, to_mpz(get_bits()));
  mpz_class out;
  if (p.kind == K_NAN) {
    out = nan_bits(f);
  } else if (p.kind == K_INF) {
    out = inf_bits(f, p.sign);
  } else {
    mpz_class E, M;
    p.unbias(format_, E, M);
    // Keeps M * 2^(E - m) the same under the new mantissa width. Going from 23 to 10 mantissa bits
    // turns E into E - 13, and the surplus bits are rounded off below.
    E = E - static_cast<unsigned long>(format_.mant_width) + static_cast<unsigned long>(f.mant_width);
    out = round_and_pack(f, get_rounding_mode(), p.sign, E, M);
  }
  // set_pattern chooses the representation from format_, so the new format must be in place first.
  format_ = f;
  set_pattern(to_q(out));
}

IEEEFloat IEEEFloat::from_number(const QNumber& q, format f, rounding_mode rm) {
  mpq_class v = q.to_mpq();
  mpz_class n = v.get_num(), d = v.get_den();
  bool sign = n < 0;
  if (sign) {
    n = -n;
  }
  // Starting with E equal to the mantissa width makes E - m zero, so an integer can be used
  // directly as M.
  mpz_class E(static_cast<unsigned long>(f.mant_width)), M;
  if (d == 1) {
    M = n;
  } else {
    // One rounding of n/d: enough quotient bits for the significand and
    // a guard bit, the remainder folded into a sticky bit.
    long k = static_cast<long>(f.mant_width + 4 + bitlen(d)) - static_cast<long>(bitlen(n));
    mpz_class num = n, den = d, r;
    // The scaling gives a quotient of m + 4 or m + 5 bits. For 1/3 with m = 10, k is 15 and 32768
    // / 3 is 10922, which has 14 bits. The remainder 2 then makes M 21845 and E -6, that is 21845
    // / 65536. A long numerator makes k negative, and then the denominator is scaled instead.
    if (k >= 0) {
      num = shl(num, k);
    } else {
      den = shl(den, -k);
    }
    mpz_fdiv_qr(M.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
    E -= k;
    if (r != 0) {
      M = 2 * M + 1;
      E -= 1;
    }
  }
  IEEEFloat result(f, rm);
  result.set_pattern(to_q(round_and_pack(f, rm, sign, E, M)));
  return result;
}

QNumber IEEEFloat::to_number() const {
  Parts p(format_, to_mpz(get_bits()));
  switch (p.kind) {
    // The sign of -0 is lost, as a rational has only one zero.
    case K_ZERO:
      return QNumber(0);
    case K_NAN:
      throw error("can't convert NaN to a Number");
    case K_INF:
      throw error("can't convert infinity to a Number");
    default:
      break;
  }
  mpz_class E, M;
  p.unbias(format_, E, M);
  // The weight of the lowest bit of M. For 1.5 in 8:23, M is 12582912 and d is -23, giving
  // 12582912 / 8388608. An exponent too large for a long ends in the precision error.
  long d = to_long(E - static_cast<unsigned long>(format_.mant_width));
  if (p.sign) {
    M = -M;
  }
  if (d >= 0) {
    return to_q(shl(M, d));
  }
  return QNumber(M, pow2(static_cast<uint64_t>(-d)));
}

QNumber IEEEFloat::to_integer(std::size_t width) const {
  Parts p(format_, to_mpz(get_bits()));
  const uint32_t rm = get_rounding_mode();
  // Width 0 asks for the unbounded integer. Zeros, NaNs and infinities give 0, so callers that
  // must tell them apart have to test beforehand.
  if (width == 0) {
    if (p.kind == K_ZERO || p.kind == K_NAN || p.kind == K_INF) {
      return QNumber(0);
    }
    mpq_class q = to_number().to_mpq();
    // Sign and magnitude are kept apart, so the division truncates toward zero and the mode only
    // decides whether to add one to the magnitude.
    mpz_class n = abs(q.get_num()), d = q.get_den(), t, r;
    mpz_tdiv_qr(t.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    if (r != 0) {
      bool inc = false;
      switch (rm) {
        case ROUND_EVEN:
          // Compares the remainder with its complement instead of doubling it. For 2.5, t = 2 and
          // r = d - r = 1: a tie with t even, so the result is 2, while 3.5 goes to 4.
          inc = d - r < r || (d - r == r && mpz_odd_p(t.get_mpz_t()));
          break;
        case ROUND_PLUS_INF:
          inc = !p.sign;
          break;
        case ROUND_MINUS_INF:
          inc = p.sign;
          break;
        default:
          break;
      }
      if (inc) {
        t += 1;
      }
    }
    return to_q(p.sign ? mpz_class(-t) : t);
  }
  if (p.exp == 0) {
    return QNumber(0);
  }
  const uint64_t e = format_.exp_width, m = format_.mant_width;
  // From here on exponents are computed modulo 2^i, with i wide enough for both the exponent field
  // and the mantissa width.
  uint64_t i = std::max<uint64_t>(e, bitlen(mpz_class(static_cast<unsigned long>(m))));
  mpz_class E, M;
  p.unbias(format_, E, M);
  E = low_bits(E, i);
  mpz_class sh = low_bits(mpz_class(static_cast<unsigned long>(m)) - E, i);
  // Reads the wrapped difference as a signed number. For 2^30 in 8:23, i is 8 and 23 - 30 wraps to
  // 249, which becomes -7: shift left by seven.
  if (sh >= pow2(i - 1)) {
    sh -= pow2(i);
  }
  if (sh < 0) {
    mpz_class left = -sh;
    // Every bit of the result would be shifted out of the width.
    if (left >= mpz_class(static_cast<unsigned long>(width))) {
      return QNumber(0);
    }
    M = shl(M, left.get_ui());
  } else {
    if (!mpz_fits_slong_p(sh.get_mpz_t())) {
      return QNumber(0);
    }
    uint64_t s = sh.get_ui();
    mpz_class frac = low_bits(M, s);
    M = shr(M, s);
    bool inc = false;
    switch (rm) {
      case ROUND_EVEN: {
        mpz_class twice = 2 * frac, half = pow2(s);
        inc = s > 0 && (twice > half || (twice == half && mpz_odd_p(M.get_mpz_t())));
        break;
      }
      case ROUND_PLUS_INF:
        inc = frac != 0 && !p.sign;
        break;
      case ROUND_MINUS_INF:
        inc = frac != 0 && p.sign;
        break;
      default:
        break;
    }
    if (inc) {
      M += 1;
    }
  }
  // The magnitude is wrapped to the width before the sign is applied, so a negative result is a
  // negative integer and not a two's complement pattern: -300 with width 8 gives -44.
  M = low_bits(M, width);
  return to_q(p.sign ? mpz_class(-M) : M);
}

IEEEFloat round(const IEEEFloat& x) {
  // to_integer would turn these into 0, so they are returned as they are, which also keeps the
  // sign of a zero.
  if (x.is_zero() || x.is_nan() || x.is_inf()) {
    return x;
  }
  QNumber n = x.to_integer(0);
  IEEEFloat y = IEEEFloat::from_number(n, x.get_format(), x.get_rounding_mode());
  // A small negative such as -0.25 can round to 0, and from_number always builds +0 from that; the
  // sign of x is put back to give -0.
  if (y.is_zero()) {
    y.set_sign(x.get_sign());
  }
  return y;
}

std::string IEEEFloat::to_str() const {
  const uint64_t e = format_.exp_width, m = format_.mant_width;
  std::string s = std::string("[") + std::to_string(e) + ":" + std::to_string(m) + "]";
  // The default-constructed 0:0 format has no exponent field to interpret, so it gets a fixed
  // text.
  if (e == 0) {
    return s + "+0{0}";
  }
  // NaN and infinity must be sorted out first because to_float_str throws on them.
  if (is_nan()) {
    s += "NaN";
  } else if (is_inf()) {
    s += get_sign() ? "-Inf" : "+Inf";
  } else {
    s += to_float_str();
  }
  mpz_class b = to_mpz(get_bits());
  s += "{";
  // The test comes before the decrement, so the unsigned index ends cleanly after bit 0.
  // Underscores follow the sign bit and the lowest exponent bit, which for 8:23 are bits 31 and
  // 23.
  for (uint64_t i = e + m + 1; i-- > 0;) {
    s += bit(b, i) ? '1' : '0';
    if (i == e + m || (i == m && i != 0)) {
      s += '_';
    }
  }
  return s + "}";
}

std::string IEEEFloat::to_float_str() const {
  if (format_.exp_width == 0) {
    return "0";
  }
  Parts p(format_, to_mpz(get_bits()));
  if (p.kind == K_NAN) {
    throw error("can't convert NaN to float str");
  }
  if (p.kind == K_INF) {
    throw error("can't convert Infinity to float str");
  }
  if (p.kind == K_ZERO) {
    return p.sign ? "-0" : "0";
  }
  // Generates decimal digits with exact rationals until the text lies strictly between the
  // midpoints to the neighbouring values. It uses no more digits than that takes, and no digit
  // suffers from rounding error.
  const uint64_t m = format_.mant_width;
  mpz_class E, M;
  p.unbias(format_, E, M);
  long lsb = to_long(E - static_cast<unsigned long>(m));
  mpq_class ulp = lsb >= 0 ? mpq_class(pow2(lsb)) : mpq_class(mpz_class(1), pow2(-lsb));
  mpq_class v = mpq_class(M) * ulp;
  mpq_class high = v + ulp / 2;
  mpq_class low = v - ulp / 2;
  // Just above a power of two the next value below is only half as far.
  if (M == pow2(m) && p.exp > 1) {
    // Exponent field 1 is excluded by the condition above, because the subnormals beneath it have
    // the same spacing.
    low = v - ulp / 4;
  }
  long k = 0;
  mpq_class S = 1;
  // Finds the smallest power of ten, starting from 1, that is not below high; k counts the digits
  // before the point. Values below one keep k = 0 and show their leading zeros as ordinary digits.
  while (S < high) {
    S *= 10;
    ++k;
  }
  mpq_class R = v / S, acc = 0, w(1, 10);
  std::string digits;
  bool round_up = false;
  for (;;) {
    R *= 10;
    mpz_class d = R.get_num() / R.get_den();
    R -= d;
    digits += static_cast<char>('0' + d.get_si());
    // lo and hi are the decimal values if output stopped here with digit d or with d + 1. They
    // enclose v, and w is the weight of this digit relative to S.
    mpq_class lo = acc + mpq_class(d) * w * S;
    mpq_class hi = acc + mpq_class(d + 1) * w * S;
    acc = lo;
    bool lo_in = lo > low, hi_in = hi < high;
    // If both candidates fit, the nearer wins and a tie keeps d. For 0.1 in 8:23 the first digit
    // gives lo = 0.1, already above low, while hi = 0.2 is too large, so the output is just 0.1.
    if (lo_in && hi_in) {
      round_up = !(v - lo <= hi - v);
      break;
    }
    if (lo_in) {
      break;
    }
    if (hi_in) {
      round_up = true;
      break;
    }
    w /= 10;
  }
  // Adds one to the last digit and carries through nines. If the carry leaves the first digit, a 1
  // goes in front and k grows so that the point stays in place.
  if (round_up) {
    size_t i = digits.size();
    for (;;) {
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        ++k;
        break;
      }
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
    }
  }
  std::string out = p.sign ? "-" : "";
  if (k == 0) {
    return out + "0." + digits;
  }
  size_t uk = static_cast<size_t>(k);
  // Fewer digits than integer places: zeros fill up to the point. They need not be the exact
  // decimal digits of the value, only close enough to identify it.
  if (digits.size() <= uk) {
    return out + digits + std::string(uk - digits.size(), '0');
  }
  return out + digits.substr(0, uk) + "." + digits.substr(uk);
}

bool operator==(const IEEEFloat& a, const IEEEFloat& b) {
  switch (a.get_repr()) {
    case IEEEFloat::REPR_FLOAT32: {
      // IEEE equality: NaN differs even from itself and -0 equals +0. The comparison may raise
      // exception flags, so they are cleared before returning.
      bool r = swflt::float32_eq_signaling(a.data_.f32, b.word32());
      clear_flags();
      return r;
    }
    case IEEEFloat::REPR_FLOAT64: {
      bool r = swflt::float64_eq_signaling(a.data_.f64, b.word64());
      clear_flags();
      return r;
    }
    default:
      break;
  }
  IEEEFloat::format f = a.get_format();
  mpz_class x = to_mpz(a.get_bits()), y = to_mpz(b.get_bits());
  Parts pa(f, x), pb(f, y);
  if (pa.kind == K_NAN || pb.kind == K_NAN) {
    return false;
  }
  return x == y || (pa.kind == K_ZERO && pb.kind == K_ZERO);
}

namespace {

// The IEEE order of two numbers held as integers; or_equal selects <=.
bool number_less(const IEEEFloat& a, const IEEEFloat& b, bool or_equal) {
  IEEEFloat::format f = a.get_format();
  mpz_class x = to_mpz(a.get_bits()), y = to_mpz(b.get_bits());
  Parts pa(f, x), pb(f, y);
  if (pa.kind == K_NAN || pb.kind == K_NAN) {
    return false;
  }
  bool both_zero = pa.kind == K_ZERO && pb.kind == K_ZERO;
  // With different signs the negative operand is the smaller one, except that -0 and +0 are equal:
  // they satisfy <= in both directions and < in neither.
  if (pa.sign != pb.sign) {
    return or_equal ? (pa.sign || both_zero) : (pa.sign && !both_zero);
  }
  if (x == y) {
    return or_equal;
  }
  // For equal signs the patterns order like the magnitudes, and that order reverses for negatives.
  return pa.sign ? y < x : x < y;
}

}  // namespace

bool operator<(const IEEEFloat& a, const IEEEFloat& b) {
  switch (a.get_repr()) {
    case IEEEFloat::REPR_FLOAT32: {
      bool r = swflt::float32_lt(a.data_.f32, b.word32());
      clear_flags();
      return r;
    }
    case IEEEFloat::REPR_FLOAT64: {
      bool r = swflt::float64_lt(a.data_.f64, b.word64());
      clear_flags();
      return r;
    }
    default:
      return number_less(a, b, false);
  }
}

bool operator<=(const IEEEFloat& a, const IEEEFloat& b) {
  switch (a.get_repr()) {
    case IEEEFloat::REPR_FLOAT32: {
      bool r = swflt::float32_le(a.data_.f32, b.word32());
      clear_flags();
      return r;
    }
    case IEEEFloat::REPR_FLOAT64: {
      bool r = swflt::float64_le(a.data_.f64, b.word64());
      clear_flags();
      return r;
    }
    default:
      return number_less(a, b, true);
  }
}

int ieee_cmp(const IEEEFloat& a, const IEEEFloat& b) {
  if (a < b) {
    return -1;
  }
  if (b < a) {
    return 1;
  }
  if (a == b) {
    return 0;
  }
  // None of the three relations holds, which happens when an operand is NaN; callers must treat -2
  // as unordered and not as less.
  return -2;
}

bool operator==(const IEEEFloat::Packed& pa, const IEEEFloat::Packed& pb) {
  // Compares patterns and not values, so -0 and +0 differ while a NaN equals an identical NaN.
  const IEEEFloat& a = pa.value;
  const IEEEFloat& b = pb.value;
  switch (a.get_repr()) {
    case IEEEFloat::REPR_FLOAT32:
      return a.data_.f32 == b.word32();
    case IEEEFloat::REPR_FLOAT64:
      return a.data_.f64 == b.word64();
    default:
      return *a.data_.num == b.get_bits();
  }
}

bool operator<(const IEEEFloat::Packed& pa, const IEEEFloat::Packed& pb) {
  const IEEEFloat& a = pa.value;
  const IEEEFloat& b = pb.value;
  if (a.get_repr() == IEEEFloat::REPR_NUMBER) {
    // One conversion of each pattern answers every question: the interval
    // search compares bounds of the number-held formats all the time.
    const IEEEFloat::format f = a.get_format();
    const uint64_t top = f.exp_width + f.mant_width;
    const mpz_class x = to_mpz(*a.data_.num), y = to_mpz(b.get_bits());
    const mpz_class inf = inf_bits(f, false);
    // With the sign bit removed, a pattern above that of infinity is a NaN.
    bool a_nan = low_bits(x, top) > inf, b_nan = low_bits(y, top) > inf;
    // NaN sorts before every number, which gives it a definite place in this order, unlike in the
    // IEEE comparison. Two NaNs fall through to the pattern comparison, where identical ones are
    // not less than each other.
    if (a_nan != b_nan) {
      return a_nan;
    }
    bool sa = bit(x, top), sb = bit(y, top);
    // The sign alone decides here, so -0 comes before +0.
    if (sa != sb) {
      return sa;
    }
    return sa ? x > y : x < y;
  }
  // The same order as above for the machine-word formats: NaN first, then negatives by falling
  // magnitude, then positives by rising magnitude. The two branches must be kept in agreement.
  bool a_nan = a.is_nan(), b_nan = b.is_nan();
  if (a_nan != b_nan) {
    return a_nan;
  }
  bool sa = a.get_sign(), sb = b.get_sign();
  if (sa != sb) {
    return sa;
  }
  if (a.get_repr() == IEEEFloat::REPR_FLOAT32) {
    return sa ? a.data_.f32 > b.word32() : a.data_.f32 < b.word32();
  }
  return sa ? a.data_.f64 > b.word64() : a.data_.f64 < b.word64();
}

}  // namespace zolt
