// Formulas of theories that this configuration switches off (products with
// the non-linear solver off): a check answers unknown and names the theory, through the flat interface and scripts read
// by the SMT-LIB readers alike, whether the formula is satisfiable or not (z3 says which, where it can). Bit-vector
// (eager and lazy), floating-point, non-linear and transcendental problems that the solvers answer now once stood here:
// they keep their place with the answers now given.

#include "smt/api/zoltrix.h"
#include "zoltrix_test_util.h"
#include "../solver_process.h"

#include <cstdio>
#include <string>

using namespace zolt::testutil;

namespace {

struct UnbuiltCase {
  const char* script;
  const char* theory;  // in the message
  const char* truth;   // z3's answer, or null when z3 is not asked
};

// Non-linear problems, unknown with the non-linear solver off.
const UnbuiltCase kNonLinearCases[] = {
    {"(declare-const x Real)(declare-const y Real)(assert (= (* x y) 2.0))", "non-linear arithmetic", "sat"},
    {"(declare-const x Real)(assert (< (* x x) 0.0))", "non-linear arithmetic", "unsat"},
    {"(declare-const i Int)(declare-const j Int)(assert (and (> i 1) (> j 1) (= (* i j) 7)))", "non-linear arithmetic",
     "unsat"},
};

// Bit-vector and floating-point problems the eager solvers answer, and
// non-linear ones that the non-linear solver answers: z3's answer is the
// one expected.
const UnbuiltCase kBitVectorCases[] = {
    {"(declare-const a (_ BitVec 8))(assert (bvult a #x10))", "bit-vector", "sat"},
    {"(declare-const a (_ BitVec 8))(declare-const b (_ BitVec 8))"
     "(assert (and (bvult a b) (bvult b (bvadd a #x01))))",
     "bit-vector", "unsat"},
    // No bit-vector operator, only three distinct values of a 1-bit sort.
    {"(declare-const u (_ BitVec 1))(declare-const v (_ BitVec 1))(declare-const w (_ BitVec 1))"
     "(assert (distinct u v w))",
     "bit-vector", "unsat"},
    kNonLinearCases[0],
    kNonLinearCases[1],
    {"(declare-const f Float32)(assert (fp.isNaN f))", "floating-point", "sat"},
    {"(declare-const f Float32)(assert (and (fp.isNaN f) (fp.eq f f)))", "floating-point", "unsat"},
};

// Transcendental problems the non-linear solver answers (z3 reads no sine).
const UnbuiltCase kTranscendentalCases[] = {
    {"(declare-const x Real)(assert (< (exp x) 0.0))", "transcendental", "unsat"},
    {"(declare-const x Real)(assert (and (> (sin x) 0.5) (< 0.0 x) (< x 2.0)))", "transcendental", "sat"},
};

class ZoltUnbuiltTheoryTest : public ZoltEnvTest {
 protected:
  zolt_term read(const std::string& script) {
    zolt_term t = zolt_from_smtlib2(env, script.c_str());
    EXPECT_FALSE(ZOLT_ERROR_TERM(t)) << last_error();
    return t;
  }
};

TEST_F(ZoltUnbuiltTheoryTest, ChecksOnceUnknownAreAnsweredAsZ3Answers) {
  // z3 confirms that each case is as satisfiable as it says.
  std::string batch;
  std::string truths;
  for (const UnbuiltCase& c : kBitVectorCases) {
    batch += "(push 1)" + std::string(c.script) + "(check-sat)(pop 1)\n";
    truths += std::string(c.truth) + "\n";
  }
  if (access("/usr/bin/z3", X_OK) == 0) {
    EXPECT_EQ(smt_test::run_solver_text("z3", batch), truths);
  }
  for (const UnbuiltCase& c : kBitVectorCases) {
    SCOPED_TRACE(c.script);
    zolt_push_backtrack_point(env);
    ASSERT_EQ(zolt_assert_formula(env, read(c.script)), 0) << last_error();
    EXPECT_EQ(zolt_solve(env), std::string(c.truth) == "sat" ? ZOLT_SAT : ZOLT_UNSAT) << last_error();
    ASSERT_EQ(zolt_pop_backtrack_point(env), 0) << last_error();
  }
  for (const UnbuiltCase& c : kTranscendentalCases) {
    SCOPED_TRACE(c.script);
    zolt_push_backtrack_point(env);
    ASSERT_EQ(zolt_assert_formula(env, read(c.script)), 0) << last_error();
    EXPECT_EQ(zolt_solve(env), std::string(c.truth) == "sat" ? ZOLT_SAT : ZOLT_UNSAT) << last_error();
    ASSERT_EQ(zolt_pop_backtrack_point(env), 0) << last_error();
  }
  // Unbounded integer factors: the lemmas may run out, but the answer is
  // never the opposite of z3's.
  zolt_push_backtrack_point(env);
  ASSERT_EQ(zolt_assert_formula(env, read(kNonLinearCases[2].script)), 0) << last_error();
  EXPECT_NE(zolt_solve(env), ZOLT_SAT) << last_error();
  ASSERT_EQ(zolt_pop_backtrack_point(env), 0) << last_error();
}

// With theory.bv.eager off the lazy bit-vector solver answers: the problems
// once unknown there keep their place with the answers now given.
class ZoltLazyBvTest : public ZoltUnbuiltTheoryTest {
 protected:
  void SetUp() override {
    zolt_config cfg = zolt_create_config();
    ASSERT_EQ(zolt_set_option(cfg, "theory.bv.eager", "false"), 0);
    env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  }
};

// With theory.na.enabled off no solver takes products: their problems get
// no answer and the message names the theory.
TEST(ZoltNaOffTest, NonLinearProblemsAreUnknown) {
  zolt_config cfg = zolt_create_config();
  ASSERT_EQ(zolt_set_option(cfg, "theory.na.enabled", "false"), 0);
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  for (const UnbuiltCase& c : kNonLinearCases) {
    SCOPED_TRACE(c.script);
    zolt_push_backtrack_point(env);
    zolt_term t = zolt_from_smtlib2(env, c.script);
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(env);
    ASSERT_EQ(zolt_assert_formula(env, t), 0);
    EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
    const std::string msg = zolt_last_error_message(env);
    EXPECT_NE(msg.find(c.theory), std::string::npos) << msg;
    zolt_pop_backtrack_point(env);
  }
  zolt_destroy_env(env);
}

// A theory switched off by its key (or Boolean arguments, which the solver
// does not take) makes a check unknown with a message that names the key,
// ends with the refused term, and drops the model of an earlier check.
TEST(ZoltSwitchedOffTest, RefusalNamesTheKeyAndDropsTheModel) {
  struct Case {
    const char* key;
    const char* value;
    const char* script;
    const char* reason;
  };
  const Case cases[] = {
      {"theory.bv.enabled", "false",
       "(declare-const x (_ BitVec 8))(declare-const y (_ BitVec 8))(declare-const z (_ BitVec 8))"
       "(assert (= (bvadd x y) z))",
       "the bit-vector theory is switched off (theory.bv.enabled)"},
      {"theory.fp.enabled", "false", "(declare-const f Float32)(assert (fp.isNaN f))",
       "the floating-point theory is switched off (theory.fp.enabled)"},
      {"theory.na.enabled", "false", "(declare-const x Real)(declare-const y Real)(assert (= (* x y) 2.0))",
       "the non-linear arithmetic theory is switched off (theory.na.enabled)"},
      {"theory.na.nta_enabled", "false", "(declare-const x Real)(assert (= (exp x) 2.0))",
       "transcendental functions are switched off (theory.na.nta_enabled)"},
      {"allow_bool_function_args", "true", "(declare-fun g (Bool) Int)(declare-const p Bool)(assert (= (g p) 1))",
       "Boolean arguments of functions and arrays are not supported by the solver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    zolt_config cfg = zolt_create_config();
    ASSERT_EQ(zolt_set_option(cfg, c.key, c.value), 0);
    ASSERT_EQ(zolt_set_option(cfg, "model_generation", "true"), 0);
    zolt_env env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    ASSERT_FALSE(ZOLT_ERROR_ENV(env));
    zolt_term q = zolt_from_smtlib2(env, "(declare-const q Bool)(assert q)");
    ASSERT_EQ(zolt_assert_formula(env, q), 0);
    ASSERT_EQ(zolt_solve(env), ZOLT_SAT) << zolt_last_error_message(env);
    ASSERT_FALSE(ZOLT_ERROR_TERM(zolt_get_model_value(env, q)));
    zolt_term t = zolt_from_smtlib2(env, c.script);
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(env);
    ASSERT_EQ(zolt_assert_formula(env, t), 0);
    EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
    const std::string msg = zolt_last_error_message(env);
    EXPECT_EQ(msg.rfind(std::string(c.reason) + ", the answer is unknown (term: ", 0), 0u) << msg;
    EXPECT_EQ(msg.back(), ')') << msg;
    EXPECT_EQ(msg.find("yet"), std::string::npos) << msg;
    EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_get_model_value(env, q)));
    zolt_destroy_env(env);
  }
}

