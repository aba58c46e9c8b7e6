// The freeness tests: which arguments an operator needs unconstrained for its
// application to reach every value of its sort.

#include "smt/rewriting/freecodertest.h"

#include <gmpxx.h>

namespace zolt {

namespace {

// One argument judged in the mode of the call: while coding, free in the
// open session; while restoring, an uninterpreted constant that still frees
// the tested term.
bool arg_free(TermManager* m, FreeCoder* c, const Term_* t, std::size_t i, bool during_coding) {
  const Term_* a = t->get_child(i);
  // A positive answer can leave a trace: is_free_in_this_session enters a fresh constant in
  // proxied_terms, even if the test as a whole then fails.
  if (during_coding) {
    return c->is_free_in_this_session(a);
  }
  return m->is_constant(a->get_symbol()) && c->child_still_frees_parent_in_current_session(a, t);
}

bool binary(const Term_* t) { return t->get_arity() == 2; }

}  // namespace

// ------------------------------------------------------------------ bit-vectors

bool BVFreeCoderTest::check_operand_free(const Term_* t, bool d) const {
  // One argument is enough where the operator can be run backwards: bvnot reaches any v from the
  // complement of v, and an extract leaves the bits outside its range open.
  return t->get_arity() >= 1 && arg_free(mgr, coder, t, 0, d);
}

bool BVFreeCoderTest::check_both_operands_free(const Term_* t, bool d) const {
  // For bvand, setting y to all ones makes the result x; for bvor, setting y to 0 does. Equal
  // operands may pass here, since x & x and x | x are x already.
  return binary(t) && arg_free(mgr, coder, t, 0, d) && arg_free(mgr, coder, t, 1, d);
}

bool BVFreeCoderTest::check_both_operands_free_and_not_equal(const Term_* t, bool d) const {
  // A term used twice by one parent has a single parent entry and can count as free, so equality
  // must be ruled out here: concat(x, x) only reaches values with equal halves. With distinct
  // operands, a shift by 0 or a division by 1 yields the first operand.
  return binary(t) && t->get_child(0) != t->get_child(1) && check_both_operands_free(t, d);
}

bool BVFreeCoderTest::check_one_operand_free(const Term_* t, bool d) const {
  return binary(t) && (arg_free(mgr, coder, t, 0, d) || arg_free(mgr, coder, t, 1, d));
}

bool BVFreeCoderTest::check_one_operand_free_and_not_equal(const Term_* t, bool d) const {
  // One free operand suffices for sums, differences and exclusive ors, which can be solved for it:
  // x + y = v holds for x = v - y, whatever y is. With x on both sides this breaks down, as x - x
  // is 0 and x + x is even.
  return binary(t) && t->get_child(0) != t->get_child(1) && check_one_operand_free(t, d);
}

// A comparison with one side a numeral is steerable by the other side only
// when the numeral leaves both outcomes possible: x < 0, x <= max and their
// signed and mirrored forms are constant whatever x is.
bool BVFreeCoderTest::check_bv_lt_operands(const Term_* t, bool d) const {
  if (!binary(t)) {
    return false;
  }
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  QNumber vx, vy;
  bool nx = mgr->is_number(x->get_symbol(), &vx);
  bool ny = mgr->is_number(y->get_symbol(), &vy);
  if (nx && ny) {
    return false;
  }
  if (!nx && !ny) {
    // x < x and x <= x are constant as well.
    return x != y && arg_free(mgr, coder, t, 0, d) && arg_free(mgr, coder, t, 1, d);
  }
  // With the numeral on the left, the right side, argument 1, must be the free one, and the other
  // way round.
  if (!arg_free(mgr, coder, t, nx ? 1 : 0, d)) {
    return false;
  }
  unsigned long w = 0;
  // The limits below need the width; a width of 0 would make w - 1 wrap around in the shift.
  if (!mgr->is_bv_type(x->get_symbol()->get_output_type(), &w) || w == 0) {
    return false;
  }
  mpz_class c = (nx ? vx : vy).to_mpq().get_num();
  mpz_class one = 1;
  // For w = 4 these are umax = 15, smin = 8 and smax = 7. The signed limits are unsigned bit
  // patterns, so 8 is the pattern of -8.
  mpz_class umax = (one << w) - 1;
  mpz_class smin = one << (w - 1);
  mpz_class smax = smin - 1;
  // The numeral that makes the atom constant, by operator and side.
  mpz_class fixed;
  // In 4 bits, bvult(x, 0) and bvult(15, y) are false for every value, while bvult(x, 1) is true
  // for 0 and false for 1, hence steerable.
  switch (mgr->get_tag(t->get_symbol())) {
    case SymbolTag::BV_ULT:
      fixed = ny ? mpz_class(0) : umax;
      break;
    case SymbolTag::BV_ULE:
      fixed = ny ? umax : mpz_class(0);
      break;
    // In 4 bits, bvslt(x, 8) asks for a value below -8 and bvslt(7, y) for one above 7; neither
    // exists.
    case SymbolTag::BV_SLT:
      fixed = ny ? smin : smax;
      break;
    case SymbolTag::BV_SLE:
      fixed = ny ? smax : smin;
      break;
    default:
      return false;
  }
  return c != fixed;
}

bool BVFreeCoderTest::check_multiplication(const Term_* t, bool d) const {
  if (!binary(t)) {
    return false;
  }
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  // An odd factor has an inverse modulo a power of two, an even one does not. In 8 bits 3 * 171 =
  // 513, which is 1 modulo 256, so 3 * x reaches v with x = 171 * v.
  auto odd_numeral = [this](const Term_* n) {
    QNumber v;
    return mgr->is_number(n->get_symbol(), &v) && mpz_odd_p(v.to_mpq().get_num_mpz_t());
  };
  if (odd_numeral(y) && arg_free(mgr, coder, t, 0, d)) {
    return true;
  }
  if (odd_numeral(x) && arg_free(mgr, coder, t, 1, d)) {
    return true;
  }
  // With two distinct free factors, setting y to 1 yields x. A square would not do: in 2 bits x *
  // x is only ever 0 or 1.
  return x != y && arg_free(mgr, coder, t, 0, d) && arg_free(mgr, coder, t, 1, d);
}

bool BVFreeCoderTest::operator()(const Term_* term, bool d) {
  switch (mgr->get_tag(term->get_symbol())) {
    case SymbolTag::BV_CONCAT:
    case SymbolTag::BV_UDIV:
    case SymbolTag::BV_SDIV:
    case SymbolTag::BV_LSHL:
    case SymbolTag::BV_LSHR:
    case SymbolTag::BV_ASHR:
      return check_both_operands_free_and_not_equal(term, d);
    case SymbolTag::BV_EXTRACT:
    case SymbolTag::BV_NOT:
    case SymbolTag::BV_NEG:
    case SymbolTag::BV_ROL:
    case SymbolTag::BV_ROR:
      return check_operand_free(term, d);
    case SymbolTag::BV_AND:
    case SymbolTag::BV_OR:
      return check_both_operands_free(term, d);
    case SymbolTag::BV_XOR:
    // This one yields a single bit telling whether its operands are equal, and a free operand can
    // be made equal to the other or different from it.
    case SymbolTag::BV_COMP:
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_SUB:
      return check_one_operand_free_and_not_equal(term, d);
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE:
      return check_bv_lt_operands(term, d);
    case SymbolTag::BV_MUL:
      return check_multiplication(term, d);
    // For an operator not listed, false is the cautious answer: this test gives no ground to
    // replace the term.
    default:
      return false;
  }
}

// ---------------------------------------------------------------- Booleans

bool BoolFreeCoderTest::check_operand_free(const Term_* t, bool d) const {
  return t->get_arity() >= 1 && arg_free(mgr, coder, t, 0, d);
}

bool BoolFreeCoderTest::check_both_operands_free(const Term_* t, bool d) const {
  // One free side is not enough for a conjunction or disjunction: if y is false, the conjunction
  // of x and y stays false whatever x is.
  return binary(t) && arg_free(mgr, coder, t, 0, d) && arg_free(mgr, coder, t, 1, d);
}

bool BoolFreeCoderTest::check_one_operand_free(const Term_* t, bool d) const {
  return binary(t) && (arg_free(mgr, coder, t, 0, d) || arg_free(mgr, coder, t, 1, d));
}

bool BoolFreeCoderTest::check_term_ite(const Term_* t, bool d) const {
  if (t->get_arity() != 3) {
    return false;
  }
  int n = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    n += arg_free(mgr, coder, t, i, d) ? 1 : 0;
  }
  return n >= 2;
}

