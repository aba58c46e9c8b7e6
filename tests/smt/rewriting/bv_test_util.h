// A reference evaluator of bit-vector terms (widths up to 64, SMT-LIB
// semantics, division by zero included), an SMT-LIB 2 printer of such terms
// and a runner of an external solver on a script, shared by the bit-vector
// and floating-point folding and rewrite-rule tests.
#ifndef TELD_TESTS_SMT_REWRITING_BV_TEST_UTIL_H
#define TELD_TESTS_SMT_REWRITING_BV_TEST_UTIL_H

#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zolt::testutil {

// A shift by 64 on a 64-bit value is undefined, so that width gets its own branch. For example
// mask(4) is 16 - 1 = 15 and mask(64) is all ones.
inline uint64_t mask(unsigned w) { return w >= 64 ? ~uint64_t(0) : (uint64_t(1) << w) - 1; }

// Reads the low w bits as two's complement by filling the bits above a set sign bit with ones:
// as_signed(200, 8) gives 200 | ~255, which is -56. At width 64 the cast alone does this. The
// width must be at least 1, because the sign bit is found at w - 1.
inline int64_t as_signed(uint64_t v, unsigned w) {
  if (w < 64 && (v >> (w - 1)) & 1) {
    return static_cast<int64_t>(v | ~mask(w));
  }
  return static_cast<int64_t>(v);
}

// The width is that of the term's result type. For a comparison, extraction or extension it
// differs from the width of the arguments, which has to be asked of the child.
inline unsigned width_of(const TermManager& m, const Term_* t) {
  unsigned long w = 0;
  m.is_bv_type(t->get_symbol()->get_output_type(), &w);
  return static_cast<unsigned>(w);
}

// Evaluates Boolean and bit-vector terms whose variables are given values.
class BvEval {
 public:
  explicit BvEval(const TermManager& m) : m_(m) {}
  // Filled by the caller before evaluation and keyed by term pointer. A value must already fit the
  // term's width, since several operators below use their arguments without masking them again.
  std::map<const Term_*, uint64_t> env;

