#include "smt/terms/utils/softfloat.h"

#include <array>

namespace zolt {
namespace swflt {

unsigned char float_exception_flags = 0;
signed char float_detect_tininess = float_tininess_after_rounding;

namespace {

constexpr std::array<unsigned char, 256> make_clz_table() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int n = 8;
    for (int v = i; v != 0; v >>= 1) {
      --n;
    }
    t[i] = static_cast<unsigned char>(n);
  }
  return t;
}

constexpr std::array<unsigned char, 256> clz_table = make_clz_table();

template <typename U>
int clz(U x) {
  int n = 0;
  int shift = static_cast<int>(sizeof(U) * 8) - 8;
  while (shift >= 0) {
    unsigned byte = static_cast<unsigned>(x >> shift) & 0xFF;
    n += countLeadingZerosHigh[byte];
    if (byte != 0) {
      return n;
    }
    shift -= 8;
  }
  return n;
}

// x shifted right by n with every bit shifted out OR-ed into bit 0.
template <typename U>
U shift_right_jamming(U x, int n) {
  constexpr int bits = static_cast<int>(sizeof(U) * 8);
  if (n == 0) {
    return x;
  }
  if (n < bits) {
    return (x >> n) | static_cast<U>((x << (bits - n)) != 0);
  }
  return static_cast<U>(x != 0);
}

// One binary interchange format with exponent width E and significand width
// M held in the unsigned word U; W is an unsigned type twice as wide.
//
// Working significands carry the hidden bit at bit NB - 2 and X extra low
// bits; a working pair (e, sig) stands for sig * 2^(e - BIAS - M - X).
template <typename U, typename W, int E, int M>
struct Format {
  static constexpr int NB = static_cast<int>(sizeof(U) * 8);
  static constexpr int X = NB - 2 - M;
  static constexpr int MAXE = (1 << E) - 1;
  static constexpr int BIAS = (1 << (E - 1)) - 1;
  static constexpr U FRAC = (U(1) << M) - 1;
  static constexpr U QUIET = U(1) << (M - 1);
  static constexpr U SIGN = U(1) << (NB - 1);
  static constexpr U INF = U(MAXE) << M;
  static constexpr U DEFAULT_NAN = SIGN | INF | 1;

  static int exp_of(U a) { return static_cast<int>((a >> M) & MAXE); }
  static U frac_of(U a) { return a & FRAC; }
  static bool sign_of(U a) { return (a >> (NB - 1)) != 0; }
  static bool is_nan(U a) { return exp_of(a) == MAXE && frac_of(a) != 0; }
  static bool is_snan(U a) { return is_nan(a) && (a & QUIET) == 0; }
  static bool is_zero(U a) { return (a << 1) == 0; }
  static U pack(bool sign, int e, U sig) { return (U(sign) << (NB - 1)) + (U(e) << M) + sig; }

  static U invalid() {
    float_raise(float_flag_invalid);
    return DEFAULT_NAN;
  }

  static U propagate_nan(U a, U b) {
    bool a_nan = is_nan(a), a_snan = is_snan(a);
    bool b_nan = is_nan(b), b_snan = is_snan(b);
    a |= QUIET;
    b |= QUIET;
    if (a_snan || b_snan) {
      float_raise(float_flag_invalid);
    }
    if (a_snan) {
      if (!b_snan) {
        return b_nan ? b : a;
      }
    } else if (a_nan) {
      if (b_snan || !b_nan) {
        return a;
      }
    } else {
      return b;
    }
    U la = static_cast<U>(a << 1), lb = static_cast<U>(b << 1);
    if (la < lb) {
      return b;
    }
    if (lb < la) {
      return a;
    }
    return a < b ? a : b;
  }

  // Significand with the hidden bit (bit M) of a finite non-zero value, the
  // exponent of a subnormal being 1.
  static void unpack(U a, int& e, U& sig) {
    e = exp_of(a);
    sig = frac_of(a);
    if (e == 0) {
      e = 1;
    } else {
      sig |= U(1) << M;
    }
  }

  // As unpack, with a subnormal shifted up so that bit M is its top bit.
  static void unpack_normalized(U a, int& e, U& sig) {
    unpack(a, e, sig);
    int sh = clz(sig) - (NB - 1 - M);
    if (sh > 0) {
      sig <<= sh;
      e -= sh;
    }
  }

