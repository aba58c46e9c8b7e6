// Exact rational numbers for the core: two machine words while they fit
// (numerator and a non-zero denominator), a pair of GMP integers beyond
// (denominator word 0, numerator word pointing to the pair). BVQNumber reads
// integers as two's-complement bit strings of unbounded length; BigNumber is
// a heap handle to a QNumber with a functional interface.
#ifndef TELD_CHECKER_CORE_UTILS_QNUMBER_H
#define TELD_CHECKER_CORE_UTILS_QNUMBER_H

#include <gmp.h>

#include <cstddef>
#include <cstdint>

struct QNumber {
  int64_t num;  // small numerator, or the GMP pair when den is 0
  int64_t den;  // small denominator (positive after normalisation), or 0
};

typedef QNumber* BigNumber;

// Construction and release.
QNumber QNumber_from_nothing();
QNumber QNumber_from_long(int64_t v);
QNumber QNumber_from_two_longs(int64_t n, int64_t d);
QNumber QNumber_from_two_mpzs(const mpz_t n, const mpz_t d);
QNumber QNumber_from_mpq(const mpq_t q);
QNumber QNumber_assign(const mpz_t n, const mpz_t d);
QNumber QNumber_make_number_from_unsigned_long_long(unsigned long long u);
// 0 on success (result stored), -1 for a null text or invalid digits.
int QNumber_integer_from_string(const char* text, void* reserved, int base, QNumber* result);
// A fresh text (released with free) of the numerator in the base, upper case.
char* QNumber_print_integer(const QNumber* x, int base);
QNumber QNumber_from_other(const QNumber* x);
QNumber* QNumber_copy_to_heap(const QNumber* x);
void QNumber_clean_gmp(QNumber* x);
void QNumber_make_big(QNumber* x);
bool QNumber_fix_int_min(QNumber* x);
void QNumber_normalize(QNumber* x);

// Form and value tests.
bool QNumber_big(const QNumber* x);
bool QNumber_is_integer(const QNumber* x);
bool QNumber_is_int_normal(const QNumber* x);
bool QNumber_is_int_big(const QNumber* x);
int QNumber_sgn(const QNumber* x);
bool QNumber_self_to_int(const QNumber* x, int* out);

// Arithmetic.
void QNumber_self_neg(QNumber* x);
QNumber QNumber_neg(const QNumber* x);
QNumber QNumber_operator_unaray_minus(const QNumber* x);
void QNumber_operator_self_plus(QNumber* x, const QNumber* y);
void QNumber_operator_self_minus(QNumber* x, const QNumber* y);
void QNumber_operator_self_mul(QNumber* x, const QNumber* y);
void QNumber_operator_self_div(QNumber* x, const QNumber* y);
QNumber QNumber_operator_plus(const QNumber* x, const QNumber* y);
QNumber QNumber_operator_minus(const QNumber* x, const QNumber* y);
QNumber QNumber_operator_mul(const QNumber* x, const QNumber* y);
QNumber QNumber_operator_div(const QNumber* x, const QNumber* y);
void QNumber_self_addmul(QNumber* x, const QNumber* a, const QNumber* b);
QNumber QNumber_inv(const QNumber* x);
QNumber QNumber_abs(const QNumber* x);
QNumber QNumber_floor(const QNumber* x);
QNumber QNumber_gcd(const QNumber* a, const QNumber* b);
int64_t QNumber_gcd_long(int64_t a, int64_t b);
bool QNumber_divides(const QNumber* a, const QNumber* b);
void QNumber_divmod(const QNumber* a, const QNumber* b, QNumber* quotient, QNumber* remainder);
QNumber QNumber_get_num(const QNumber* x);
QNumber QNumber_get_den(const QNumber* x);

// Comparison.
bool QNumber_operator_equals(const QNumber* x, const QNumber* y);
bool QNumber_operator_not_equal(const QNumber* x, const QNumber* y);
bool QNumber_operator_less_than(const QNumber* x, const QNumber* y);
bool QNumber_operator_more_than(const QNumber* x, const QNumber* y);
bool QNumber_operator_less_than_or_equals(const QNumber* x, const QNumber* y);
bool QNumber_operator_more_than_or_equals(const QNumber* x, const QNumber* y);
int QNumber_cmp(const QNumber* x, const QNumber* y);