  // Recurses over the term and returns Booleans as 0 or 1 and bit-vectors with the bits above
  // their width clear. Each operator relies on its arguments obeying this. Nothing is remembered
  // between calls, so a shared subterm is evaluated once per use and the cost follows the tree,
  // not the graph.
  uint64_t operator()(const Term_* t) const {
    const Symbol* s = t->get_symbol();
    if (t == m_.get_true_term()) {
      return 1;
    }
    if (t == m_.get_false_term()) {
      return 0;
    }
    QNumber q;
    if (m_.is_number(s, &q)) {
      return mpz_get_ui(q.to_mpq().get_num_mpz_t());
    }
    // This comes before the operator tests, so a compound term can be given a value too.
    auto it = env.find(t);
    if (it != env.end()) {
      return it->second;
    }
    unsigned long a = 0, b = 0;
    unsigned w = width_of(m_, t);
    auto arg = [&](std::size_t i) { return (*this)(t->get_child(i)); };
    auto aw = [&](std::size_t i) { return width_of(m_, t->get_child(i)); };
    if (m_.is_equality(s)) {
      return arg(0) == arg(1);
    }
    if (s == m_.get_not_symbol()) {
      return !arg(0);
    }
    if (s == m_.get_and_symbol()) {
      return arg(0) && arg(1);
    }
    if (s == m_.get_or_symbol()) {
      return arg(0) || arg(1);
    }
    if (s == m_.get_iff_symbol()) {
      return arg(0) == arg(1);
    }
    if (m_.is_term_ite(s)) {
      return arg(0) ? arg(1) : arg(2);
    }
    // Unsigned arithmetic wraps modulo 2^64, and 2^w divides that, so masking afterwards gives the
    // exact result modulo 2^w. The same holds for sums, differences and products.
    if (m_.is_bv_neg(s)) return (0 - arg(0)) & mask(w);
    if (m_.is_bv_not(s)) return ~arg(0) & mask(w);
    if (m_.is_bv_add(s)) return (arg(0) + arg(1)) & mask(w);
    if (m_.is_bv_sub(s)) return (arg(0) - arg(1)) & mask(w);
    if (m_.is_bv_mul(s)) return (arg(0) * arg(1)) & mask(w);
    if (m_.is_bv_and(s)) return arg(0) & arg(1);
    if (m_.is_bv_or(s)) return arg(0) | arg(1);
    if (m_.is_bv_xor(s)) return arg(0) ^ arg(1);
    if (m_.is_bv_ult(s)) return arg(0) < arg(1);
    if (m_.is_bv_ule(s)) return arg(0) <= arg(1);
    if (m_.is_bv_slt(s)) return as_signed(arg(0), aw(0)) < as_signed(arg(1), aw(1));
    if (m_.is_bv_sle(s)) return as_signed(arg(0), aw(0)) <= as_signed(arg(1), aw(1));
    if (m_.is_bv_comp(s)) return arg(0) == arg(1);
    if (m_.is_bv_udiv(s)) return arg(1) == 0 ? mask(w) : arg(0) / arg(1);
    if (m_.is_bv_urem(s)) return arg(1) == 0 ? arg(0) : arg(0) % arg(1);
    // Works on magnitudes and restores the sign afterwards. At width 8, 249 by 2 is -7 by 2: the
    // magnitudes give quotient 3 and remainder 1, which become 253 and 255. The quotient is
    // negated when the signs differ, the remainder when the dividend is negative. With divisor 0,
    // the quotient is all ones for a non-negative dividend and 1 for a negative one, and the
    // remainder is the dividend.
    if (m_.is_bv_sdiv(s) || m_.is_bv_srem(s)) {
      uint64_t x = arg(0), y = arg(1);
      bool nx = (x >> (w - 1)) & 1, ny = (y >> (w - 1)) & 1;
      uint64_t ax = nx ? (0 - x) & mask(w) : x, ay = ny ? (0 - y) & mask(w) : y;
      if (m_.is_bv_srem(s)) {
        uint64_t r = ay == 0 ? ax : ax % ay;
        return (nx ? 0 - r : r) & mask(w);
      }
      uint64_t q = ay == 0 ? mask(w) : ax / ay;
      return ((nx != ny) ? 0 - q : q) & mask(w);
    }
    // Amounts of w or more are answered before shifting, because C++ leaves a shift by 64 or more
    // undefined.
    if (m_.is_bv_lshl(s)) return arg(1) >= w ? 0 : (arg(0) << arg(1)) & mask(w);
    if (m_.is_bv_lshr(s)) return arg(1) >= w ? 0 : arg(0) >> arg(1);
    if (m_.is_bv_ashr(s)) {
      int64_t x = as_signed(arg(0), w);
      // An amount of w or more acts like w - 1 and leaves copies of the sign bit: 128 shifted by
      // 200 at width 8 becomes -128 >> 7 = -1, masked to 255.
      uint64_t k = arg(1) >= w ? w - 1 : arg(1);
      return static_cast<uint64_t>(x >> (k >= 64 ? 63 : k)) & mask(w);
    }
    if (m_.is_bv_rotate_left(s, &a) || m_.is_bv_rotate_right(s, &a)) {
      uint64_t x = arg(0);
      unsigned k = static_cast<unsigned>(a % w);
      if (m_.is_bv_rotate_right(s)) {
        // A right rotation by k is a left rotation by w - k, and the outer remainder turns w back
        // into 0. Rotating 9 right by 1 at width 4 gives k = 3 and the result 12.
        k = (w - k) % w;
      }
      // Zero is handled apart because x >> (w - k) would shift by the full width, undefined at 64.
      return k == 0 ? x : ((x << k) | (x >> (w - k))) & mask(w);
    }
    if (m_.is_bv_extract(s, &a, &b)) return (arg(0) >> b) & mask(static_cast<unsigned>(a - b + 1));
    // The first child forms the high bits, so the second child's width is the shift: 10 and 11 at
    // width 4 give 160 | 11 = 171.
    if (m_.is_bv_concat(s)) return (arg(0) << aw(1)) | arg(1);
    if (m_.is_bv_zero_extend(s)) return arg(0);
    // The sign bit is sought at the child's width, not the result's: 8 at width 4 is -8, hence 248
    // at width 8.
    if (m_.is_bv_sign_extend(s)) return static_cast<uint64_t>(as_signed(arg(0), aw(0))) & mask(w);
    ADD_FAILURE() << "no evaluation for " << t->to_str();
    return 0;
  }

 private:
  const TermManager& m_;
};

// The variables (non-numeral constants) of a term.
inline void variables_of(const TermManager& m, const Term_* t, std::set<const Term_*>& out) {
  if (t->get_arity() == 0) {
    if (!m.is_number(t->get_symbol()) && t != m.get_true_term() && t != m.get_false_term()) {
      // The set is added to and not cleared, so calls on several terms gather their variables
      // together without duplicates.
      out.insert(t);
    }
    return;
  }
  for (const Term_* a : *t) {
    variables_of(m, a, out);
  }
}

