// Checks through the flat interface: results of plain checks and checks
// under assumptions, models and their handles, all-SAT and diversification
// with callbacks that stop early, and the termination test.

#include "smt/api/zoltrix.h"
#include "zoltrix_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zolt::testutil::same;

// Small Boolean problems are solved through the flat interface, and the result, the model and the
// error text of each step are compared with values worked out by hand. SetUp calls make, which
// builds env with models on and declares a and b; a test then asserts, solves and looks at what
// that check left behind. Messages are read from env through err, right after the call that
// failed. Enumerations hand a log through a void pointer to a callback, whose return value of 0
// ends the run. Tests that need other options build their own env, since options are set on the
// config before the env exists.
class ZoltSolveTest : public ::testing::Test {
 protected:
  void SetUp() override { make(true); }
  // One test destroys env itself and stores the error handle in its place; the check keeps it from
  // being destroyed twice.
  void TearDown() override {
    if (!ZOLT_ERROR_ENV(env)) {
      zolt_destroy_env(env);
    }
  }
  // Builds env and the handles that belong to it. It overwrites env without destroying the old
  // one, so a second call needs zolt_destroy_env first. The config can go as soon as the env has
  // been created.
  void make(bool models) {
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "model_generation", models ? "true" : "false");
    zolt_set_option(cfg, "unsat_core_generation", "false");
    env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    // A failure here returns from make before a and b are set. Under SetUp, gtest then skips the
    // test body; a test that calls make directly would run on.
    ASSERT_FALSE(ZOLT_ERROR_ENV(env));
    a = boolvar("a");
    b = boolvar("b");
  }
  zolt_term boolvar(const char* name) {
    return zolt_make_constant(env, zolt_declare_function(env, name, zolt_get_bool_type(env)));
  }
  // Returns a copy, so the text does not change with later calls on env.
  std::string err() const { return zolt_last_error_message(env); }

  zolt_env env{};
  zolt_term a{}, b{};
};

TEST_F(ZoltSolveTest, EmptyEnvIsSatAndNoModelBeforeACheck) {
  zolt_model m = zolt_get_model(env);
  EXPECT_TRUE(ZOLT_ERROR_MODEL(m));
  EXPECT_EQ(err(), "no model available");
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT);
}

// Only formulas go on the assertion stack: a term of another type, or the
// error term, is refused with the stack as it was.
TEST_F(ZoltSolveTest, AssertingATermThatIsNoFormulaIsRefused) {
  zolt_term x = zolt_make_constant(env, zolt_declare_function(env, "x", zolt_get_integer_type(env)));
  EXPECT_EQ(zolt_assert_formula(env, x), -1);
  EXPECT_EQ(err(), "zolt_assert_formula: the term is not a formula (its type is not Bool): x");
  EXPECT_EQ(zolt_assert_formula(env, zolt_error_term), -1);
  EXPECT_EQ(err(), "zolt_assert_formula: the error term is no formula");
  // Starts at 1 so that the expected 0 must have been written by the call. The returned array is
  // released even when it is empty.
  size_t n = 1;
  zolt_term* asserted = zolt_get_asserted_formulas(env, &n);
  EXPECT_EQ(n, 0u);
  zolt_free(asserted);
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT);
}

TEST_F(ZoltSolveTest, FailedAssumptionIsTheNegationHandle) {
  ASSERT_EQ(zolt_assert_formula(env, a), 0);
  // The assumption is a negation, not a bare atom, and must come back as the very term that was
  // passed, not as a or a literal of the solver.
  zolt_term na = zolt_make_not(env, a);
  EXPECT_EQ(zolt_solve_with_assumptions(env, &na, 1), ZOLT_UNSAT);
  size_t n = 0;
  zolt_term* failed = zolt_get_unsat_assumptions(env, &n);
  ASSERT_NE(failed, nullptr);
  ASSERT_EQ(n, 1u);
  EXPECT_TRUE(same(failed[0], na));
  zolt_free(failed);
  // Assumptions last one check only.
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT);
}