  static int increment_for(bool sign, int mode) {
    constexpr int half = 1 << (X - 1);
    constexpr int all = (1 << X) - 1;
    switch (mode) {
      case float_round_nearest_even:
        return half;
      case float_round_to_zero:
        return 0;
      case float_round_down:
        return sign ? all : 0;
      case float_round_up:
        return sign ? 0 : all;
      default:
        return all;
    }
  }

  // Rounds sig (hidden bit at NB - 2) with biased exponent z_exp + 1.
  static U round_pack(bool sign, int z_exp, U sig, int mode) {
    constexpr U half = U(1) << (X - 1);
    constexpr U mask = (U(1) << X) - 1;
    U inc = static_cast<U>(increment_for(sign, mode));
    U round_bits = sig & mask;
    if (z_exp >= MAXE - 2) {
      if (z_exp > MAXE - 2 || ((sig + inc) >> (NB - 1)) != 0) {
        float_raise(float_flag_overflow | float_flag_inexact);
        return pack(sign, MAXE, 0) - static_cast<U>(inc == 0);
      }
    } else if (z_exp < 0) {
      bool tiny =
          float_detect_tininess == float_tininess_before_rounding || z_exp < -1 || ((sig + inc) >> (NB - 1)) == 0;
      sig = shift_right_jamming(sig, -z_exp);
      z_exp = 0;
      round_bits = sig & mask;
      if (tiny && round_bits != 0) {
        float_raise(float_flag_underflow);
      }
    }
    if (round_bits != 0) {
      float_exception_flags |= float_flag_inexact;
    }
    sig = (sig + inc) >> X;
    if (mode == float_round_nearest_even && round_bits == half) {
      sig &= ~U(1);
    }
    if (sig == 0) {
      z_exp = 0;
    }
    return pack(sign, z_exp, sig);
  }

  // Rounds the working pair (e, sig) whatever the position of its top bit.
  static U norm_round_pack(bool sign, int e, U sig, int mode) {
    if (sig == 0) {
      return pack(sign, 0, 0);
    }
    int sh = clz(sig) - 1;
    if (sh >= 0) {
      sig <<= sh;
    } else {
      sig = shift_right_jamming(sig, -sh);
    }
    return round_pack(sign, e - sh - 1, sig, mode);
  }

  static U add_sigs(U a, U b, bool sign, int mode) {
    if (is_nan(a) || is_nan(b)) {
      return propagate_nan(a, b);
    }
    if (exp_of(a) == MAXE) {
      return a;
    }
    if (exp_of(b) == MAXE) {
      return pack(sign, MAXE, 0);
    }
    int ea, eb;
    U sa, sb;
    unpack(a, ea, sa);
    unpack(b, eb, sb);
    sa <<= X - 1;
    sb <<= X - 1;
    if (ea < eb) {
      std::swap(ea, eb);
      std::swap(sa, sb);
    }
    sb = shift_right_jamming(sb, ea - eb);
    return norm_round_pack(sign, ea + 1, sa + sb, mode);
  }

  static U sub_sigs(U a, U b, bool sign, int mode) {
    if (is_nan(a) || is_nan(b)) {
      return propagate_nan(a, b);
    }
    if (exp_of(a) == MAXE) {
      return exp_of(b) == MAXE ? invalid() : a;
    }
    if (exp_of(b) == MAXE) {
      return pack(!sign, MAXE, 0);
    }
    int ea, eb;
    U sa, sb;
    unpack(a, ea, sa);
    unpack(b, eb, sb);
    sa <<= X;
    sb <<= X;
    if (ea > eb || (ea == eb && sa > sb)) {
      sb = shift_right_jamming(sb, ea - eb);
      return norm_round_pack(sign, ea, sa - sb, mode);
    }
    if (eb > ea || sb > sa) {
      sa = shift_right_jamming(sa, eb - ea);
      return norm_round_pack(!sign, eb, sb - sa, mode);
    }
    return pack(mode == float_round_down, 0, 0);
  }

  static U add(U a, U b, int mode) {
    bool sa = sign_of(a);
    return sa == sign_of(b) ? add_sigs(a, b, sa, mode) : sub_sigs(a, b, sa, mode);
  }

  static U sub(U a, U b, int mode) {
    bool sa = sign_of(a);
    return sa == sign_of(b) ? sub_sigs(a, b, sa, mode) : add_sigs(a, b, sa, mode);
  }

