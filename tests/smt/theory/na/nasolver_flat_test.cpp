// The non-linear solver through the flat interface: answers of small
// QF_NRA and QF_NIA problems, unknowns with their reason, model values and
// the instance staying usable after an unknown.

#include "smt/api/zoltrix.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NaFlat : public ::testing::Test {
  void SetUp() override { make({}); }
  void TearDown() override { zolt_destroy_env(env); }
  void make(const std::vector<std::pair<const char*, const char*>>& opts) {
    if (env.impl) {
      zolt_destroy_env(env);
    }
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "model_generation", "true");
    for (auto& o : opts) {
      ASSERT_EQ(zolt_set_option(cfg, o.first, o.second), 0) << o.first;
    }
    env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  }
  zolt_result solve(const std::string& script) {
    zolt_term t = zolt_from_smtlib2(env, script.c_str());
    EXPECT_FALSE(ZOLT_ERROR_TERM(t)) << zolt_last_error_message(env);
    EXPECT_EQ(zolt_assert_formula(env, t), 0) << zolt_last_error_message(env);
    return zolt_solve(env);
  }
  std::string error() const { return zolt_last_error_message(env); }
  zolt_env env{};
};

// Answers that once were wrong (sat) or refused, with z3's verdicts.
TEST_F(NaFlat, ProductsAreDecided) {
  struct Case {
    const char* script;
    zolt_result want;
  };
  const Case cases[] = {
      {"(declare-const x Real)(declare-const y Real)(assert (and (> (* x y) 0.0) (> x 0.0) (< y 0.0)))", ZOLT_UNSAT},
      {"(declare-const x Real)(assert (< (* x x) 0.0))", ZOLT_UNSAT},
      {"(declare-const x Real)(declare-const y Real)(assert (and (= (* x y) 6.0) (= x 2.0)))", ZOLT_SAT},
      {"(declare-const i Int)(declare-const j Int)(assert (and (= (* i j) 12) (> i 2) (> j 2)))", ZOLT_SAT},
      // Refuted by bound and tangent lemmas only.
      {"(declare-const x Real)(declare-const y Real)"
       "(assert (and (>= (* x y) 1.0) (<= 0.0 x) (<= x 0.5) (<= 0.0 y) (<= y 1.5)))",
       ZOLT_UNSAT},
      {"(declare-const x Real)(declare-const y Real)(assert (and (> (* x x) 5.0) (< x 2.0) (> x 0.0)))", ZOLT_UNSAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    zolt_push_backtrack_point(env);
    EXPECT_EQ(solve(c.script), c.want) << error();
    if (c.want == ZOLT_SAT) {
      zolt_model m = zolt_get_model(env);
      ASSERT_FALSE(ZOLT_ERROR_MODEL(m)) << error();
      zolt_destroy_model(m);
    }
    zolt_pop_backtrack_point(env);
  }
}

// With no lemma left and no nested model the check answers unknown with its
// reason, never sat, and the instance goes on answering.
TEST_F(NaFlat, NoNewLemmaIsUnknownAndTheInstanceStaysUsable) {
  make({{"model_generation", "true"}, {"theory.na.tangent_lemmas_enabled", "false"}});
  zolt_push_backtrack_point(env);
  EXPECT_EQ(solve("(declare-const x Real)(assert (= (* x x) 2.0))"), ZOLT_UNKNOWN);
  EXPECT_EQ(error(), "unknown (no new lemma discovered)");
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  ASSERT_EQ(zolt_pop_backtrack_point(env), 0) << error();
  EXPECT_EQ(solve("(declare-const y Real)(assert (and (> (* y y) 4.0) (< y 0.0)))"), ZOLT_SAT) << error();
  EXPECT_EQ(solve("(assert (> y 0.0))"), ZOLT_UNSAT) << error();
}

// exp, sin and pi through the flat interface: decided where lemmas or the
// sat check settle them; a model value is refused, never made up.
TEST_F(NaFlat, TranscendentalProblemsAreDecided) {
  struct Case {
    const char* script;
    zolt_result want;
  };
  const Case cases[] = {
      {"(declare-const x Real)(assert (<= (exp x) 0.0))", ZOLT_UNSAT},
      {"(declare-const x Real)(assert (< (exp x) (+ 1.0 x)))", ZOLT_UNSAT},
      {"(declare-const x Real)(assert (> (sin x) 1.0))", ZOLT_UNSAT},
      {"(declare-const x Real)(assert (and (> (exp x) 3.0) (< x 1.0)))", ZOLT_UNSAT},
      {"(declare-const x Real)(assert (and (> (sin x) 0.5) (< x 2.0) (> x 1.0)))", ZOLT_SAT},
      {"(declare-const x Real)(assert (and (> (exp x) 2.0) (< x 1.0)))", ZOLT_SAT},
      // Far from 0: the sat check bounds sin at the argument itself.
      {"(declare-const x Real)(assert (and (> (sin x) 0.5) (> x 100.0) (< x 102.0)))", ZOLT_SAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    zolt_push_backtrack_point(env);
    EXPECT_EQ(solve(c.script), c.want) << error();
    if (c.want == ZOLT_SAT) {
      zolt_term v = zolt_get_model_value(env, zolt_from_string(env, "x"));
      EXPECT_TRUE(ZOLT_ERROR_TERM(v));
      EXPECT_EQ(error(), "unimplemented: model generation with transcendental functions");
    }
    zolt_pop_backtrack_point(env);
  }
}

// An irrational point gains a new tangent at every model, and the
// termination test stops the refinement with unknown before the solver
// would give it up on its own.
TEST_F(NaFlat, EndlessRefinementIsStoppedByTheTerminationTest) {
  struct Budget {
    int left;
    static int test(void* d) { return --static_cast<Budget*>(d)->left < 0 ? 1 : 0; }
  } budget{2000};
  zolt_set_termination_test(env, &Budget::test, &budget);
  zolt_push_backtrack_point(env);
  EXPECT_EQ(solve("(declare-const x Real)(assert (= (* x x) 2.0))"), ZOLT_UNKNOWN);
  EXPECT_EQ(error(), "user-requested termination");
  zolt_pop_backtrack_point(env);
  budget.left = 2000;
  EXPECT_EQ(solve("(declare-const y Real)(assert (and (= (* y y) 4.0) (< y 0.0)))"), ZOLT_SAT) << error();
}

// Without a termination test the refinement towards an irrational point
// ends on its own: the model's values, about doubling their digits at
// every round, pass the size at which the solver gives up, and the answer
// is unknown with that reason; the instance goes on answering.
TEST_F(NaFlat, ARefinementThatNeverSettlesGivesUp) {
  make({{"model_generation", "true"}});
  zolt_push_backtrack_point(env);
  EXPECT_EQ(solve("(declare-const x Real)(assert (= (* x x) 2.0))"), ZOLT_UNKNOWN);
  EXPECT_EQ(error(), "unknown (the values of the products grow without settling)");
  ASSERT_EQ(zolt_pop_backtrack_point(env), 0) << error();
  EXPECT_EQ(solve("(declare-const y Real)(assert (and (= (* y y) 4.0) (< y 0.0)))"), ZOLT_SAT) << error();
}

// A termination request at any of many points of the search (lemma
// making, the nested check, proofs) ends the check unknown; the next check
// without it answers as before, with lemmas and proofs still in step.
TEST_F(NaFlat, TerminationAnywhereLeavesTheInstanceConsistent) {
  struct Countdown {
    int left;
    static int test(void* d) { return --static_cast<Countdown*>(d)->left < 0 ? 1 : 0; }
  };
  const char* script =
      "(declare-const x Real)(declare-const y Real)(declare-const z Real)"
      "(assert (and (> (* x y) 1.0) (< (* y z) (- 1.0)) (> (* x z) 0.0)))";
  for (int k = 0; k < 40; k += 2) {
    SCOPED_TRACE(k);
    make({{"proof_generation", "true"}});
    Countdown c{k};
    zolt_set_termination_test(env, &Countdown::test, &c);
    const zolt_result r = solve(script);
    EXPECT_NE(r, ZOLT_SAT) << error();
    zolt_set_termination_test(env, nullptr, nullptr);
    EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT) << error();
  }
}

}  // namespace
