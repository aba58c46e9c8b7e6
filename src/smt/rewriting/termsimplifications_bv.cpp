// Bit-vector constant folding: the operators of fixed-width arithmetic,
// comparison, shifts, rotations, extraction, concatenation and extension on
// constants, and the conversions between integers and bit-vectors.

#include "smt/rewriting/termsimplifications.h"

namespace zolt {
namespace termsimpl {

namespace {

using Recognizer = bool (TermManager::*)(const Symbol*, unsigned long*) const;

// Serves both as the test for a constant and as the read of its value; v is meaningful only when
// this returns true.
bool value_of(const TermManager* m, const Term_* t, QNumber& v) { return m->is_number(t->get_symbol(), &v); }

// The operand width from the symbol and the values of the two constant
// arguments; false when the symbol is not of the operator or an argument is
// not a constant.
bool two_values(const TermManager* m, Recognizer is_op, const Symbol* s, const TermList& args, unsigned long& w,
                QNumber& a, QNumber& b) {
  // The && stops at the first failure, so args[1] is read only once the size is known to be 2.
  // After a false result w, a and b may be unset or only partly filled, and callers must not use
  // them.
  return (m->*is_op)(s, &w) && args.size() == 2 && value_of(m, args[0], a) && value_of(m, args[1], b);
}

// The unary counterpart of two_values, with the same contract: w and a count only when it returns
// true.
bool one_value(const TermManager* m, Recognizer is_op, const Symbol* s, const TermList& args, unsigned long& w,
               QNumber& a) {
  return (m->*is_op)(s, &w) && args.size() == 1 && value_of(m, args[0], a);
}

// x mod 2^w for x >= 0.
QNumber low_bits(const QNumber& x, std::size_t w) {
  // The remainder of the division by 2^w drops every carry above the width: with w = 4, the sum 9
  // + 10 = 19 becomes 3.
  QNumber q, r;
  x.divmod(BVNumber::pow2(w), q, r);
  return r;
}

// Bits are numbered from zero, so w must be at least 1. With w = 4 the patterns 8 to 15 have the
// bit set and stand for -8 to -1.
bool sign_bit(const QNumber& x, std::size_t w) { return BVNumber::test_bit(x, w - 1); }

const Term_* bv_boolean(TermManager* m, bool b) { return b ? m->get_true_term() : m->get_false_term(); }

// Signed less-than (or less-or-equal) of two w-bit values.
bool signed_less(const QNumber& a, const QNumber& b, std::size_t w, bool or_equal) {
  // Values are held as unsigned patterns, so the signs have to be looked at first: when they
  // differ, the operand with the sign bit set is the smaller. With w = 4, 15 (that is -1) is less
  // than 1.
  bool sa = sign_bit(a, w), sb = sign_bit(b, w);
  if (sa != sb) {
    return sa;
  }
  // Under equal signs the unsigned order of the patterns is also the signed one: 14 (-2) is below
  // 15 (-1) with w = 4.
  return or_equal ? a <= b : a < b;
}

// a rotated left by k positions (k below w).
QNumber rotate_left(const QNumber& a, std::size_t k, std::size_t w) {
  if (k == 0) {
    return a;
  }
  QNumber hi;
  // The bits pushed out at the top come back at the bottom. With w = 4, a = 9 (1001) and k = 1, hi
  // is 18, its low four bits are 2, and 9 shifted right by 3 adds 1, giving 3 (0011). The two
  // parts share no bit, so the addition acts as an or.
  BVNumber::bit_left_shift(a, k, hi);
  return low_bits(hi, w) + BVNumber::bit_right_shift(a, w - k);
}

// The common body of and, or and xor. word_op and gmp_op must be the same operation, one on
// machine words and one on GMP integers. Combining two w-bit values bit by bit sets nothing above
// bit w - 1, so r needs no reduction.
const Term_* bit_op(TermManager* m, Recognizer is_op, const Symbol* s, TermList& args, long (*word_op)(long, long),
                    void (*gmp_op)(mpz_ptr, mpz_srcptr, mpz_srcptr)) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, is_op, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  QNumber r;
  BVNumber::bit_op(a, b, word_op, gmp_op, r);
  return m->make_bv_number(r, w);
}

}  // namespace

// Constants are non-negative patterns, so unsigned order is plain number order. As in the other
// comparisons and the arithmetic below, when the symbol or an argument does not match, the term is
// simply built with the arguments it was given.
const Term_* BVUltSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_ult, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  return bv_boolean(m, a < b);
}

