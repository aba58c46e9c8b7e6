// Exact rationals in two machine words with a GMP form beyond. The big form
// keeps a canonical GMP rational (coprime, positive denominator).
#include "checker/core/utils/QNumber.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bdd/util.h"

namespace {

// Negating -2^63 overflows a signed word, so results are kept out of that value and the arithmetic
// below checks for it. BVQNumber_set_bit can still produce it in the small form, by clearing bits
// of a negative number.
constexpr int64_t kMin = INT64_MIN;

// Valid only when den is 0. In the small form num is an ordinary integer, and reading it as a
// pointer would address arbitrary memory, so callers test QNumber_big first.
mpq_ptr pair_of(const QNumber* x) { return reinterpret_cast<mpq_ptr>(static_cast<intptr_t>(x->num)); }

// mpq_init sets the value to 0/1. Integer constructors depend on this: they write only the
// numerator and leave the denominator at 1.
mpq_ptr Gmp_alloc() {
  mpq_ptr q = static_cast<mpq_ptr>(MMalloc(sizeof(__mpq_struct)));
  mpq_init(q);
  return q;
}

// Two releases are needed: mpq_clear returns the limbs GMP allocated, free returns the struct that
// Gmp_alloc took from MMalloc.
void Gmp_free(mpq_ptr q) {
  mpq_clear(q);
  free(q);
}

// Ownership of q passes to the returned number. Nothing is copied, so the caller must not free q
// itself; QNumber_clean_gmp does it later.
QNumber big_from_pair(mpq_ptr q) {
  QNumber r;
  r.num = static_cast<int64_t>(reinterpret_cast<intptr_t>(q));
  r.den = 0;
  return r;
}

// A big number holding a copy of q (canonicalised).
QNumber big_copy_of(const mpq_t q) {
  mpq_ptr p = Gmp_alloc();
  mpq_set(p, q);
  mpq_canonicalize(p);
  return big_from_pair(p);
}

// The value of x into an initialised GMP rational.
void to_mpq(const QNumber* x, mpq_t out) {
  // The big form is copied as it is because it is already canonical. The small form is built from
  // its two words and canonicalised, since mpq arithmetic and mpq_cmp expect canonical operands.
  if (QNumber_big(x)) {
    mpq_set(out, pair_of(x));
  } else {
    mpz_set_si(mpq_numref(out), x->num);
    mpz_set_si(mpq_denref(out), x->den);
    mpq_canonicalize(out);
  }
}

// The integer value (numerator) of x into an initialised GMP integer.
void num_to_mpz(const QNumber* x, mpz_t out) {
  // The denominator is ignored, so a caller that needs the exact value must pass an integer.
  if (QNumber_big(x))
    mpz_set(out, mpq_numref(pair_of(x)));
  else
    mpz_set_si(out, x->num);
}

// An integer: small when it fits a signed 64-bit word (and is not -2^63).
QNumber integer_from_mpz_fit(const mpz_t z) {
  if (mpz_fits_slong_p(z) && mpz_cmp_si(z, LONG_MIN) != 0) return QNumber_from_long(mpz_get_si(z));
  mpq_ptr p = Gmp_alloc();
  mpz_set(mpq_numref(p), z);
  return big_from_pair(p);
}

// An integer always in the big form.
QNumber integer_big_from_mpz(const mpz_t z) {
  mpq_ptr p = Gmp_alloc();
  mpz_set(mpq_numref(p), z);
  return big_from_pair(p);
}

// Replaces x by the big rational q (x's own pair is reused when big).
void assign_big(QNumber* x, const mpq_t q) {
  // Only the value is copied into the existing pair, so the pointer in x stays the same. The
  // result is not brought back to the small form even when it would fit.
  if (QNumber_big(x)) {
    mpq_set(pair_of(x), q);
  } else {
    *x = big_copy_of(q);
  }
}

enum class Op { kAdd, kSub, kMul, kDiv };

// The big path of the in-place arithmetic: exact over GMP rationals.
void big_op(QNumber* x, const QNumber* y, Op op) {
  // Both operands are copied into temporaries before x is written, so x and y may be the same
  // number.
  mpq_t a, b;
  mpq_init(a);
  mpq_init(b);
  to_mpq(x, a);
  to_mpq(y, b);
  switch (op) {
    case Op::kAdd:
      mpq_add(a, a, b);
      break;
    case Op::kSub:
      mpq_sub(a, a, b);
      break;
    case Op::kMul:
      mpq_mul(a, a, b);
      break;
    case Op::kDiv:
      mpq_div(a, a, b);
      break;
  }
  assign_big(x, a);
  mpq_clear(a);
  mpq_clear(b);
}

// Small rational addition/subtraction with overflow detection.
bool small_addsub(int64_t a, int64_t b, int64_t c, int64_t d, bool sub, int64_t* rn, int64_t* rd) {
  // Integers need no gcd work; this is the shortcut for the common denominator 1.
  if (b == 1 && d == 1) {
    int64_t r;
    if (sub ? QNumber_sub_overflow(&r, a, c) : QNumber_add_overflow(&r, a, c)) return false;
    *rn = r;
    *rd = 1;
    return true;
  }
  // Dividing both denominators by their gcd first keeps the products small. For 1/6 + 1/10, g is
  // 2, b1 is 3 and d1 is 5, so n = 1*5 + 1*3 = 8.
  const int64_t g = QNumber_gcd_long(b, d);
  const int64_t b1 = b / g, d1 = d / g;
  int64_t t1, t2, n;
  if (QNumber_mul_overflow(&t1, a, d1) || QNumber_mul_overflow(&t2, c, b1)) return false;
  if (sub ? QNumber_sub_overflow(&n, t1, t2) : QNumber_add_overflow(&n, t1, t2)) return false;
  // With reduced inputs, any factor still shared by n and the new denominator must divide g, so a
  // gcd with g is enough. In the example g2 = gcd(8, 2) = 2, which gives 8/2 = 4 over 3*(10/2) =
  // 15, that is 4/15.
  const int64_t g2 = QNumber_gcd_long(n, g);
  int64_t den;
  if (QNumber_mul_overflow(&den, b1, d / g2)) return false;
  *rn = n / g2;
  *rd = den;
  return true;
}

// Multiplies a/b by c/d and returns false when a product overflows. The outputs are then left
// unset, and the caller falls back to GMP.
bool small_mul(int64_t a, int64_t b, int64_t c, int64_t d, int64_t* rn, int64_t* rd) {
  if (b == 1 && d == 1) {
    int64_t r;
    if (QNumber_mul_overflow(&r, a, c)) return false;
    *rn = r;
    *rd = 1;
    return true;
  }
  // Cancelling crosswise before multiplying keeps the products small and the result reduced. For
  // 4/9 * 3/8, g1 = gcd(4, 8) = 4 and g2 = gcd(3, 9) = 3, leaving 1/3 * 1/2 = 1/6.
  const int64_t g1 = QNumber_gcd_long(a, d), g2 = QNumber_gcd_long(c, b);
  const int64_t a1 = g1 ? a / g1 : a, d1 = g1 ? d / g1 : d;
  const int64_t c1 = g2 ? c / g2 : c, b1 = g2 ? b / g2 : b;
  int64_t n, den;
  if (QNumber_mul_overflow(&n, a1, c1) || QNumber_mul_overflow(&den, b1, d1)) return false;
  *rn = n;
  *rd = den;
  return true;
}

// A small result is acceptable when no word is -2^63 (negation traps).
bool small_ok(int64_t n, int64_t d) { return n != kMin && d != kMin; }

void upper(char* s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (; *s != '\0'; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

}  // namespace

// ---- Machine-word arithmetic ----------------------------------------------------

bool QNumber_add_overflow(int64_t* res, int64_t a, int64_t b) {
  // Only operands of the same sign can overflow. The test compares against the remaining room
  // instead of adding first, since signed overflow is undefined.
  if ((a >= 0) == (b >= 0)) {
    if (b >= 0 ? INT64_MAX - a < b : kMin - b > a) return true;
  }
  *res = a + b;
  return false;
}

bool QNumber_sub_overflow(int64_t* res, int64_t a, int64_t b) {
  int64_t r;
  // A difference of exactly -2^63 also counts as overflow here, although it fits the word.
  // QNumber_add_overflow accepts that value, so its callers filter it with small_ok.
  if (__builtin_sub_overflow(a, b, &r) || r == kMin) return true;
  *res = r;
  return false;
}

bool QNumber_mul_overflow(int64_t* res, int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return true;
  *res = r;
  return false;
}

bool QNumber_div_overflow(int64_t* res, int64_t a, int64_t b) {
  // The quotient would be 2^63, one more than the largest word, and the division itself is
  // undefined. The divisor b must be non-zero.
  if (a == kMin && b == -1) return true;
  *res = a / b;
  return false;
}

int64_t QNumber_gcd_long(int64_t a, int64_t b) {
  // Magnitudes are taken in unsigned arithmetic because -(-2^63) does not fit a signed word.
  uint64_t x = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
  uint64_t y = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
  // Euclid's algorithm; a zero operand yields the magnitude of the other, and two zeros yield 0.
  // For 12 and 18 the pairs run (12, 18), (18, 12), (12, 6), (6, 0), so the result is 6.
  while (y != 0) {
    const uint64_t t = x % y;
    x = y;
    y = t;
  }
  return static_cast<int64_t>(x);
}

// ---- Construction -------------------------------------------------------------------

QNumber QNumber_from_nothing() { return QNumber{0, 1}; }

QNumber QNumber_from_long(int64_t v) {
  // A value of -2^63 is moved to the big form at once, so a number made here can be negated in
  // place.
  QNumber r{v, 1};
  QNumber_fix_int_min(&r);
  return r;
}

QNumber QNumber_from_two_longs(int64_t n, int64_t d) {
  QNumber r{n, d};
  // The -2^63 fix already canonicalises through GMP, so normalisation is needed only when it did
  // nothing. The denominator d must be non-zero, because 0 there marks the big form.
  if (!QNumber_fix_int_min(&r)) QNumber_normalize(&r);
  return r;
}

QNumber QNumber_from_two_mpzs(const mpz_t n, const mpz_t d) {
  // The limit is the int range, not the 64-bit one, so a value such as 2^40 takes the big form
  // although a word could hold it. The same value can therefore exist in both forms, and
  // comparisons have to allow for that.
  if (mpz_fits_sint_p(n) && mpz_fits_sint_p(d)) {
    return QNumber_from_two_longs(mpz_get_si(n), mpz_get_si(d));
  }
  return QNumber_assign(n, d);
}

QNumber QNumber_from_mpq(const mpq_t q) {
  if (mpz_fits_sint_p(mpq_numref(q)) && mpz_fits_sint_p(mpq_denref(q))) {
    return QNumber_from_two_longs(mpz_get_si(mpq_numref(q)), mpz_get_si(mpq_denref(q)));
  }
  return big_copy_of(q);
}

QNumber QNumber_assign(const mpz_t n, const mpz_t d) {
  mpq_ptr p = Gmp_alloc();
  mpz_set(mpq_numref(p), n);
  mpz_set(mpq_denref(p), d);
  mpq_canonicalize(p);
  return big_from_pair(p);
}

QNumber QNumber_make_number_from_unsigned_long_long(unsigned long long u) {
  // Values from 2^63 upwards do not fit the signed numerator word and need GMP.
  if (u < (1ULL << 63)) return QNumber{static_cast<int64_t>(u), 1};
  mpq_ptr p = Gmp_alloc();
  mpz_set_ui(mpq_numref(p), static_cast<unsigned long>(u));
  return big_from_pair(p);
}

int QNumber_integer_from_string(const char* text, void*, int base, QNumber* result) {
  if (text == nullptr) return -1;
  mpz_t z;
  mpz_init(z);
  if (mpz_set_str(z, text, base) != 0) {
    mpz_clear(z);
    return -1;
  }
  // The old value of result is released only after the text has parsed, so a failure leaves it
  // untouched. It also means result must hold a valid number on entry, as its den word is read to
  // decide whether there is a pair to free.
  QNumber_clean_gmp(result);
  if (mpz_fits_sint_p(z))
    *result = QNumber{mpz_get_si(z), 1};
  else
    *result = integer_big_from_mpz(z);
  mpz_clear(z);
  return 0;
}

char* QNumber_print_integer(const QNumber* x, int base) {
  mpz_t z;
  mpz_init(z);
  num_to_mpz(x, z);  // a negative small numerator prints as a negative number
  // mpz_sizeinbase counts digits only; the 2 extra bytes hold a minus sign and the terminating
  // zero.
  char* text = static_cast<char*>(MMalloc(mpz_sizeinbase(z, base) + 2));
  mpz_get_str(text, base, z);
  mpz_clear(z);
  upper(text);
  return text;
}

QNumber QNumber_from_other(const QNumber* x) {
  // A small number has no storage of its own, so a struct copy is enough. A big one needs its own
  // pair: two structs sharing a pointer would both free it.
  if (!QNumber_big(x)) return *x;
  return big_copy_of(pair_of(x));
}

QNumber* QNumber_copy_to_heap(const QNumber* x) {
  QNumber* h = static_cast<QNumber*>(MMalloc(sizeof(QNumber)));
  *h = QNumber_from_other(x);
  // To release the copy, call QNumber_clean_gmp on it and then free the struct.
  return h;
}

void QNumber_clean_gmp(QNumber* x) {
  // Resetting to 0/1 drops the dangling pointer, so x stays a usable number and a second call does
  // nothing.
  if (QNumber_big(x)) {
    Gmp_free(pair_of(x));
    *x = QNumber{0, 1};
  }
}

void QNumber_make_big(QNumber* x) {
  if (QNumber_big(x)) return;
  mpq_ptr p = Gmp_alloc();
  to_mpq(x, p);
  *x = big_from_pair(p);
}

bool QNumber_fix_int_min(QNumber* x) {
  // Returns true only when it converted x. If either word is -2^63, the number moves to GMP, where
  // negation and reduction cannot overflow.
  if (QNumber_big(x) || (x->num != kMin && x->den != kMin)) return false;
  mpq_ptr p = Gmp_alloc();
  mpz_set_si(mpq_numref(p), x->num);
  mpz_set_si(mpq_denref(p), x->den);
  mpq_canonicalize(p);
  *x = big_from_pair(p);
  return true;
}

void QNumber_normalize(QNumber* x) {
  if (QNumber_big(x)) {
    mpq_canonicalize(pair_of(x));
    return;
  }
  // Zero has the single small form 0/1, which lets equality compare the words directly.
  if (x->num == 0) {
    x->den = 1;
    return;
  }
  // This has to come before the sign change below, which would overflow on -2^63.
  if (QNumber_fix_int_min(x)) return;
  const int64_t g = QNumber_gcd_long(x->num, x->den);
  x->num /= g;
  x->den /= g;
  // The sign is kept in the numerator: 6/-4 is first divided by 2 to give 3/-2, then becomes -3/2.
  // QNumber_sgn and QNumber_floor rely on a positive denominator.
  if (x->den < 0) {
    x->num = -x->num;
    x->den = -x->den;
  }
}

// ---- Tests ----------------------------------------------------------------------------

bool QNumber_big(const QNumber* x) { return x->den == 0; }

bool QNumber_is_integer(const QNumber* x) {
  // For the big form this holds because the pair is canonical: a reduced integer has denominator
  // 1.
  return QNumber_big(x) ? mpz_cmp_ui(mpq_denref(pair_of(x)), 1) == 0 : x->den == 1;
}

bool QNumber_is_int_normal(const QNumber* x) { return !QNumber_big(x) && x->den == 1; }

bool QNumber_is_int_big(const QNumber* x) { return QNumber_big(x) && QNumber_is_integer(x); }

int QNumber_sgn(const QNumber* x) {
  if (QNumber_big(x)) return mpq_sgn(pair_of(x));
  // The numerator's sign is the number's sign, since the denominator is positive after
  // normalisation.
  return (x->num > 0) - (x->num < 0);
}

bool QNumber_self_to_int(const QNumber* x, int* out) {
  if (!QNumber_is_int_normal(x)) return false;
  *out = static_cast<int>(x->num);
  return true;
}

// ---- Arithmetic -------------------------------------------------------------------------

void QNumber_self_neg(QNumber* x) {
  // 2^63 does not fit the word, so this one value is negated in the big form.
  if (!QNumber_big(x) && x->num == kMin) QNumber_make_big(x);
  if (QNumber_big(x))
    mpq_neg(pair_of(x), pair_of(x));
  else
    x->num = -x->num;
}

QNumber QNumber_neg(const QNumber* x) {
  // The functional variants work on a fresh copy and apply the in-place operation to it. The
  // operands stay unchanged, and the caller has to release the result with QNumber_clean_gmp.
  QNumber r = QNumber_from_other(x);
  QNumber_self_neg(&r);
  return r;
}

QNumber QNumber_operator_unaray_minus(const QNumber* x) { return QNumber_neg(x); }

void QNumber_operator_self_plus(QNumber* x, const QNumber* y) {
  int64_t n, d;
  // The word path writes to locals and stores them only when everything fits. On overflow x is
  // still intact when big_op reads it.
  if (!QNumber_big(x) && !QNumber_big(y) && small_addsub(x->num, x->den, y->num, y->den, false, &n, &d) &&
      small_ok(n, d)) {
    *x = QNumber{n, d};
    return;
  }
  big_op(x, y, Op::kAdd);
}

void QNumber_operator_self_minus(QNumber* x, const QNumber* y) {
  int64_t n, d;
  if (!QNumber_big(x) && !QNumber_big(y) && small_addsub(x->num, x->den, y->num, y->den, true, &n, &d) &&
      small_ok(n, d)) {
    *x = QNumber{n, d};
    return;
  }
  big_op(x, y, Op::kSub);
}

void QNumber_operator_self_mul(QNumber* x, const QNumber* y) {
  int64_t n, d;
  if (!QNumber_big(x) && !QNumber_big(y)) {
    if (small_mul(x->num, x->den, y->num, y->den, &n, &d) && small_ok(n, d)) {
      *x = QNumber{n, d};
      return;
    }
  } else if (!QNumber_big(y) && y->num == 0 && !QNumber_is_integer(x)) {
    // A big non-integer times the small zero is the small zero.
    QNumber_clean_gmp(x);
    *x = QNumber{0, 1};
    return;
  }
  big_op(x, y, Op::kMul);
}

void QNumber_operator_self_div(QNumber* x, const QNumber* y) {
  int64_t n, d;
  // A divisor numerator of -2^63 is excluded because it is negated below. The divisor must not be
  // zero.
  if (!QNumber_big(x) && !QNumber_big(y) && y->num != kMin) {
    // multiply by the inverse d/c, normalised
    int64_t c = y->num, yd = y->den;
    // The numerator of y becomes the denominator of the inverse, so its sign moves to the other
    // word. For 1/2 divided by -3/4, c becomes 3 and yd becomes -4, and small_mul of 1/2 and -4/3
    // gives -2/3.
    if (c < 0) {
      c = -c;
      yd = -yd;
    }
    if (small_mul(x->num, x->den, yd, c, &n, &d) && small_ok(n, d)) {
      *x = QNumber{n, d};
      QNumber_normalize(x);
      return;
    }
  }
  big_op(x, y, Op::kDiv);
}

QNumber QNumber_operator_plus(const QNumber* x, const QNumber* y) {
  QNumber r = QNumber_from_other(x);
  QNumber_operator_self_plus(&r, y);
  return r;
}

QNumber QNumber_operator_minus(const QNumber* x, const QNumber* y) {
  QNumber r = QNumber_from_other(x);
  QNumber_operator_self_minus(&r, y);
  return r;
}

QNumber QNumber_operator_mul(const QNumber* x, const QNumber* y) {
  QNumber r = QNumber_from_other(x);
  QNumber_operator_self_mul(&r, y);
  return r;
}

QNumber QNumber_operator_div(const QNumber* x, const QNumber* y) {
  QNumber r = QNumber_from_other(x);
  QNumber_operator_self_div(&r, y);
  return r;
}

void QNumber_self_addmul(QNumber* x, const QNumber* a, const QNumber* b) {
  // The product is complete before x changes, so x may also be a or b. It may be big, hence the
  // release at the end.
  QNumber p = QNumber_operator_mul(a, b);
  QNumber_operator_self_plus(x, &p);
  QNumber_clean_gmp(&p);
}

QNumber QNumber_inv(const QNumber* x) {
  QNumber one = QNumber_from_long(1);
  QNumber_operator_self_div(&one, x);
  return one;
}

QNumber QNumber_abs(const QNumber* x) {
  QNumber r = QNumber_from_other(x);
  if (QNumber_sgn(&r) < 0) QNumber_self_neg(&r);
  return r;
}

QNumber QNumber_floor(const QNumber* x) {
  // Integers leave here, so the code below sees only real fractions and can subtract 1 without
  // checking for an exact quotient.
  if (QNumber_is_integer(x)) return QNumber_from_other(x);
  if (QNumber_big(x)) {
    mpz_t q;
    mpz_init(q);
    // The fdiv functions of GMP round towards minus infinity, which is the floor for both signs.
    mpz_fdiv_q(q, mpq_numref(pair_of(x)), mpq_denref(pair_of(x)));
    QNumber r = integer_big_from_mpz(q);
    mpz_clear(q);
    return r;
  }
  // C++ division truncates towards zero, so negative values need one less: for -7/2 the quotient
  // is -3 and the floor is -4.
  const int64_t q = x->num / x->den;
  return QNumber{x->num < 0 ? q - 1 : q, 1};
}

QNumber QNumber_gcd(const QNumber* a, const QNumber* b) {
  // Works on the numerators only. -2^63 is left to GMP because its magnitude 2^63 could be the
  // result and does not fit the word.
  if (!QNumber_big(a) && !QNumber_big(b) && a->num != kMin && b->num != kMin) {
    return QNumber{QNumber_gcd_long(a->num, b->num), 1};
  }
  mpz_t x, y;
  mpz_init(x);
  mpz_init(y);
  num_to_mpz(a, x);
  num_to_mpz(b, y);
  mpz_gcd(x, x, y);
  QNumber r = integer_big_from_mpz(x);
  mpz_clear(x);
  mpz_clear(y);
  return r;
}

bool QNumber_divides(const QNumber* a, const QNumber* b) {
  if (!QNumber_big(a) && !QNumber_big(b)) {
    // -1 divides everything. Answering early also avoids -2^63 % -1, which overflows.
    if (a->num == -1) return true;
    return b->num % a->num == 0;
  }
  mpz_t x, y;
  mpz_init(x);
  mpz_init(y);
  num_to_mpz(a, x);
  num_to_mpz(b, y);
  const bool res = mpz_divisible_p(y, x) != 0;
  mpz_clear(x);
  mpz_clear(y);
  return res;
}

void QNumber_divmod(const QNumber* a, const QNumber* b, QNumber* quotient, QNumber* remainder) {
  // -2^63 / -1 is the one word division whose quotient does not fit. Both outputs must already
  // hold valid numbers, since their old values are released or reused.
  if (!QNumber_big(a) && !QNumber_big(b) && !(a->num == kMin && b->num == -1)) {
    QNumber_clean_gmp(quotient);
    QNumber_clean_gmp(remainder);
    *quotient = QNumber{a->num / b->num, 1};
    *remainder = QNumber{a->num % b->num, 1};
    return;
  }
  mpz_t x, y;
  mpz_init(x);
  mpz_init(y);
  num_to_mpz(a, x);
  num_to_mpz(b, y);
  QNumber_make_big(quotient);
  QNumber_make_big(remainder);
  // QNumber_make_big keeps the old value of an output, which may have been a fraction. The
  // denominators are set to 1 so that the numerators written next stand for integers.
  mpz_set_ui(mpq_denref(pair_of(quotient)), 1);
  mpz_set_ui(mpq_denref(pair_of(remainder)), 1);
  mpz_fdiv_qr(mpq_numref(pair_of(quotient)), mpq_numref(pair_of(remainder)), x, y);
  mpz_clear(x);
  mpz_clear(y);
}

QNumber QNumber_get_num(const QNumber* x) {
  if (!QNumber_big(x)) return QNumber{x->num, 1};
  return integer_big_from_mpz(mpq_numref(pair_of(x)));
}

QNumber QNumber_get_den(const QNumber* x) {
  if (!QNumber_big(x)) return QNumber{x->den, 1};
  return integer_big_from_mpz(mpq_denref(pair_of(x)));
}

// ---- Comparison -------------------------------------------------------------------------

bool QNumber_operator_equals(const QNumber* x, const QNumber* y) {
  // Comparing words is exact because a normalised small number has one representation. With a big
  // operand the same value may have two forms, so the comparison goes by value.
  if (!QNumber_big(x) && !QNumber_big(y)) return x->num == y->num && x->den == y->den;
  return QNumber_cmp(x, y) == 0;
}

bool QNumber_operator_not_equal(const QNumber* x, const QNumber* y) { return !QNumber_operator_equals(x, y); }

bool QNumber_operator_less_than(const QNumber* x, const QNumber* y) {
  const int sx = QNumber_sgn(x), sy = QNumber_sgn(y);
  // Differing signs, or a zero y, settle the order without any multiplication. What remains is two
  // negatives, or a positive y with x not negative.
  if (sx < 0 && sy >= 0) return true;
  if (sx >= 0 && sy <= 0) return false;
  if (!QNumber_big(x) && !QNumber_big(y)) {
    if (x->den == 1 && y->den == 1) return x->num < y->num;
    // Cross-multiplication with common factors removed, so that fewer cases overflow. For 4/9 and
    // 6/11, g1 is 2 and g2 is 1, so l = 2*11 = 22 and r = 3*9 = 27, and 4/9 is less. On overflow
    // the GMP comparison below decides.
    const int64_t g1 = QNumber_gcd_long(x->num, y->num), g2 = QNumber_gcd_long(x->den, y->den);
    int64_t l, r;
    if (!QNumber_mul_overflow(&l, x->num / g1, y->den / g2) && !QNumber_mul_overflow(&r, y->num / g1, x->den / g2)) {
      return l < r;
    }
  }
  mpq_t a, b;
  mpq_init(a);
  mpq_init(b);
  to_mpq(x, a);
  to_mpq(y, b);
  const bool res = mpq_cmp(a, b) < 0;
  mpq_clear(a);
  mpq_clear(b);
  return res;
}

bool QNumber_operator_more_than(const QNumber* x, const QNumber* y) { return QNumber_operator_less_than(y, x); }

bool QNumber_operator_less_than_or_equals(const QNumber* x, const QNumber* y) {
  return QNumber_operator_equals(x, y) || QNumber_operator_less_than(x, y);
}

bool QNumber_operator_more_than_or_equals(const QNumber* x, const QNumber* y) {
  return QNumber_operator_equals(x, y) || QNumber_operator_less_than(y, x);
}

int QNumber_cmp(const QNumber* x, const QNumber* y) {
  if (!QNumber_big(x) && !QNumber_big(y)) {
    if (x->num == y->num && x->den == y->den) return 0;
    return QNumber_operator_less_than(x, y) ? -1 : 1;
  }
  mpq_t a, b;
  mpq_init(a);
  mpq_init(b);
  to_mpq(x, a);
  to_mpq(y, b);
  const int c = mpq_cmp(a, b);
  mpq_clear(a);
  mpq_clear(b);
  // mpq_cmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
  return (c > 0) - (c < 0);
}

// ---- Bit strings -----------------------------------------------------------------------

bool BVQNumber_fits(const QNumber* x, size_t n) {
  if (!QNumber_big(x)) {
    // Shifting a 64-bit word by 64 or more is undefined, so these widths are answered first. Below
    // that, a negative small number has its top bit set and does not fit. For 5, n = 3 leaves 0
    // after the shift and fits, while n = 2 leaves 1 and does not.
    if (n >= 64) return true;
    return (static_cast<uint64_t>(x->num) >> n) == 0;
  }
  return mpz_sizeinbase(mpq_numref(pair_of(x)), 2) <= n;
}

bool BVQNumber_is_pow2(const QNumber* x, size_t* exponent) {
  if (!QNumber_big(x)) {
    // x & (x - 1) clears the lowest set bit, so it is 0 only for a single bit: 8 & 7 is 0, 6 & 5
    // is 4. Zero and negatives are rejected first. The exponent is written only on success, and
    // for 8 it is 3.
    if (x->num <= 0 || (x->num & (x->num - 1)) != 0) return false;
    if (exponent != nullptr) *exponent = static_cast<size_t>(__builtin_ctzll(static_cast<uint64_t>(x->num)));
    return true;
  }
  mpz_srcptr z = mpq_numref(pair_of(x));
  if (mpz_sgn(z) <= 0 || mpz_popcount(z) != 1) return false;
  if (exponent != nullptr) *exponent = mpz_scan1(z, 0);
  return true;
}

bool BVQNumber_test_bit(const QNumber* x, size_t i) {
  if (!QNumber_big(x)) {
    if (i >= 64) return x->num < 0;  // the sign extends upwards
    return ((static_cast<uint64_t>(x->num) >> i) & 1U) != 0;
  }
  return mpz_tstbit(mpq_numref(pair_of(x)), i) != 0;
}

void BVQNumber_set_bit(QNumber* x, size_t i, bool value) {
  if (!QNumber_big(x)) {
    // Bits 0 to 62 can change without touching the sign, so the word is updated in place.
    if (i < 63) {
      const uint64_t mask = 1ULL << i;
      uint64_t v = static_cast<uint64_t>(x->num);
      v = value ? (v | mask) : (v & ~mask);
      x->num = static_cast<int64_t>(v);
      return;
    }
    // Bits from 63 upwards repeat the sign: nothing changes when the new
    // value is the sign bit itself.
    if (value == (x->num < 0)) return;
    // Changing a bit from 63 upwards against the sign leaves the signed 64-bit range: setting bit
    // 63 of 5 gives 2^63 + 5, a positive number that needs the big form.
    QNumber_make_big(x);
  }
  if (value)
    mpz_setbit(mpq_numref(pair_of(x)), i);
  else
    mpz_clrbit(mpq_numref(pair_of(x)), i);
}

bool BVQNumber_to_long(const QNumber* x, long* out) {
  if (!QNumber_big(x)) {
    *out = x->num;
    return true;
  }
  // When the value does not fit, out is left unwritten.
  if (!mpz_fits_slong_p(mpq_numref(pair_of(x)))) return false;
  *out = mpz_get_si(mpq_numref(pair_of(x)));
  return true;
}

size_t BVQNumber_scan_bit_1(const QNumber* x, size_t start) {
  if (!QNumber_big(x)) {
    // Above the word, a negative number has only ones, so start itself is the answer; a
    // non-negative one has no further set bit.
    if (start >= 64) return x->num < 0 ? start : SIZE_MAX;
    const uint64_t v = static_cast<uint64_t>(x->num) >> start;
    // __builtin_ctzll is undefined for 0, so this test must come first. For 12 (binary 1100),
    // start 0 finds bit 2, start 3 finds bit 3, and start 4 leaves 0 and returns SIZE_MAX.
    if (v == 0) return SIZE_MAX;
    return start + static_cast<size_t>(__builtin_ctzll(v));
  }
  // GMP reports a missing bit as the largest mp_bitcnt_t, which is translated to SIZE_MAX so both
  // forms answer alike.
  const mp_bitcnt_t r = mpz_scan1(mpq_numref(pair_of(x)), start);
  return r == ~static_cast<mp_bitcnt_t>(0) ? SIZE_MAX : static_cast<size_t>(r);
}

namespace {
enum class BitOp { kAnd, kOr, kXor };

QNumber bit_op(const QNumber* a, const QNumber* b, BitOp op) {
  // Word operators agree with unbounded two's complement because the sign bit stands for all
  // higher bits. QNumber_from_long is still needed: (-2^63 + 1) & (-2^63 + 2) is -2^63, which has
  // to become big.
  if (!QNumber_big(a) && !QNumber_big(b)) {
    switch (op) {
      case BitOp::kAnd:
        return QNumber_from_long(a->num & b->num);
      case BitOp::kOr:
        return QNumber_from_long(a->num | b->num);
      case BitOp::kXor:
        return QNumber_from_long(a->num ^ b->num);
    }
  }
  mpz_t x, y;
  mpz_init(x);
  mpz_init(y);
  num_to_mpz(a, x);
  num_to_mpz(b, y);
  switch (op) {
    case BitOp::kAnd:
      mpz_and(x, x, y);
      break;
    case BitOp::kOr:
      mpz_ior(x, x, y);
      break;
    case BitOp::kXor:
      mpz_xor(x, x, y);
      break;
  }
  QNumber r = integer_big_from_mpz(x);
  mpz_clear(x);
  mpz_clear(y);
  return r;
}
}  // namespace

QNumber BVQNumber_bit_and(const QNumber* a, const QNumber* b) { return bit_op(a, b, BitOp::kAnd); }
QNumber BVQNumber_bit_or(const QNumber* a, const QNumber* b) { return bit_op(a, b, BitOp::kOr); }
QNumber BVQNumber_bit_xor(const QNumber* a, const QNumber* b) { return bit_op(a, b, BitOp::kXor); }

QNumber BVQNumber_bit_complement(const QNumber* a) {
  // The complement equals -a - 1, so 5 gives -6. The largest word gives -2^63, which
  // QNumber_from_long moves to the big form.
  if (!QNumber_big(a)) return QNumber_from_long(~a->num);
  mpz_t x;
  mpz_init(x);
  mpz_com(x, mpq_numref(pair_of(a)));
  QNumber r = integer_big_from_mpz(x);
  mpz_clear(x);
  return r;
}

QNumber BVQNumber_bit_left_shift(const QNumber* a, size_t n) {
  mpz_t x;
  mpz_init(x);
  num_to_mpz(a, x);
  // Shifting in GMP avoids any overflow check, and the result returns to the small form when it
  // fits, even from a big operand.
  mpz_mul_2exp(x, x, n);
  QNumber r = integer_from_mpz_fit(x);
  mpz_clear(x);
  return r;
}

QNumber BVQNumber_bit_right_shift(const QNumber* a, size_t n) {
  if (!QNumber_big(a)) {
    // The shift keeps the sign and rounds towards minus infinity, so -5 >> 1 is -3, matching
    // mpz_fdiv_q_2exp in the big path. Counts above 63 are undefined for a word and are handled
    // separately.
    if (n <= 63) return QNumber{a->num >> n, 1};
    return QNumber{a->num < 0 ? -1 : 0, 1};  // all sign bits
  }
  mpz_t x;
  mpz_init(x);
  mpz_fdiv_q_2exp(x, mpq_numref(pair_of(a)), n);
  QNumber r = integer_big_from_mpz(x);
  mpz_clear(x);
  return r;
}

QNumber BVQNumber_pow2(size_t n) {
  // 2^62 is the largest power of two in a signed word; bit 63 would be the sign.
  if (n <= 62) return QNumber{static_cast<int64_t>(1ULL << n), 1};
  mpz_t x;
  mpz_init(x);
  mpz_setbit(x, n);
  QNumber r = integer_big_from_mpz(x);
  mpz_clear(x);
  return r;
}

QNumber BVQNumber_twos_complement(const QNumber* x, size_t width) {
  // Non-negative values are returned unchanged, not cut to the width: 300 with width 8 stays 300.
  // A negative x becomes 2^width + x, so -1 with width 8 gives 255. The result is non-negative
  // only if x is at least -2^width.
  if (QNumber_sgn(x) >= 0) return QNumber_from_other(x);
  QNumber p = BVQNumber_pow2(width);
  QNumber_operator_self_plus(&p, x);
  return p;
}

// ---- Heap handles ------------------------------------------------------------------------

namespace {
// Takes over v together with its GMP pair, if it has one. The caller must not clean v afterwards,
// since the handle now owns the pair.
BigNumber heap(QNumber v) {
  QNumber* h = static_cast<QNumber*>(MMalloc(sizeof(QNumber)));
  *h = v;
  return h;
}
}  // namespace

BigNumber BigNumber_make_number_from_long(long v) { return heap(QNumber_from_long(v)); }
BigNumber BigNumber_make_number_from_unsigned_long_long(unsigned long long u) {
  return heap(QNumber_make_number_from_unsigned_long_long(u));
}
BigNumber BigNumber_copy(const BigNumber* a) { return QNumber_copy_to_heap(*a); }
BigNumber BigNumber_plus(const BigNumber* a, const BigNumber* b) { return heap(QNumber_operator_plus(*a, *b)); }
BigNumber BigNumber_minus(const BigNumber* a, const BigNumber* b) { return heap(QNumber_operator_minus(*a, *b)); }
BigNumber BigNumber_multiplication(const BigNumber* a, const BigNumber* b) {
  return heap(QNumber_operator_mul(*a, *b));
}
// Creates no handles: the results go into the numbers that q and r already point to, so both must
// be live and distinct.
void BigNumber_divmod(const BigNumber* a, const BigNumber* b, BigNumber* q, BigNumber* r) {
  QNumber_divmod(*a, *b, *q, *r);
}
BigNumber BigNumber_pow2(size_t n) { return heap(BVQNumber_pow2(n)); }
BigNumber BigNumber_max_unsigned_int(size_t n) {
  // Computes 2^n - 1, for example 255 for n = 8 and 0 for n = 0. Only p is handed to the handle;
  // one is small and owns nothing.
  QNumber p = BVQNumber_pow2(n);
  QNumber one = QNumber_from_long(1);
  QNumber_operator_self_minus(&p, &one);
  return heap(p);
}
BigNumber BigNumber_bit_and(const BigNumber* a, const BigNumber* b) { return heap(BVQNumber_bit_and(*a, *b)); }
BigNumber BigNumber_bit_or(const BigNumber* a, const BigNumber* b) { return heap(BVQNumber_bit_or(*a, *b)); }
BigNumber BigNumber_bit_xor(const BigNumber* a, const BigNumber* b) { return heap(BVQNumber_bit_xor(*a, *b)); }
BigNumber BigNumber_bit_complement(const BigNumber* a) { return heap(BVQNumber_bit_complement(*a)); }
BigNumber BigNumber_twos_complement(const BigNumber* a, size_t width) {
  return heap(BVQNumber_twos_complement(*a, width));
}
BigNumber BigNumber_bit_left_shift(const BigNumber* a, size_t n) { return heap(BVQNumber_bit_left_shift(*a, n)); }
BigNumber BigNumber_bit_right_shift(const BigNumber* a, size_t n) { return heap(BVQNumber_bit_right_shift(*a, n)); }
// Changes the number in place, so every variable holding the same pointer sees the new value.
void BigNumber_set_bit(BigNumber* a, size_t i, bool value) { BVQNumber_set_bit(*a, i, value); }
bool BigNumber_test_bit(const BigNumber* a, size_t i) { return BVQNumber_test_bit(*a, i); }
bool BigNumber_does_integer_fit_into_number_of_bits(const BigNumber* a, size_t n) { return BVQNumber_fits(*a, n); }
bool BigNumber_less_than(const BigNumber* a, const BigNumber* b) { return QNumber_operator_less_than(*a, *b); }
bool BigNumber_equal(const BigNumber* a, const BigNumber* b) { return QNumber_operator_equals(*a, *b); }
// Compares the pointers, not the values: two handles that both hold 5 are not identical, though
// BigNumber_equal accepts them.
bool BigNumber_identity(const BigNumber* a, const BigNumber* b) { return *a == *b; }

bool BigNumber_to_unsigned_long_long(const BigNumber* a, unsigned long long* out) {
  const QNumber* x = *a;
  if (!QNumber_big(x)) {
    *out = static_cast<unsigned long long>(x->num);
    return true;
  }
  mpz_srcptr z = mpq_numref(pair_of(x));
  if (mpz_sgn(z) >= 0 && mpz_fits_ulong_p(z))
    *out = mpz_get_ui(z);
  else if (mpz_sgn(z) >= 0)
    *out = ~0ULL;
  else
    *out = static_cast<unsigned long long>(mpz_get_si(z));
  return true;
}

char* BigNumber_print_as_number(const BigNumber* a, int base) { return QNumber_print_integer(*a, base); }

bool BigNumber_assign_number_from_string(const char* text, void* reserved, int base, BigNumber* a) {
  // The handle must already point to a valid number, which is overwritten in place on success and
  // kept when the text does not parse.
  return QNumber_integer_from_string(text, reserved, base, *a) == 0;
}

void BigNumber_free_number(BigNumber* a) {
  // The handle is set to null after release, so freeing it again does nothing. Other copies of the
  // pointer are not reset and must no longer be used.
  if (*a == nullptr) return;
  QNumber_clean_gmp(*a);
  free(*a);
  *a = nullptr;
}

void BigNumber_to_mpz(const BigNumber* a, mpz_t out) { num_to_mpz(*a, out); }

BigNumber BigNumber_from_mpz(const mpz_t z) { return heap(integer_from_mpz_fit(z)); }
