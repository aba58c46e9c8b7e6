// The objective search frame driven through a search over integer values:
// status predicates, step terms and their cached literals, the step choice
// of each strategy, the sat-step limit, model store references, reset, the
// sharing of one model among several searches, ownership of the objective
// and of the search, the report line and the log, and whole runs of the
// step protocol against the solver checked by brute force.
#include "smt/opt/optenvironment.h"
#include "smt/opt/optsearch.h"
#include "smt/terms/termmanager.h"
#include "tests/smt/opt/int_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

struct Releaser {
  void operator()(OptSearch* s) const { OptSearch::release(s); }
};
using SearchPtr = std::unique_ptr<IntSearch, Releaser>;

class OptSearchTest : public ::testing::Test {
 protected:
  void make(const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    cfg.model_generation = true;
    cfg.preprocessor.toplevel_propagation = false;
    if (set) {
      set(cfg);
    }
    env = std::make_unique<OptEnvironment>(&cfg);
    m = env->get_term_manager();
  }
  const Term_* var(const std::string& name) { return m->make_constant(env->declare_function(name, m->get_int_type())); }
  const Term_* num(long v) { return m->make_number(QNumber(v)); }
  // lo <= t <= hi
  void box(const Term_* t, long lo, long hi) {
    env->assert_formula(m->make_leq(num(lo), t));
    env->assert_formula(m->make_leq(t, num(hi)));
  }
  SearchPtr search(enum Objective::goal g, const Term_* t) {
    return SearchPtr(new IntSearch(env.get(), new LaObjective(g, t, t, nullptr)));
  }
  static TheoryLit lit(const Term_* t) { return reinterpret_cast<TheoryLit>(t); }
  long value(const Term_* t) {
    QNumber q;
    EXPECT_TRUE(m->is_number(env->get_model_value(t)->get_symbol(), &q));
    return std::stol(q.to_str());
  }
  // One sat step of s on a model with cost value v.
  void accept(IntSearch& s, long v) {
    ASSERT_EQ(env->check(), 1);
    s.candidate_optimum_store(num(v));
    s.search_step_sat(false);
  }

  std::unique_ptr<OptEnvironment> env;
  TermManager* m = nullptr;
};

TEST_F(OptSearchTest, AFreshSearchWaitsForItsStart) {
  make();
  SearchPtr s = search(Objective::GOAL_MINIMIZE, var("x"));
  EXPECT_TRUE(s->search_should_start());
  EXPECT_FALSE(s->search_should_continue());
  EXPECT_FALSE(s->search_had_some_progress());
  EXPECT_FALSE(s->search_was_sat());
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNKNOWN);
  s->search_start();
  EXPECT_FALSE(s->search_should_start());
  EXPECT_TRUE(s->search_should_continue());
}

TEST_F(OptSearchTest, StepTermsBeforeAndAfterTheOptima) {
  make();
  const Term_* x = var("x");
  box(x, 0, 9);
  SearchPtr s = search(Objective::GOAL_MINIMIZE, x);
  s->search_start();
  // Nothing to improve on yet, and no binary step under way.
  EXPECT_EQ(s->search_get_linear_step_term(false), m->get_true_term());
  EXPECT_EQ(s->search_get_linear_step_lit(false), dpll::lit_Undef);
  EXPECT_EQ(s->search_get_binary_step_term(false), m->get_true_term());

  s->search_step_start(OptSearch::STEP_LINEAR);
  accept(*s, 7);
  const Term_* better7 = m->make_not(m->make_leq(num(7), x));
  EXPECT_EQ(s->search_get_linear_step_term(false), better7);
  // The optimum before the last needs two models.
  EXPECT_EQ(s->search_get_linear_step_term(true), m->get_true_term());
  EXPECT_EQ(s->search_get_linear_step_lit(true), dpll::lit_Undef);
  const dpll::Lit l7 = s->search_get_linear_step_lit(false);
  ASSERT_NE(l7, dpll::lit_Undef);
  EXPECT_TRUE(dpll::sign(l7));
  EXPECT_EQ(env->get_dpll()->term_of_var(dpll::var(l7)), better7->get_child(0));

  s->search_step_start(OptSearch::STEP_LINEAR);
  accept(*s, 4);
  // The literal of the old optimum serves the previous one without being
  // built again.
  EXPECT_EQ(s->search_get_linear_step_term(true), better7);
  EXPECT_EQ(s->step_lit_cache[1].literal, l7);
  EXPECT_TRUE(s->step_lit_cache[1].valid);
  EXPECT_FALSE(s->step_lit_cache[0].valid);
  EXPECT_EQ(s->search_get_linear_step_lit(true), l7);
  const dpll::Lit l4 = s->search_get_linear_step_lit(false);
  EXPECT_NE(l4, l7);
  EXPECT_EQ(s->search_get_linear_step_lit(false), l4);

  // The linear step is unsat: the bounds close, the search is optimal and
  // no better model can exist.
  s->search_step_unsat();
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
  EXPECT_FALSE(s->search_should_continue());
  EXPECT_EQ(s->search_get_linear_step_term(false), m->get_false_term());
  s->step_lit_cache[0] = {};
  EXPECT_EQ(s->search_get_linear_step_lit(false), dpll::lit_Undef);
}

