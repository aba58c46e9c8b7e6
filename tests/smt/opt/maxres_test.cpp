// The MaxRes engine: loading a sum's soft formulas, the relaxation of a
// core, its answers and errors, and the box engine handing it sums.
#include "smt/opt/maxresengine.h"
#include "smt/opt/optenvironment.h"
#include "smt/opt/pbmanager.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/termination.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

// Builds small optimisation problems with known optima and runs the MaxRes engine on them, mostly
// directly rather than through the environment's own check. A test calls make() for a fresh
// environment and engine, asserts hard and soft formulas, then lets search() register the
// objective and open the frame. run() drives the engine over a range of searches, after which
// store(), get_cost() and optimum() expose what it left behind. The searches are raw pointers
// owned by the fixture, so they must be destroyed while the environment that made them still
// exists.
class MaxResTest : public ::testing::Test {
 protected:
  void make(const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    // Set before the callback runs, so that a test can override it, as the refusal test does with
    // 0.
    cfg.unsat_core_generation = 3;
    if (set) {
      set(cfg);
    }
    env = std::make_unique<OptEnvironment>(&cfg);
    m = env->get_term_manager();
    engine = std::make_unique<MaxResEngine>(env.get());
  }
  const Term_* boolean(const std::string& name) {
    return m->make_constant(env->declare_function(name, m->get_bool_type()));
  }
  const Term_* num(long v) { return m->make_number(QNumber(v)); }
  // A search of the sum of id, in a vector of its own; the frame of the
  // sums is opened as a check would.
  std::vector<OptSearch*>& search(const std::string& id, bool minimise) {
    const Term_* t = env->get_pb_manager()->get_sum_term(id);
    searches.push_back(minimise ? env->make_minimize(t, "", false) : env->make_maximize(t, "", false));
    env->assert_optsearch(searches.back());
    env->get_pb_manager()->push();
    // The fixture's one vector is returned, so a second call in a test appends to it: the new
    // search is then at index 1, and iterators taken earlier may no longer be valid.
    return searches;
  }
  std::vector<std::pair<const Term_*, QNumber>> store() const {
    std::vector<std::pair<const Term_*, QNumber>> out;
    for (SoftClauseIter it = engine->soft_begin(); it != engine->soft_end(); ++it) {
      out.push_back(*it);
    }
    return out;
  }
  // The engine on a range, as a check runs it: nothing it does is told
  // to the listeners.
  int run(std::vector<OptSearch*>::iterator first, std::vector<OptSearch*>::iterator last) {
    env->set_optimizing(true);
    try {
      const int r = engine->check(first, last);
      env->set_optimizing(false);
      return r;
    } catch (...) {
      // The flag is cleared on this path too, so a test that expects an error can run the engine
      // again on the same environment.
      env->set_optimizing(false);
      throw;
    }
  }
  // Reads the optimum back through its term. If the term is no number, the expectation fails but
  // the test goes on with a default value.
  QNumber optimum(OptSearch* s) {
    QNumber q;
    EXPECT_TRUE(m->is_number(s->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr)->get_symbol(), &q));
    return q;
  }
  void TearDown() override {
    for (OptSearch* s : searches) {
      env->destroy_optsearch(s);
    }
  }

  std::unique_ptr<OptEnvironment> env;
  TermManager* m = nullptr;
  // Declared after env and so destroyed before it, since the engine is built on a raw pointer to
  // the environment.
  std::unique_ptr<MaxResEngine> engine;
  std::vector<OptSearch*> searches;
};

