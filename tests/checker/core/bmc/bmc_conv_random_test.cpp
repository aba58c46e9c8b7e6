// Conversions checked by brute force: random booleanised expressions over
// state, frozen and input variables (with next, cases and if-then-else)
// take, under every assignment of their timed BE variables, the value the
// expression takes; the formula read back from a converted expression is
// equivalent to it.
#include <random>

#include "bmc_fixture.h"

namespace {

class BmcConvRandomTest : public BmcTest {
 protected:
  void SetUp() override {
    BmcTest::SetUp();
    for (const char* n : {"s0", "s1", "s2"}) states.push_back(state_var(n));
    frozen = frozen_var("f0");
    for (const char* n : {"i0", "i1"}) inputs.push_back(input_var(n));
    be_encode();
    errors();  // the encodings' warnings
  }

  node_ptr pick(const std::vector<node_ptr>& v) {
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
  }
  int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  node_ptr random_leaf() {
    switch (roll(9)) {
      case 0:
      case 1:
        return pick(states);
      case 2:
        return next(pick(states));
      case 3:
        return frozen;
      case 4:
        return next(frozen);
      case 5:
        return pick(inputs);
      case 6:
        return roll(2) == 0 ? T() : F();
      case 7:
        return num(roll(2));
      default:
        return pick(inputs);
    }
  }

  // A case chain of one to three branches; the last condition is TRUE, or,
  // now and then, the chain ends in the failure of a non-exhaustive case.
  node_ptr random_case(int depth) {
    const int branches = 1 + roll(3);
    node_ptr rest = roll(6) == 0 ? ErrorMgr_failure_make(errmgr, "case", FAILURE_CASE_NOT_EXHAUSTIVE, 1)
                                 : op(CASE, op(COLON, T(), random_expr(depth - 1)), Nil);
    for (int k = 0; k < branches; ++k) {
      // Draws in statements of their own: operands are evaluated in no
      // fixed order, and the instance must not depend on the compiler.
      node_ptr condition = random_expr(depth - 1);
      node_ptr value = random_expr(depth - 1);
      rest = op(CASE, op(COLON, condition, value), rest);
    }
    return rest;
  }

  node_ptr random_expr(int depth) {
    if (depth <= 0 || roll(5) == 0) return random_leaf();
    static const int binary[] = {AND, OR, IMPLIES, IFF, XOR, XNOR, EQUAL};
    switch (roll(10)) {
      case 0:
      case 1:
        return op(NOT, random_expr(depth - 1));
      case 2:
        return random_case(depth);
      case 3: {
        node_ptr c = random_expr(depth - 1);
        node_ptr t = random_expr(depth - 1);
        return ite(c, t, random_expr(depth - 1));
      }
      default: {
        const int kind = binary[roll(7)];
        node_ptr left = random_expr(depth - 1);
        return op(kind, left, random_expr(depth - 1));
      }
    }
  }

  // Values of the variables of time t from the bits of m: current states
  // 0-2, next states 3-5, the frozen variable 6, inputs 7-8.
  Values values_at(unsigned m, int t) {
    return [this, m, t](node_ptr name, int time) -> bool {
      for (std::size_t k = 0; k < states.size(); ++k) {
        if (name != states[k]) continue;
        if (time != t && time != t + 1) ADD_FAILURE() << "state variable at time " << time;
        return ((m >> (k + (time == t ? 0 : 3))) & 1) != 0;
      }
      if (name == frozen) return ((m >> 6) & 1) != 0;
      for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (name != inputs[k]) continue;
        if (time != t) ADD_FAILURE() << "input variable at time " << time;
        return ((m >> (7 + k)) & 1) != 0;
      }
      ADD_FAILURE() << "unknown variable";
      return false;
    };
  }

  std::mt19937 rng{20261217};
  std::vector<node_ptr> states, inputs;
  node_ptr frozen = Nil;
};

TEST_F(BmcConvRandomTest, ConvertedExpressionsEvaluateAsTheExpression) {
  for (int round = 0; round < 80; ++round) {
    node_ptr e = random_expr(4);
    be_ptr untimed_be = conv(e);
    EXPECT_EQ(conv(e), untimed_be);
    for (int t : {0, 3}) {
      be_ptr timed_be = at(untimed_be, t);
      for (unsigned m = 0; m < 512; ++m) {
        Values v = values_at(m, t);
        ASSERT_EQ(eval_be(timed_be, v), eval_bexp(e, t, v))
            << "round " << round << ", time " << t << ", " << show(e) << ", assignment " << m;
      }
    }
  }
  errors();
}

TEST_F(BmcConvRandomTest, FormulasReadBackAreEquivalent) {
  for (int round = 0; round < 80; ++round) {
    node_ptr e = random_expr(3);
    node_ptr back = Bmc_Conv_Be2Bexp(be_enc, at(conv(e), 0));
    for (unsigned m = 0; m < 512; ++m) {
      Values v = values_at(m, 0);
      ASSERT_EQ(eval_ltl(back, v), eval_bexp(e, 0, v))
          << "round " << round << ", " << show(e) << " read back as " << show(back) << ", assignment " << m;
    }
  }
  errors();
}

}  // namespace
