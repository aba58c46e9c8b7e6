// Flat interface: the instance's statistics text, asserted formulas,
// simplification, substitution and garbage collection.

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "zoltrix_test_util.h"

#include <string>

using namespace zolt::testutil;

using ZoltrixEnvServices = ZoltEnvTest;

namespace {

// Inside a walk (which holds the env's mark vector), substitutes 1 for x
// in the root when it is first entered.
struct SubstInWalk {
  zolt_term x{};
  zolt_term one{};
  zolt_term result{};
};

zolt_visit_status substitute_on_entry(zolt_env e, zolt_term t, int preorder, void* data) {
  auto* s = static_cast<SubstInWalk*>(data);
  if (preorder && ZOLT_ERROR_TERM(s->result)) {
    s->result = zolt_apply_substitution(e, t, 1, &s->x, &s->one);
  }
  return ZOLT_VISIT_SKIP;
}

}  // namespace

TEST_F(ZoltrixEnvServices, StatisticsTextOfAFreshEnv) {
  std::string stats = take_text(zolt_get_search_stats(env));
  EXPECT_EQ(stats.rfind(":cnf-variables 0\n:cnf-literals 0\n:cnf-clauses 0\n:sat-checks 0\n", 0), 0u) << stats;
  EXPECT_NE(stats.find(":sat-theory-conflicts 0\n"), std::string::npos);
}

TEST_F(ZoltrixEnvServices, NoAssertedFormulasIsAnEmptyBuffer) {
  size_t n = 99;
  zolt_term* f = zolt_get_asserted_formulas(env, &n);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(n, 0u);
  zolt_free(f);
}

TEST_F(ZoltrixEnvServices, SubstitutionLaterPairWinsAndWorksInsideAWalk) {
  zolt_term x = constant("x", zolt_get_integer_type(env));
  zolt_term y = constant("y", zolt_get_integer_type(env));
  zolt_term f = zolt_make_leq(env, x, y);
  zolt_term from[] = {x, x};
  zolt_term to[] = {num("1"), y};
  zolt_term g = zolt_apply_substitution(env, f, 2, from, to);
  EXPECT_TRUE(same(g, zolt_make_leq(env, y, y)));

  zolt_term p = constant("p", zolt_get_bool_type(env));
  zolt_term bad_to[] = {p};
  EXPECT_TRUE(ZOLT_ERROR_TERM(zolt_apply_substitution(env, f, 1, from, bad_to)));
  EXPECT_EQ(last_error(), "substitution between terms of incompatible types");

  SubstInWalk s{x, num("1"), zolt_error_term};
  ASSERT_EQ(zolt_visit_term(env, f, substitute_on_entry, &s), 0);
  EXPECT_TRUE(same(s.result, zolt_make_leq(env, num("1"), y)));
  // The env's vector came back: a substitution outside a walk still works.
  EXPECT_TRUE(same(zolt_apply_substitution(env, f, 1, from, &y), zolt_make_leq(env, y, y)));
}

TEST_F(ZoltrixEnvServices, SimplifyWithoutArrayIgnoresTheCount) {
  zolt_term x = constant("x", zolt_get_integer_type(env));
  zolt_term f = zolt_make_and(env, zolt_make_equal(env, x, num("3")), zolt_make_leq(env, x, num("5")));
  zolt_term plain = zolt_simplify(env, f, nullptr, 5);
  ASSERT_FALSE(ZOLT_ERROR_TERM(plain));
  zolt_term none[] = {x};
  zolt_term top = zolt_simplify(env, f, none, 0);
  ASSERT_FALSE(ZOLT_ERROR_TERM(top));
  // Only with an array does the formula go through top-level
  // propagation, which settles x <= 5 once x is 3.
  EXPECT_TRUE(zolt_term_is_and(env, plain));
  EXPECT_FALSE(same(top, plain));
}

TEST_F(ZoltrixEnvServices, GcKeepsTheGivenTerms) {
  zolt_term x = constant("x", zolt_get_integer_type(env));
  zolt_term kept = zolt_make_plus(env, x, num("41"));
  size_t kept_id = zolt_term_id(kept);
  zolt_make_plus(env, x, num("42"));
  ASSERT_EQ(zolt_gc_env(env, &kept, 1), 0);
  EXPECT_TRUE(same(zolt_make_plus(env, x, num("41")), kept));
  EXPECT_EQ(zolt_term_id(kept), kept_id);
  EXPECT_TRUE(same(zolt_make_constant(env, zolt_find_decl(env, "x")), x));
}

namespace {

int stop_always(void* calls) {
  ++*static_cast<int*>(calls);
  return 1;
}

}  // namespace

TEST_F(ZoltrixEnvServices, TerminationTestStopsTheInstanceAndTheGuardKeepsWhy) {
  int calls = 0;
  ASSERT_EQ(zolt_set_termination_test(env, stop_always, &calls), 0);
  zolt::Environment& inst = *zolt::flat::rec(env)->instance;
  zolt::TermManager* m = inst.get_term_manager();
  const zolt::Term_* p = m->make_constant(inst.declare_function("p", m->get_bool_type()));
  const zolt::Term_* q = m->make_constant(inst.declare_function("q", m->get_bool_type()));
  inst.assert_formula(m->make_or(p, q));
  inst.assert_formula(m->make_or(m->make_not(p), q));
  // A failing call through the flat guard: it returns its error value and
  // keeps the reason.
  int r = zolt::flat::guarded(env, 7, [&] { return inst.check(); });
  EXPECT_EQ(r, 7);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(last_error(), "user-requested termination");

  // A null test never stops anything.
  ASSERT_EQ(zolt_set_termination_test(env, nullptr, &calls), 0);
  EXPECT_EQ(inst.check(), 1);
}