TEST_F(OptSearchTest, TermsBecomeEngineLiterals) {
  make();
  const Term_* x = var("x");
  SearchPtr s = search(Objective::GOAL_MINIMIZE, x);
  const Term_* atom = m->make_leq(x, num(3));
  EXPECT_EQ(s->term_to_lit(nullptr), dpll::lit_Undef);
  EXPECT_EQ(s->term_to_lit(m->get_true_term()), dpll::lit_Undef);
  EXPECT_EQ(s->term_to_lit(m->get_false_term()), dpll::lit_Undef);
  const dpll::Lit p = s->term_to_lit(atom);
  EXPECT_EQ(p & 1, 0);
  EXPECT_EQ(s->term_to_lit(m->make_not(atom)), p + 1);
  EXPECT_EQ(env->get_dpll()->term_of_var(dpll::var(p)), atom);
}

TEST_F(OptSearchTest, EachStrategyChoosesItsSteps) {
  for (int strategy : {0, 1, 2, 3}) {
    make([&](Configuration& c) { c.optimization.dpll.search_strategy = strategy; });
    const Term_* x = var("x");
    box(x, 0, 20);
    SearchPtr s = search(Objective::GOAL_MINIMIZE, x);
    s->search_start();
    // A model at 10 after a pivot step that found 0 <= x: a pivot fits.
    s->search_step_start(OptSearch::STEP_BINARY);
    accept(*s, 10);
    s->search_step_start(OptSearch::STEP_LINEAR);
    s->search_step_unsat_pivot();  // as if "x < pivot" failed: lower at pivot
    ASSERT_TRUE(s->is_bounded());
    const OptSearch::search_step expected[] = {OptSearch::STEP_LINEAR, OptSearch::STEP_LINEAR, OptSearch::STEP_LINEAR,
                                               OptSearch::STEP_BINARY};
    // Strategy 1 waits for a sat linear step; the limit of one unsat pivot
    // step has been reached anyway.
    EXPECT_EQ(s->search_propose_next_step(), expected[strategy]) << strategy;
  }
  // Strategy 1 once a linear step has been sat and no pivot step failed.
  make([](Configuration& c) { c.optimization.dpll.search_strategy = 1; });
  const Term_* x = var("x");
  box(x, 0, 20);
  SearchPtr s = search(Objective::GOAL_MINIMIZE, x);
  s->search_start();
  s->search_step_start(OptSearch::STEP_LINEAR);
  accept(*s, 10);
  EXPECT_EQ(s->search_propose_next_step(), OptSearch::STEP_BINARY);  // lower pivot -1 below 10
  s->search_step_start(OptSearch::STEP_BINARY);
  EXPECT_EQ(s->search_get_binary_step_term(false), m->make_not(m->make_leq(num(-1), x)));
  EXPECT_EQ(s->search_get_binary_step_term(true), m->get_true_term());
  s->search_step_unsat_pivot();
  EXPECT_EQ(s->search_propose_next_step(), OptSearch::STEP_LINEAR);
}