const Term_* BVUleSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_ule, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  return bv_boolean(m, a <= b);
}

const Term_* BVSltSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_slt, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  // The false asks for the strict order, so equal operands give false; BVSleSimpl differs only in
  // passing true.
  return bv_boolean(m, signed_less(a, b, w, false));
}

const Term_* BVSleSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_sle, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  return bv_boolean(m, signed_less(a, b, w, true));
}

const Term_* BVCompSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_comp, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  // The result is a bit-vector of width 1, not a Boolean term, so it cannot go through bv_boolean.
  return m->make_bv_number(a == b ? 1 : 0, 1);
}

const Term_* BVNegSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a;
  if (!one_value(m, &TermManager::is_bv_neg, s, args, w, a)) {
    return m->do_make_term(s, args);
  }
  // Two's complement negation within the width: with w = 4, 3 becomes 13.
  return m->make_bv_number(BVNumber::neg(w, a), w);
}

const Term_* BVAddSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_add, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  // The sum of two w-bit values may need one bit more; the carry is dropped.
  return m->make_bv_number(low_bits(a + b, w), w);
}

const Term_* BVSubSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_sub, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  // The difference may be negative, which low_bits does not take. Both operands are below 2^w, so
  // adding 2^w once is enough: with w = 4, 3 - 5 = -2 becomes 14.
  QNumber r = a - b;
  if (r.sign() < 0) {
    r += BVNumber::pow2(w);
  }
  return m->make_bv_number(r, w);
}

const Term_* BVMulSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_mul, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  // The product can need up to 2w bits, of which the low w are kept: with w = 4, 7 * 5 = 35
  // becomes 3.
  return m->make_bv_number(low_bits(a * b, w), w);
}

const Term_* BVUdivSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  // A zero divisor is not folded, here or in the signed division and the two remainders: the term
  // stays symbolic and divmod is never asked to divide by zero.
  if (!two_values(m, &TermManager::is_bv_udiv, s, args, w, a, b) || b.is_zero()) {
    return m->do_make_term(s, args);
  }
  QNumber q, r;
  a.divmod(b, q, r);
  // The quotient is at most a, so it already fits in w bits.
  return m->make_bv_number(q, w);
}

const Term_* BVSdivSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_sdiv, s, args, w, a, b) || b.is_zero()) {
    return m->do_make_term(s, args);
  }
  QNumber q;
  BVNumber::sdiv(w, a, b, q);
  // The most negative value divided by all ones overflows back to itself.
  return m->make_bv_number(low_bits(q, w), w);
}

const Term_* BVUremSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_urem, s, args, w, a, b) || b.is_zero()) {
    return m->do_make_term(s, args);
  }
  QNumber q, r;
  a.divmod(b, q, r);
  return m->make_bv_number(r, w);
}

const Term_* BVSremSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_srem, s, args, w, a, b) || b.is_zero()) {
    return m->do_make_term(s, args);
  }
  // The remainder is taken on the magnitudes and then given the sign of the dividend; the sign of
  // the divisor has no influence. With w = 4, a = 9 (-7) and b = 2 give x = 7, y = 2 and r = 1,
  // which is negated to 15 (-1).
  bool sa = sign_bit(a, w);
  QNumber x = sa ? BVNumber::neg(w, a) : a;
  QNumber y = sign_bit(b, w) ? BVNumber::neg(w, b) : b;
  QNumber q, r;
  x.divmod(y, q, r);
  return m->make_bv_number(sa ? BVNumber::neg(w, r) : r, w);
}

