// Floating-point problems through the flat interface with the eager solver
// in the floating-point slot: answers and model values, term if-then-else
// (removed by the preprocessing before the encoder meets it), conversions
// where floats and bit-vectors share bits, and the refusals: a term that
// crosses the two theories without the FP/BV combination, and proof
// generation. z3 confirms the expected answers where it is installed.

#include "smt/api/environment.h"
#include "smt/api/zoltrix.h"
#include "smt/solver_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Drives the solver through its flat C interface with SMT-LIB text: each test asserts scripts into
// one environment, solves, then checks the answer, model values as printed terms, or the error
// message. The fixture owns that environment, built with model generation on, and a test that
// needs other options rebuilds it before asserting anything. Scripts add up in the environment, so
// a test that wants to drop one wraps it in push and pop. Tables of scripts with expected answers
// run one by one and are then put to z3 in a single batch where its binary exists. Refusals are
// checked through an error result and its text.
class FpFlatTest : public ::testing::Test {
 protected:
  void SetUp() override { make({}); }
  void TearDown() override { zolt_destroy_env(env); }

  // Replaces the current environment, along with its assertions, by one built from these options.
  // They must be set before zolt_create_env, which takes the finished configuration; the
  // configuration is destroyed right after.
  void make(const std::vector<std::pair<const char*, const char*>>& options) {
    if (env.impl) {
      zolt_destroy_env(env);
    }
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "model_generation", "true");
    for (const auto& o : options) {
      ASSERT_EQ(zolt_set_option(cfg, o.first, o.second), 0) << o.first;
    }
    env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  }
  // Declarations outlive the script that makes them: a later script may use x undeclared or
  // declare it again and means the same x. The helper returns void because gtest's ASSERT macros
  // need that.
  void assert_text(const std::string& script) {
    zolt_term t = zolt_from_smtlib2(env, script.c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(env);
    ASSERT_EQ(zolt_assert_formula(env, t), 0) << zolt_last_error_message(env);
  }
  // Failure comes back as text instead of a fatal assertion, which a function returning a string
  // cannot use; the caller's comparison then fails and prints the message.
  std::string value(const char* term) {
    zolt_term v = zolt_get_model_value(env, zolt_from_string(env, term));
    if (ZOLT_ERROR_TERM(v)) {
      return std::string("error: ") + zolt_last_error_message(env);
    }
    // The caller owns the returned string, so it is copied before zolt_free releases it.
    char* s = zolt_to_smtlib2_term(env, v);
    std::string out = s ? s : "";
    zolt_free(s);
    return out;
  }
  // Each script answered in turn, and by z3 where it is installed.
  void expect_answers(const std::vector<std::pair<std::string, zolt_result>>& cases) {
    std::string batch, truths;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.first);
      // Each script gets a level of its own, so its assertions cannot decide the next answer. The
      // batch for z3 repeats this with push 1 and pop 1.
      zolt_push_backtrack_point(env);
      assert_text(c.first);
      EXPECT_EQ(zolt_solve(env), c.second) << zolt_last_error_message(env);
      ASSERT_EQ(zolt_pop_backtrack_point(env), 0);
      batch += "(push 1)" + c.first + "(check-sat)(pop 1)\n";
      // These are the expected answers, not the solver's, so z3 checks the table itself. A SAT
      // case followed by an UNSAT one gives "sat", "unsat" on two lines, the order in which z3
      // prints them. Anything but ZOLT_SAT is written as unsat, so a table may hold only those two
      // results.
      truths += std::string(c.second == ZOLT_SAT ? "sat" : "unsat") + "\n";
    }
    if (access("/usr/bin/z3", X_OK) == 0) {
      EXPECT_EQ(smt_test::run_solver_text("z3", batch), truths);
    }
  }

  // Value-initialised, so impl is null and the first make() has nothing to destroy.
  zolt_env env{};
};