TEST_F(OptSearchTest, ALimitOnSatStepsStopsAPartialSearch) {
  make();
  const Term_* x = var("x");
  box(x, 0, 9);
  SearchPtr s = search(Objective::GOAL_MAXIMIZE, x);
  s->search_start();
  s->search_step_start(OptSearch::STEP_LINEAR);
  accept(*s, 2);
  ASSERT_EQ(s->get_status(), OptSearch::STATUS_SAT_PARTIAL);
  s->search_impose_limit_on_sat_steps(1);
  EXPECT_TRUE(s->search_should_continue());
  // A rejected candidate is no sat step.
  s->search_step_start(OptSearch::STEP_LINEAR);
  accept(*s, 1);
  EXPECT_TRUE(s->search_should_continue());
  accept(*s, 5);
  EXPECT_FALSE(s->search_should_continue());
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_PARTIAL);
  s->search_impose_limit_on_sat_steps(0);
  EXPECT_TRUE(s->search_should_continue());
}

TEST_F(OptSearchTest, TheSearchHoldsOneReferenceToItsModel) {
  make();
  const Term_* x = var("x");
  box(x, 0, 9);
  SearchPtr s = search(Objective::GOAL_MINIMIZE, x);
  s->reset_model();  // no model: nothing to drop
  EXPECT_EQ(s->get_model(), nullptr);
  ASSERT_EQ(env->check(), 1);
  s->store_model(false);
  ModelStore* first = s->get_model();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, env->get_model_store());
  EXPECT_EQ(first->get_refcount(), 2u);  // the instance's and the search's
  s->store_model(false);
  EXPECT_EQ(s->get_model(), first);
  EXPECT_EQ(first->get_refcount(), 2u);
  // Rebuilding drops the instance's store; the search lets go of it too.
  s->store_model(true);
  ASSERT_NE(s->get_model(), nullptr);
  EXPECT_EQ(s->get_model(), env->get_model_store());
  EXPECT_EQ(s->get_model()->get_refcount(), 2u);
  EXPECT_TRUE(s->get_model()->debug_check());
}

TEST_F(OptSearchTest, AFailedModelBuildLeavesNoModel) {
  // An instance that shares a term manager takes the settings as they
  // are: here without model generation.
  Configuration cfg;
  Environment owner(&cfg, false);
  OptEnvironment off(&cfg, owner.get_term_manager());
  ASSERT_FALSE(off.get_config()->model_generation);
  TermManager* tm = off.get_term_manager();
  const Term_* x = tm->make_constant(off.declare_function("x", tm->get_int_type()));
  SearchPtr s(new IntSearch(&off, new LaObjective(Objective::GOAL_MINIMIZE, x, x, nullptr)));
  ASSERT_EQ(off.check(), 1);
  try {
    s->store_model(false);
    ADD_FAILURE() << "no error";
  } catch (const Environment::error& e) {
    EXPECT_EQ(e.get_msg(), "model generation not enabled");
  }
  EXPECT_EQ(s->get_model(), nullptr);

  // A plain instance builds no stores for searches either.
  Configuration plain_cfg;
  plain_cfg.model_generation = true;
  Environment plain(&plain_cfg, false);
  TermManager* pm = plain.get_term_manager();
  const Term_* y = pm->make_constant(plain.declare_function("y", pm->get_int_type()));
  SearchPtr p(new IntSearch(&plain, new LaObjective(Objective::GOAL_MINIMIZE, y, y, nullptr)));
  ASSERT_EQ(plain.check(), 1);
  EXPECT_THROW(p->store_model(false), Environment::error);
  EXPECT_EQ(p->get_model(), nullptr);
}

class CountingHook : public OptModelFoundHook {
 public:
  bool operator()(OptSearch* s) const override {
    ++calls;
    last = s;
    return false;
  }
  using OptModelFoundHook::operator();
  mutable int calls = 0;
  mutable OptSearch* last = nullptr;
};

