/*
 * Computes exact rationals in two forms: a pair of machine words in lowest terms with a positive
 * denominator, or a heap-allocated GMP rational whose pointer sits in num_ while den_ is 0.
 * Arithmetic tries the words first and moves to GMP when a step overflows; the result is then left
 * in the big form even if it would fit words again. Comparison and hashing therefore go by value,
 * not by form. The BVNumber part reads integers as bit patterns, with the width passed in where it
 * matters, and several functions borrow the static GMP integers in gmp_tmp.
 */
#include "smt/terms/utils/numbers.h"

#include "smt/terms/utils/exception.h"

#include <climits>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <vector>

namespace zolt {

// Indexed by a * 1024 + b for operands up to 1023. Static storage starts at zero, and 0 marks an
// entry not yet computed: gcd() looks here only while b is not 0, so no true result is 0.
int64_t gcd_cache[1024 * 1024];

// Scratch integers, live only within one function body. pow2, bit_left_shift, self_decompose and
// divmod all use t[0], so a value left there does not survive a call to another of them; lcm and
// bit_op use t[2] and t[3].
QNumber::GmpTemporaries QNumber::gmp_tmp;

QNumber::GmpTemporaries::GmpTemporaries() {
  for (auto& z : t) {
    mpz_init(z);
  }
}

QNumber::GmpTemporaries::~GmpTemporaries() {
  for (auto& z : t) {
    mpz_clear(z);
  }
}

namespace {

// Kept out of the word form, because its negation does not fit a long. The checked helpers below
// refuse it as a result just like an overflow, so sign changes on words need no check of their
// own.
constexpr long LMIN = LONG_MIN;

inline bool mul_ok(long a, long b, long& r) { return !__builtin_mul_overflow(a, b, &r) && r != LMIN; }

inline bool add_ok(long a, long b, long& r) { return !__builtin_add_overflow(a, b, &r) && r != LMIN; }

// Subtracting in unsigned arithmetic is defined for LONG_MIN too, where it gives 2^63.
inline unsigned long uabs(long x) {
  return x < 0 ? 0UL - static_cast<unsigned long>(x) : static_cast<unsigned long>(x);
}

inline bool fits_word(mpz_srcptr z) { return mpz_fits_slong_p(z) && mpz_get_si(z) != LMIN; }

[[noreturn]] void division_by_zero() { throw Exception("division by zero", true); }

// Result of a small-form addition a/b + c/d, or false on overflow.
bool small_add(long a, long b, long c, long d, long& rn, long& rd) {
  if (b == 1 && d == 1) {
    rd = 1;
    return add_ok(a, c, rn);
  }
  // Dividing by the gcd of the denominators first keeps the products small. For 1/6 + 1/10: g = 2,
  // bg = 3, dg = 5 and t = 5 + 3 = 8; then h = gcd(8, 2) = 2 and the result is 4/15. With reduced
  // inputs, a factor shared by t and the denominator can only come from g, so h is enough to reach
  // lowest terms.
  long g = gcd(b, d);
  long bg = b / g;
  long dg = d / g;
  long t1, t2, t;
  if (!mul_ok(a, dg, t1) || !mul_ok(c, bg, t2) || !add_ok(t1, t2, t)) {
    return false;
  }
  long h = gcd(t, g);
  long den;
  if (!mul_ok(bg, d / h, den)) {
    return false;
  }
  rn = t / h;
  // Zero must be 0/1, since word-form equality compares the two fields directly.
  rd = rn == 0 ? 1 : den;
  return true;
}

// Cancels across the fractions before multiplying, so reduced inputs give a reduced product and
// overflow is rarer: 2/3 * 9/4 has g = 2 and h = 3, giving 1 * 3 over 1 * 2.
bool small_mul(long a, long b, long c, long d, long& rn, long& rd) {
  if (b == 1 && d == 1) {
    rd = 1;
    return mul_ok(a, c, rn);
  }
  long g = gcd(a, d);
  long h = gcd(c, b);
  long n, den;
  if (!mul_ok(a / g, c / h, n) || !mul_ok(b / h, d / g, den)) {
    return false;
  }
  rn = n;
  rd = n == 0 ? 1 : den;
  return true;
}

}  // namespace

// Euclid on magnitudes, so word-form operands never give a negative result; gcd(x, 0) is |x|. The
// cache is tried on each round, so large operands use it too once both have shrunk to 1023 or
// less.
long gcd(long x, long y) {
  unsigned long a = uabs(x);
  unsigned long b = uabs(y);
  while (b != 0) {
    if (a <= 1023 && b <= 1023) {
      int64_t cached = gcd_cache[a * 1024 + b];
      if (cached != 0) {
        return static_cast<long>(cached);
      }
      unsigned long u = a, v = b;
      while (v != 0) {
        unsigned long t = u % v;
        u = v;
        v = t;
      }
      gcd_cache[a * 1024 + b] = static_cast<int64_t>(u);
      gcd_cache[b * 1024 + a] = static_cast<int64_t>(u);
      return static_cast<long>(u);
    }
    unsigned long t = a % b;
    a = b;
    b = t;
  }
  return static_cast<long>(a);
}

// ---------------------------------------------------------------------------
// Construction, assignment and form changes

QNumber::QNumber(long n) : num_(n), den_(1) { fix_int_min(); }

QNumber::QNumber(long n, long d) : num_(n), den_(d) {
  // A zero den_ is the mark of the big form, so it must be caught before normalize() takes num_
  // for a pointer.
  if (d == 0) {
    num_ = 0;
    den_ = 1;
    division_by_zero();
  }
  // LONG_MIN goes to GMP first, because normalize() divides and negates words and would overflow
  // on it.
  fix_int_min();
  normalize();
}

QNumber::QNumber(const mpz_class& n, const mpz_class& d) : num_(0), den_(1) {
  if (mpz_sgn(d.get_mpz_t()) == 0) {
    division_by_zero();
  }
  // Only int-sized parts become words here; a wider part goes to the big form even if it fits a
  // long.
  if (mpz_fits_sint_p(n.get_mpz_t()) && mpz_fits_sint_p(d.get_mpz_t())) {
    num_ = mpz_get_si(n.get_mpz_t());
    den_ = mpz_get_si(d.get_mpz_t());
  } else {
    mpq_t q;
    mpq_init(q);
    mpz_set(mpq_numref(q), n.get_mpz_t());
    mpz_set(mpq_denref(q), d.get_mpz_t());
    // Copying takes a positive denominator.
    mpq_canonicalize(q);
    set_big_from(q);
    mpq_clear(q);
  }
  normalize();
}

// Takes the big form even for small values; n and d need not be reduced, since normalize() does
// that.
QNumber::QNumber(mpz_srcptr n, mpz_srcptr d, bool) : num_(0), den_(1) {
  if (mpz_sgn(d) == 0) {
    division_by_zero();
  }
  make_big();
  mpz_set(mpq_numref(big()), n);
  mpz_set(mpq_denref(big()), d);
  normalize();
}

QNumber::QNumber(const QNumber& other) : num_(other.num_), den_(other.den_) {
  // Copying the fields alone would leave two owners of one heap rational. They are reset to 0/1
  // first so that set_big_from allocates a new one instead of writing through the shared pointer.
  if (other.is_big()) {
    num_ = 0;
    den_ = 1;
    set_big_from(other.big());
  }
}

QNumber::QNumber(QNumber&& other) noexcept : num_(other.num_), den_(other.den_) {
  // The source becomes 0/1, so its destructor does not free the rational that now belongs here.
  other.num_ = 0;
  other.den_ = 1;
}

QNumber::~QNumber() { release(); }

void QNumber::release() {
  if (is_big()) {
    mpq_ptr q = big();
    mpq_clear(q);
    delete q;
    num_ = 0;
    den_ = 1;
  }
}

void QNumber::set_big_from(mpq_srcptr q) {
  if (!is_big()) {
    mpq_ptr r = new __mpq_struct;
    mpq_init(r);
    num_ = reinterpret_cast<long>(r);
    den_ = 0;
  }
  mpq_set(big(), q);
}

void QNumber::set_from_mpq(mpq_srcptr q) {
  // Words are chosen only when both parts fit an int. So "3000000000.0" is held big, while
  // "3000000000" takes the fast path of from_str and is held in words; the two still compare and
  // hash equal.
  if (mpz_fits_sint_p(mpq_numref(q)) && mpz_fits_sint_p(mpq_denref(q))) {
    long n = mpz_get_si(mpq_numref(q));
    long d = mpz_get_si(mpq_denref(q));
    release();
    num_ = n;
    den_ = d;
    normalize();
  } else {
    set_big_from(q);
    normalize();
  }
}

// Uses words when z fits them: the long range without LONG_MIN if fits_long is set, otherwise only
// the int range. The value is read before release(), so z may lie in this number's own rational.
void QNumber::set_from_mpz_int(mpz_srcptr z, bool fits_long) {
  bool small = fits_long ? fits_word(z) : mpz_fits_sint_p(z) != 0;
  if (small) {
    long n = mpz_get_si(z);
    release();
    num_ = n;
    den_ = 1;
  } else {
    if (!is_big()) {
      make_big();
    }
    mpz_set(mpq_numref(big()), z);
    mpz_set_ui(mpq_denref(big()), 1);
  }
}

// Unlike operator=, drops this number's own form and adopts that of other, taking over its heap
// rational if there is one. Functions with an out parameter finish the result in a temporary and
// hand it over here, which lets out be one of their inputs.
void QNumber::assign_taking_form(QNumber&& other) {
  if (this != &other) {
    release();
    num_ = other.num_;
    den_ = other.den_;
    other.num_ = 0;
    other.den_ = 1;
  }
}

QNumber& QNumber::operator=(const QNumber& other) {
  if (this == &other) {
    return *this;
  }
  if (!is_big()) {
    if (other.is_big()) {
      set_big_from(other.big());
    } else {
      num_ = other.num_;
      den_ = other.den_;
    }
  } else if (other.is_big()) {
    mpq_set(big(), other.big());
  } else {
    // A big target stays big: the words are written into the rational it already owns.
    mpz_set_si(mpq_numref(big()), other.num_);
    mpz_set_si(mpq_denref(big()), other.den_);
  }
  return *this;
}

QNumber& QNumber::operator=(long n) {
  if (is_big()) {
    mpq_set_si(big(), n, 1);
  } else {
    num_ = n;
    den_ = 1;
    fix_int_min();
  }
  return *this;
}

void QNumber::make_big() {
  if (is_big()) {
    return;
  }
  long n = num_;
  long d = den_;
  mpq_ptr r = new __mpq_struct;
  mpq_init(r);
  mpz_set_si(mpq_numref(r), n);
  mpz_set_si(mpq_denref(r), d);
  num_ = reinterpret_cast<long>(r);
  den_ = 0;
}

bool QNumber::fix_int_min() {
  if (!is_big() && (num_ == LMIN || den_ == LMIN)) {
    make_big();
    return true;
  }
  return false;
}

void QNumber::normalize() {
  if (is_big()) {
    mpq_canonicalize(big());
    return;
  }
  if (num_ == 0) {
    den_ = 1;
    return;
  }
  // For 6/-4, g is 2, which gives 3/-2 and then -3/2. num_ is not 0 here, so g is at least 1.
  long g = gcd(num_, den_);
  num_ /= g;
  den_ /= g;
  if (den_ < 0) {
    num_ = -num_;
    den_ = -den_;
  }
}

mpq_class QNumber::to_mpq() const {
  if (is_big()) {
    return mpq_class(big());
  }
  mpq_class r;
  mpz_set_si(mpq_numref(r.get_mpq_t()), num_);
  mpz_set_si(mpq_denref(r.get_mpq_t()), den_);
  return r;
}

// ---------------------------------------------------------------------------
// Arithmetic

void QNumber::big_op(const QNumber& o, void (*op)(mpq_ptr, mpq_srcptr, mpq_srcptr)) {
  // Must come before the test of o: when o is this same number, it turns big here as well and the
  // first branch applies.
  make_big();
  if (o.is_big()) {
    op(big(), big(), o.big());
  } else {
    mpq_t t;
    mpq_init(t);
    mpz_set_si(mpq_numref(t), o.num_);
    mpz_set_si(mpq_denref(t), o.den_);
    op(big(), big(), t);
    mpq_clear(t);
  }
}

QNumber& QNumber::operator+=(const QNumber& o) {
  if (!is_big() && !o.is_big()) {
    // Separate locals are needed, because a failed small_add may already have written n while
    // big_op still needs the old num_.
    long n, d;
    if (small_add(num_, den_, o.num_, o.den_, n, d)) {
      num_ = n;
      den_ = d;
      return *this;
    }
  }
  big_op(o, mpq_add);
  return *this;
}

QNumber& QNumber::operator-=(const QNumber& o) {
  if (!is_big() && !o.is_big()) {
    long n, d;
    if (small_add(num_, den_, -o.num_, o.den_, n, d)) {
      num_ = n;
      den_ = d;
      return *this;
    }
  }
  big_op(o, mpq_sub);
  return *this;
}

QNumber& QNumber::operator*=(const QNumber& o) {
  // A word-form zero brings even a big number back to words and frees its rational.
  if (!o.is_big() && o.num_ == 0) {
    release();
    num_ = 0;
    den_ = 1;
    return *this;
  }
  if (!is_big() && !o.is_big()) {
    long n, d;
    if (small_mul(num_, den_, o.num_, o.den_, n, d)) {
      num_ = n;
      den_ = d;
      return *this;
    }
  }
  big_op(o, mpq_mul);
  return *this;
}

QNumber& QNumber::operator/=(const QNumber& o) {
  if (o.is_zero()) {
    division_by_zero();
  }
  if (!is_big() && !o.is_big()) {
    // inv() moves a negative sign up to the numerator, so small_mul receives a positive
    // denominator.
    QNumber r = o.inv();
    long n, d;
    if (small_mul(num_, den_, r.num_, r.den_, n, d)) {
      num_ = n;
      den_ = d;
      return *this;
    }
  }
  big_op(o, mpq_div);
  return *this;
}

void QNumber::self_addmul(const QNumber& a, const QNumber& b) {
  // The product is built in a copy, so a or b may be this number. If either is big, the product
  // and the sum are big too, even when b is a word-form zero that operator*= would have turned
  // into words.
  QNumber p(a);
  if (a.is_big() || b.is_big()) {
    p.make_big();
    p.big_op(b, mpq_mul);
  } else {
    p *= b;
  }
  *this += p;
}

QNumber QNumber::neg() const {
  QNumber r(*this);
  r.self_neg();
  return r;
}

void QNumber::self_neg() {
  if (!is_big() && num_ == LMIN) {
    make_big();
  }
  if (is_big()) {
    mpq_neg(big(), big());
  } else {
    num_ = -num_;
  }
}

QNumber QNumber::inv() const {
  if (is_zero()) {
    division_by_zero();
  }
  QNumber r;
  if (is_big()) {
    r.make_big();
    mpq_inv(r.big(), big());
  } else {
    r.num_ = den_;
    r.den_ = num_;
    if (r.den_ < 0) {
      r.num_ = -r.num_;
      r.den_ = -r.den_;
    }
  }
  return r;
}

QNumber abs(const QNumber& x) {
  QNumber r(x);
  if (r.sign() < 0) {
    r.self_neg();
  }
  return r;
}

QNumber QNumber::floor() const {
  if (is_big()) {
    QNumber r;
    r.make_big();
    mpz_fdiv_q(mpq_numref(r.big()), mpq_numref(big()), mpq_denref(big()));
    return r;
  }
  if (den_ == 1) {
    return *this;
  }
  long q = num_ / den_;
  // Division truncates toward zero, and in lowest terms with den_ above 1 it is never exact, so a
  // negative value needs one step down: -7/2 gives -3, then -4.
  if (num_ < 0) {
    --q;
  }
  return QNumber(q);
}

QNumber QNumber::get_num() const {
  if (!is_big()) {
    return QNumber(num_);
  }
  QNumber r;
  r.set_from_mpz_int(mpq_numref(big()), false);
  return r;
}

QNumber QNumber::get_den() const {
  if (!is_big()) {
    return QNumber(den_);
  }
  QNumber r;
  r.set_from_mpz_int(mpq_denref(big()), false);
  return r;
}

// Divides the numerators only, so both operands must be integers. The quotient truncates toward
// zero and the remainder takes the sign of the dividend: -7 by 2 gives q = -3 and r = -1. Two word
// operands give word-form results unless a constructor must widen them; otherwise both results are
// big.
void QNumber::divmod(const QNumber& y, QNumber& q, QNumber& r) const {
  if (y.is_zero()) {
    division_by_zero();
  }
  if (!is_big() && !y.is_big()) {
    ldiv_t d = std::ldiv(num_, y.num_);
    QNumber qq(d.quot);
    QNumber rr(d.rem);
    q.assign_taking_form(std::move(qq));
    r.assign_taking_form(std::move(rr));
    return;
  }
  // Truncating division here too, so that equal values give equal answers
  // whichever form they are held in.
  mpz_ptr n = QNumber::gmp_tmp.t[0];
  mpz_ptr d = QNumber::gmp_tmp.t[1];
  if (is_big()) {
    mpz_set(n, mpq_numref(big()));
  } else {
    mpz_set_si(n, num_);
  }
  if (y.is_big()) {
    mpz_set(d, mpq_numref(y.big()));
  } else {
    mpz_set_si(d, y.num_);
  }
  QNumber qq, rr;
  qq.make_big();
  rr.make_big();
  mpz_tdiv_qr(mpq_numref(qq.big()), mpq_numref(rr.big()), n, d);
  q.assign_taking_form(std::move(qq));
  r.assign_taking_form(std::move(rr));
}

// Returns the integer part, truncated toward zero, and keeps the rest: -7/2 returns -3 and leaves
// -1/2. The rest needs no new reduction, as the remainder shares no factor with the denominator
// that the numerator did not.
QNumber QNumber::self_decompose() {
  if (!is_big()) {
    long q = num_ / den_;
    num_ = num_ % den_;
    if (num_ == 0) {
      den_ = 1;
    }
    return QNumber(q);
  }
  QNumber q;
  q.make_big();
  mpz_ptr r = QNumber::gmp_tmp.t[0];
  mpz_tdiv_qr(mpq_numref(q.big()), r, mpq_numref(big()), mpq_denref(big()));
  mpz_set(mpq_numref(big()), r);
  if (mpz_sgn(r) == 0) {
    mpz_set_ui(mpq_denref(big()), 1);
  }
  return q;
}

bool QNumber::fits(std::size_t w) const {
  if (is_big()) {
    return mpz_sizeinbase(mpq_numref(big()), 2) <= w;
  }
  // Shifting a 64-bit word by 64 or more is undefined, so those widths are answered first.
  if (w >= 64) {
    return true;
  }
  return (static_cast<unsigned long>(num_) >> w) == 0;
}

bool QNumber::is_integer() const { return is_big() ? mpz_cmp_ui(mpq_denref(big()), 1) == 0 : den_ == 1; }

bool QNumber::is_zero() const { return sign() == 0; }

int QNumber::sign() const {
  if (is_big()) {
    return mpq_sgn(big());
  }
  return num_ < 0 ? -1 : (num_ > 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Comparison and hashing

bool operator==(const QNumber& a, const QNumber& b) {
  if (!a.is_big() && !b.is_big()) {
    return a.num_ == b.num_ && a.den_ == b.den_;
  }
  if (a.is_big() && b.is_big()) {
    return mpq_equal(a.big(), b.big()) != 0;
  }
  const QNumber& big = a.is_big() ? a : b;
  const QNumber& small = a.is_big() ? b : a;
  // Both forms are kept in lowest terms with a positive denominator, so equal values have equal
  // parts.
  return mpz_cmp_si(mpq_numref(big.big()), small.num_) == 0 && mpz_cmp_si(mpq_denref(big.big()), small.den_) == 0;
}

bool operator<(const QNumber& a, const QNumber& b) {
  if (!a.is_big() && !b.is_big()) {
    // Cross-multiplying keeps the order because denominators are positive, and 128 bits hold any
    // product of two longs.
    return static_cast<__int128>(a.num_) * b.den_ < static_cast<__int128>(b.num_) * a.den_;
  }
  if (a.is_big() && b.is_big()) {
    return mpq_cmp(a.big(), b.big()) < 0;
  }
  if (a.is_big()) {
    return mpq_cmp_si(a.big(), b.num_, static_cast<unsigned long>(b.den_)) < 0;
  }
  // Here b is the big one, so the comparison is made from its side and the sign test is turned
  // round.
  return mpq_cmp_si(b.big(), a.num_, static_cast<unsigned long>(a.den_)) > 0;
}

namespace {

// Swaps the halves of the numerator and adds twice the denominator; 1/1 hashes to 2^32 + 2.
inline uint64_t small_hash(long n, long d) {
  uint64_t u = static_cast<uint64_t>(n);
  return ((u << 32) | (u >> 32)) + 2 * static_cast<uint64_t>(d);
}

inline uint64_t limb_hash(uint64_t h, mpz_srcptr z) {
  // Limbs hold the magnitude without the sign, so a large value and its negation hash alike and
  // are told apart by equality.
  std::size_t n = mpz_size(z);
  for (std::size_t i = 0; i < n; ++i) {
    uint64_t limb = mpz_getlimbn(z, i);
    h = h ^ ((h * 64) + (h / 4) + limb);
  }
  return h;
}

}  // namespace

uint64_t QNumber::hash() const {
  if (!is_big()) {
    return small_hash(num_, den_);
  }
  mpz_srcptr n = mpq_numref(big());
  mpz_srcptr d = mpq_denref(big());
  // A value that the two-word form could hold hashes as it would there.
  if (fits_word(n) && fits_word(d)) {
    return small_hash(mpz_get_si(n), mpz_get_si(d));
  }
  return limb_hash(limb_hash(0, n), d);
}

// ---------------------------------------------------------------------------
// Text

std::string QNumber::to_str() const {
  if (is_big()) {
    // Room for both runs of digits plus a sign, a slash and the terminating null.
    std::vector<char> buf(mpz_sizeinbase(mpq_numref(big()), 10) + mpz_sizeinbase(mpq_denref(big()), 10) + 3);
    mpq_get_str(buf.data(), 10, big());
    return std::string(buf.data());
  }
  std::string s = std::to_string(num_);
  if (den_ != 1) {
    s += '/';
    s += std::to_string(den_);
  }
  return s;
}

std::ostream& operator<<(std::ostream& os, const QNumber& x) {
  if (x.is_big()) {
    return os << x.to_str();
  }
  os << x.num_;
  if (x.den_ != 1) {
    os << '/' << x.den_;
  }
  return os;
}

std::string QNumber::to_float_str(int precision) const {
  mpq_class q = to_mpq();
  mpf_t f;
  mpf_init(f);
  // The value passes through GMP's default float precision, so asking for more decimals than that
  // holds adds no exact digits.
  mpf_set_q(f, q.get_mpq_t());
  char* out = nullptr;
  int n = gmp_asprintf(&out, "%.*Ff", precision, f);
  mpf_clear(f);
  std::string s;
  if (n >= 0 && out) {
    s.assign(out, static_cast<std::size_t>(n));
    void (*freefunc)(void*, size_t);
    // gmp_asprintf allocates through GMP's own allocator, so the block goes back through the
    // matching function with its full size, terminator included.
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(out, static_cast<std::size_t>(n) + 1);
  }
  return s;
}

namespace {

// Clears the rational on early returns and on exceptions as well.
struct MpqGuard {
  mpq_t q;
  MpqGuard() { mpq_init(q); }
  ~MpqGuard() { mpq_clear(q); }
};

// Parses s as a number; false when it is not one.
bool parse_general(const std::string& s, mpq_ptr out) {
  std::size_t p = s.find('.');
  std::size_t e = s.find_first_of("eE", p == std::string::npos ? 0 : p + 1);
  long k = 0;
  std::string mantissa = e == std::string::npos ? s : s.substr(0, e);
  if (e != std::string::npos) {
    std::istringstream in(s.substr(e + 1));
    if (!(in >> k)) {
      return false;
    }
    // Checked before 10^|k| is computed, so a short string cannot demand an enormous power.
    if (k > QNumber::max_decimal_exponent || k < -QNumber::max_decimal_exponent) {
      return false;
    }
  }
  std::string text;
  if (p != std::string::npos) {
    // Rewrites a decimal as a fraction over a power of ten: "-1.25e3" gives "-125/100", which
    // reduces to -5/4, and k = 3 then multiplies the numerator by 1000 for -1250. A negative k
    // multiplies the denominator instead.
    std::string frac = mantissa.substr(p + 1);
    text = mantissa.substr(0, p) + frac + "/1" + std::string(frac.size(), '0');
  } else if (e != std::string::npos) {
    text = mantissa + "/1";
  } else {
    text = s;
  }
  if (mpq_set_str(out, text.c_str(), 10) != 0) {
    return false;
  }
  // mpq_canonicalize cannot take a zero denominator, so "1/0" is refused before it.
  if (mpz_sgn(mpq_denref(out)) == 0) {
    return false;
  }
  mpq_canonicalize(out);
  if (k != 0) {
    MpqGuard scale;
    mpz_ui_pow_ui(mpq_numref(scale.q), 10, static_cast<unsigned long>(k < 0 ? -k : k));
    if (k > 0) {
      mpz_mul(mpq_numref(out), mpq_numref(out), mpq_numref(scale.q));
    } else {
      mpz_mul(mpq_denref(out), mpq_denref(out), mpq_numref(scale.q));
    }
    mpq_canonicalize(out);
  }
  return true;
}

}  // namespace

QNumber QNumber::from_str(const std::string& s) {
  if (s.empty() || s == "-") {
    return QNumber();
  }
  // Fast path: an optional minus sign and decimal digits that fit a word.
  {
    bool negative = s[0] == '-';
    std::size_t i = negative ? 1 : 0;
    unsigned long v = 0;
    // This is LONG_MAX / 10. When v has reached it, one more digit fits only up to 7, or up to 8
    // after a minus sign; anything longer goes to the general parser.
    const unsigned long lim = 922337203685477580UL;
    bool ok = true;
    for (; i < s.size(); ++i) {
      char c = s[i];
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      unsigned long dgt = static_cast<unsigned long>(c - '0');
      if (v < lim || (v == lim && dgt <= (negative ? 8UL : 7UL))) {
        v = v * 10 + dgt;
      } else {
        ok = false;
        break;
      }
    }
    if (ok) {
      if (!negative) {
        return QNumber(static_cast<long>(v));
      }
      // 2^63 has no positive long to negate, so LONG_MIN is passed directly and the constructor
      // turns it into the big form.
      if (v == 9223372036854775808UL) {
        return QNumber(LMIN);
      }
      return QNumber(-static_cast<long>(v));
    }
  }
  try {
    MpqGuard q;
    if (parse_general(s, q.q)) {
      QNumber r;
      r.set_from_mpq(q.q);
      return r;
    }
  } catch (const std::exception&) {
    // reported below
  }
  throw Exception("invalid argument to Number::from_str: " + s, true);
}

// ---------------------------------------------------------------------------
// gcd and lcm of integers

QNumber gcd(const QNumber& x, const QNumber& y) {
  // Zeros leave first, because the mixed case below relies on a nonzero word operand.
  if (x.is_zero()) {
    return abs(y);
  }
  if (y.is_zero()) {
    return abs(x);
  }
  if (!x.is_big() && !y.is_big()) {
    return QNumber(gcd(x.num_, y.num_));
  }
  if (x.is_big() && y.is_big()) {
    QNumber r;
    r.make_big();
    mpz_gcd(mpq_numref(r.big()), mpq_numref(x.big()), mpq_numref(y.big()));
    return r;
  }
  const QNumber& b = x.is_big() ? x : y;
  const QNumber& s = x.is_big() ? y : x;
  // With a null target, mpz_gcd_ui just returns the gcd. It cannot exceed |s|, which is below
  // 2^63, so the cast keeps the value.
  unsigned long g = mpz_gcd_ui(nullptr, mpq_numref(b.big()), uabs(s.num_));
  return QNumber(static_cast<long>(g));
}

QNumber lcm(const QNumber& x, const QNumber& y) {
  mpz_ptr a = QNumber::gmp_tmp.t[2];
  mpz_ptr b = QNumber::gmp_tmp.t[3];
  if (x.is_big()) {
    mpz_set(a, mpq_numref(x.big()));
  } else {
    mpz_set_si(a, x.num_);
  }
  if (y.is_big()) {
    mpz_set(b, mpq_numref(y.big()));
  } else {
    mpz_set_si(b, y.num_);
  }
  mpz_lcm(a, a, b);
  QNumber r;
  // The result is held in words only if both inputs were and it fits; one big operand makes it
  // big.
  if (!x.is_big() && !y.is_big() && fits_word(a)) {
    r = mpz_get_si(a);
  } else {
    r.make_big();
    mpz_set(mpq_numref(r.big()), a);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Bit-vector numbers

QNumber BVNumber::pow2(std::size_t n) {
  // 2^62 takes the GMP route but still comes back in words; 2^63 is the first power held big.
  if (n < 62) {
    return QNumber(1L << n);
  }
  mpz_ptr z = QNumber::gmp_tmp.t[0];
  mpz_set_ui(z, 0);
  mpz_setbit(z, n);
  QNumber r;
  r.set_from_mpz_int(z, true);
  return r;
}

void BVNumber::pow2(std::size_t n, QNumber& out) {
  if (n < 62) {
    out = 1L << n;
  } else {
    out.assign_taking_form(pow2(n));
  }
}

// Maps a negative value to its unsigned pattern: -3 at width 8 becomes 253. The range is not
// checked, so x must be at least -2^w.
QNumber BVNumber::twos_complement(const QNumber& x, std::size_t w) {
  if (x.sign() < 0) {
    return x + pow2(w);
  }
  return x;
}

QNumber BVNumber::neg(std::size_t w, const QNumber& x) {
  // Without this case 0 would map to 2^w, which needs w + 1 bits.
  if (x.is_zero()) {
    return QNumber();
  }
  return pow2(w) - x;
}

bool BVNumber::test_bit(const QNumber& x, std::size_t i) {
  if (x.is_big()) {
    return mpz_tstbit(mpq_numref(x.big()), i) != 0;
  }
  if (i >= 64) {
    return false;
  }
  return ((x.num_ >> i) & 1) != 0;
}

void BVNumber::set_bit(QNumber& x, std::size_t i, bool v) {
  if (!x.is_big()) {
    // Bit 63 of the word is the sign, so setting it or a higher bit needs GMP.
    if (i <= 62) {
      if (v) {
        x.num_ |= 1L << i;
      } else {
        x.num_ &= ~(1L << i);
      }
      // Clearing a bit of a negative word can leave LONG_MIN, as clearing bit 0 of LONG_MIN + 1
      // does.
      x.fix_int_min();
      return;
    }
    if (!v) {
      return;
    }
    x.make_big();
  }
  if (v) {
    mpz_setbit(mpq_numref(x.big()), i);
  } else {
    mpz_clrbit(mpq_numref(x.big()), i);
  }
}

void BVNumber::bit_left_shift(const QNumber& x, std::size_t s, QNumber& out) {
  if (!x.is_big()) {
    if (x.num_ == 0) {
      out.assign_taking_form(QNumber());
      return;
    }
    if (s < 63) {
      // |x| is below 2^63 and the factor at most 2^62, so the product fits 128 bits and can be
      // range-checked afterwards.
      __int128 v = static_cast<__int128>(x.num_) * (static_cast<__int128>(1) << s);
      if (v <= LONG_MAX && v > LONG_MIN) {
        out.assign_taking_form(QNumber(static_cast<long>(v)));
        return;
      }
    }
  }
  mpz_ptr z = QNumber::gmp_tmp.t[0];
  if (x.is_big()) {
    mpz_set(z, mpq_numref(x.big()));
  } else {
    mpz_set_si(z, x.num_);
  }
  mpz_mul_2exp(z, z, s);
  QNumber r;
  r.set_from_mpz_int(z, true);
  out.assign_taking_form(std::move(r));
}

QNumber BVNumber::bit_right_shift(const QNumber& x, std::size_t s) {
  if (!x.is_big()) {
    return s >= 64 ? QNumber() : QNumber(x.num_ >> s);
  }
  QNumber r;
  r.make_big();
  mpz_fdiv_q_2exp(mpq_numref(r.big()), mpq_numref(x.big()), s);
  return r;
}

void BVNumber::bit_right_shift(const QNumber& x, std::size_t s, QNumber& out) {
  out.assign_taking_form(bit_right_shift(x, s));
}

namespace {

// Reads only the low word of s, so the callers compare s with the width first and pass on nothing
// that large. A negative s gets past that comparison and is stopped here.
std::size_t shift_amount(const QNumber& s) {
  if (s.sign() < 0) {
    throw Exception("negative shift amount " + s.to_str(), true);
  }
  return static_cast<std::size_t>(mpz_get_ui(s.to_mpq().get_num_mpz_t()));
}

}  // namespace

void BVNumber::lshl(std::size_t w, const QNumber& x, const QNumber& s, QNumber& out) {
  if (s >= QNumber(static_cast<long>(w))) {
    out.assign_taking_form(QNumber());
    return;
  }
  QNumber shifted;
  bit_left_shift(x, shift_amount(s), shifted);
  QNumber q, r;
  // The remainder by 2^w drops the bits shifted past the width: 200 shifted by 1 at width 8 is
  // 400, which leaves 144.
  shifted.divmod(pow2(w), q, r);
  out.assign_taking_form(std::move(r));
}

void BVNumber::lshr(std::size_t w, const QNumber& x, const QNumber& s, QNumber& out) {
  if (s >= QNumber(static_cast<long>(w))) {
    out.assign_taking_form(QNumber());
    return;
  }
  out.assign_taking_form(bit_right_shift(x, shift_amount(s)));
}

// Divides magnitudes and puts the sign back, truncating toward zero: at width 8, 249 (-7) by 2
// gives 7 / 2 = 3, then 253 (-3). 128 by 255, that is -128 by -1, gives 128 again, the usual
// wraparound. A zero y throws from divmod.
void BVNumber::sdiv(std::size_t w, const QNumber& x, const QNumber& y, QNumber& out) {
  bool xneg = w > 0 && test_bit(x, w - 1);
  bool yneg = w > 0 && test_bit(y, w - 1);
  QNumber a = xneg ? neg(w, x) : x;
  QNumber b = yneg ? neg(w, y) : y;
  QNumber q, r;
  a.divmod(b, q, r);
  if (xneg != yneg) {
    q = neg(w, q);
  }
  out.assign_taking_form(std::move(q));
}

std::size_t BVNumber::count_leading_zeros(const QNumber& x, std::size_t w) {
  // Answered first because __builtin_clzl is undefined for 0. Otherwise the bit length is taken
  // from the width: 5 at width 8 has length 3, so 5 zeros lead.
  if (x.is_zero()) {
    return w;
  }
  std::size_t len;
  if (x.is_big()) {
    len = mpz_sizeinbase(mpq_numref(x.big()), 2);
  } else {
    len = 64 - static_cast<std::size_t>(__builtin_clzl(uabs(x.num_)));
  }
  return len <= w ? w - len : 0;
}

void BVNumber::trim(QNumber& x, std::size_t w) {
  if (x.fits(w)) {
    return;
  }
  // The mask keeps the low w bits: 300 at width 8 becomes 300 & 255 = 44.
  QNumber mask = pow2(w) - 1L;
  QNumber r;
  bit_op(x, mask, bit_and_l, mpz_and, r);
  x.assign_taking_form(std::move(r));
}

// Needs both operators to compute the same function, since the form of the operands decides which
// one runs. Two word operands use word_op; otherwise both numerators are copied to scratch and the
// result is big.
void BVNumber::bit_op(const QNumber& x, const QNumber& y, long (*word_op)(long, long),
                      void (*gmp_op)(mpz_ptr, mpz_srcptr, mpz_srcptr), QNumber& out) {
  if (!x.is_big() && !y.is_big()) {
    out.assign_taking_form(QNumber(word_op(x.num_, y.num_)));
    return;
  }
  mpz_ptr a = QNumber::gmp_tmp.t[2];
  mpz_ptr b = QNumber::gmp_tmp.t[3];
  if (x.is_big()) {
    mpz_set(a, mpq_numref(x.big()));
  } else {
    mpz_set_si(a, x.num_);
  }
  if (y.is_big()) {
    mpz_set(b, mpq_numref(y.big()));
  } else {
    mpz_set_si(b, y.num_);
  }
  QNumber r;
  r.make_big();
  gmp_op(mpq_numref(r.big()), a, b);
  out.assign_taking_form(std::move(r));
}

}  // namespace zolt