TEST_F(MaxResTest, OneCoreRelaxedThenTheOptimum) {
  make();
  const Term_* a = boolean("a");
  const Term_* b = boolean("b");
  env->assert_formula(m->make_not(m->make_and(a, b)));
  env->assert_soft_formula(a, num(3), "g");
  env->assert_soft_formula(b, num(5), "g");
  auto& s = search("g", true);
  // Taken after search() has pushed its frame, so the comparison below covers only the levels that
  // the engine opens itself.
  const unsigned depth = env->num_backtrack_points();
  ASSERT_EQ(run(s.begin(), s.end()), 1);
  EXPECT_EQ(env->num_backtrack_points(), depth);
  // The core {a, b}: 3 charged, a leaves the store, b keeps 2, the hard
  // clause (not a or not b) is asserted and (b or a) weighs 3.
  EXPECT_EQ(engine->get_cost(), QNumber(3));
  const std::vector<std::pair<const Term_*, QNumber>> expected = {{b, QNumber(2)}, {m->make_or(b, a), QNumber(3)}};
  EXPECT_EQ(store(), expected);
  EXPECT_EQ(engine->hard_begin(), engine->hard_end());
  // With b true and a false, both remaining soft formulas hold, so the charge of 3 from the single
  // core is already the optimum.
  EXPECT_EQ(optimum(s[0]), QNumber(3));
  EXPECT_EQ(s[0]->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
  // The search's model bears it out.
  env->load_objective_model(s[0], false);
  EXPECT_EQ(env->get_model_value(a), m->get_false_term());
  EXPECT_EQ(env->get_model_value(b), m->get_true_term());
}

// A hard bound on the sum itself: the cores then run through the sum's
// definitions (whose labels the engine assumes last), and the model
// gives the sum its value.
TEST_F(MaxResTest, ABoundOnTheSumIsMetThroughItsDefinitions) {
  for (int encoding : {0, 1, 2}) {
    SCOPED_TRACE(encoding);
    searches.clear();
    make([&](Configuration& c) { c.optimization.pb_sum_encoding = encoding; });
    const Term_* a = boolean("a");
    const Term_* b = boolean("b");
    env->assert_formula(m->make_not(m->make_and(a, b)));
    env->assert_soft_formula(a, num(3), "g");
    env->assert_soft_formula(b, num(5), "g");
    const Term_* g = env->get_pb_manager()->get_sum_term("g");
    // Without the bound the least sum is 3, from violating a alone. The other possible sums are 5
    // (b violated) and 8 (both), so a sum of at least 4 makes 5 the optimum and turns the model
    // round to a true, b false.
    env->assert_formula(m->make_leq(num(4), g));
    auto& s = search("g", true);
    ASSERT_EQ(run(s.begin(), s.end()), 1);
    EXPECT_EQ(optimum(s[0]), QNumber(5));
    env->load_objective_model(s[0], false);
    EXPECT_EQ(env->get_model_value(a), m->get_true_term());
    EXPECT_EQ(env->get_model_value(b), m->get_false_term());
    EXPECT_EQ(env->get_model_value(g), num(5));
    // Destroyed here because the next round's make() replaces the environment. The vector is
    // cleared at the top of the loop and after it, so that TearDown does not destroy the same
    // search twice.
    env->destroy_optsearch(s[0]);
  }
  searches.clear();
}

TEST_F(MaxResTest, MaximisingNegatesAndNegativeWeightsShiftTheCost) {
  make();
  const Term_* a = boolean("a");
  const Term_* b = boolean("b");
  env->assert_formula(m->make_not(m->make_and(a, b)));
  env->assert_soft_formula(a, num(3), "g");
  env->assert_soft_formula(b, num(5), "g");
  auto& s = search("g", false);
  engine->do_init_maxres_search(s[0]);
  // Maximising the violated weight is minimising with the formulas negated: the cost starts at 3 +
  // 5 = 8, and each negation that fails takes its weight off again. Both a and b can be false
  // here, so there is no core and 8 stands.
  EXPECT_EQ(engine->get_cost(), QNumber(8));
  ASSERT_EQ(run(s.begin(), s.end()), 1);
  EXPECT_EQ(optimum(s[0]), QNumber(8));
  EXPECT_EQ(store(), (std::vector<std::pair<const Term_*, QNumber>>{{m->make_not(a), QNumber(3)},
                                                                    {m->make_not(b), QNumber(5)}}));

  const Term_* c = boolean("c");
  env->assert_soft_formula(c, num(-4), "h");
  env->assert_soft_formula(c, num(-1), "h");
  auto& t = search("h", true);
  engine->do_init_maxres_search(t[1]);
  // The two entries for c add up to -5. A negative weight is charged at once and the negated
  // formula is stored with the positive weight 5: c false gives -5, and c true gives -5 + 5 = 0.
  EXPECT_EQ(engine->get_cost(), QNumber(-5));
  EXPECT_EQ(store(), (std::vector<std::pair<const Term_*, QNumber>>{{m->make_not(c), QNumber(5)}}));
  // Starts at the second search, because t is the same vector as s and still holds the finished
  // search of g in front.
  ASSERT_EQ(run(t.begin() + 1, t.end()), 1);
  EXPECT_EQ(optimum(t[1]), QNumber(-5));
}

TEST_F(MaxResTest, ACoreWithoutSoftFormulasIsUnsat) {
  make();
  const Term_* a = boolean("a");
  env->assert_formula(a);
  env->assert_formula(m->make_not(a));
  env->assert_soft_formula(boolean("b"), num(2), "g");
  auto& s = search("g", true);
  // The hard formulas contradict each other without help from b, so nothing can be relaxed and the
  // answer is 0 rather than a cost.
  EXPECT_EQ(run(s.begin(), s.end()), 0);
  EXPECT_EQ(s[0]->get_status(), OptSearch::STATUS_UNSAT);
}

TEST_F(MaxResTest, RefusalsAndUnknowns) {
  make([](Configuration& c) { c.unsat_core_generation = 0; });
  env->assert_soft_formula(boolean("a"), num(1), "g");
  auto& s = search("g", true);
  try {
    run(s.begin(), s.end());
    ADD_FAILURE() << "no error";
  } catch (const Environment::error&) {
    ADD_FAILURE() << "raised as the instance's error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "maximum resolution requires`unsat_core_generation' to be enabled");
  }
  // The fixture is used for a second environment, so the first one's searches are destroyed by
  // hand and the vector emptied before make() runs again.
  TearDown();
  searches.clear();
  make([](Configuration& c) {
    c.unsat_core_generation = 0;
    c.debug.solver_enabled = false;
  });
  env->assert_soft_formula(boolean("a"), num(1), "g");
  auto& t = search("g", true);
  // Core generation is still 0, yet the disabled solver gives unknown (-1) instead of the error
  // above.
  EXPECT_EQ(run(t.begin(), t.end()), -1);
}

// A partial-model handler that fails: an error inside the search.
struct Failing : OptModelFoundHook {
  bool operator()(OptSearch*) const override { throw Exception("injected"); }
};

TEST_F(MaxResTest, AnErrorPopsBackAndResets) {
  make();
  const Term_* a = boolean("a");
  const Term_* b = boolean("b");
  env->assert_formula(m->make_not(m->make_and(a, b)));
  env->assert_soft_formula(a, num(3), "g");
  env->assert_soft_formula(b, num(5), "g");
  Failing failing;
  env->set_partial_model_handler(&failing);
  auto& s = search("g", true);
  const unsigned depth = env->num_backtrack_points();
  try {
    run(s.begin(), s.end());
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "injected");
  }
  EXPECT_EQ(env->num_backtrack_points(), depth);
  // The charge made for a core before the failure must not survive it: cost and store are back to
  // empty, not at some half-relaxed state.
  EXPECT_EQ(engine->get_cost(), QNumber(0));
  EXPECT_EQ(engine->soft_begin(), engine->soft_end());
  // The handler is a local of this test, so the pointers to it are dropped before the body ends.
  // It is cleared on the search as well as on the environment, or the second run could fail in the
  // same way.
  env->set_partial_model_handler(nullptr);
  s[0]->set_partial_model_handler(nullptr);
  s[0]->reset();
  ASSERT_EQ(run(s.begin(), s.end()), 1);
  EXPECT_EQ(optimum(s[0]), QNumber(3));
}

TEST_F(MaxResTest, TheBoxEngineHandsItSums) {
  make([](Configuration& c) { c.optimization.maxsat_engine = 1; });
  const Term_* x = m->make_constant(env->declare_function("x", m->get_int_type()));
  env->assert_formula(m->make_and(m->make_leq(num(0), x), m->make_leq(x, num(9))));
  env->assert_soft_formula(m->make_leq(num(7), x), num(4), "g");
  env->assert_soft_formula(m->make_leq(x, num(2)), num(3), "g");
  env->assert_soft_formula(m->make_leq(x, num(5)), num(2), "g");
  const Term_* t = env->get_pb_manager()->get_sum_term("g");
  searches.push_back(env->make_minimize(t, "", false));
  env->assert_optsearch(searches.back());
  // This goes through the environment's check, so the search is registered by hand above and
  // search(), which would push a frame of its own, is not used.
  ASSERT_EQ(env->check(), 1);
  // x at most 2 misses only x >= 7.
  EXPECT_EQ(optimum(searches[0]), QNumber(4));
  EXPECT_EQ(env->get_model_value(t), num(4));
}

}  // namespace
}  // namespace zolt::opt::testing