TEST_F(OptSearchTest, ResetForgetsTheRunButKeepsTheSearch) {
  make();
  const Term_* x = var("x");
  box(x, 3, 9);
  SearchPtr s = search(Objective::GOAL_MINIMIZE, x);
  CountingHook hook;
  s->set_partial_model_handler(&hook);
  s->add_reference();
  ASSERT_GT(run_protocol(*env, *s), 0);
  ASSERT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
  EXPECT_EQ(s->opt, QNumber(3));
  EXPECT_GT(hook.calls, 0);
  EXPECT_EQ(hook.last, s.get());
  const Objective* objective = s->get_objective();

  s->reset();
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNKNOWN);
  EXPECT_FALSE(s->started);
  EXPECT_EQ(s->get_model(), nullptr);
  EXPECT_EQ(s->get_stats().get_search_steps() + s->get_stats().get_sat_search_steps(), 0u);
  EXPECT_EQ(s->get_stats().get_time_global(), 0.0);
  EXPECT_EQ(s->get_objective(), objective);
  EXPECT_EQ(s->get_refcount(), 2u);
  // The handler stays: a second run tells it again.
  const int calls = hook.calls;
  ASSERT_GT(run_protocol(*env, *s), 0);
  EXPECT_GT(hook.calls, calls);
  OptSearch::release(s.get());
}