TEST_F(FpFlatTest, TwiceXIsTwoOnlyForXOne) {
  // Exponent bits 10000000 are 128, less the bias 127 gives 2^1, so the constant is 2.0. Doubling
  // 1.0 is exact, hence the model value has exponent bits 01111111, which is 1.0.
  assert_text(
      "(declare-const x Float32)"
      "(assert (fp.eq (fp.add RNE x x) (fp #b0 #b10000000 #b00000000000000000000000)))");
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT) << zolt_last_error_message(env);
  EXPECT_EQ(value("x"), "(fp #b0 #b01111111 #b00000000000000000000000)");
  // The first assertion still holds and leaves only x = 1.0, so asking for x below 1.0 must turn
  // the answer to UNSAT.
  assert_text("(declare-const x Float32)(assert (fp.lt x (fp #b0 #b01111111 #b00000000000000000000000)))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT) << zolt_last_error_message(env);
}

// Cases of floating-point atoms alone, for every floating-point solver.
std::vector<std::pair<std::string, zolt_result>> fp_only_cases(const std::string& decls) {
  // The declarations passed in must cover x, y, c and r. Products commute under one rounding mode,
  // but NaN has to be excluded, as fp.eq is false on it. In the last two cases the gap above 1.0
  // in format (5, 11) is 2^-10, about 0.00098; adding 0.0001 stays below half of it, so only
  // rounding up exceeds 1.0: SAT with r free, UNSAT with r = RTZ.
  return {
      // Term if-then-else of floats.
      {decls + "(assert (fp.isNaN (ite c x y)))(assert (not (fp.isNaN x)))(assert (not (fp.isNaN y)))", ZOLT_UNSAT},
      {decls + "(assert (fp.eq (ite c x y) ((_ to_fp 8 24) RNE 1.0)))(assert (fp.isNegative x))", ZOLT_SAT},
      {decls + "(assert (= (ite c x y) ((_ to_fp 8 24) RNE 1.0)))(assert (fp.isNegative x))"
               "(assert (fp.isNegative y))",
       ZOLT_UNSAT},
      // Rounding modes as variables.
      {decls + "(declare-const p (_ FloatingPoint 3 4))(declare-const q (_ FloatingPoint 3 4))"
               "(assert (not (fp.eq (fp.mul r p q) (fp.mul r q p))))(assert (not (fp.isNaN (fp.mul r p q))))",
       ZOLT_UNSAT},
      {decls + "(assert (fp.gt (fp.add r ((_ to_fp 5 11) RNE 1.0) ((_ to_fp 5 11) RNE 0.0001))"
               " ((_ to_fp 5 11) RNE 1.0)))",
       ZOLT_SAT},
      {decls + "(assert (= r RTZ))(assert (fp.gt (fp.add r ((_ to_fp 5 11) RNE 1.0) ((_ to_fp 5 11) RNE 0.0001))"
               " ((_ to_fp 5 11) RNE 1.0)))",
       ZOLT_UNSAT},
  };
}

TEST_F(FpFlatTest, AnswersOfTheSolverAgreeWithZ3) {
  const std::string decls =
      "(declare-const x Float32)(declare-const y Float32)(declare-const c Bool)"
      "(declare-const h (_ FloatingPoint 5 11))(declare-const r RoundingMode)(declare-const b (_ BitVec 8))"
      "(declare-const w (_ BitVec 32))";
  std::vector<std::pair<std::string, zolt_result>> cases = fp_only_cases(decls);
  // The expected answers follow from rounding and layout: 2.5 ties to the even 2, and -2.5 rounded
  // down is -3, or #xfd in 8 bits. The bit-vector b converts as a signed number, so a negative b
  // cannot give x above 100. The top bit of w is the sign of x. Values below 10000 lie within the
  // range of (5, 11), whose largest is 65504, so h cannot become infinite.
  cases.insert(
      cases.end(),
      {
          // Conversions sharing bits with bit-vectors.
          {decls + "(assert (= ((_ fp.to_sbv 8) RNE ((_ to_fp 8 24) RNE 2.5)) #x02))", ZOLT_SAT},
          {decls + "(assert (= ((_ fp.to_sbv 8) RTN ((_ to_fp 8 24) RNE (- 2.5))) #xfd))", ZOLT_SAT},
          {decls + "(assert (fp.eq x ((_ to_fp 8 24) RNE 2.5)))(assert (not (= ((_ fp.to_sbv 8) RNE x) #x02)))",
           ZOLT_UNSAT},
          {decls + "(assert (= ((_ to_fp 8 24) RNE b) x))(assert (fp.gt x ((_ to_fp 8 24) RNE 100.0)))"
                   "(assert (bvslt b #x00))",
           ZOLT_UNSAT},
          {decls + "(assert (= ((_ to_fp 8 24) w) x))(assert (= (bvand w #x80000000) #x00000000))(assert "
                   "(fp.isNegative x))",
           ZOLT_UNSAT},
          {decls +
               "(assert (= ((_ to_fp 5 11) RNE x) h))(assert (fp.isInfinite h))(assert (fp.lt x ((_ to_fp 8 24) RNE "
               "10000.0)))"
               "(assert (fp.isPositive x))",
           ZOLT_UNSAT},
      });
  expect_answers(cases);
}

