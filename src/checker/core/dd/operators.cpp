// Leaf operators over constant expressions: connectives, comparisons,
// 32-bit integer arithmetic that wraps, division with a deferred failure
// for a zero divisor, ranges and set union and membership.
#include "checker/core/dd/operators.h"

#include <cstdint>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Nil has no type to read, so it is tested first here and in the other kind tests; it counts as
// neither failure nor number.
bool is_failure(node_ptr n) { return n != Nil && node_get_type(n) == FAILURE; }
bool is_number(node_ptr n) { return n != Nil && node_get_type(n) == NUMBER; }
// The expression manager decides what a truth constant is, so numbers such as 0 and 1 are not
// assumed to qualify.
bool is_truth(MarvoEnv_ptr env, node_ptr n) {
  return n != Nil &&
         (ExprMgr_is_true(MarvoEnv_get_expr_mgr(env), n) || ExprMgr_is_false(MarvoEnv_get_expr_mgr(env), n));
}

// The failure operand to pass through, left first, or null.
node_ptr failure_of(node_ptr a, node_ptr b) {
  if (is_failure(a)) return a;
  if (is_failure(b)) return b;
  return Nil;
}

// Does not return: the report leaves by unwinding. Callers therefore go on after the check knowing
// that both operands have the right kind.
[[noreturn]] void bad_pair(MarvoEnv_ptr env, const char* op, node_ptr a, node_ptr b) {
  ErrorMgr_error_not_proper_numbers(MarvoEnv_get_error_mgr(env), op, a, b);
}
[[noreturn]] void bad_one(MarvoEnv_ptr env, const char* op, node_ptr a) {
  ErrorMgr_error_not_proper_number(MarvoEnv_get_error_mgr(env), op, a);
}

node_ptr number(MarvoEnv_ptr env, std::uint32_t bits) {
  // The low 32 bits read back as signed: modular since C++20.
  return ExprMgr_number(MarvoEnv_get_expr_mgr(env), static_cast<std::int32_t>(bits));
}
// Arithmetic is done on unsigned values because signed overflow is undefined in C++, while
// unsigned results wrap. -1 becomes 4294967295 and number() turns it back.
std::uint32_t ubits(node_ptr n) { return static_cast<std::uint32_t>(node_get_int(n)); }

typedef node_ptr (*ExprBin)(ExprMgr_ptr, node_ptr, node_ptr);

// Failures are looked for before kinds are checked, so a failure is passed on rather than reported
// as a bad operand. There is no short cut: false & failure gives the failure, not false.
node_ptr truth_op(node_ptr a, node_ptr b, MarvoEnv_ptr env, const char* text, ExprBin f) {
  if (node_ptr fail = failure_of(a, b)) return fail;
  if (!is_truth(env, a) || !is_truth(env, b)) bad_pair(env, text, a, b);
  return f(MarvoEnv_get_expr_mgr(env), a, b);
}

// Shared body of the four order comparisons. The values are compared as signed ints, unlike in
// arith, so -1 < 0 holds.
template <typename Cmp>
node_ptr compare(node_ptr a, node_ptr b, MarvoEnv_ptr env, const char* text, Cmp cmp) {
  if (node_ptr fail = failure_of(a, b)) return fail;
  if (!is_number(a) || !is_number(b)) bad_pair(env, text, a, b);
  return cmp(node_get_int(a), node_get_int(b)) ? ExprMgr_true(MarvoEnv_get_expr_mgr(env))
                                               : ExprMgr_false(MarvoEnv_get_expr_mgr(env));
}

// Shared body of +, - and *. For example 2147483647 + 1 gives the bits 0x80000000, which number()
// reads back as -2147483648.
template <typename Arith>
node_ptr arith(node_ptr a, node_ptr b, MarvoEnv_ptr env, const char* text, Arith f) {
  if (node_ptr fail = failure_of(a, b)) return fail;
  if (!is_number(a) || !is_number(b)) bad_pair(env, text, a, b);
  return number(env, f(ubits(a), ubits(b)));
}

// Quotient and remainder of a by a nonzero b: truncated toward zero with the
// ANSI option, otherwise the remainder is made non-negative-by-divisor
// (floor for a positive divisor). Computed on 64 bits so that the most
// negative integer divided by -1 wraps instead of trapping.
void divide(MarvoEnv_ptr env, std::int64_t a, std::int64_t b, std::int64_t* q, std::int64_t* r) {
  *q = a / b;
  *r = a % b;
  auto opts = MarvoEnv_get_opts_handler(env);
  // A missing options handler counts as the ANSI choice.
  const bool ansi = opts == nullptr || opt_use_ansi_c_div_op(opts);
  // For -7 and 2 the machine gives quotient -3 and remainder -1; the adjustment makes them -4 and
  // 1. Changing both together keeps a = q * b + r, here -4 * 2 + 1 = -7.
  if (!ansi && *r < 0) {
    *q -= 1;
    *r += b;
  }
}