TEST_F(ZoltSolveTest, PushPopAndModelValues) {
  zolt_term fa = zolt_make_or(env, a, b);
  ASSERT_EQ(zolt_assert_formula(env, fa), 0);
  ASSERT_EQ(zolt_push_backtrack_point(env), 0);
  EXPECT_EQ(zolt_num_backtrack_points(env), 1u);
  // Inside the scope (or a b), not a and not b contradict each other; the pop takes the last two
  // away again.
  zolt_assert_formula(env, zolt_make_not(env, a));
  zolt_assert_formula(env, zolt_make_not(env, b));
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT);
  ASSERT_EQ(zolt_pop_backtrack_point(env), 0);
  // The one point is already popped, so this call has nothing to remove and must report it.
  EXPECT_EQ(zolt_pop_backtrack_point(env), -1);
  EXPECT_EQ(err(), "no backtrack points to pop");
  // With a false, (or a b) forces b to be true, so exactly one assignment to a and b is left and
  // the model values below are certain.
  zolt_assert_formula(env, zolt_make_not(env, a));
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT);
  EXPECT_TRUE(same(zolt_get_model_value(env, b), zolt_make_true(env)));
  EXPECT_TRUE(same(zolt_get_model_value(env, a), zolt_make_false(env)));

  // The model handle evaluates every assertion to true.
  zolt_model m = zolt_get_model(env);
  ASSERT_FALSE(ZOLT_ERROR_MODEL(m));
  EXPECT_TRUE(same(zolt_model_eval(m, fa), zolt_make_true(env)));
  // It survives the next check, which drops the instance's model.
  zolt_assert_formula(env, zolt_make_not(env, b));
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT);
  EXPECT_TRUE(same(zolt_model_eval(m, b), zolt_make_true(env)));

  zolt_model_iterator it = zolt_model_create_iterator(m);
  ASSERT_FALSE(ZOLT_ERROR_MODEL_ITERATOR(it));
  int pairs = 0;
  zolt_term t{}, v{};
  while (zolt_model_iterator_has_next(it)) {
    ASSERT_EQ(zolt_model_iterator_next(it, &t, &v), 0);
    ++pairs;
  }
  // After the last pair, next must fail and leave both outputs as they were; keep_t holds the last
  // term to compare with.
  zolt_term keep_t = t;
  EXPECT_EQ(zolt_model_iterator_next(it, &t, &v), -1);
  EXPECT_TRUE(same(t, keep_t));
  // a and b are expected at least; a lower bound leaves room for other entries.
  EXPECT_GE(pairs, 2);
  zolt_destroy_model_iterator(it);
  zolt_destroy_model(m);
}

// A model handle taken before a reset, a collection or the env's end is
// safe: it evaluates nothing any more instead of reading freed components.
TEST_F(ZoltSolveTest, ModelHandleOutlivesResetGcAndEnv) {
  zolt_assert_formula(env, a);
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT);
  zolt_model m1 = zolt_get_model(env);
  // m2 is held, unused, across the reset, the collection and the end of the env, to be destroyed
  // last of all.
  zolt_model m2 = zolt_get_model(env);
  ASSERT_EQ(zolt_reset_env(env), 0);
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_model_eval(m1, a)));
  EXPECT_TRUE(ZOLT_ERROR_MODEL_ITERATOR(zolt_model_create_iterator(m1)));
  zolt_destroy_model(m1);

  // a is asserted again without a new declaration, so the test counts on terms staying valid
  // across the reset.
  zolt_assert_formula(env, a);
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT);
  zolt_model m3 = zolt_get_model(env);
  // a is passed as a term to keep, and still m3 stops evaluating it: the collection ends the
  // model, not the term.
  ASSERT_EQ(zolt_gc_env(env, &a, 1), 0);
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_model_eval(m3, a)));

  // Nothing is asserted again here, so the test counts on the assertion of a outliving the
  // collection.
  ASSERT_EQ(zolt_solve(env), ZOLT_SAT);
  zolt_model m4 = zolt_get_model(env);
  EXPECT_TRUE(same(zolt_model_eval(m4, a), zolt_make_true(env)));
  zolt_destroy_env(env);
  // Tells TearDown that there is no env left to destroy.
  env = zolt_error_env;
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_model_eval(m4, a)));
  // Handles have to be released by their holder even after the env has ended.
  zolt_destroy_model(m4);
  zolt_destroy_model(m3);
  zolt_destroy_model(m2);
}

// Record of one enumeration. calls is raised before it is compared, so a stop_at of 0 matches no
// call and the run goes to its end.
struct AllSatLog {
  int calls = 0;
  int stop_at = 0;
  std::vector<std::vector<zolt_term>> models;
};

// Copies the literals, as the array belongs to the caller. With stop_at = 3 the first two calls
// return 1 and the third returns 0, which stops the run.
int allsat_cb(zolt_term* model, int size, void* data) {
  auto* log = static_cast<AllSatLog*>(data);
  log->models.emplace_back(model, model + size);
  return ++log->calls != log->stop_at;
}