TEST_F(FpFlatTest, TheLazySolverOfMode0AnswersAlike) {
  // Both options are needed: mode 0 with the combination left on makes creation fail.
  make({{"theory.fp.mode", "0"}, {"theory.fp.bv_combination_enabled", "false"}});
  zolt_push_backtrack_point(env);
  assert_text(
      "(declare-const x Float32)"
      "(assert (fp.eq (fp.add RNE x x) (fp #b0 #b10000000 #b00000000000000000000000)))");
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT) << zolt_last_error_message(env);
  EXPECT_EQ(value("x"), "(fp #b0 #b01111111 #b00000000000000000000000)");
  zolt_push_backtrack_point(env);
  // With x fixed at 1.0, adding the smallest subnormal, 2^-149, lands far below the middle of the
  // gap to the next float. Every mode but RTP rounds back to 1.0, so x cannot be less than the
  // sum.
  assert_text(
      "(declare-const r RoundingMode)(assert (fp.lt x (fp.add r x (fp #b0 #b00000000 #b00000000000000000000001))))"
      "(assert (not (= r RTP)))");
  ASSERT_EQ(zolt_solve(env), ZOLT_UNSAT) << zolt_last_error_message(env);
  ASSERT_EQ(zolt_pop_backtrack_point(env), 0);
  // Popping the inner level must take the contradiction with it and leave the first assertion
  // satisfiable.
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT) << zolt_last_error_message(env);
  ASSERT_EQ(zolt_pop_backtrack_point(env), 0);
  expect_answers(
      fp_only_cases("(declare-const x Float32)(declare-const y Float32)(declare-const c Bool)"
                    "(declare-const h (_ FloatingPoint 5 11))(declare-const r RoundingMode)"));
  // A bit-vector term would need the combination this solver lacks.
  assert_text("(declare-const b (_ BitVec 32))(assert (fp.isNaN ((_ to_fp 8 24) b)))");
  // The assertion itself is accepted; the refusal appears on solving, as UNKNOWN with a message
  // that names the shared term.
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_NE(std::string(zolt_last_error_message(env)).find("cannot share the bit-vector term b"), std::string::npos)
      << zolt_last_error_message(env);
}

// The flat interface keeps no message of a failed creation: the
// environment's own constructor shows it.
TEST(FpLazyFlatTest, Mode0RefusesTheCombination) {
  zolt::Configuration cfg;
  cfg.theory.fp.mode = 0;
  try {
    zolt::Environment env(&cfg, true);
    ADD_FAILURE() << "created";
  } catch (const zolt::Exception& e) {
    EXPECT_STREQ(e.what(), "Lazy FPBV solver doesn't support FP<->BV combination");
  }
  zolt_config flat = zolt_create_config();
  // Setting the option succeeds; the conflict shows only when the environment is created.
  ASSERT_EQ(zolt_set_option(flat, "theory.fp.mode", "0"), 0);
  zolt_env env = zolt_create_env(flat);
  zolt_destroy_config(flat);
  EXPECT_TRUE(ZOLT_ERROR_ENV(env));
}