// Shared body of "/" and "mod". The order of checks is visible in results: failures first, then
// the divisor's kind, a zero divisor, and last the dividend's kind.
node_ptr division(node_ptr a, node_ptr b, MarvoEnv_ptr env, const char* text, bool want_quotient) {
  if (node_ptr fail = failure_of(a, b)) return fail;
  if (!is_number(b)) bad_pair(env, text, a, b);
  // Before the dividend is looked at: anything divided by zero fails.
  if (node_get_int(b) == 0) {
    // The failure is an ordinary result that later operators pass through. It carries the current
    // parser line, so the same operands can give different nodes at different times.
    return ErrorMgr_failure_make(MarvoEnv_get_error_mgr(env), "Division by zero", FAILURE_DIV_BY_ZERO, marvo_yylineno);
  }
  if (!is_number(a)) bad_pair(env, text, a, b);
  std::int64_t q, r;
  divide(env, node_get_int(a), node_get_int(b), &q, &r);
  // Cuts the 64-bit result to 32 bits: -2147483648 / -1 is 2147483648 in divide and comes out as
  // -2147483648.
  return number(env, static_cast<std::uint32_t>(want_quotient ? q : r));
}

bool is_cons(node_ptr n) { return n != Nil && node_get_type(n) == CONS; }

// The elements of a set constant: a CONS list, or one constant.
std::vector<node_ptr> elements(node_ptr set) {
  std::vector<node_ptr> out;
  // Nil is not a CONS either and would come back as one element, which is why node_union deals
  // with Nil before calling this.
  if (!is_cons(set)) {
    out.push_back(set);
    return out;
  }
  for (node_ptr l = set; l != Nil; l = cdr(l)) out.push_back(car(l));
  return out;
}

// Compares integers because < on pointers to unrelated objects has no specified result. The order
// holds within one run only.
bool address_less(node_ptr a, node_ptr b) {
  return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
}

}  // namespace

node_ptr node_and(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return truth_op(a, b, env, "&", ExprMgr_and); }
node_ptr node_or(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return truth_op(a, b, env, "|", ExprMgr_or); }
node_ptr node_iff(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return truth_op(a, b, env, "<->", ExprMgr_iff); }
node_ptr node_xor(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return truth_op(a, b, env, "xor", ExprMgr_xor); }
node_ptr node_implies(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return truth_op(a, b, env, "implies", ExprMgr_implies);
}

// The second operand is ignored; it is there so that the function has the common signature of leaf
// operators.
node_ptr node_not(node_ptr a, node_ptr, MarvoEnv_ptr env) {
  if (is_failure(a)) return a;
  if (!is_truth(env, a)) bad_one(env, "!", a);
  return ExprMgr_not(MarvoEnv_get_expr_mgr(env), a);
}

// Constants are hash-consed, so equal constants are the same node and comparing pointers is
// enough. Operands of different kinds are simply unequal, with no report.
node_ptr node_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  if (node_ptr fail = failure_of(a, b)) return fail;
  return a == b ? ExprMgr_true(MarvoEnv_get_expr_mgr(env)) : ExprMgr_false(MarvoEnv_get_expr_mgr(env));
}

node_ptr node_not_equal(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  if (node_ptr fail = failure_of(a, b)) return fail;
  return a == b ? ExprMgr_false(MarvoEnv_get_expr_mgr(env)) : ExprMgr_true(MarvoEnv_get_expr_mgr(env));
}

node_ptr node_lt(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return compare(a, b, env, "<", [](int x, int y) { return x < y; });
}
node_ptr node_gt(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return compare(a, b, env, ">", [](int x, int y) { return x > y; });
}
node_ptr node_le(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return compare(a, b, env, "<=", [](int x, int y) { return x <= y; });
}
node_ptr node_ge(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return compare(a, b, env, ">=", [](int x, int y) { return x >= y; });
}

node_ptr node_unary_minus(node_ptr a, node_ptr, MarvoEnv_ptr env) {
  if (is_failure(a)) return a;
  if (!is_number(a)) bad_one(env, "- (unary)", a);
  // Subtracting from unsigned zero also covers the most negative integer, which wraps to itself.
  return number(env, 0u - ubits(a));
}

