#ifndef ZOLT_UTILS_NUMBERS_H
#define ZOLT_UTILS_NUMBERS_H

// Exact rational numbers held in two machine words while they fit and as a
// GMP rational otherwise, and bit-vector arithmetic on non-negative integers.

#include <gmp.h>
#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace zolt {

// Word gcd (non-negative; gcd(a, 0) = |a|), with pairs below 1024 cached.
long gcd(long a, long b);

// gcd of pairs (a, b) with 0 <= a, b <= 1023 at a * 1024 + b; 0 = not known yet.
extern int64_t gcd_cache[1024 * 1024];

class QNumber {
 public:
  // Scratch integers shared by the big-form operations.
  struct GmpTemporaries {
    mpz_t t[4];
    GmpTemporaries();
    ~GmpTemporaries();
    GmpTemporaries(const GmpTemporaries&) = delete;
    GmpTemporaries& operator=(const GmpTemporaries&) = delete;
  };
  static GmpTemporaries gmp_tmp;

  QNumber() : num_(0), den_(1) {}
  QNumber(long n);
  QNumber(long n, long d);
  QNumber(const mpz_class& n, const mpz_class& d);
  QNumber(mpz_srcptr n, mpz_srcptr d, bool unused);
  QNumber(const QNumber& other);
  QNumber(QNumber&& other) noexcept;
  ~QNumber();

  QNumber& operator=(const QNumber& other);
  QNumber& operator=(long n);

  QNumber& operator+=(const QNumber& o);
  QNumber& operator-=(const QNumber& o);
  QNumber& operator*=(const QNumber& o);
  QNumber& operator/=(const QNumber& o);
  QNumber& operator+=(long o) { return *this += QNumber(o); }
  QNumber& operator-=(long o) { return *this -= QNumber(o); }
  QNumber& operator*=(long o) { return *this *= QNumber(o); }
  QNumber& operator/=(long o) { return *this /= QNumber(o); }

  // this += a * b
  void self_addmul(const QNumber& a, const QNumber& b);

  QNumber neg() const;
  void self_neg();
  QNumber inv() const;
  QNumber floor() const;
  QNumber get_num() const;
  QNumber get_den() const;

  // Integer division of this by y, truncating toward zero; the remainder
  // has the sign of the dividend. The answer does not depend on the form.
  void divmod(const QNumber& y, QNumber& q, QNumber& r) const;
  // Returns the integer part (truncated toward zero) and keeps the fraction.
  QNumber self_decompose();

  bool fits(std::size_t w) const;
  void make_big();
  bool fix_int_min();
  void normalize();
  mpq_class to_mpq() const;

  uint64_t hash() const;

  std::string to_str() const;
  std::string to_float_str(int precision) const;
  static QNumber from_str(const std::string& s);

  bool is_big() const { return den_ == 0; }
  bool is_integer() const;
  bool is_zero() const;
  int sign() const;

  friend bool operator==(const QNumber& a, const QNumber& b);
  friend bool operator<(const QNumber& a, const QNumber& b);
  friend std::ostream& operator<<(std::ostream& os, const QNumber& x);
  friend QNumber gcd(const QNumber& x, const QNumber& y);
  friend QNumber lcm(const QNumber& x, const QNumber& y);
  friend class BVNumber;

  // Exponents of ten accepted in the text read by from_str.
  static constexpr long max_decimal_exponent = 1000000;

 private:
  mpq_ptr big() const { return reinterpret_cast<mpq_ptr>(num_); }
  void set_big_from(mpq_srcptr q);                      // becomes big holding q
  void set_from_mpq(mpq_srcptr q);                      // small when both parts fit 32 bits
  void set_from_mpz_int(mpz_srcptr z, bool fits_word);  // integer result
  void release();
  void assign_taking_form(QNumber&& other);
  void big_op(const QNumber& o, void (*op)(mpq_ptr, mpq_srcptr, mpq_srcptr));

  long num_;
  long den_;
};

QNumber abs(const QNumber& x);
QNumber gcd(const QNumber& x, const QNumber& y);
QNumber lcm(const QNumber& x, const QNumber& y);

