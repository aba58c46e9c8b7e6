#ifndef ZOLT_FP_IEEEFLOAT_H
#define ZOLT_FP_IEEEFLOAT_H

// Exact IEEE 754 binary floating-point values of any format.
//
// A value knows its format (exponent width e, stored significand width m,
// so that its bit pattern has 1 + e + m bits: sign, biased exponent,
// fraction) and a rounding mode; operations that round use the mode of the
// value they modify.  Values of (8,23) and (11,52) live in a machine word and
// compute with the software float; every other format holds its pattern as an
// unbounded integer and computes exactly.  Every NaN an operation produces is
// the canonical one: sign 1, exponent all ones, fraction 1.

#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/numbers.h"

#include <cstdint>
#include <string>

namespace zolt {

class IEEEFloat {
 public:
  struct format {
    uint64_t exp_width;
    uint64_t mant_width;

    format() : exp_width(0), mant_width(0) {}
    format(uint64_t e, uint64_t m) : exp_width(e), mant_width(m) {}

    bool operator==(const format& o) const { return exp_width == o.exp_width && mant_width == o.mant_width; }
    bool operator!=(const format& o) const { return !(*this == o); }
    uint64_t hash() const { return (exp_width << 32) | mant_width; }

    QNumber bias() const;          // 2^(e-1) - 1
    QNumber max_exponent() const;  // 2^e - 1
    QNumber max_mantissa() const;  // 2^m - 1
  };

  enum rounding_mode : int { ROUND_EVEN = 0, ROUND_ZERO = 1, ROUND_PLUS_INF = 2, ROUND_MINUS_INF = 3 };

  enum Repr { REPR_FLOAT32 = 0, REPR_FLOAT64 = 1, REPR_NUMBER = 2 };

  // Selects the total order on bit patterns: NaNs first, then -infinity up
  // to +infinity, with -0 strictly below +0.
  struct Packed {
    const IEEEFloat& value;
    explicit Packed(const IEEEFloat& v) : value(v) {}
  };

  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
    ~error() override;
  };

  IEEEFloat();
  IEEEFloat(format f, rounding_mode rm);
  IEEEFloat(format f, Repr r, rounding_mode rm);
  IEEEFloat(const IEEEFloat& other);
  IEEEFloat& operator=(const IEEEFloat& other);
  ~IEEEFloat();

  static Repr get_best_repr(format f);
  void self_specialize_repr(Repr r);
  Repr get_repr() const { return static_cast<Repr>(mode_repr_ >> 30); }

  format get_format() const { return format_; }
  rounding_mode get_rounding_mode() const { return static_cast<rounding_mode>(mode_repr_ & mode_mask); }
  void set_rounding_mode(rounding_mode rm) { set_repr_mode(get_repr(), rm); }

  // The value of format f whose pattern is bits (at most 1 + e + m bits),
  // with rounding mode ROUND_EVEN; a NaN pattern gives the canonical NaN.
  static IEEEFloat from_bits(const QNumber& bits, format f);
  QNumber get_bits() const;

  bool get_sign() const;
  void set_sign(bool negative);
  void self_neg();

  bool is_nan() const;
  bool is_inf() const;
  bool is_zero() const;
  bool is_subnormal() const;
  bool is_normal() const;

  void self_nan();
  void self_zero(bool negative);
  void self_inf(bool negative);

  // IEEE nextUp (up) or nextDown on the extended real line.
  void next_representable(bool up);
  // The neighbour in the Packed order (-0 and +0 are neighbours).
  void packed_next(bool up);
  // next_representable(true) (false), except that with through_zero the
  // step from -0 up (+0 down) reaches the other zero instead of skipping it:
  // the interval search moves a bound past one excluded value this way.
  void increment(bool through_zero);
  void decrement(bool through_zero);

  // The largest finite and the largest subnormal positive value of f, with
  // rounding mode ROUND_EVEN; any widths, computed exactly.
  static IEEEFloat max_value(format f);
  static IEEEFloat max_subnormal_value(format f);

  // Correctly rounded arithmetic under this value's rounding mode; the
  // operand must have the same format.
  IEEEFloat& operator+=(const IEEEFloat& o);
  IEEEFloat& operator-=(const IEEEFloat& o);
  IEEEFloat& operator*=(const IEEEFloat& o);
  IEEEFloat& operator/=(const IEEEFloat& o);
  IEEEFloat& sqrt();

  // Converts to format f, rounding by this value's mode.
  void set_format(format f);
  // q correctly rounded to format f under rm; the result has mode rm.
  static IEEEFloat from_number(const QNumber& q, format f, rounding_mode rm);
  // The exact rational value (errors for NaN and infinities).
  QNumber to_number() const;
  // width 0: the value rounded to an integer by the rounding mode.
  // width > 0: the fixed-width conversion used when folding float to
  // bit-vector conversions of constants (NaN and out-of-range values are
  // excluded by the caller).
  QNumber to_integer(std::size_t width) const;

  // "[e:m]" value "{" pattern "}", e.g. [8:23]1.5{0_01111111_1000...}.
  std::string to_str() const;
  // Shortest decimal that reads back to the same value.
  std::string to_float_str() const;

 private:
  static constexpr uint32_t mode_mask = (uint32_t(1) << 30) - 1;

  void set_repr_mode(Repr r, uint32_t rm) { mode_repr_ = (uint32_t(r) << 30) | (rm & mode_mask); }
  int native_mode() const;
  void set_pattern(const QNumber& bits);  // into the best representation
  void round_native_result();
  // The pattern as a machine word, whatever the representation.
  uint32_t word32() const;
  uint64_t word64() const;

  format format_;
  uint32_t mode_repr_;
  union {
    uint32_t f32;
    uint64_t f64;
    QNumber* num;
  } data_;

  friend bool operator<(const IEEEFloat& a, const IEEEFloat& b);
  friend bool operator<=(const IEEEFloat& a, const IEEEFloat& b);
  friend bool operator==(const IEEEFloat& a, const IEEEFloat& b);
  friend bool operator<(const Packed& a, const Packed& b);
  friend bool operator==(const Packed& a, const Packed& b);
};

bool operator<(const IEEEFloat& a, const IEEEFloat& b);
bool operator<=(const IEEEFloat& a, const IEEEFloat& b);
bool operator==(const IEEEFloat& a, const IEEEFloat& b);
// -1, 0 or 1 as a < b, a == b or b < a; -2 when a NaN makes them unordered.
int ieee_cmp(const IEEEFloat& a, const IEEEFloat& b);
bool operator<(const IEEEFloat::Packed& a, const IEEEFloat::Packed& b);
// Equal bit patterns (-0 and +0 differ, the canonical NaN equals itself),
// compared in a's representation: the two values must have one format.
bool operator==(const IEEEFloat::Packed& a, const IEEEFloat::Packed& b);

// x rounded to an integral value of its format by its rounding mode.
IEEEFloat round(const IEEEFloat& x);

}  // namespace zolt

#endif
