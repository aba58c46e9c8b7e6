#ifndef ZOLT_FP_SOFTFLOAT_H
#define ZOLT_FP_SOFTFLOAT_H

// IEEE 754 binary32 and binary64 arithmetic on raw bit patterns, computed with
// integer operations only, so that results never depend on the host's
// floating-point unit or its rounding state.
//
// Rounding-mode argument: 0 to nearest (ties to even), 1 down (toward
// -infinity), 2 up (toward +infinity), 3 toward zero; any other value rounds
// away from zero.  Invalid operations answer the default NaN (sign 1,
// exponent all ones, significand 1).  Exceptions are only reported by OR-ing
// flags into float_exception_flags; callers clear it after each operation.

#include <cstdint>

namespace zolt {
namespace swflt {

using float32 = uint32_t;
using float64 = uint64_t;

enum {
  float_flag_invalid = 1,
  float_flag_divbyzero = 4,
  float_flag_overflow = 8,
  float_flag_underflow = 16,
  float_flag_inexact = 32
};

enum { float_round_nearest_even = 0, float_round_down = 1, float_round_up = 2, float_round_to_zero = 3 };

enum { float_tininess_after_rounding = 0, float_tininess_before_rounding = 1 };

extern unsigned char float_exception_flags;
extern signed char float_detect_tininess;

extern const unsigned char countLeadingZerosHigh[256];

void float_raise(signed char flags);

float32 float32_add(float32 a, float32 b, int mode);
float32 float32_sub(float32 a, float32 b, int mode);
float32 float32_mul(float32 a, float32 b, int mode);
float32 float32_div(float32 a, float32 b, int mode);
float32 float32_rem(float32 a, float32 b, int mode);
float32 float32_sqrt(float32 a, int mode);
float32 float32_round_to_int(float32 a, signed char mode);
float64 float32_to_float64(float32 a);
bool float32_eq(float32 a, float32 b);
bool float32_le(float32 a, float32 b);
bool float32_lt(float32 a, float32 b);
bool float32_eq_signaling(float32 a, float32 b);
bool float32_le_quiet(float32 a, float32 b);
bool float32_lt_quiet(float32 a, float32 b);
bool float32_is_nan(float32 a);
bool float32_is_signaling_nan(float32 a);
bool float32_is_inf(float32 a);
bool float32_is_zero(float32 a);
bool float32_is_subnormal(float32 a);
float32 float32_make_nan();
float32 float32_make_inf();
float32 float32_negate(float32 a);
bool float32_sign(float32 a);
float32 float32_set_sign(float32 a, bool negative);

float64 float64_add(float64 a, float64 b, int mode);
float64 float64_sub(float64 a, float64 b, int mode);
float64 float64_mul(float64 a, float64 b, int mode);
float64 float64_div(float64 a, float64 b, int mode);
float64 float64_rem(float64 a, float64 b, int mode);
float64 float64_sqrt(float64 a, int mode);
float64 float64_round_to_int(float64 a, signed char mode);
float32 float64_to_float32(float64 a, int mode);
bool float64_eq(float64 a, float64 b);
bool float64_le(float64 a, float64 b);
bool float64_lt(float64 a, float64 b);
bool float64_eq_signaling(float64 a, float64 b);
bool float64_le_quiet(float64 a, float64 b);
bool float64_lt_quiet(float64 a, float64 b);
bool float64_is_nan(float64 a);
bool float64_is_signaling_nan(float64 a);
bool float64_is_inf(float64 a);
bool float64_is_zero(float64 a);
bool float64_is_subnormal(float64 a);
float64 float64_make_nan();
float64 float64_make_inf();
float64 float64_negate(float64 a);
bool float64_sign(float64 a);
float64 float64_set_sign(float64 a, bool negative);

}  // namespace swflt
}  // namespace zolt

#endif
