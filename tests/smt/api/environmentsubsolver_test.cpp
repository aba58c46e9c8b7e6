// The environment as the theory solvers' nested instances: the factory in
// every environment's configuration and none in a bare record, answers and
// models of a made instance over a shared manager, the leaves mode that
// takes unbuilt theories as uninterpreted, and the model store's refusal
// turned into the interface's own.
#include "smt/api/environmentsubsolver.h"

#include "smt/api/environment.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <memory>

namespace zolt::testutil {
namespace {

class SubSolverTest : public ::testing::Test {
 protected:
  // As under a solver instance, the shared manager simplifies.
  SubSolverTest() {
    m.set_simplifier(&simp);
    m.set_simplify_enabled(true);
  }
  ~SubSolverTest() override { m.set_simplifier(nullptr); }

  std::unique_ptr<SubSolver> make(bool leaves, bool na) {
    Configuration cfg;
    cfg.model_generation = true;
    cfg.theory.na.enabled = na;
    return environment_sub_solvers().make(&cfg, &m, false, leaves);
  }
  const Term_* real(const char* name) { return m.make_constant(m.make_symbol(name, m.get_real_type())); }
  const Term_* num(long n) { return m.make_number(n); }

  TermManager m;
  StdTermSimplifier simp{&m};
};

TEST_F(SubSolverTest, EveryEnvironmentHandsItsFactoryDownAndABareRecordHasNone) {
  Configuration bare;
  EXPECT_THROW(sub_solvers_of(&bare), Exception);
  EXPECT_THROW(sub_solvers_of(nullptr), Exception);
  Environment env(&bare, false);
  EXPECT_EQ(env.get_config()->sub_solvers, &environment_sub_solvers());
  // A factory already in the record is the one kept.
  Configuration given;
  given.sub_solvers = &environment_sub_solvers();
  Environment env2(&given, false);
  EXPECT_EQ(env2.get_config()->sub_solvers, &environment_sub_solvers());
}

TEST_F(SubSolverTest, AnswersAndModelsOverTheSharedManager) {
  auto s = make(false, false);
  const Term_* x = real("x");
  s->assert_formula(m.make_leq(num(1), x));
  s->assert_formula(m.make_not(m.make_leq(num(3), x)));
  ASSERT_EQ(s->check(), 1);
  QNumber v;
  ASSERT_TRUE(m.is_number(s->get_model_value(x)->get_symbol(), &v));
  EXPECT_TRUE(QNumber(1) <= v && v < QNumber(3)) << v.to_str();
  ASSERT_NE(s->get_dpll(), nullptr);
  // After a reset only the new assertions count.
  s->reset_assertions();
  s->assert_formula(m.make_leq(num(5), x));
  s->assert_formula(m.make_leq(x, num(4)));
  EXPECT_EQ(s->check(), 0);
  s->reset_assertions();
  s->assert_formula(m.make_leq(num(5), x));
  EXPECT_EQ(s->check(), 1);
}

TEST_F(SubSolverTest, LeavesModeTakesUnbuiltTheoriesAsUninterpreted) {
  const Term_* x = real("x");
  const Term_* y = real("y");
  // x*x < 0 is unsatisfiable; without the non-linear solver the plain
  // instance refuses the product, the leaves one abstracts it.
  const Term_* f = m.make_not(m.make_leq(num(0), m.make_times(x, x)));
  auto plain = make(false, false);
  EXPECT_THROW(
      {
        plain->assert_formula(f);
        plain->check();
      },
      Exception);
  auto leaves = make(true, false);
  leaves->assert_formula(f);
  EXPECT_EQ(leaves->check(), 1);
  // An abstraction's unsatisfiable answer still holds.
  auto leaves2 = make(true, false);
  leaves2->assert_formula(m.make_equal(m.make_times(x, y), num(2)));
  leaves2->assert_formula(m.make_not(m.make_equal(m.make_times(x, y), num(2))));
  EXPECT_EQ(leaves2->check(), 0);
}

}  // namespace
}  // namespace zolt::testutil