node_ptr node_plus(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return arith(a, b, env, "+", [](std::uint32_t x, std::uint32_t y) { return x + y; });
}
node_ptr node_minus(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return arith(a, b, env, "-", [](std::uint32_t x, std::uint32_t y) { return x - y; });
}
node_ptr node_times(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  return arith(a, b, env, "*", [](std::uint32_t x, std::uint32_t y) { return x * y; });
}

node_ptr node_divide(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return division(a, b, env, "/", true); }
node_ptr node_mod(node_ptr a, node_ptr b, MarvoEnv_ptr env) { return division(a, b, env, "mod", false); }

node_ptr node_bit_range(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  if (node_ptr fail = failure_of(a, b)) return fail;
  if (!is_number(a) || !is_number(b)) bad_pair(env, "bit-selection-range", a, b);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), RANGE, a, b);
}

// Nil is the empty set here, so the other operand comes back unchanged. Otherwise the result is a
// CONS list, even for two equal single constants.
node_ptr node_union(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  if (a == Nil) return b;
  if (b == Nil) return a;
  if (node_ptr fail = failure_of(a, b)) return fail;
  const std::vector<node_ptr> x = elements(a);
  const std::vector<node_ptr> y = elements(b);
  // Merged by ascending address; equal elements are kept once.
  std::vector<node_ptr> merged;
  merged.reserve(x.size() + y.size());
  std::size_t i = 0, j = 0;
  // A merge of two sorted runs: both lists must already ascend by address, or duplicates may be
  // missed. A single constant meets this trivially, and results of this function do too. With
  // addresses a < b < c, {a, c} and {b, c} give a, b, c.
  while (i < x.size() && j < y.size()) {
    if (x[i] == y[j]) {
      merged.push_back(x[i]);
      i++;
      j++;
    } else if (address_less(x[i], y[j])) {
      merged.push_back(x[i++]);
    } else {
      merged.push_back(y[j++]);
    }
  }
  while (i < x.size()) merged.push_back(x[i++]);
  while (j < y.size()) merged.push_back(y[j++]);
  node_ptr list = Nil;
  // Building from the back leaves the list in ascending order. Through that fixed order and shared
  // nodes, equal sets become the same node, which node_equal depends on.
  for (auto it = merged.rbegin(); it != merged.rend(); ++it)
    list = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), CONS, *it, list);
  return list;
}

// Tests inclusion: every element of a must occur in b, and a single constant is the case of one
// element. The search is linear and does not need sorted lists. {a, b} in {a, c} is false because
// of b.
node_ptr node_setin(node_ptr a, node_ptr b, MarvoEnv_ptr env) {
  if (node_ptr fail = failure_of(a, b)) return fail;
  const std::vector<node_ptr> y = elements(b);
  for (node_ptr e : elements(a)) {
    bool found = false;
    for (node_ptr f : y) found = found || f == e;
    if (!found) return ExprMgr_false(MarvoEnv_get_expr_mgr(env));
  }
  return ExprMgr_true(MarvoEnv_get_expr_mgr(env));
}

node_ptr node_integer_bit(node_ptr a, node_ptr at, MarvoEnv_ptr env) {
  if (is_failure(a)) return a;
  if (!is_number(a)) bad_one(env, "integer bit", a);
  // The unsigned difference is the element's offset from low. For 5 with low 3 the code is 2, so
  // bit 1 is set and bit 0 is not. The bit number must lie between 0 and 31, as a wider shift is
  // undefined.
  const std::uint32_t code = ubits(a) - ubits(car(at));
  const bool set = ((code >> node_get_int(cdr(at))) & 1u) != 0;
  return set ? ExprMgr_true(MarvoEnv_get_expr_mgr(env)) : ExprMgr_false(MarvoEnv_get_expr_mgr(env));
}

// Tells whether equal operands may still give different results. A memo key for such an operation
// must also include the division option and the parser line, or an old result could be reused
// after one of them changes.
bool node_leaf_op_reads_settings(node_ptr (*op)(node_ptr, node_ptr, MarvoEnv_ptr)) {
  if (op == node_divide || op == node_mod) return true;
  // A new operator that depends on its operands alone belongs in this list. Leaving it out gives
  // true, which is the cautious answer; listing one that reads settings would be wrong.
  static const decltype(op) kPlain[] = {node_and,     node_or,        node_not,         node_iff,   node_xor,
                                        node_implies, node_equal,     node_not_equal,   node_lt,    node_gt,
                                        node_le,      node_ge,        node_unary_minus, node_plus,  node_minus,
                                        node_times,   node_bit_range, node_union,       node_setin, node_integer_bit};
  for (auto plain : kPlain) {
    if (plain == op) return false;
  }
  // An operation of another package: assume it may.
  return true;
}
