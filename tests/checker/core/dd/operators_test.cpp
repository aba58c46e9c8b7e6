// Leaf operators over constants: 32-bit arithmetic against C++, division in
// both modes, failures passed through, errors on unsuitable operands, sets.
#include <climits>
#include <cstdint>
#include <string>

#include "checker/core/dd/operators.h"
#include "dd_fixture.h"

namespace {

using LeafOp = node_ptr (*)(node_ptr, node_ptr, MarvoEnv_ptr);

// Calls the leaf operators directly on constant nodes, with no diagram in between. Truth values,
// failures and sets are compared by pointer, which works because equal constants are one shared
// node; numbers are unpacked with value().
class OperatorsTest : public DdTest {
 protected:
  // The type check is non-fatal: a node of another type is recorded as a failure with its printed
  // text, and the test runs on.
  int value(node_ptr n) {
    EXPECT_EQ(node_get_type(n), NUMBER) << text(n);
    return node_get_int(n);
  }
};

// Reduces an exact 64-bit result modulo 2^32 and reads it back as signed: 2147483648 becomes
// -2147483648.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

TEST_F(OperatorsTest, IntegerArithmeticWrapsAsTwosComplement) {
  // 46341 is the smallest positive integer whose square, 2147488281, exceeds INT_MAX; it wraps to
  // -2147479015. 65536 squared is 2^32 and wraps to 0.
  const int samples[] = {0, 1, -1, 2, -7, 7, 65536, 46341, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
  for (int a : samples) {
    for (int b : samples) {
      // Widening one operand first keeps the reference result exact, so the test itself has no
      // signed overflow; even INT_MIN * INT_MIN is 2^62 and fits.
      EXPECT_EQ(value(node_plus(num(a), num(b), env)), wrap(std::int64_t(a) + b)) << a << " + " << b;
      EXPECT_EQ(value(node_minus(num(a), num(b), env)), wrap(std::int64_t(a) - b)) << a << " - " << b;
      EXPECT_EQ(value(node_times(num(a), num(b), env)), wrap(std::int64_t(a) * b)) << a << " * " << b;
      EXPECT_EQ(node_lt(num(a), num(b), env), a < b ? T() : F());
      EXPECT_EQ(node_gt(num(a), num(b), env), a > b ? T() : F());
      EXPECT_EQ(node_le(num(a), num(b), env), a <= b ? T() : F());
      EXPECT_EQ(node_ge(num(a), num(b), env), a >= b ? T() : F());
    }
    // The second operand only fills the common operator signature. Negating INT_MIN gives
    // 2147483648, which wraps to INT_MIN again.
    EXPECT_EQ(value(node_unary_minus(num(a), T(), env)), wrap(-std::int64_t(a)));
  }
  // The show case: the largest integer plus one.
  EXPECT_EQ(value(node_plus(num(2147483647), num(1), env)), -2147483648);
}

TEST_F(OperatorsTest, DivisionTruncatesOrFloorsByTheOption) {
  struct Case {
    // The old_ columns differ from the ansi_ ones just where the truncated remainder is negative:
    // the quotient drops by one and the remainder follows from it. So -7 / -2 goes from 3 rest -1
    // to 2 rest -3, while 7 / -2 stays at -3 rest 1. For -1 / INT_MIN the remainder -1 -
    // 2147483648 wraps to 2147483647.
    int a, b, ansi_q, ansi_r, old_q, old_r;
  } cases[] = {
      {-7, 2, -3, -1, -4, 1},
      {7, -2, -3, 1, -3, 1},
      {-7, -2, 3, -1, 2, -3},
      {7, 2, 3, 1, 3, 1},
      {INT_MIN, -1, INT_MIN, 0, INT_MIN, 0},  // wraps, never traps
      {INT_MIN, 2, -1073741824, 0, -1073741824, 0},
      {-1, INT_MIN, 0, -1, -1, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value(node_divide(num(c.a), num(c.b), env)), c.ansi_q) << c.a << " / " << c.b;
    EXPECT_EQ(value(node_mod(num(c.a), num(c.b), env)), c.ansi_r) << c.a << " mod " << c.b;
  }
  // The same operands are evaluated again, so the option must take effect at each call and not
  // only at set-up.
  unset_use_ansi_c_div_op(opts);  // what teld -old_div_op does
  for (const Case& c : cases) {
    EXPECT_EQ(value(node_divide(num(c.a), num(c.b), env)), c.old_q) << c.a << " / " << c.b;
    EXPECT_EQ(value(node_mod(num(c.a), num(c.b), env)), c.old_r) << c.a << " mod " << c.b;
  }
  // Over a grid, both modes keep dividend = q * divisor + r; the default
  // is C++'s own division.
  for (int mode = 0; mode < 2; mode++) {
    // Set explicitly in both rounds, because the table above left the option switched off; round 0
    // is the old mode, round 1 the default.
    OptsHandler_set_bool_option_value(opts, OPT_USE_ANSI_C_DIV_OP, mode == 1);
    for (int a = -20; a <= 20; a++) {
      for (int b = -6; b <= 6; b++) {
        // A zero divisor yields a failure node, which value() would not accept as a number.
        if (b == 0) continue;
        const int q = value(node_divide(num(a), num(b), env));
        const int r = value(node_mod(num(a), num(b), env));
        EXPECT_EQ(q * b + r, a) << a << " / " << b;
        if (mode == 1) {
          EXPECT_EQ(q, a / b);
          EXPECT_EQ(r, a % b);
        } else if (b > 0) {
          // Checked for positive divisors only: in the old mode a negative divisor can leave a
          // negative remainder, as -7 mod -2 = -3 does.
          EXPECT_TRUE(r >= 0 && r < b) << a << " mod " << b << " = " << r;  // floor division
        }
      }
    }
  }
}

TEST_F(OperatorsTest, DivisionByZeroIsAFailureNodeReportedLater) {
  // The failure node takes its line from this global; the fixture restores the old value in
  // TearDown.
  marvo_yylineno = 42;
  for (LeafOp op : {node_divide, node_mod}) {
    // Any dividend: the divisor is looked at first.
    for (node_ptr dividend : {num(5), T(), num(0)}) {
      // With TRUE as dividend this still gives the failure node, whereas TRUE mod 3 is a fatal
      // report, so the zero test must precede the operand type check.
      node_ptr r = op(dividend, num(0), env);
      EXPECT_TRUE(is_failure(r, "Division by zero")) << text(r);
      EXPECT_EQ(ErrorMgr_failure_get_kind(errmgr, r), FAILURE_DIV_BY_ZERO);
      EXPECT_EQ(ErrorMgr_failure_get_lineno(errmgr, r), 42);
    }
  }
  // The failure is an ordinary result value; making it writes nothing to the error stream.
  EXPECT_EQ(errors(), "");
}

TEST_F(OperatorsTest, FailuresPassThroughLeftFirst) {
  // Different messages, kinds and lines make two distinct nodes, so the pointer returned tells
  // which operand won.
  node_ptr f1 = ErrorMgr_failure_make(errmgr, "first", FAILURE_DIV_BY_ZERO, 1);
  node_ptr f2 = ErrorMgr_failure_make(errmgr, "second", FAILURE_UNSPECIFIED, 2);
  const LeafOp binary[] = {node_and,    node_or,  node_iff,       node_xor,   node_implies, node_equal, node_not_equal,
                           node_lt,     node_gt,  node_le,        node_ge,    node_plus,    node_minus, node_times,
                           node_divide, node_mod, node_bit_range, node_union, node_setin};
  for (LeafOp op : binary) {
    EXPECT_EQ(op(f1, f2, env), f1);
    // 3 is itself unsuitable for the connectives, so this holds only if failures are looked for
    // before operand types.
    EXPECT_EQ(op(num(3), f2, env), f2);
    EXPECT_EQ(op(f1, T(), env), f1);
  }
  EXPECT_EQ(node_not(f1, T(), env), f1);
  EXPECT_EQ(node_unary_minus(f2, T(), env), f2);
  EXPECT_EQ(errors(), "");
}

TEST_F(OperatorsTest, UnsuitableOperandsAreFatalReportsNamingTheOperator) {
  // Each message prints the operands left to right; for the two unary operators the second operand
  // is a filler and does not appear.
  struct Case {
    LeafOp op;
    node_ptr a, b;
    std::string message;
  } cases[] = {
      {node_and, num(1), T(), "not suitable constants for operator '&' : 1 and TRUE"},
      {node_or, T(), num(2), "not suitable constants for operator '|' : TRUE and 2"},
      {node_iff, num(0), F(), "not suitable constants for operator '<->' : 0 and FALSE"},
      {node_xor, num(0), F(), "not suitable constants for operator 'xor' : 0 and FALSE"},
      {node_implies, num(0), F(), "not suitable constants for operator 'implies' : 0 and FALSE"},
      {node_lt, T(), num(1), "not suitable constants for operator '<' : TRUE and 1"},
      {node_ge, T(), num(1), "not suitable constants for operator '>=' : TRUE and 1"},
      {node_plus, T(), num(1), "not suitable constants for operator '+' : TRUE and 1"},
      {node_times, num(1), T(), "not suitable constants for operator '*' : 1 and TRUE"},
      {node_divide, num(4), T(), "not suitable constants for operator '/' : 4 and TRUE"},
      {node_mod, T(), num(3), "not suitable constants for operator 'mod' : TRUE and 3"},
      {node_bit_range, T(), num(3), "not suitable constants for operator 'bit-selection-range' : TRUE and 3"},
      {node_not, num(1), T(), "not suitable constant for operator '!' : 1"},
      {node_unary_minus, T(), T(), "not suitable constant for operator '- (unary)' : TRUE"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(reports([&] { c.op(c.a, c.b, env); }));
    // Taking the text also empties the capture, so each case is matched against its own report
    // only.
    const std::string text = errors();
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
  // Equality takes any constants without complaint.
  EXPECT_EQ(node_equal(num(3), num(3), env), T());
  // Operands of different types simply compare as unequal, where the ordering operators would
  // report them.
  EXPECT_EQ(node_equal(T(), num(1), env), F());
  EXPECT_EQ(node_not_equal(T(), num(1), env), T());
  EXPECT_EQ(errors(), "");
}

TEST_F(OperatorsTest, SetsAreSortedUniqueHashConsedLists) {
  node_ptr one = num(1), two = num(2), three = num(3);
  node_ptr s12 = node_union(one, two, env);
  // An ASSERT, since the list checks below make sense only on a CONS node.
  ASSERT_EQ(node_get_type(s12), CONS);
  EXPECT_EQ(llength(s12), 2);
  EXPECT_EQ(node_union(one, s12, env), s12);  // the show case: 1 with {1, 2}
  EXPECT_EQ(node_union(s12, one, env), s12);
  EXPECT_EQ(node_union(two, one, env), s12);  // order of the operands does not matter
  node_ptr s123 = node_union(s12, three, env);
  EXPECT_EQ(llength(s123), 3);
  EXPECT_EQ(node_union(node_union(three, two, env), one, env), s123);
  // The order is by node address, not by numeric value, so code must not expect 1 before 2.
  // Strictly increasing addresses also rule out duplicates.
  for (node_ptr l = s123; cdr(l) != Nil; l = cdr(l)) {
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(car(l)), reinterpret_cast<std::uintptr_t>(car(cdr(l))));
  }
  // Nil acts as the empty set, and a set of one element is the bare element, not a list of length
  // one.
  EXPECT_EQ(node_union(Nil, one, env), one);
  EXPECT_EQ(node_union(one, Nil, env), one);

  // With a set on the left the operator tests inclusion: {1, 2} lies within {1, 2, 3}, but not the
  // reverse, since 3 is missing.
  EXPECT_EQ(node_setin(s12, s123, env), T());
  EXPECT_EQ(node_setin(num(4), s12, env), F());
  EXPECT_EQ(node_setin(two, s12, env), T());
  EXPECT_EQ(node_setin(s123, s12, env), F());
  // The bounds are not evaluated; the result is the shared RANGE node for the pair, the same one a
  // lookup finds.
  EXPECT_EQ(node_bit_range(num(5), num(2), env), NodeMgr_find_node(nodes, RANGE, num(5), num(2)));
}

TEST_F(OperatorsTest, ConnectivesFoldTruthValues) {
  for (node_ptr a : {T(), F()}) {
    for (node_ptr b : {T(), F()}) {
      // The C++ booleans serve as an independent model for all four operand pairs.
      const bool x = a == T(), y = b == T();
      EXPECT_EQ(node_and(a, b, env), x && y ? T() : F());
      EXPECT_EQ(node_or(a, b, env), x || y ? T() : F());
      EXPECT_EQ(node_iff(a, b, env), x == y ? T() : F());
      EXPECT_EQ(node_xor(a, b, env), x != y ? T() : F());
      EXPECT_EQ(node_implies(a, b, env), !x || y ? T() : F());
    }
    EXPECT_EQ(node_not(a, T(), env), a == T() ? F() : T());
  }
}

}  // namespace
