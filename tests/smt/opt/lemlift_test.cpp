// The lemma-lifting engine with an outside MaxSAT solver of the tests:
// the interface's installation and refusals, what the solver is given,
// the answers, repeated checks, a solver that gives up or misreports, and
// interruption.
#include "smt/opt/lemliftengine.h"
#include "smt/opt/optenvironment.h"
#include "smt/opt/pbmanager.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/termination.h"
#include "tests/smt/opt/maxsat_solvers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

class LemLiftTest : public ::testing::Test {
 protected:
  // The solver goes in straight after the environment is built, because set_maxsat_interface()
  // refuses an assertion stack that is not empty. A null solver leaves the interface unset.
  void make(dpll::MaxSatInterface* solver, const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    cfg.optimization.maxsat_engine = 2;
    cfg.dpll.store_tlemmas = true;
    if (set) {
      set(cfg);
    }
    env = std::make_unique<OptEnvironment>(&cfg);
    m = env->get_term_manager();
    if (solver) {
      env->set_maxsat_interface(solver);
    }
  }
  const Term_* boolean(const std::string& name) {
    return m->make_constant(env->declare_function(name, m->get_bool_type()));
  }
  const Term_* num(long v) { return m->make_number(QNumber(v)); }
  // The sum term is looked up by id, so the tests assert the soft formulas of that id first. The
  // search is remembered for TearDown().
  OptSearch* objective(const std::string& id, bool minimise) {
    const Term_* t = env->get_pb_manager()->get_sum_term(id);
    searches.push_back(minimise ? env->make_minimize(t, "", false) : env->make_maximize(t, "", false));
    env->assert_optsearch(searches.back());
    return searches.back();
  }
  long optimum(OptSearch* s) {
    QNumber q;
    EXPECT_TRUE(m->is_number(s->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr)->get_symbol(), &q));
    return std::stol(q.to_str());
  }
  // An empty result means nothing was thrown, so comparing it with an expected message also fails
  // when the error does not come.
  static std::string error_of(const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.get_msg();
    }
    return "";
  }
  // a (3), b (5) under not (a and b).
  void conflict(const std::string& id) {
    const Term_* a = boolean("a");
    const Term_* b = boolean("b");
    // At best b holds and a is given up, at cost 3; giving up a weight of 5 instead would be
    // worse. This is where the optimum 3 in the tests comes from.
    env->assert_formula(m->make_not(m->make_and(a, b)));
    env->assert_soft_formula(a, num(3), id);
    env->assert_soft_formula(b, num(5), id);
  }
  // Searches are destroyed while their environment still exists. Clearing the list lets a test
  // call this itself halfway and the framework call it again at the end without destroying a
  // search twice.
  void TearDown() override {
    for (OptSearch* s : searches) {
      env->destroy_optsearch(s);
    }
    searches.clear();
  }

  std::unique_ptr<OptEnvironment> env;
  TermManager* m = nullptr;
  std::vector<OptSearch*> searches;
};

TEST_F(LemLiftTest, TheInterfaceIsSetOnAnEmptyStackAndNeeded) {
  BruteForceMaxSat solver;
  make(nullptr);
  env->assert_formula(boolean("p"));
  EXPECT_EQ(error_of([&] { env->set_maxsat_interface(&solver); }),
            "can't set maxsat assistent, assertion stack is not empty");
  // The refusal comes before any clause is handed over.
  EXPECT_TRUE(solver.hard.empty());
  env->assert_soft_formula(boolean("q"), num(1), "g");
  objective("g", true);
  EXPECT_EQ(error_of([&] { env->check(); }), "external maxsat engine not set");
}