const Term_* BVLslSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_lshl, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  QNumber r;
  // The amount b is an unsigned w-bit value and can be w or more. The result is passed on without
  // low_bits, so lshl itself has to keep it within w bits.
  BVNumber::lshl(w, a, b, r);
  return m->make_bv_number(r, w);
}

const Term_* BVLsrSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_lshr, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  QNumber r;
  BVNumber::lshr(w, a, b, r);
  return m->make_bv_number(r, w);
}

const Term_* BVAsrSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a, b;
  if (!two_values(m, &TermManager::is_bv_ashr, s, args, w, a, b)) {
    return m->do_make_term(s, args);
  }
  QNumber r;
  // The logical shift leaves zeros at the top; for a non-negative a that is already the arithmetic
  // result.
  BVNumber::lshr(w, a, b, r);
  if (sign_bit(a, w)) {
    // The vacated top min(b, w) bits copy the sign.
    std::size_t from = b >= QNumber(static_cast<long>(w)) ? 0 : w - mpz_get_ui(b.to_mpq().get_num_mpz_t());
    // The difference 2^w - 2^from sets exactly the bits from `from` to w - 1, which the shift left
    // zero, so nothing carries. With w = 4, a = 8 and b = 1, r is 4, from is 3 and 16 - 8 = 8 is
    // added, giving 12 (1100). A zero shift adds nothing, and an amount of w or more fills the
    // whole word. Comparing b with w first means that only small amounts are converted to a
    // machine word.
    r += BVNumber::pow2(w) - BVNumber::pow2(from);
  }
  return m->make_bv_number(r, w);
}

const Term_* BVRolSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long k, w;
  QNumber a;
  if (!m->is_bv_rotate_left(s, &k, &w) || args.size() != 1 || !value_of(m, args[0], a)) {
    return m->do_make_term(s, args);
  }
  // The count may exceed the width, while rotate_left wants it below w, hence the reduction. Full
  // turns return the argument itself.
  return k % w == 0 ? args[0] : m->make_bv_number(rotate_left(a, k % w, w), w);
}

const Term_* BVRorSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long k, w;
  QNumber a;
  if (!m->is_bv_rotate_right(s, &k, &w) || args.size() != 1 || !value_of(m, args[0], a)) {
    return m->do_make_term(s, args);
  }
  // Turning right by k is turning left by w - k. The zero case is taken out first, so the count
  // passed lies between 1 and w - 1. With w = 4 and k = 1, the value 1 is turned left by 3 and
  // becomes 8.
  return k % w == 0 ? args[0] : m->make_bv_number(rotate_left(a, w - k % w, w), w);
}

const Term_* BVSelectSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long h, l, w;
  QNumber a;
  if (!m->is_bv_extract(s, &h, &l, &w) || args.size() != 1 || !value_of(m, args[0], a)) {
    return m->do_make_term(s, args);
  }
  // Both ends h and l are included, hence the width h - l + 1. For a = 54 (110110), h = 4 and l =
  // 2, the shift gives 13 and its low three bits are 5 (101).
  return m->make_bv_number(low_bits(BVNumber::bit_right_shift(a, l), h - l + 1), h - l + 1);
}

const Term_* BVConcatSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w1, w2;
  QNumber a, b;
  if (!m->is_bv_concat(s, &w1, &w2) || args.size() != 2 || !value_of(m, args[0], a) || !value_of(m, args[1], b)) {
    return m->do_make_term(s, args);
  }
  QNumber hi;
  // The first argument becomes the high part. Since b is below 2^w2, the addition cannot carry
  // into it: 2 (10) and 3 (011) give 16 + 3 = 19 (10011) of width 5.
  BVNumber::bit_left_shift(a, w2, hi);
  return m->make_bv_number(hi + b, w1 + w2);
}

const Term_* BVNotSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a;
  if (!one_value(m, &TermManager::is_bv_not, s, args, w, a)) {
    return m->do_make_term(s, args);
  }
  // Subtracting from all ones flips each bit without a borrow: with w = 4, 5 (0101) becomes 10
  // (1010).
  return m->make_bv_number(BVNumber::pow2(w) - 1 - a, w);
}

