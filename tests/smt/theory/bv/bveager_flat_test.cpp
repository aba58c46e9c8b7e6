// Bit-vector problems through the flat interface with the eager solver in
// the bit-vector slot: answers and model values where no solver owned the
// atoms before, assertions under backtrack points that retract what was
// blasted, and the refusal of a term no bit-blaster encodes.

#include "smt/api/zoltrix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BvFlatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "model_generation", "true");
    env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  }
  void TearDown() override { zolt_destroy_env(env); }

  void assert_text(const std::string& script) {
    zolt_term t = zolt_from_smtlib2(env, script.c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(env);
    ASSERT_EQ(zolt_assert_formula(env, t), 0) << zolt_last_error_message(env);
  }
  std::string value(const char* term) {
    zolt_term v = zolt_get_model_value(env, zolt_from_string(env, term));
    if (ZOLT_ERROR_TERM(v)) {
      return std::string("error: ") + zolt_last_error_message(env);
    }
    char* s = zolt_term_repr(v);
    std::string out = s ? s : "";
    zolt_free(s);
    return out;
  }

  zolt_env env{};
};

TEST_F(BvFlatTest, ASquareIsNeverTwo) {
  assert_text("(declare-const x (_ BitVec 8))(assert (= (bvmul x x) #x02))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT) << zolt_last_error_message(env);
}

TEST_F(BvFlatTest, BacktrackPointsRetractWhatWasBlasted) {
  assert_text("(declare-const x (_ BitVec 8))(declare-const y (_ BitVec 8))(assert (bvult x y))");
  zolt_push_backtrack_point(env);
  assert_text("(assert (= (bvadd x #x01) #x00))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT);
  ASSERT_EQ(zolt_pop_backtrack_point(env), 0);
  zolt_push_backtrack_point(env);
  assert_text("(assert (and (= (bvmul x #x03) #x0f) (= y (bvadd x x))))");
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT) << zolt_last_error_message(env);
  EXPECT_EQ(value("x"), "5_8");
  EXPECT_EQ(value("y"), "10_8");
  // A term that was never blasted takes the value of its parts.
  EXPECT_EQ(value("(bvsub y x)"), "5_8");
  ASSERT_EQ(zolt_pop_backtrack_point(env), 0);
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT);
}

TEST_F(BvFlatTest, AnInterfaceTermIsValuedByItsCircuitInEveryMode) {
  // u = 1 rem y with y = 0 (found by the search, not by preprocessing) is
  // 1, so f(u) and f(1) are equal. The simplifier folds no remainder by
  // zero: read from its arguments, u had no value, the solvers never
  // compared u with 1, and the check said sat.
  for (const char* mode : {"0", "1", "2"}) {
    SCOPED_TRACE(mode);
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "theory.bv.bit_blast_mode", mode);
    zolt_env e = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    zolt_term t = zolt_from_smtlib2(e,
                                    "(declare-const y (_ BitVec 3))(declare-fun f ((_ BitVec 3)) (_ BitVec 3))"
                                    "(assert (and (or (= y #b000) (= y #b110)) (bvult y #b010)"
                                    "  (distinct (f (bvurem #b001 y)) (f #b001))))");
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(e);
    ASSERT_EQ(zolt_assert_formula(e, t), 0);
    EXPECT_EQ(zolt_solve(e), ZOLT_UNSAT) << zolt_last_error_message(e);
    zolt_destroy_env(e);
  }
}

TEST_F(BvFlatTest, AnIntegerConversionInsideAnAtomIsRefused) {
  // The constraint encoder keeps int2bv in place (it takes encoded terms
  // away only for interpolation), so the atom reaches the solver: free bits
  // in its place would cut it off from m, and the check answers unknown
  // with the solver's message instead. One that folds away is answered.
  zolt_push_backtrack_point(env);
  assert_text("(declare-const n Int)(assert (and (= n 300) (= ((_ to_bv 8) n) #x03)))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT) << zolt_last_error_message(env);
  ASSERT_EQ(zolt_pop_backtrack_point(env), 0);
  assert_text("(declare-const m Int)(assert (= ((_ to_bv 8) m) #x03))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_NE(std::string(zolt_last_error_message(env)).find("the bit-vector solver does not support the term"),
            std::string::npos)
      << zolt_last_error_message(env);
}

}  // namespace