// The check remembers the terms it passed, never a term above a refused one:
// after a refusal, a formula made of the refused formula's parts is refused
// again, and one made of parts that passed is answered.
TEST(ZoltSwitchedOffTest, PartsOfARefusedFormulaAreRefusedAgain) {
  zolt_config cfg = zolt_create_config();
  ASSERT_EQ(zolt_set_option(cfg, "theory.bv.enabled", "false"), 0);
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  const char* decls =
      "(declare-const r Bool)(declare-const s Bool)(declare-const x (_ BitVec 8))(declare-const y (_ BitVec 8))";
  auto read = [&](const std::string& assertion) {
    zolt_term t = zolt_from_smtlib2(env, (decls + assertion).c_str());
    EXPECT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(env);
    return t;
  };
  const std::string inner = "(and s (= (bvadd x y) x))";
  for (const std::string& assertion :
       {"(assert (or r " + inner + "))", "(assert " + inner + ")", "(assert (or s " + inner + "))"}) {
    SCOPED_TRACE(assertion);
    zolt_push_backtrack_point(env);
    ASSERT_EQ(zolt_assert_formula(env, read(assertion)), 0);
    EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
    EXPECT_NE(std::string(zolt_last_error_message(env)).find("theory.bv.enabled"), std::string::npos);
    zolt_pop_backtrack_point(env);
  }
  ASSERT_EQ(zolt_assert_formula(env, read("(assert (and (or r s) s))")), 0);
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT) << zolt_last_error_message(env);
  zolt_destroy_env(env);
}