TEST_F(FpFlatTest, ModelValuesOfConversionsAndRoundingModes) {
  assert_text(
      "(declare-const x Float32)(declare-const r RoundingMode)(declare-const b (_ BitVec 8))"
      "(assert (fp.eq x ((_ to_fp 8 24) RNE (- 2.5))))(assert (= b ((_ fp.to_sbv 8) r x)))(assert (= b #xfd))");
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT) << zolt_last_error_message(env);
  // -2.5 becomes -3, which is 253 in 8 bits, only when rounded down; RNE, RTZ and RTP all give -2.
  // The value of b therefore forces r.
  EXPECT_EQ(value("r"), "RTN");
  EXPECT_EQ(value("b"), "(_ bv253 8)");
}

// An assertion solved by top-level propagation alone (b := the ite) still
// gets a model in which b is the value of the ite at the reported x and r.
TEST_F(FpFlatTest, APropagatedDefinitionAgreesWithTheReportedModel) {
  // r and x occur nowhere else: the store chooses them, and a rounding mode
  // must be chosen as one of the four, else the conversion has no value.
  const std::string def = "(ite (fp.leq x ((_ to_fp 5 11) RTZ 63.0)) ((_ fp.to_sbv 7) r x) #b0000000)";
  assert_text(
      "(declare-const x (_ FloatingPoint 5 11))(declare-const r RoundingMode)(declare-const b (_ BitVec 7))"
      "(assert (= b " +
      def + "))");
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT) << zolt_last_error_message(env);
  const std::string x = value("x"), r = value("r"), b = value("b");
  EXPECT_EQ(b, "(_ bv0 7)") << "x = " << x << ", r = " << r;
  std::string at = def;
  // Substitutes the model values as text. The names carry their neighbouring space or bracket so
  // that letters inside words such as fp.leq stay untouched, and each replacement puts those
  // characters back. In "r x)" the pattern " r " takes the space before x, and its return lets "
  // x)" match afterwards.
  for (const auto& [name, v] :
       {std::pair<std::string, std::string>{" r ", " " + r + " "}, {" x ", " " + x + " "}, {" x)", " " + x + ")"}}) {
    // The search resumes behind the inserted value, so that text is not scanned again.
    for (std::size_t k = at.find(name); k != std::string::npos; k = at.find(name, k + v.size())) {
      at.replace(k, name.size(), v);
    }
  }
  // The definition at the reported values gives the reported b.
  zolt_push_backtrack_point(env);
  // With x and r replaced, the negated equation holds constants only. The definition alone was
  // satisfiable, so UNSAT means that the two sides are equal.
  assert_text("(assert (not (= " + b + " " + at + ")))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT) << at;
  ASSERT_EQ(zolt_pop_backtrack_point(env), 0);
}

TEST_F(FpFlatTest, TermsCrossingTheTheoriesNeedTheCombination) {
  make({{"theory.fp.bv_combination_enabled", "false"}});
  assert_text("(declare-const x Float32)(assert (= ((_ fp.to_sbv 8) RNE x) #x02))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_NE(std::string(zolt_last_error_message(env)).find("cannot share the floating-point term x"), std::string::npos)
      << zolt_last_error_message(env);
  // A fresh environment is needed here: the refused assertion would otherwise remain and could
  // supply the message.
  make({{"theory.fp.bv_combination_enabled", "false"}});
  assert_text("(declare-const b (_ BitVec 32))(assert (fp.isNaN ((_ to_fp 8 24) b)))");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_NE(std::string(zolt_last_error_message(env)).find("cannot share the bit-vector term b"), std::string::npos)
      << zolt_last_error_message(env);
}

TEST_F(FpFlatTest, ProofGenerationIsRefused) {
  make({{"unsat_core_generation", "1"}});
  assert_text("(declare-const x Float32)(assert (fp.isNaN x))");
  // The formula is plainly satisfiable, so UNKNOWN comes from the refusal, which the option
  // triggers on solving and not on creation.
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_NE(std::string(zolt_last_error_message(env)).find("eager fp solver does not support proof generation"),
            std::string::npos)
      << zolt_last_error_message(env);
}

}  // namespace
