// Random typed expressions over booleans, integers, a bounded integer
// range, an enumeration and signed and unsigned words, each with a random
// assignment: the value computed here, the core's folding of the expression
// with the values substituted, the encoder's solver and z3 on the printed
// SMT-LIB problem must all agree.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "teld_test_seeds.h"
#include "zolt_expr_gen.h"

// The value computed here against the core's folding, the solver (when it
// decides) and z3.
void ZoltEncRandomTest::run(bool native, int rounds, int z3_every) {
  // One z3 run answers every problem of the test, each in its own scope.
  std::string script;
  std::vector<std::string> expected, cases;
  auto to_z3 = [&](zolt_term f, const char* answer, const std::string& what) {
    char* text = zolt_to_smtlib2(zenv(), f);
    ASSERT_NE(text, nullptr);
    std::string body = text;
    zolt_free(text);
    // The installed z3 knows the unsigned conversion by its older name.
    for (std::size_t at = body.find("(ubv_to_int "); at != std::string::npos; at = body.find("(ubv_to_int ", at)) {
      body.replace(at, 12, "(bv2nat ");
    }
    script += "(push 1)\n" + body + "\n(check-sat)\n(pop 1)\n";
    expected.push_back(answer);
    cases.push_back(what);
  };
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_ZOLT_ENC_SEEDS", {0x5eed2024u})) {
    std::mt19937 rng(seed + (native ? 1u : 0u));
    for (int round = 0; round < rounds; ++round) {
      ZoltGen g{rng, {}, {}, 0, 0, {}, 0, native};
      g.remainders = true;
      g.b[0] = g.pick(2) == 1;
      g.b[1] = g.pick(2) == 1;
      g.i[0] = g.pick(21) - 10;
      g.i[1] = g.pick(21) - 10;
      g.n0 = g.pick(6);
      g.e0 = g.pick(3);
      g.w[0] = static_cast<unsigned>(g.pick(16));
      g.w[1] = static_cast<unsigned>(g.pick(16));
      g.s0 = g.pick(16);
      const ZoltGen::B e = g.boolean(3);
      const std::string claim = e.x ? e.t : "!(" + e.t + ")";
      SCOPED_TRACE(e.t + "  under  " + g.assignment());

      // The core folds the expression with the values in place.
      node_ptr folded = beval(expr(e.v.c_str()));
      EXPECT_EQ(folded, e.x ? T() : F()) << e.v;

      zolt_term assign = formula(g.assignment());
      zolt_term holds = formula(claim);
      ASSERT_FALSE(ZOLT_ERROR_TERM(assign));
      ASSERT_FALSE(ZOLT_ERROR_TERM(holds));
      zolt_env z = zenv();
      zolt_term right = zolt_make_and(z, assign, holds);
      zolt_term wrong = zolt_make_and(z, assign, zolt_make_not(z, holds));
      const zolt_result r1 = check(right);
      const zolt_result r2 = check(wrong);
      if (!native) {
        EXPECT_EQ(r1, ZOLT_SAT);
        EXPECT_EQ(r2, ZOLT_UNSAT);
      } else {
        // Undecided is allowed here, a wrong verdict never.
        EXPECT_NE(r1, ZOLT_UNSAT);
        EXPECT_NE(r2, ZOLT_SAT);
      }
      if (round % z3_every == 0) {
        const std::string what = e.t + "  under  " + g.assignment();
        to_z3(wrong, "unsat", what);
        to_z3(right, "sat", what);
      }
    }
  }
  ASSERT_FALSE(expected.empty());
  const std::vector<std::string> answers = smt_test::run_solver_lines("z3", script);
  ASSERT_GE(answers.size(), expected.size()) << script;
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(answers[k], expected[k]) << cases[k];
}

namespace {

TEST_F(ZoltEncRandomTest, WordsThroughTheirBitsAgreeWithSolverZ3AndCoreFolding) {
  setup(kRandomModel, true, false);
  run(false, 60, 2);
}

TEST_F(ZoltEncRandomTest, NativeWordsAgreeWithZ3AndCoreFolding) {
  setup(kRandomModel, true, true);
  run(true, 30, 1);
}

}  // namespace
