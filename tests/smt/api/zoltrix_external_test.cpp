// The outside SAT engine and the outside core extractor of the flat
// interface, with a scripted engine that records what it is asked.

#include "smt/api/zoltrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A scripted engine: every variable answers the same value and solve gives
// the scripted answer.
struct MockEngine {
  // Must stay the first member: mock() casts the interface pointer that each engine function
  // receives back to the whole MockEngine, which works only while both share one address.
  zolt_ext_dpll_interface iface{};
  // Raised before it is returned, so the first variable is 1 and none is 0, the value that ends a
  // clause in add_clause.
  int vars = 0;
  int solve_answer = 1;
  int value = 1;
  // solve hands out a pointer to this array, so it lives in the engine, where it outlasts the
  // call, and not on the stack of the lambda.
  int conflict[2] = {0, 0};
  std::vector<std::vector<int>> clauses;
  zolt_dpll_callback cb{};
};

MockEngine* mock(zolt_ext_dpll_interface* s) { return reinterpret_cast<MockEngine*>(s); }

// The lambdas capture nothing, so they convert to plain function pointers and find their state
// through the pointer they are passed. Returning the engine by value is therefore harmless; what
// counts is that the caller registers the address of its own copy.
MockEngine make_mock() {
  MockEngine m;
  m.iface.new_var = [](zolt_ext_dpll_interface* s, int, int) { return ++mock(s)->vars; };
  m.iface.set_decision_var = [](zolt_ext_dpll_interface*, int, int) { return 0; };
  m.iface.set_frozen = [](zolt_ext_dpll_interface*, int, int) { return 0; };
  // A clause arrives as literals ended by 0: 1, -2, 0 is recorded as {1, -2}. The literals are
  // copied, so the record doesn't depend on the caller's buffer.
  m.iface.add_clause = [](zolt_ext_dpll_interface* s, int* c, int, int) {
    std::vector<int> cl;
    for (; *c; ++c) {
      cl.push_back(*c);
    }
    mock(s)->clauses.push_back(cl);
    return 0;
  };
  m.iface.solve = [](zolt_ext_dpll_interface* s, int*, int** out) {
    *out = mock(s)->conflict;
    return mock(s)->solve_answer;
  };
  m.iface.model_value = [](zolt_ext_dpll_interface* s, int) { return mock(s)->value; };
  m.iface.enqueue_assignment = [](zolt_ext_dpll_interface*, int) { return 0; };
  m.iface.remove_clauses_containing = [](zolt_ext_dpll_interface*, int) { return 0; };
  m.iface.reset = [](zolt_ext_dpll_interface*) { return 0; };
  // Kept so that a test can call the zolt_dpll_callback functions itself once solve has returned.
  m.iface.set_callback = [](zolt_ext_dpll_interface* s, zolt_dpll_callback cb) {
    mock(s)->cb = cb;
    return 0;
  };
  return m;
}

class ZoltExternalTest : public ::testing::Test {
 protected:
  void SetUp() override { make(false); }
  // Replaces the environment, destroying the one SetUp made, so terms built before a call must not
  // be used after it. A failed ASSERT here leaves only this function; the caller goes on.
  void make(bool cores) {
    if (!ZOLT_ERROR_ENV(env)) {
      zolt_destroy_env(env);
    }
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "unsat_core_generation", cores ? "1" : "0");
    env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    ASSERT_FALSE(ZOLT_ERROR_ENV(env));
  }
  void TearDown() override { zolt_destroy_env(env); }
  zolt_term boolvar(const char* name) {
    return zolt_make_constant(env, zolt_declare_function(env, name, zolt_get_bool_type(env)));
  }
  std::string err() const { return zolt_last_error_message(env); }
  zolt_env env{};
};