// Machine-word arithmetic: false and the result stored, or true on overflow.
bool QNumber_add_overflow(int64_t* res, int64_t a, int64_t b);
bool QNumber_sub_overflow(int64_t* res, int64_t a, int64_t b);
bool QNumber_mul_overflow(int64_t* res, int64_t a, int64_t b);
bool QNumber_div_overflow(int64_t* res, int64_t a, int64_t b);

// Integers as unbounded two's-complement bit strings.
bool BVQNumber_fits(const QNumber* x, size_t n);
bool BVQNumber_is_pow2(const QNumber* x, size_t* exponent);
bool BVQNumber_test_bit(const QNumber* x, size_t i);
void BVQNumber_set_bit(QNumber* x, size_t i, bool value);
bool BVQNumber_to_long(const QNumber* x, long* out);
size_t BVQNumber_scan_bit_1(const QNumber* x, size_t start);
QNumber BVQNumber_bit_and(const QNumber* a, const QNumber* b);
QNumber BVQNumber_bit_or(const QNumber* a, const QNumber* b);
QNumber BVQNumber_bit_xor(const QNumber* a, const QNumber* b);
QNumber BVQNumber_bit_complement(const QNumber* a);
QNumber BVQNumber_bit_left_shift(const QNumber* a, size_t n);
QNumber BVQNumber_bit_right_shift(const QNumber* a, size_t n);
QNumber BVQNumber_pow2(size_t n);
QNumber BVQNumber_twos_complement(const QNumber* x, size_t width);

// Heap handles; every result is a fresh handle owned by the caller.
BigNumber BigNumber_make_number_from_long(long v);
BigNumber BigNumber_make_number_from_unsigned_long_long(unsigned long long u);
BigNumber BigNumber_copy(const BigNumber* a);
BigNumber BigNumber_plus(const BigNumber* a, const BigNumber* b);
BigNumber BigNumber_minus(const BigNumber* a, const BigNumber* b);
BigNumber BigNumber_multiplication(const BigNumber* a, const BigNumber* b);
void BigNumber_divmod(const BigNumber* a, const BigNumber* b, BigNumber* q, BigNumber* r);
BigNumber BigNumber_pow2(size_t n);
BigNumber BigNumber_max_unsigned_int(size_t n);
BigNumber BigNumber_bit_and(const BigNumber* a, const BigNumber* b);
BigNumber BigNumber_bit_or(const BigNumber* a, const BigNumber* b);
BigNumber BigNumber_bit_xor(const BigNumber* a, const BigNumber* b);
BigNumber BigNumber_bit_complement(const BigNumber* a);
BigNumber BigNumber_twos_complement(const BigNumber* a, size_t width);
BigNumber BigNumber_bit_left_shift(const BigNumber* a, size_t n);
BigNumber BigNumber_bit_right_shift(const BigNumber* a, size_t n);
void BigNumber_set_bit(BigNumber* a, size_t i, bool value);
bool BigNumber_test_bit(const BigNumber* a, size_t i);
bool BigNumber_does_integer_fit_into_number_of_bits(const BigNumber* a, size_t n);
bool BigNumber_less_than(const BigNumber* a, const BigNumber* b);
bool BigNumber_equal(const BigNumber* a, const BigNumber* b);
bool BigNumber_identity(const BigNumber* a, const BigNumber* b);
bool BigNumber_to_unsigned_long_long(const BigNumber* a, unsigned long long* out);
char* BigNumber_print_as_number(const BigNumber* a, int base);
bool BigNumber_assign_number_from_string(const char* text, void* reserved, int base, BigNumber* a);
void BigNumber_free_number(BigNumber* a);

// Conversions with GMP integers: the integer of a handle into an initialised
// GMP integer; a fresh handle of a GMP integer (small form when it fits).
void BigNumber_to_mpz(const BigNumber* a, mpz_t out);
BigNumber BigNumber_from_mpz(const mpz_t z);

#endif