TEST_F(ZoltSolveTest, AllSatCountsModelsAndStopsOnTheHook) {
  zolt_term c = boolvar("c");
  // Of the 8 assignments to a, b and c just the one with all three false is excluded, which leaves
  // 7.
  zolt_assert_formula(env, zolt_make_or(env, a, zolt_make_or(env, b, c)));
  zolt_term important[] = {a, b, c};
  AllSatLog all;
  EXPECT_EQ(zolt_all_sat(env, important, 3, allsat_cb, &all), 7);
  EXPECT_EQ(all.calls, 7);

  AllSatLog stopped;
  stopped.stop_at = 3;
  // A run stopped by the callback returns -1 and not the models seen so far; those are counted in
  // the log.
  EXPECT_EQ(zolt_all_sat(env, important, 3, allsat_cb, &stopped), -1);
  EXPECT_EQ(err(), "AllSat hook returned false, aborting");
  EXPECT_EQ(stopped.calls, 3);

  // Neither run leaves blocking clauses behind: every model is still there.
  zolt_term na = zolt_make_not(env, a);
  zolt_term nb = zolt_make_not(env, b);
  // These leave c = true as the single model. The full run has reported it, so a blocking clause
  // left behind would make this check unsat.
  zolt_term assume[] = {na, nb};
  EXPECT_EQ(zolt_solve_with_assumptions(env, assume, 2), ZOLT_SAT);
  AllSatLog again;
  EXPECT_EQ(zolt_all_sat(env, important, 3, allsat_cb, &again), 7);

  // A negative literal reaches the callback as the negation of its atom.
  AllSatLog one;
  zolt_assert_formula(env, na);
  // Models are counted over the listed atoms: b and c can still vary, but a has one value, so
  // there is one model.
  zolt_term only_a[] = {a};
  EXPECT_EQ(zolt_all_sat(env, only_a, 1, allsat_cb, &one), 1);
  ASSERT_EQ(one.models.size(), 1u);
  ASSERT_EQ(one.models[0].size(), 1u);
  EXPECT_TRUE(same(one.models[0][0], na));
}

// An atom fixed by a top-level assertion still takes one value only.
TEST_F(ZoltSolveTest, AllSatOverASubstitutedAtom) {
  zolt_term c = boolvar("c");
  zolt_assert_formula(env, a);
  // b and c must differ, so with a fixed there are 2 models: b true with c false, and b false with
  // c true.
  zolt_assert_formula(env, zolt_make_iff(env, b, zolt_make_not(env, c)));
  zolt_term important[] = {a, b, c};
  AllSatLog all;
  EXPECT_EQ(zolt_all_sat(env, important, 3, allsat_cb, &all), 2);
  for (const auto& m : all.models) {
    ASSERT_EQ(m.size(), 3u);
    // Literals stand in the order of the important array, so index 0 is about a.
    EXPECT_TRUE(same(m[0], a));
  }
}

// The propagation takes b away with its definition (a and c); a and c
// then stand in no clause until that definition is restored, and a, named
// before b, must get the definition's own variable, not one of its own.
TEST_F(ZoltSolveTest, AllSatOverAnAtomOnlyASubstitutionMentions) {
  zolt_term c = boolvar("c");
  zolt_assert_formula(env, zolt_make_iff(env, b, zolt_make_and(env, a, c)));
  zolt_term important[] = {a, b, c};
  AllSatLog all;
  // a and c are free and b follows from them, hence 2 * 2 = 4 models.
  EXPECT_EQ(zolt_all_sat(env, important, 3, allsat_cb, &all), 4) << err();
  for (const auto& m : all.models) {
    ASSERT_EQ(m.size(), 3u);
    // A literal is either the atom or its negation, so being the same as the atom means true. The
    // check holds b to its definition in every model.
    const bool va = same(m[0], a);
    const bool vb = same(m[1], b);
    const bool vc = same(m[2], c);
    EXPECT_EQ(vb, va && vc) << "a " << va << " b " << vb << " c " << vc;
  }
}

TEST_F(ZoltSolveTest, ExistentialQuantification) {
  zolt_term f = zolt_make_and(env, a, b);
  // Removing a from (and a b) has to give another term than f; with no variables to remove, f
  // itself comes back and the array may be null.
  zolt_term q = zolt_existentially_quantify(env, f, &a, 1);
  ASSERT_FALSE(ZOLT_ERROR_TERM(q)) << err();
  EXPECT_FALSE(same(q, f));
  EXPECT_TRUE(same(zolt_existentially_quantify(env, f, nullptr, 0), f));
}