TEST_F(ZoltLazyBvTest, AnAssumptionOfTheLazyTheoryIsAnswered) {
  zolt_term t = read("(declare-const a (_ BitVec 4))(declare-const p Bool)(assert (= p (bvult a #x3)))");
  ASSERT_EQ(zolt_assert_formula(env, read("(declare-const q Bool)(assert q)")), 0) << last_error();
  zolt_term atom = zolt_from_string(env, "(bvult a #x3)");
  ASSERT_FALSE(ZOLT_ERROR_TERM(atom)) << last_error();
  EXPECT_EQ(zolt_solve_with_assumptions(env, &atom, 1), ZOLT_SAT) << last_error();
  ASSERT_EQ(zolt_assert_formula(env, t), 0) << last_error();
  ASSERT_EQ(zolt_assert_formula(env, read("(assert (bvugt a #x5))")), 0) << last_error();
  zolt_term p = zolt_from_string(env, "p");
  EXPECT_EQ(zolt_solve_with_assumptions(env, &p, 1), ZOLT_UNSAT) << last_error();
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT) << last_error();
}

// Read from files, the same problems are answered by the lazy choice and
// by the eager solver of the default configuration.
void solve_bit_vector_files(zolt_env env) {
  struct File {
    const char* script;
    zolt_result answer;
  };
  for (const File& file : {File{"(set-logic QF_BV)(declare-const a (_ BitVec 8))\n"
                                "(assert (= (bvmul a #x02) #x01))\n(check-sat)\n(exit)\n",
                                ZOLT_UNSAT},
                           File{"(set-logic QF_BV)(declare-const a (_ BitVec 8))\n"
                                "(assert (bvuge a (bvmul a a)))\n(check-sat)\n",
                                ZOLT_SAT}}) {
    SCOPED_TRACE(file.script);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs(file.script, f);
    std::rewind(f);
    zolt_term t = zolt_from_smtlib2_file(env, f);
    std::fclose(f);
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(env);
    zolt_push_backtrack_point(env);
    ASSERT_EQ(zolt_assert_formula(env, t), 0);
    EXPECT_EQ(zolt_solve(env), file.answer) << zolt_last_error_message(env);
    zolt_pop_backtrack_point(env);
  }
}

TEST_F(ZoltLazyBvTest, BitVectorFileReadAndSolvedIsAnswered) { solve_bit_vector_files(env); }

TEST_F(ZoltUnbuiltTheoryTest, BitVectorFileReadAndSolvedIsAnswered) { solve_bit_vector_files(env); }

TEST_F(ZoltLazyBvTest, SmtLib1BitVectorBenchmarkIsAnswered) {
  zolt_term t = zolt_from_smtlib1(env,
                                  "(benchmark b :logic QF_BV :extrafuns ((a BitVec[4]))\n"
                                  ":formula (bvult a bv3[4]))");
  ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << last_error();
  ASSERT_EQ(zolt_assert_formula(env, t), 0);
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT) << last_error();
}

TEST_F(ZoltUnbuiltTheoryTest, LinearProductsByConstantsStillGetAnswers) {
  ASSERT_EQ(zolt_assert_formula(env, read("(declare-const x Real)(declare-const y Int)"
                                          "(assert (and (= (* 2.0 x) 3.0) (= (* y 3) 6) (= (/ x 2.0) 0.75)))")),
            0);
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT) << last_error();
  ASSERT_EQ(zolt_assert_formula(env, read("(assert (< (* x 2.0) 3.0))")), 0);
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT) << last_error();
}

}  // namespace