const Term_* BVAndSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return bit_op(m, &TermManager::is_bv_and, s, args, BVNumber::bit_and_l, mpz_and);
}

const Term_* BVOrSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return bit_op(m, &TermManager::is_bv_or, s, args, BVNumber::bit_or_l, mpz_ior);
}

const Term_* BVXorSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return bit_op(m, &TermManager::is_bv_xor, s, args, BVNumber::bit_xor_l, mpz_xor);
}

const Term_* BVZextSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long k, w;
  QNumber a;
  if (!m->is_bv_zero_extend(s, &k, &w) || args.size() != 1 || !value_of(m, args[0], a)) {
    return m->do_make_term(s, args);
  }
  // The number stays the same and only the width grows; w is the operand's width and k the count
  // of added bits.
  return m->make_bv_number(a, w + k);
}

const Term_* BVSextSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long k, w;
  QNumber a;
  if (!m->is_bv_sign_extend(s, &k, &w) || args.size() != 1 || !value_of(m, args[0], a)) {
    return m->do_make_term(s, args);
  }
  // With nothing to add, the high part below would be a constant of width zero.
  if (k == 0) {
    return m->make_bv_number(a, w);
  }
  // The added bits are k copies of the sign: 2^k - 1 is k ones. With w = 4, a = 12 (1100) and k =
  // 2, the high part is 3 and the result is 3 * 16 + 12 = 60 (111100), still -4.
  const Term_* high = m->make_bv_number(sign_bit(a, w) ? BVNumber::pow2(k) - 1 : QNumber(), k);
  TermList parts{high, args[0]};
  BVConcatSimpl concat;
  // Both parts are constants, so calling the concatenation folder directly yields a constant.
  return concat(m, m->make_bv_concat_symbol(k, w), parts);
}

const Term_* IntToBvSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w, v;
  QNumber n;
  if (!m->is_int_to_bv(s, &w) || args.size() != 1) {
    return m->do_make_term(s, args);
  }
  if (value_of(m, args[0], n)) {
    // A numeral with a fractional part has no bit pattern, so the term is left as it is.
    if (!n.is_integer()) {
      return m->do_make_term(s, args);
    }
    // low_bits takes no negative number, so the magnitude is reduced first and the sign applied
    // afterwards: with w = 4, -3 gives r = 3 and then 13.
    QNumber r = low_bits(abs(n), w);
    return m->make_bv_number(n.sign() < 0 ? BVNumber::neg(w, r) : r, w);
  }
  // int2bv undoes a conversion from a bit-vector no wider than its result.
  const Term_* a = args[0];
  // The extension must match the conversion being undone: a signed reading needs copies of the
  // sign bit, the unsigned one below needs zeros. A source wider than w matches neither case and
  // is kept.
  if (m->is_int_from_sbv(a->get_symbol(), &v) && v <= w) {
    return v == w ? a->get_child(0) : m->make_bv_sign_extend(w - v, a->get_child(0));
  }
  if (m->is_int_from_ubv(a->get_symbol(), &v) && v <= w) {
    return v == w ? a->get_child(0) : m->make_bv_zero_extend(w - v, a->get_child(0));
  }
  return m->do_make_term(s, args);
}

const Term_* IntFromSBvSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a;
  if (!one_value(m, &TermManager::is_int_from_sbv, s, args, w, a)) {
    return m->do_make_term(s, args);
  }
  // A set sign bit weighs -2^(w-1) instead of 2^(w-1), a difference of 2^w: with w = 4, 13 becomes
  // -3.
  return m->make_number(sign_bit(a, w) ? a - BVNumber::pow2(w) : a);
}

const Term_* IntFromUBvSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  unsigned long w;
  QNumber a;
  if (!one_value(m, &TermManager::is_int_from_ubv, s, args, w, a)) {
    return m->do_make_term(s, args);
  }
  // The stored pattern is already the unsigned value, so no adjustment is needed.
  return m->make_number(a);
}

}  // namespace termsimpl
}  // namespace zolt