struct DivLog {
  int calls = 0;
  int stop_at = 0;
};

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns int. The iterator is just looked at, not destroyed here.
int diversify_cb(zolt_model_iterator it, void* data) {
  auto* log = static_cast<DivLog*>(data);
  EXPECT_TRUE(zolt_model_iterator_has_next(it));
  return ++log->calls != log->stop_at;
}

TEST_F(ZoltSolveTest, DiversifyOverOneVariable) {
  zolt_assert_formula(env, zolt_make_or(env, a, b));
  DivLog log;
  // Only a tells models apart: one with a true and one with a false make 2, however b is set.
  EXPECT_EQ(zolt_solve_diversify(env, &a, 1, diversify_cb, &log), 2);
  EXPECT_EQ(log.calls, 2);
  DivLog first;
  first.stop_at = 1;
  // Unlike zolt_all_sat, a stop by the callback is no error: the count so far, 1, is returned.
  EXPECT_EQ(zolt_solve_diversify(env, &a, 1, diversify_cb, &first), 1);
  // The blocking clauses went with the enumeration.
  zolt_term na = zolt_make_not(env, a);
  // Both values of a are tried, since a clause left from either run would rule out one of them.
  EXPECT_EQ(zolt_solve_with_assumptions(env, &na, 1), ZOLT_SAT);
  EXPECT_EQ(zolt_solve_with_assumptions(env, &a, 1), ZOLT_SAT);
}

TEST_F(ZoltSolveTest, DiversifyNeedsModels) {
  // The env from SetUp has to be destroyed before make stores a new one over it. a is then a
  // handle of the new env.
  zolt_destroy_env(env);
  make(false);
  DivLog log;
  EXPECT_EQ(zolt_solve_diversify(env, &a, 1, diversify_cb, &log), -1);
  EXPECT_EQ(err(), "model generation must be enabled for diversification");
}

// A nonzero return asks the solver to stop, here at the first time it is called.
int stop_now(void*) { return 1; }

TEST_F(ZoltSolveTest, TerminationTestStopsTheCheck) {
  zolt_assert_formula(env, zolt_make_or(env, a, b));
  ASSERT_EQ(zolt_set_termination_test(env, stop_now, nullptr), 0);
  // The formula is easily satisfied, so unknown can come only from the termination test. Passing
  // null takes the test off again, and the same check gives sat.
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_EQ(err(), "user-requested termination");
  ASSERT_EQ(zolt_set_termination_test(env, nullptr, nullptr), 0);
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT);
}

TEST_F(ZoltSolveTest, PreferredBranchingTakesOnlyBooleanConstants) {
  EXPECT_EQ(zolt_add_preferred_for_branching(env, a, 5), 0);
  // (or a b) is Boolean but not a constant, so its type alone does not make it acceptable.
  EXPECT_EQ(zolt_add_preferred_for_branching(env, zolt_make_or(env, a, b), 1), -1);
  EXPECT_EQ(err(), "only Boolean constants can be set as preferred for branching");
  EXPECT_EQ(zolt_clear_preferred_for_branching(env), 0);
}

}  // namespace

namespace {

// The same enumeration on an instance whose backtrack points are labels.
TEST(ZoltSolveShallow, AllSatLeavesEveryModel) {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "shallow_incrementality", "true");
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  zolt_type bt = zolt_get_bool_type(env);
  zolt_term a = zolt_make_constant(env, zolt_declare_function(env, "a", bt));
  zolt_term b = zolt_make_constant(env, zolt_declare_function(env, "b", bt));
  zolt_assert_formula(env, zolt_make_or(env, a, b));
  zolt_term important[] = {a, b};
  AllSatLog all;
  // Three of the four assignments satisfy (or a b). The second run must count 3 again, which it
  // could not if clauses of the first had stayed.
  EXPECT_EQ(zolt_all_sat(env, important, 2, allsat_cb, &all), 3) << zolt_last_error_message(env);
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT);
  AllSatLog again;
  EXPECT_EQ(zolt_all_sat(env, important, 2, allsat_cb, &again), 3);
  zolt_destroy_env(env);
}

}  // namespace