TEST_F(ZoltExternalTest, EngineAnswers) {
  MockEngine m = make_mock();
  ASSERT_EQ(zolt_set_external_dpll_engine(env, &m.iface), 0);
  zolt_assert_formula(env, zolt_make_or(env, boolvar("a"), boolvar("b")));
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT);
  EXPECT_FALSE(m.clauses.empty());

  m.solve_answer = -1;
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_EQ(err(), "external SAT solver returned unknown");

  // An answer outside 1, 0 and -1 proves nothing: it is an error, never
  // an unsatisfiable result.
  m.solve_answer = 2;
  EXPECT_EQ(zolt_solve(env), ZOLT_UNKNOWN);
  EXPECT_EQ(err(), "external SAT solver returned an invalid answer: 2");

  // The mock never looks at its clauses. The formula, a or b, is satisfiable, yet 0 gives unsat:
  // the result is the engine's word alone.
  m.solve_answer = 0;
  EXPECT_EQ(zolt_solve(env), ZOLT_UNSAT);
}

TEST_F(ZoltExternalTest, RefusedOnceAssertionsExist) {
  MockEngine m = make_mock();
  zolt_assert_formula(env, boolvar("a"));
  EXPECT_EQ(zolt_set_external_dpll_engine(env, &m.iface), -1);
  EXPECT_EQ(err(), "can't set external solver, assertion stack is not empty");
}

TEST_F(ZoltExternalTest, CallbacksRefuseMissingOutputs) {
  MockEngine m = make_mock();
  ASSERT_EQ(zolt_set_external_dpll_engine(env, &m.iface), 0);
  zolt_assert_formula(env, boolvar("a"));
  EXPECT_EQ(zolt_solve(env), ZOLT_SAT);
  int* out = nullptr;
  // A marker value: the second call below passes this valid output beside a missing one, and must
  // fail without writing to it.
  int status = 7;
  EXPECT_EQ(zolt_dpll_callback_model_found(m.cb, nullptr, &out), -1);
  EXPECT_EQ(zolt_dpll_callback_no_conflict_after_bcp(m.cb, &status, nullptr), -1);
  EXPECT_EQ(zolt_dpll_callback_ask_theory_reason(m.cb, 1, nullptr), -1);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(out, nullptr);
}

struct CoreScript {
  int rc = 0;
  size_t count = 0;
  bool keep = false;
};

// Never touches the two arrays. With keep set, the count stays as the caller passed it, which
// stands for a core of everything offered; otherwise the scripted count replaces it.
int core_cb(int*, int*, size_t* count, void* data) {
  auto* s = static_cast<CoreScript*>(data);
  if (!s->keep) {
    *count = s->count;
  }
  return s->rc;
}

TEST_F(ZoltExternalTest, CoreExtractor) {
  // SetUp made an environment without core generation, so a new one is needed before the first
  // term is built.
  make(true);
  zolt_term a = boolvar("a");
  zolt_term b = boolvar("b");
  zolt_assert_formula(env, a);
  zolt_assert_formula(env, b);
  zolt_assert_formula(env, zolt_make_not(env, a));
  ASSERT_EQ(zolt_solve(env), ZOLT_UNSAT);

  size_t n = 0;
  CoreScript fails{1, 0, true};
  EXPECT_EQ(zolt_get_unsat_core_ext(env, &n, core_cb, &fails), nullptr);
  // Reports success but claims 1000 entries, far more than three small assertions supply, so the
  // count itself has to be refused.
  CoreScript too_many{0, 1000, false};
  EXPECT_EQ(zolt_get_unsat_core_ext(env, &n, core_cb, &too_many), nullptr);
  EXPECT_EQ(err(), "failure in computing unsat core with external extractor");

  CoreScript whole{0, 0, true};
  zolt_term* core = zolt_get_unsat_core_ext(env, &n, core_cb, &whole);
  ASSERT_NE(core, nullptr) << err();
  // a and its negation already conflict and b plays no part, so a core may hold two or three
  // assertions; the bound accepts both.
  EXPECT_GE(n, 2u);
  zolt_free(core);

  // The extractor is gone after the call.
  core = zolt_get_unsat_core(env, &n);
  ASSERT_NE(core, nullptr) << err();
  EXPECT_GE(n, 2u);
  zolt_free(core);
}

}  // namespace