inline QNumber operator+(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  r += b;
  return r;
}
inline QNumber operator-(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  r -= b;
  return r;
}
inline QNumber operator*(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  r *= b;
  return r;
}
inline QNumber operator/(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  r /= b;
  return r;
}
inline QNumber operator+(const QNumber& a, long b) {
  QNumber r(a);
  r += b;
  return r;
}
inline QNumber operator-(const QNumber& a, long b) {
  QNumber r(a);
  r -= b;
  return r;
}
inline QNumber operator*(const QNumber& a, long b) {
  QNumber r(a);
  r *= b;
  return r;
}
inline QNumber operator/(const QNumber& a, long b) {
  QNumber r(a);
  r /= b;
  return r;
}
inline QNumber operator/(long a, const QNumber& b) {
  QNumber r(a);
  r /= b;
  return r;
}
inline QNumber operator-(const QNumber& a) { return a.neg(); }

bool operator==(const QNumber& a, const QNumber& b);
bool operator<(const QNumber& a, const QNumber& b);
inline bool operator!=(const QNumber& a, const QNumber& b) { return !(a == b); }
inline bool operator<=(const QNumber& a, const QNumber& b) { return !(b < a); }
inline bool operator>(const QNumber& a, const QNumber& b) { return b < a; }
inline bool operator>=(const QNumber& a, const QNumber& b) { return !(a < b); }
inline bool operator==(const QNumber& a, long b) { return a == QNumber(b); }
inline bool operator==(const QNumber& a, int b) { return a == QNumber(long(b)); }
inline bool operator!=(const QNumber& a, long b) { return !(a == b); }
inline bool operator!=(const QNumber& a, int b) { return !(a == b); }
inline bool operator<(const QNumber& a, long b) { return a < QNumber(b); }
inline bool operator<(const QNumber& a, int b) { return a < QNumber(long(b)); }
inline bool operator<(long a, const QNumber& b) { return QNumber(a) < b; }
inline bool operator<=(const QNumber& a, long b) { return a <= QNumber(b); }
inline bool operator<=(const QNumber& a, int b) { return a <= QNumber(long(b)); }
inline bool operator>=(const QNumber& a, long b) { return a >= QNumber(b); }
inline bool operator>=(const QNumber& a, int b) { return a >= QNumber(long(b)); }
inline bool operator>(const QNumber& a, long b) { return a > QNumber(b); }
inline bool operator>(const QNumber& a, int b) { return a > QNumber(long(b)); }

std::ostream& operator<<(std::ostream& os, const QNumber& x);

// Bit-vector arithmetic on QNumbers holding w-bit unsigned values; a signed
// value v of width w is held as v mod 2^w.
class BVNumber {
 public:
  static QNumber pow2(std::size_t n);
  static void pow2(std::size_t n, QNumber& out);
  static QNumber twos_complement(const QNumber& x, std::size_t w);
  static QNumber neg(std::size_t w, const QNumber& x);
  static bool test_bit(const QNumber& x, std::size_t i);
  static void set_bit(QNumber& x, std::size_t i, bool v);
  static void bit_left_shift(const QNumber& x, std::size_t s, QNumber& out);
  static QNumber bit_right_shift(const QNumber& x, std::size_t s);
  static void bit_right_shift(const QNumber& x, std::size_t s, QNumber& out);
  static void lshl(std::size_t w, const QNumber& x, const QNumber& s, QNumber& out);
  static void lshr(std::size_t w, const QNumber& x, const QNumber& s, QNumber& out);
  static void sdiv(std::size_t w, const QNumber& x, const QNumber& y, QNumber& out);
  static std::size_t count_leading_zeros(const QNumber& x, std::size_t w);
  static void trim(QNumber& x, std::size_t w);

  static long bit_and_l(long a, long b) { return a & b; }
  static long bit_or_l(long a, long b) { return a | b; }
  static long bit_xor_l(long a, long b) { return a ^ b; }
  static void bit_op(const QNumber& x, const QNumber& y, long (*word_op)(long, long),
                     void (*gmp_op)(mpz_ptr, mpz_srcptr, mpz_srcptr), QNumber& out);
};

}  // namespace zolt

#endif