  static U mul(U a, U b, int mode) {
    bool sign = sign_of(a) != sign_of(b);
    if (is_nan(a) || is_nan(b)) {
      return propagate_nan(a, b);
    }
    if (exp_of(a) == MAXE || exp_of(b) == MAXE) {
      if (is_zero(a) || is_zero(b)) {
        return invalid();
      }
      return pack(sign, MAXE, 0);
    }
    if (is_zero(a) || is_zero(b)) {
      return pack(sign, 0, 0);
    }
    int ea, eb;
    U sa, sb;
    unpack_normalized(a, ea, sa);
    unpack_normalized(b, eb, sb);
    constexpr int s = 2 * M + 2 - (NB - 1);
    W p = static_cast<W>(sa) * sb;
    U sig = static_cast<U>(shift_right_jamming(p, s));
    return norm_round_pack(sign, s + ea + eb - BIAS - M + X, sig, mode);
  }

  static U div(U a, U b, int mode) {
    bool sign = sign_of(a) != sign_of(b);
    if (is_nan(a) || is_nan(b)) {
      return propagate_nan(a, b);
    }
    if (exp_of(a) == MAXE) {
      return exp_of(b) == MAXE ? invalid() : pack(sign, MAXE, 0);
    }
    if (exp_of(b) == MAXE) {
      return pack(sign, 0, 0);
    }
    if (is_zero(b)) {
      if (is_zero(a)) {
        return invalid();
      }
      float_raise(float_flag_divbyzero);
      return pack(sign, MAXE, 0);
    }
    if (is_zero(a)) {
      return pack(sign, 0, 0);
    }
    int ea, eb;
    U sa, sb;
    unpack_normalized(a, ea, sa);
    unpack_normalized(b, eb, sb);
    constexpr int k = NB - 2;
    W n = static_cast<W>(sa) << k;
    W q = n / sb;
    U sig = static_cast<U>(q) | static_cast<U>(n % sb != 0);
    return norm_round_pack(sign, ea - eb + BIAS, sig, mode);
  }

  static U sqrt(U a, int mode) {
    if (is_nan(a)) {
      return propagate_nan(a, 0);
    }
    if (sign_of(a)) {
      return is_zero(a) ? a : invalid();
    }
    if (is_zero(a) || exp_of(a) == MAXE) {
      return a;
    }
    int ea;
    U sig;
    unpack_normalized(a, ea, sig);
    int t = ea - BIAS - M;
    if (t & 1) {
      sig <<= 1;
      t -= 1;
    }
    int len = NB - clz(sig);
    int l2 = (2 * NB - 2 - len) & ~1;
    W rem = static_cast<W>(sig) << l2;
    W root = 0;
    W bit = W(1) << (2 * NB - 2);
    while (bit > rem) {
      bit >>= 2;
    }
    while (bit != 0) {
      if (rem >= root + bit) {
        rem -= root + bit;
        root = (root >> 1) + bit;
      } else {
        root >>= 1;
      }
      bit >>= 2;
    }
    U r = static_cast<U>(root) | static_cast<U>(rem != 0);
    return norm_round_pack(false, (t - l2) / 2 + BIAS + M + X, r, mode);
  }

  static U rem(U a, U b) {
    if (is_nan(a) || is_nan(b)) {
      return propagate_nan(a, b);
    }
    if (exp_of(a) == MAXE || is_zero(b)) {
      return invalid();
    }
    if (exp_of(b) == MAXE || is_zero(a)) {
      return a;
    }
    bool sign = sign_of(a);
    int ea, eb;
    U sa, sb;
    unpack(a, ea, sa);
    unpack(b, eb, sb);
    int d = ea - eb;
    if (d < -1) {
      return a;
    }
    if (d == -1) {
      // |a| is within a factor of two of |b| / 2.
      if (sa <= sb) {
        return a;
      }
      return norm_round_pack(!sign, ea, ((sb << 1) - sa) << X, 0);
    }
    U r = sa % sb;
    bool odd = ((sa / sb) & 1) != 0;
    for (int i = 0; i < d; ++i) {
      r <<= 1;
      odd = r >= sb;
      if (odd) {
        r -= sb;
      }
    }
    if (2 * r > sb || (2 * r == sb && odd)) {
      r = sb - r;
      sign = !sign;
    }
    return norm_round_pack(sign, eb, r << X, 0);
  }