namespace {

TEST(ZoltSolveShallow, DiversifyEnds) {
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "shallow_incrementality", "true");
  zolt_set_option(cfg, "model_generation", "true");
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  zolt_type bt = zolt_get_bool_type(env);
  zolt_term a = zolt_make_constant(env, zolt_declare_function(env, "a", bt));
  zolt_term b = zolt_make_constant(env, zolt_declare_function(env, "b", bt));
  zolt_assert_formula(env, zolt_make_or(env, a, b));
  DivLog log;
  // Just 2 models are expected, so 10 is a bound: if the enumeration kept repeating itself, the
  // callback would end it and the count would fail instead of the test hanging.
  log.stop_at = 10;
  EXPECT_EQ(zolt_solve_diversify(env, &a, 1, diversify_cb, &log), 2) << zolt_last_error_message(env);
  zolt_term na = zolt_make_not(env, a);
  EXPECT_EQ(zolt_solve_with_assumptions(env, &na, 1), ZOLT_SAT);
  zolt_destroy_env(env);
}

// A QF_LIA refutation with div and mod whose theory-combination step
// splits without an A part: the interpolant is refused with a reason (it
// crashed the solver), or, where the proof splits, one is given.
TEST(ZoltInterpolationTest, ACombinationStepWithoutAnAPartIsRefused) {
  zolt_config cfg = zolt_create_default_config("QF_LIA");
  zolt_set_option(cfg, "interpolation", "true");
  // The seed is fixed because the course of the search, and with it the proof, can depend on it.
  zolt_set_option(cfg, "random_seed", "5");
  zolt_set_option(cfg, "unsat_core_generation", "1");
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  ASSERT_FALSE(ZOLT_ERROR_ENV(e));
  const int ga = zolt_create_itp_group(e);
  const int gb = zolt_create_itp_group(e);
  // This script holds declarations and no assertion; it makes x0 and x1 known by name to
  // zolt_from_string below.
  ASSERT_FALSE(ZOLT_ERROR_TERM(zolt_from_smtlib2(e, "(declare-fun x0 () Int)\n(declare-fun x1 () Int)\n")));
  const std::vector<std::string> facts{
      "(or (=> (>= (+ 1 x1) (ite (< (+ x1 5) (- x1 x1)) (- x0 (- 4)) x0)) (= (- (+ 5 5) (ite (= x0 x0) (- 2) x0)) "
      "(ite (= x0 (+ x0 x1)) (+ x0 x1) (- 4 (- 2))))) (and (< (+ (mod x0 2) (- 4)) (+ (* 5 x1) (mod x0 2))) "
      "(= x1 (div (+ x0 6) 2))))",
      "(and (or (<= (* 3 (- x0 x0)) x0) (= x1 (div x1 4))) (=> (= (mod (- x0 0) 4) (div x0 3)) "
      "(= (* 5 (+ x0 x0)) (* (- 2) (+ x0 x0)))))",
      "(or (or (<= (+ x0 (- 3)) (+ (+ x1 (- 2)) 4)) (<= 2 (ite (<= (+ x0 (- 4)) 5) x1 (- x1 x0)))) "
      "(=> (<= x0 x0) (< (ite (<= (* 0 x0) (- x0 x1)) (+ (- 1) 3) (* (- 3) (- 5))) 5)))",
      "(and (= x1 x0) (=> (>= (- (ite (<= x0 x1) x1 x0) (+ x0 5)) (+ x0 x1)) (< (mod (+ (- 5) (- 2)) 4) "
      "(+ (- 2) x0))))",
      "(distinct (+ x0 2) x0)"};
  for (std::size_t i = 0; i < facts.size(); ++i) {
    // The group set here applies to the assertion that follows: the first two facts go to ga, the
    // other three to gb.
    zolt_set_itp_group(e, i < 2 ? ga : gb);
    const zolt_term t = zolt_from_string(e, facts[i].c_str());
    ASSERT_FALSE(ZOLT_ERROR_TERM(t)) << facts[i];
    ASSERT_EQ(zolt_assert_formula(e, t), 0);
  }
  // The fourth fact gives x1 = x0 and rules out x0 below -2. The first then leaves 5 and 6, as x0
  // = (x0 + 6) div 2. For these x0 mod 4 equals x0 div 3 (1 and 1, 2 and 2), so the second would
  // need 10 * x0 = -4 * x0, which fails.
  ASSERT_EQ(zolt_solve(e), ZOLT_UNSAT);
  // ga alone is the A side, so the facts of gb form the other side. Either outcome passes, but an
  // error term must come with a message.
  const zolt_term itp = zolt_get_interpolant(e, &ga, 1);
  if (ZOLT_ERROR_TERM(itp)) {
    EXPECT_NE(std::string(zolt_last_error_message(e)), "");
  }
  zolt_destroy_env(e);
}

}  // namespace