// SMT-LIB 2 text of a Boolean or bit-vector term.
inline std::string smt2(const TermManager& m, const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (t == m.get_true_term()) {
    return "true";
  }
  if (t == m.get_false_term()) {
    return "false";
  }
  QNumber q;
  if (m.is_number(s, &q)) {
    return "(_ bv" + q.to_str() + " " + std::to_string(width_of(m, t)) + ")";
  }
  if (t->get_arity() == 0) {
    // The bars quote the name and must match the spelling used in smt2_declarations.
    return "|" + std::string(s->get_name()) + "|";
  }
  unsigned long a = 0, b = 0;
  std::string head;
  if (m.is_equality(s))
    head = "=";
  else if (s == m.get_not_symbol())
    head = "not";
  else if (s == m.get_and_symbol())
    head = "and";
  else if (s == m.get_or_symbol())
    head = "or";
  else if (m.is_term_ite(s))
    head = "ite";
  else if (m.is_bv_neg(s))
    head = "bvneg";
  else if (m.is_bv_not(s))
    head = "bvnot";
  else if (m.is_bv_add(s))
    head = "bvadd";
  else if (m.is_bv_sub(s))
    head = "bvsub";
  else if (m.is_bv_mul(s))
    head = "bvmul";
  else if (m.is_bv_and(s))
    head = "bvand";
  else if (m.is_bv_or(s))
    head = "bvor";
  else if (m.is_bv_xor(s))
    head = "bvxor";
  else if (m.is_bv_ult(s))
    head = "bvult";
  else if (m.is_bv_ule(s))
    head = "bvule";
  else if (m.is_bv_slt(s))
    head = "bvslt";
  else if (m.is_bv_sle(s))
    head = "bvsle";
  else if (m.is_bv_comp(s))
    head = "bvcomp";
  else if (m.is_bv_udiv(s))
    head = "bvudiv";
  else if (m.is_bv_sdiv(s))
    head = "bvsdiv";
  else if (m.is_bv_urem(s))
    head = "bvurem";
  else if (m.is_bv_srem(s))
    head = "bvsrem";
  else if (m.is_bv_lshl(s))
    head = "bvshl";
  else if (m.is_bv_lshr(s))
    head = "bvlshr";
  else if (m.is_bv_ashr(s))
    head = "bvashr";
  else if (m.is_bv_concat(s))
    head = "concat";
  else if (m.is_bv_rotate_left(s, &a))
    head = "(_ rotate_left " + std::to_string(a) + ")";
  else if (m.is_bv_rotate_right(s, &a))
    head = "(_ rotate_right " + std::to_string(a) + ")";
  else if (m.is_bv_zero_extend(s, &a))
    head = "(_ zero_extend " + std::to_string(a) + ")";
  else if (m.is_bv_sign_extend(s, &a))
    head = "(_ sign_extend " + std::to_string(a) + ")";
  else if (m.is_bv_extract(s, &a, &b))
    head = "(_ extract " + std::to_string(a) + " " + std::to_string(b) + ")";
  else {
    ADD_FAILURE() << "no SMT-LIB text for " << t->to_str();
    return "?";
  }
  std::string r = "(" + head;
  for (const Term_* x : *t) {
    r += " " + smt2(m, x);
  }
  return r + ")";
}

inline std::string smt2_declarations(const TermManager& m, const std::set<const Term_*>& vars) {
  std::string r;
  // Each variable is declared as a bit-vector, so the set must hold no Boolean variables.
  for (const Term_* v : vars) {
    r += "(declare-fun |" + std::string(v->get_symbol()->get_name()) + "| () (_ BitVec " +
         std::to_string(width_of(m, v)) + "))\n";
  }
  return r;
}

// The first installed of z3 and cvc5, or empty.
inline std::string oracle_solver() {
  if (access("/usr/bin/z3", X_OK) == 0) {
    return "/usr/bin/z3";
  }
  if (access("/usr/bin/cvc5", X_OK) == 0) {
    return "/usr/bin/cvc5";
  }
  return "";
}

// The solver's answers to a script, one line each.
inline std::vector<std::string> run_oracle(const std::string& solver, const std::string& script) {
  bool z3 = solver.find("z3") != std::string::npos;
  // Both limits are one minute: z3 takes seconds, cvc5 milliseconds.
  return smt_test::run_solver_lines(solver + (z3 ? " -T:60" : " --lang=smt2 --tlimit=60000"), script);
}

}  // namespace zolt::testutil

#endif