  static U round_to_int(U a, signed char mode) {
    int e = exp_of(a);
    if (e >= BIAS + M) {
      return is_nan(a) ? propagate_nan(a, a) : a;
    }
    bool sign = sign_of(a);
    if (e <= BIAS - 1) {
      if (is_zero(a)) {
        return a;
      }
      float_exception_flags |= float_flag_inexact;
      switch (mode) {
        case float_round_nearest_even:
          if (e == BIAS - 1 && frac_of(a) != 0) {
            return pack(sign, BIAS, 0);
          }
          break;
        case float_round_down:
          return sign ? pack(true, BIAS, 0) : 0;
        case float_round_up:
          return sign ? SIGN : pack(false, BIAS, 0);
        default:
          break;
      }
      return pack(sign, 0, 0);
    }
    U last = U(1) << (BIAS + M - e);
    U round_mask = last - 1;
    U z = a;
    if (mode == float_round_nearest_even) {
      z += last >> 1;
      if ((z & round_mask) == 0) {
        z &= ~last;
      }
    } else if (mode != float_round_to_zero) {
      if (sign != (mode == float_round_up)) {
        z += round_mask;
      }
    }
    z &= ~round_mask;
    if (z != a) {
      float_exception_flags |= float_flag_inexact;
    }
    return z;
  }

  static bool eq(U a, U b) { return a == b || ((a | b) << 1) == 0; }

  static bool le(U a, U b) {
    bool sa = sign_of(a);
    if (sa != sign_of(b)) {
      return sa || ((a | b) << 1) == 0;
    }
    return a == b || (sa != (a < b));
  }

  static bool lt(U a, U b) {
    bool sa = sign_of(a);
    if (sa != sign_of(b)) {
      return sa && ((a | b) << 1) != 0;
    }
    return a != b && (sa != (a < b));
  }

  // Raises invalid for a NaN operand (any NaN when signalling, else only a
  // signalling one) and tells whether one was found.
  static bool unordered(U a, U b, bool signalling) {
    if (!is_nan(a) && !is_nan(b)) {
      return false;
    }
    if (signalling || is_snan(a) || is_snan(b)) {
      float_raise(float_flag_invalid);
    }
    return true;
  }
};

using F32 = Format<uint32_t, uint64_t, 8, 23>;
using F64 = Format<uint64_t, unsigned __int128, 11, 52>;

}  // namespace

const unsigned char countLeadingZerosHigh[256] = {
#define CLZ_ROW(i)                                                                                        \
  clz_table[i], clz_table[i + 1], clz_table[i + 2], clz_table[i + 3], clz_table[i + 4], clz_table[i + 5], \
      clz_table[i + 6], clz_table[i + 7]
#define CLZ_ROWS(i) CLZ_ROW(i), CLZ_ROW(i + 8), CLZ_ROW(i + 16), CLZ_ROW(i + 24)
    CLZ_ROWS(0),   CLZ_ROWS(32),  CLZ_ROWS(64), CLZ_ROWS(96), CLZ_ROWS(128),
    CLZ_ROWS(160), CLZ_ROWS(192), CLZ_ROWS(224)
#undef CLZ_ROWS
#undef CLZ_ROW
};

void float_raise(signed char flags) { float_exception_flags |= static_cast<unsigned char>(flags); }

float32 float32_add(float32 a, float32 b, int mode) { return F32::add(a, b, mode); }
float32 float32_sub(float32 a, float32 b, int mode) { return F32::sub(a, b, mode); }
float32 float32_mul(float32 a, float32 b, int mode) { return F32::mul(a, b, mode); }
float32 float32_div(float32 a, float32 b, int mode) { return F32::div(a, b, mode); }
float32 float32_rem(float32 a, float32 b, int) { return F32::rem(a, b); }
float32 float32_sqrt(float32 a, int mode) { return F32::sqrt(a, mode); }
float32 float32_round_to_int(float32 a, signed char mode) { return F32::round_to_int(a, mode); }

float64 float64_add(float64 a, float64 b, int mode) { return F64::add(a, b, mode); }
float64 float64_sub(float64 a, float64 b, int mode) { return F64::sub(a, b, mode); }
float64 float64_mul(float64 a, float64 b, int mode) { return F64::mul(a, b, mode); }
float64 float64_div(float64 a, float64 b, int mode) { return F64::div(a, b, mode); }
float64 float64_rem(float64 a, float64 b, int) { return F64::rem(a, b); }
float64 float64_sqrt(float64 a, int mode) { return F64::sqrt(a, mode); }
float64 float64_round_to_int(float64 a, signed char mode) { return F64::round_to_int(a, mode); }

float64 float32_to_float64(float32 a) {
  bool sign = F32::sign_of(a);
  if (F32::is_nan(a)) {
    if (F32::is_snan(a)) {
      float_raise(float_flag_invalid);
    }
    return (static_cast<float64>(sign) << 63) | 0x7FF8000000000000ULL | (static_cast<float64>(F32::frac_of(a)) << 29);
  }
  if (F32::exp_of(a) == F32::MAXE) {
    return F64::pack(sign, F64::MAXE, 0);
  }
  if (F32::is_zero(a)) {
    return F64::pack(sign, 0, 0);
  }
  int e;
  uint32_t sig;
  F32::unpack(a, e, sig);
  return F64::norm_round_pack(sign, e - F32::BIAS + F64::BIAS, static_cast<float64>(sig) << (62 - 23), 0);
}