TEST_F(OptSearchTest, OneModelIsSharedAmongSeveralSearches) {
  make();
  const Term_* x = var("x");
  const Term_* y = var("y");
  const Term_* z = var("z");
  box(x, 0, 9);
  box(y, 0, 9);
  box(z, 0, 9);
  SearchPtr a = search(Objective::GOAL_MINIMIZE, x);
  SearchPtr b = search(Objective::GOAL_MAXIMIZE, y);
  SearchPtr c = search(Objective::GOAL_MINIMIZE, z);
  std::vector<OptSearch*> all = {a.get(), b.get(), c.get()};
  for (OptSearch* s : all) {
    s->search_start();
  }
  // 1. Searches without a model take any model; skip_self leaves a alone.
  const Term_* x_at_least_3 = m->make_leq(num(3), x);
  const Term_* y_at_most_4 = m->make_leq(y, num(4));
  ASSERT_EQ(env->check_with_assumptions({lit(x_at_least_3), lit(y_at_most_4)}), 1);
  const long x1 = value(x), y1 = value(y), z1 = value(z);
  a->distribute_modelstore_values(all.begin(), all.end(), false, true);
  EXPECT_EQ(a->get_status(), OptSearch::STATUS_UNKNOWN);
  ASSERT_TRUE(b->has_opt && c->has_opt);
  EXPECT_EQ(b->opt, QNumber(y1));
  EXPECT_EQ(c->opt, QNumber(z1));
  EXPECT_EQ(b->get_model(), c->get_model());
  EXPECT_EQ(b->get_model()->get_refcount(), 3u);  // the instance, b and c

  // 2. c is finished; b's improving formula is asserted, so its literal is
  // true in the engine's assignment, and b takes the better model.
  c->search_step_unsat();
  ASSERT_EQ(c->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
  env->assert_formula(b->search_get_linear_step_term(false));
  ASSERT_EQ(env->check_with_assumptions({lit(x_at_least_3)}), 1);
  const long x2 = value(x), y2 = value(y);
  ASSERT_GT(y2, y1);
  b->distribute_modelstore_values(all.begin(), all.end(), false, false);
  EXPECT_EQ(a->opt, QNumber(x2));
  EXPECT_EQ(b->opt, QNumber(y2));
  EXPECT_EQ(c->opt, QNumber(z1));
  EXPECT_EQ(c->get_status(), OptSearch::STATUS_SAT_OPTIMAL);

  // 3. A model that would improve a, whose literal the assignment leaves
  // open: a keeps its optimum.
  ASSERT_GE(x1, 3);
  ASSERT_EQ(env->check_with_assumptions({lit(m->make_leq(x, num(0)))}), 1);
  ASSERT_EQ(value(x), 0);
  const dpll::Lit la = a->search_get_linear_step_lit(false);
  ASSERT_NE(env->get_dpll()->value_lit(la), l_True);
  c->distribute_modelstore_values(all.begin(), all.end(), false, true);
  EXPECT_EQ(a->opt, QNumber(x2));
  EXPECT_EQ(a->get_model()->get_refcount(), 2u);  // a and b on the old store
}

TEST_F(OptSearchTest, AFailedConstructionLeavesTheObjectiveToTheFactory) {
  make();
  const Term_* x = var("x");
  int deleted = 0;
  // Through the factory's way of building: the objective is deleted once.
  EXPECT_THROW(
      OptSearch::create<IntSearch>(env.get(), new CountedObjective(Objective::GOAL_MINIMIZE, x, &deleted), true),
      Exception);
  EXPECT_EQ(deleted, 1);
  // Built directly, the objective stays the caller's.
  auto* o = new CountedObjective(Objective::GOAL_MINIMIZE, x, &deleted);
  EXPECT_THROW(IntSearch(env.get(), o, true), Exception);
  EXPECT_EQ(deleted, 1);
  delete o;
  // A search that was built deletes it with the last reference.
  IntSearch* s = OptSearch::create<IntSearch>(env.get(), new CountedObjective(Objective::GOAL_MINIMIZE, x, &deleted));
  s->add_reference();
  OptSearch::release(s);
  EXPECT_EQ(deleted, 2);
  OptSearch::release(s);
  EXPECT_EQ(deleted, 3);
}

#ifndef NDEBUG
TEST_F(OptSearchTest, AReleaseBeyondTheReferencesIsCaught) {
  make();
  const Term_* x = var("x");
  IntSearch s(env.get(), new LaObjective(Objective::GOAL_MINIMIZE, x, x, nullptr));
  s.refcount = 0;
  EXPECT_DEATH(OptSearch::release(&s), "released more often than referenced");
  s.refcount = 1;
}
#endif

TEST_F(OptSearchTest, UnknownValueCodesAreRefused) {
  make();
  SearchPtr s = search(Objective::GOAL_MINIMIZE, var("x"));
  for (int code : {-1, 4, 100}) {
    const auto c = static_cast<OptSearch::api_code>(code);
    try {
      s->value_to_str(c);
      ADD_FAILURE() << code;
    } catch (const Exception& e) {
      EXPECT_EQ(e.get_msg(), "Unrecognized code value.");
    }
    EXPECT_THROW(s->value_is_strict(c), Exception);
  }
  EXPECT_EQ(s->value_to_str(OptSearch::API_ERROR), "oo");
}

TEST_F(OptSearchTest, ReportLinesAndTheLog) {
  make([](Configuration& c) {
    c.optimization.dpll.log_search = true;
    c.optimization.dpll.search_strategy = 0;
  });
  std::ostringstream log;
  env->get_logger().set_stream(log);
  const Term_* x = var("x");
  box(x, 3, 9);
  SearchPtr s = search(Objective::GOAL_MINIMIZE, x);
  EXPECT_EQ(s->to_str(), " (x unknown), range: [ (- oo), oo ]\n");
  s->search_start();
  s->search_step_start(OptSearch::STEP_LINEAR);
  accept(*s, 8);
  EXPECT_EQ(s->to_str(), " (x 8), partial search, range: [ (- oo), 8 ]\n");
  ASSERT_GT(run_protocol(*env, *s), 0);
  EXPECT_EQ(s->to_str(), " (x 3)\n");
  const std::string text = log.str();
  EXPECT_EQ(text.find("# obj(x) := x\n# obj(x) - search start: [ (- oo), oo ]\n"), 0u) << text;
  EXPECT_NE(text.find("\n# obj(x) - linear step: 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n# obj(x) -  new: 8\n# obj(x) -  update upper: [ (- oo), 8 ]\n"), std::string::npos);
  EXPECT_NE(text.find("\n# obj(x) - search end: sat_optimal\n# obj(x) -  update lower: [ 3, 3 ]\n"), std::string::npos)
      << text;

  // Without a model the linear step ends the search unsat.
  make();
  const Term_* y = var("y");
  box(y, 3, 2);
  SearchPtr u = search(Objective::GOAL_MAXIMIZE, y);
  ASSERT_EQ(run_protocol(*env, *u), 1);
  EXPECT_EQ(u->get_status(), OptSearch::STATUS_UNSAT);
  EXPECT_EQ(u->to_str(), " (y unsat)\n");
}

TEST_F(OptSearchTest, ReachingTheThresholdEndsTheSearchApproximately) {
  make([](Configuration& c) {
    c.optimization.dpll.abs_threshold = QNumber(5);
    c.optimization.dpll.search_strategy = 3;
  });
  const Term_* x = var("x");
  box(x, 0, 100);
  SearchPtr s = search(Objective::GOAL_MAXIMIZE, x);
  ASSERT_GT(run_protocol(*env, *s), 0);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_APPROX);
  EXPECT_FALSE(s->search_should_continue());
  EXPECT_GE(s->opt, QNumber(95));
  EXPECT_NE(s->to_str().find(", interval threshold, range: [ "), std::string::npos) << s->to_str();
}