TEST_F(LemLiftTest, OptimaAndWhatTheSolverIsGiven) {
  for (bool core_guided : {false, true}) {
    SCOPED_TRACE(core_guided ? "core-guided" : "brute force");
    BruteForceMaxSat brute;
    CoreGuidedMaxSat cores;
    // One operand is cast to the shared base so that both arms of the conditional have one type
    // and the reference binds to the chosen solver itself.
    RecordingMaxSat& solver = core_guided ? static_cast<RecordingMaxSat&>(cores) : brute;
    make(&solver);
    conflict("g");
    OptSearch* s = objective("g", true);
    ASSERT_EQ(env->check(), 1);
    EXPECT_EQ(optimum(s), 3);
    EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
    // The problem's clauses and one soft clause per soft formula.
    EXPECT_FALSE(solver.hard.empty());
    ASSERT_EQ(solver.soft.size(), 2u);
    // Weights arrive in the order the soft formulas were asserted, a then b.
    EXPECT_EQ(solver.soft[0].second, 3);
    EXPECT_EQ(solver.soft[1].second, 5);
    EXPECT_EQ(solver.solves, 1);
    // A second check reports the same optimum: the solver is not given
    // the soft clauses again, and the value starts afresh.
    ASSERT_EQ(env->check(), 1);
    EXPECT_EQ(optimum(s), 3);
    EXPECT_EQ(solver.soft.size(), 2u);
    // The next round's make() replaces the environment, so this round's searches must go first.
    TearDown();
  }
}

TEST_F(LemLiftTest, WhenAllSoftFormulasHoldNoMaxSatCallIsMade) {
  BruteForceMaxSat solver;
  make(&solver);
  env->assert_soft_formula(boolean("a"), num(3), "g");
  env->assert_soft_formula(boolean("b"), num(-4), "g");
  // No clause stands in the way of a false and b true, the values that maximise the sum, so the
  // MaxSAT solver has no conflict to resolve.
  OptSearch* s = objective("g", false);
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(solver.solves, 0);
  // Maximising: a false counts 3, b true keeps its -4 out.
  EXPECT_EQ(optimum(s), 3);
}

TEST_F(LemLiftTest, WeightsAreCheckedBeforeTheSolverHearsOfAny) {
  BruteForceMaxSat solver;
  make(&solver);
  env->assert_soft_formula(boolean("a"), num(3), "g");
  // The weight 5/2 comes second: if clauses were handed over one by one, the one for a would
  // already be in solver.soft when it is met.
  env->assert_soft_formula(boolean("b"), m->make_number(QNumber(5, 2)), "g");
  objective("g", true);
  EXPECT_EQ(error_of([&] { env->check(); }),
            "external maxsat engine requires weights that can be represented with a long variable.");
  EXPECT_TRUE(solver.soft.empty());
}

TEST_F(LemLiftTest, ASolverWithoutOptimumMakesTheCheckUnsat) {
  BruteForceMaxSat solver;
  // The scripted -1 stands for having no optimum. The problem itself is satisfiable, so the 0
  // below comes from that answer alone.
  solver.scripted = {-1};
  make(&solver, [](Configuration& c) { c.verbosity = 2; });
  conflict("g");
  OptSearch* s = objective("g", true);
  ::testing::internal::CaptureStdout();
  const int r = env->check();
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNSAT);
  EXPECT_NE(log.find("No optimum exists .."), std::string::npos) << log;
}

// Finds the optimum but reports one more.
class Misreporting : public BruteForceMaxSat {
 protected:
  int64_t optimum() override { return BruteForceMaxSat::optimum() + 1; }
};

TEST_F(LemLiftTest, AWeightTheModelDoesNotBearOutEndsThePartial) {
  Misreporting solver;
  make(&solver);
  conflict("g");
  OptSearch* s = objective("g", true);
  ASSERT_EQ(env->check(), 1);
  // The solver claims 3 + 1 = 4 while the model costs 3. The model's value is kept, but it is not
  // called optimal.
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_PARTIAL);
  EXPECT_EQ(optimum(s), 3);
}

// Gives the same answer whatever it is told, with every variable false.
class Stubborn : public RecordingMaxSat {
 protected:
  int64_t optimum() override { return 8; }
};