float32 float64_to_float32(float64 a, int mode) {
  bool sign = F64::sign_of(a);
  if (F64::is_nan(a)) {
    if (F64::is_snan(a)) {
      float_raise(float_flag_invalid);
    }
    return (static_cast<float32>(sign) << 31) | 0x7FC00000U | static_cast<float32>(F64::frac_of(a) >> 29);
  }
  if (F64::exp_of(a) == F64::MAXE) {
    return F32::pack(sign, F32::MAXE, 0);
  }
  if (F64::is_zero(a)) {
    return F32::pack(sign, 0, 0);
  }
  int e;
  uint64_t sig;
  F64::unpack(a, e, sig);
  return F32::norm_round_pack(sign, e - F64::BIAS + F32::BIAS, static_cast<float32>(shift_right_jamming(sig, 22)),
                              mode);
}

bool float32_eq(float32 a, float32 b) { return !F32::unordered(a, b, false) && F32::eq(a, b); }
bool float32_le(float32 a, float32 b) { return !F32::unordered(a, b, true) && F32::le(a, b); }
bool float32_lt(float32 a, float32 b) { return !F32::unordered(a, b, true) && F32::lt(a, b); }
bool float32_eq_signaling(float32 a, float32 b) { return !F32::unordered(a, b, true) && F32::eq(a, b); }
bool float32_le_quiet(float32 a, float32 b) { return !F32::unordered(a, b, false) && F32::le(a, b); }
bool float32_lt_quiet(float32 a, float32 b) { return !F32::unordered(a, b, false) && F32::lt(a, b); }

bool float64_eq(float64 a, float64 b) { return !F64::unordered(a, b, false) && F64::eq(a, b); }
bool float64_le(float64 a, float64 b) { return !F64::unordered(a, b, true) && F64::le(a, b); }
bool float64_lt(float64 a, float64 b) { return !F64::unordered(a, b, true) && F64::lt(a, b); }
bool float64_eq_signaling(float64 a, float64 b) { return !F64::unordered(a, b, true) && F64::eq(a, b); }
bool float64_le_quiet(float64 a, float64 b) { return !F64::unordered(a, b, false) && F64::le(a, b); }
bool float64_lt_quiet(float64 a, float64 b) { return !F64::unordered(a, b, false) && F64::lt(a, b); }

bool float32_is_nan(float32 a) { return F32::is_nan(a); }
bool float32_is_signaling_nan(float32 a) { return F32::is_snan(a); }
bool float32_is_inf(float32 a) { return F32::exp_of(a) == F32::MAXE && F32::frac_of(a) == 0; }
bool float32_is_zero(float32 a) { return F32::is_zero(a); }
bool float32_is_subnormal(float32 a) { return F32::exp_of(a) == 0 && F32::frac_of(a) != 0; }
float32 float32_make_nan() { return F32::DEFAULT_NAN; }
float32 float32_make_inf() { return F32::INF; }
float32 float32_negate(float32 a) { return a ^ F32::SIGN; }
bool float32_sign(float32 a) { return F32::sign_of(a); }
float32 float32_set_sign(float32 a, bool negative) { return negative ? (a | F32::SIGN) : (a & ~F32::SIGN); }

bool float64_is_nan(float64 a) { return F64::is_nan(a); }
bool float64_is_signaling_nan(float64 a) { return F64::is_snan(a); }
bool float64_is_inf(float64 a) { return F64::exp_of(a) == F64::MAXE && F64::frac_of(a) == 0; }
bool float64_is_zero(float64 a) { return F64::is_zero(a); }
bool float64_is_subnormal(float64 a) { return F64::exp_of(a) == 0 && F64::frac_of(a) != 0; }
float64 float64_make_nan() { return F64::DEFAULT_NAN; }
float64 float64_make_inf() { return F64::INF; }
float64 float64_negate(float64 a) { return a ^ F64::SIGN; }
bool float64_sign(float64 a) { return F64::sign_of(a); }
float64 float64_set_sign(float64 a, bool negative) { return negative ? (a | F64::SIGN) : (a & ~F64::SIGN); }

}  // namespace swflt
}  // namespace zolt