// Checks every stored model of the search it is given against the
// problem: the assertions hold and the cost is the objective's value.
class ModelChecker : public OptModelFoundHook {
 public:
  std::function<void(OptSearch*)> check;
  bool operator()(OptSearch* s) const override {
    check(s);
    return true;
  }
  using OptModelFoundHook::operator();
};

TEST_F(OptSearchTest, TheProtocolFindsTheOptimaOfBruteForce) {
  std::srand(20261218);
  for (int problem = 0; problem < 6; ++problem) {
    // Two linear constraints a x + b y <= c over the box 0..7, and an
    // objective p x + q y + r through a cost constant.
    long a[2], b[2], c[2];
    for (int i = 0; i < 2; ++i) {
      a[i] = std::rand() % 7 - 3;
      b[i] = std::rand() % 7 - 3;
      c[i] = std::rand() % 15 - 4;
    }
    const long p = std::rand() % 9 - 4, q = std::rand() % 9 - 4, r = std::rand() % 5;
    auto holds = [&](long x, long y) { return a[0] * x + b[0] * y <= c[0] && a[1] * x + b[1] * y <= c[1]; };
    for (bool minimize : {true, false}) {
      bool feasible = false;
      long best = 0;
      for (long x = 0; x <= 7; ++x) {
        for (long y = 0; y <= 7; ++y) {
          if (holds(x, y)) {
            const long v = p * x + q * y + r;
            if (!feasible || (minimize ? v < best : v > best)) {
              best = v;
            }
            feasible = true;
          }
        }
      }
      for (int strategy : {0, 1, 3}) {
        make([&](Configuration& cfg) { cfg.optimization.dpll.search_strategy = strategy; });
        const Term_* x = var("x");
        const Term_* y = var("y");
        const Term_* cost = var("cost");
        box(x, 0, 7);
        box(y, 0, 7);
        auto lin = [&](long u, long v, long w) {
          return m->make_plus(m->make_plus(m->make_times(num(u), x), m->make_times(num(v), y)), num(w));
        };
        for (int i = 0; i < 2; ++i) {
          env->assert_formula(m->make_leq(lin(a[i], b[i], 0), num(c[i])));
        }
        const Term_* f = lin(p, q, r);
        env->assert_formula(m->make_equal(cost, f));
        const auto goal = minimize ? Objective::GOAL_MINIMIZE : Objective::GOAL_MAXIMIZE;
        SearchPtr s(new IntSearch(env.get(), new LaObjective(goal, f, cost, m->make_equal(cost, f))));
        ModelChecker checker;
        int models = 0;
        checker.check = [&](OptSearch* o) {
          ++models;
          ModelStore* ms = o->get_model();
          QNumber vx, vy, vc;
          ASSERT_TRUE(m->is_number(ms->get_value(x)->get_symbol(), &vx));
          ASSERT_TRUE(m->is_number(ms->get_value(y)->get_symbol(), &vy));
          ASSERT_TRUE(m->is_number(ms->get_value(cost)->get_symbol(), &vc));
          EXPECT_TRUE(holds(std::stol(vx.to_str()), std::stol(vy.to_str())) && vx >= 0 && vx <= 7 && vy >= 0 &&
                      vy <= 7);
          EXPECT_EQ(vc, QNumber(p * std::stol(vx.to_str()) + q * std::stol(vy.to_str()) + r));
          EXPECT_EQ(vc, static_cast<IntSearch*>(o)->opt);
        };
        s->set_partial_model_handler(&checker);
        const std::string what = "problem " + std::to_string(problem) + (minimize ? " min" : " max") + " strategy " +
                                 std::to_string(strategy);
        ASSERT_GT(run_protocol(*env, *s), 0) << what;
        if (!feasible) {
          EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNSAT) << what;
          EXPECT_EQ(models, 0) << what;
          continue;
        }
        EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL) << what;
        EXPECT_EQ(s->opt, QNumber(best)) << what;
        EXPECT_GE(models, 1) << what;
        EXPECT_EQ(s->get_stats().get_sat_search_steps(), static_cast<uint64_t>(models)) << what;
      }
    }
  }
}

}  // namespace
}  // namespace zolt::opt::testing