TEST_F(LemLiftTest, ACheckThatTellsTheSolverNothingNewAnswersUnknown) {
  Stubborn solver;
  make(&solver);
  const Term_* a = boolean("a");
  const Term_* b = boolean("b");
  // This clause contradicts the all-false model that the solver keeps giving.
  env->assert_formula(m->make_or(a, b));
  env->assert_soft_formula(m->make_not(a), num(3), "g");
  env->assert_soft_formula(m->make_not(b), num(5), "g");
  OptSearch* s = objective("g", true);
  // Its model assumes a and b false again, which fails again, with
  // nothing new to tell it.
  EXPECT_EQ(env->check(), -1);
  // A second call could only bring the same answer, so it is not made.
  EXPECT_EQ(solver.solves, 1);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNKNOWN);
}

TEST_F(LemLiftTest, ASolverHoldingSoftClausesACheckLacksIsNoLongerTrusted) {
  BruteForceMaxSat solver;
  make(&solver);
  const Term_* a = boolean("a");
  const Term_* b = boolean("b");
  env->assert_formula(m->make_not(m->make_and(a, b)));
  // Both kinds of point are opened so that the objective and its soft formulas can be taken back
  // later; the solver keeps the clauses it was given in between.
  env->push_obj_backtrack_point();
  env->push_backtrack_point();
  env->assert_soft_formula(a, num(3), "g");
  env->assert_soft_formula(b, num(5), "g");
  objective("g", true);
  ASSERT_EQ(env->check(), 1);
  env->pop_obj_backtrack_point();
  env->pop_backtrack_point();
  // The solver still holds the soft clauses for a and b, so its optimum would count their weights
  // along with the 1 for c.
  env->assert_soft_formula(boolean("c"), num(1), "h");
  objective("h", true);
  EXPECT_EQ(error_of([&] { env->check(); }),
            "external maxsat engine holds soft clauses this check does not have: set a new one on an empty assertion "
            "stack");
}

TEST_F(LemLiftTest, AHardClauseInsideABacktrackPointIsRelaxedForTheSolver) {
  // The clause reaches the solver with the point's selector, which it may
  // set at will: its optimum is a lower bound only, which no model
  // reaches, and the check answers unknown rather than that bound.
  BruteForceMaxSat solver;
  make(&solver);
  env->push_obj_backtrack_point();
  env->push_backtrack_point();
  conflict("g");
  OptSearch* s = objective("g", true);
  // With the selector set freely, a and b can both hold for the solver at cost 0, whereas a real
  // model costs at least 3.
  EXPECT_EQ(env->check(), -1);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNKNOWN);
}

TEST_F(LemLiftTest, CompoundSoftFormulasNeedLabelsOfTheirOwn) {
  BruteForceMaxSat solver;
  make(&solver);
  env->assert_soft_formula(m->make_or(boolean("a"), boolean("b")), num(2), "g");
  objective("g", true);
  EXPECT_EQ(
      error_of([&] { env->check(); }),
      "external maxsat engine needs soft formulas that are Boolean constants, or labels of their own (clear bit 5 "
      "of pb_sum_flags)");
  EXPECT_TRUE(solver.soft.empty());
}

TEST_F(LemLiftTest, ARebuiltSolverIsNoLongerTrusted) {
  BruteForceMaxSat solver;
  make(&solver);
  conflict("g");
  objective("g", true);
  ASSERT_EQ(env->check(), 1);
  TearDown();
  // This empties the assertions, but the same solver object stays installed with its old clauses;
  // the check has to notice although the new problem has the same shape.
  env->reset_assertions();
  conflict("h");
  objective("h", true);
  EXPECT_EQ(error_of([&] { env->check(); }),
            "external maxsat engine holds the clauses of a solver that was rebuilt: set a new one on an empty "
            "assertion stack");
  TearDown();
  env->reset_assertions();
  BruteForceMaxSat fresh;
  // Accepted because the stack has just been emptied; the same clauses and weights then give 3
  // again.
  env->set_maxsat_interface(&fresh);
  conflict("h");
  OptSearch* s = objective("h", true);
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(optimum(s), 3);
}

}  // namespace
}  // namespace zolt::opt::testing