bool BoolFreeCoderTest::operator()(const Term_* term, bool d) {
  switch (mgr->get_tag(term->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
      return check_both_operands_free(term, d);
    case SymbolTag::NOT:
      return check_operand_free(term, d);
    // A free side set to the value of the other makes the equality true, and flipping one of its
    // bits makes it false, so one free side is enough.
    case SymbolTag::IFF:
    case SymbolTag::EQ:
      // Only bit-vector equalities (an iff has Boolean arguments); x = x
      // is true whatever x is.
      return binary(term) && mgr->is_bv_type(term->get_child(0)->get_symbol()->get_output_type()) &&
             term->get_child(0) != term->get_child(1) && check_one_operand_free(term, d);
    case SymbolTag::ITE:
      return check_term_ite(term, d);
    default:
      return false;
  }
}

// ------------------------------------------------------------------- arrays

bool ArrayFreeCoderTest::is_read_free(const Term_* t, bool d) const {
  return t->get_arity() == 2 && arg_free(mgr, coder, t, 0, d);
}

bool ArrayFreeCoderTest::is_write_free(const Term_* t, bool d) const {
  return t->get_arity() == 3 && t->get_child(0) != t->get_child(2) && arg_free(mgr, coder, t, 0, d) &&
         arg_free(mgr, coder, t, 2, d);
}

bool ArrayFreeCoderTest::operator()(const Term_*, bool) { return false; }

}  // namespace zolt
