// The optimising instance: its settings, checks with and without
// objectives, objective models and reports, objective backtrack points,
// all-SMT at the optimum, recovery from an interrupted check, the trace
// file, and the box and lexicographic engines on arithmetic objectives.
#include "smt/opt/boxengine.h"
#include "smt/opt/optenvironment.h"
#include "smt/opt/optsearchstack.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/termination.h"
#include "teld_test_tmpdir.h"
#include "tests/smt/opt/int_search.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

// Tests that use env call make or lex first, because env and m are null until then. Searches made
// through minimize, maximize or keep are asserted at once and listed in made, so that TearDown can
// give back the test's own references.
class OptEnvTest : public ::testing::Test {
 protected:
  // Replaces the current instance. A test that calls it twice has to give back the searches of the
  // old instance first, by TearDown and made.clear(), because the assignment to env destroys the
  // instance they were made in.
  void make(const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    if (set) {
      set(cfg);
    }
    // cfg ends with this function while the instance lives on, so later reads and changes of
    // settings go through env->get_config().
    env = std::make_unique<OptEnvironment>(&cfg);
    // Borrowed from the instance, so it has to be fetched anew whenever env is replaced.
    m = env->get_term_manager();
  }
  // Selects lexicographic mode. Engine 0 is the chain that solves the objectives in these tests;
  // engine 1 is the iterated one, which the refusal test expects to raise "unimplemented".
  void lex(int engine) {
    make([&](Configuration& c) {
      c.optimization.multi_objective_mode = 1;
      c.optimization.lex_engine = engine;
    });
  }
  // Often called just for the declaration: text passed to t, assert_text, minimize or maximize can
  // name a variable once it has been declared here.
  const Term_* var(const std::string& name) { return m->make_constant(env->declare_function(name, m->get_int_type())); }
  const Term_* t(const std::string& text) { return env->from_smt2(text); }
  void assert_text(const std::string& text) { env->assert_formula(t(text)); }
  // Makes and asserts a search; the caller's reference is given back at
  // the end of the test.
  OptSearch* minimize(const std::string& text) { return keep(env->make_minimize(t(text), "", false)); }
  OptSearch* maximize(const std::string& text) { return keep(env->make_maximize(t(text), "", false)); }
  // Asserting gives the stack of objectives a reference of its own. The one from make_minimize or
  // make_maximize stays with the test and is what made keeps track of.
  OptSearch* keep(OptSearch* s) {
    env->assert_optsearch(s);
    made.push_back(s);
    return s;
  }
  std::string objectives() {
    std::ostringstream out;
    env->get_objectives(out);
    return out.str();
  }
  // The message of the zolt::Exception f raises, or "" when it raises none.
  static std::string error_of(const std::function<void()>& f) {
    // An exception of another type is not turned into text here and leaves the function.
    try {
      f();
    } catch (const Exception& e) {
      return e.get_msg();
    }
    return "";
  }
  // Runs while env is still alive, which destroy_optsearch needs. It leaves made filled, so a test
  // that calls it by hand must clear made afterwards; otherwise the framework's own call at the
  // end would give the same references back a second time.
  void TearDown() override {
    for (OptSearch* s : made) {
      env->destroy_optsearch(s);
    }
  }

  std::unique_ptr<OptEnvironment> env;
  TermManager* m = nullptr;
  std::vector<OptSearch*> made;
};

TEST_F(OptEnvTest, TheInstanceTakesItsOwnSettingsAndLeavesTheCallersRecord) {
  Configuration cfg;
  OptEnvironment own(&cfg);
  EXPECT_FALSE(cfg.model_generation);
  EXPECT_TRUE(cfg.preprocessor.toplevel_propagation);
  // Model generation was off and propagation on in cfg. The instance flips both in its own record,
  // and cfg still shows the old values.
  EXPECT_TRUE(own.get_config()->model_generation);
  EXPECT_FALSE(own.get_config()->preprocessor.toplevel_propagation);
  EXPECT_EQ(own.get_toplevel_propagator(), nullptr);
  // Sharing a term manager takes the settings as they are.
  OptEnvironment shared(&cfg, own.get_term_manager());
  EXPECT_FALSE(shared.get_config()->model_generation);
  EXPECT_TRUE(shared.get_config()->preprocessor.toplevel_propagation);
}

TEST_F(OptEnvTest, ModelGenerationIsNeededOnlyWithObjectives) {
  Configuration cfg;
  // An instance that shares a term manager keeps model generation off, and this owner exists to
  // provide that term manager.
  Environment owner(&cfg, false);
  OptEnvironment off(&cfg, owner.get_term_manager());
  TermManager* tm = off.get_term_manager();
  const Term_* x = tm->make_constant(off.declare_function("x", tm->get_int_type()));
  off.assert_formula(tm->make_leq(tm->make_number(3), x));
  // A check answers 1 for satisfiable, 0 for unsatisfiable and -1 for unknown. No objective is
  // asserted yet, so the missing model generation does not matter.
  EXPECT_EQ(off.check(), 1);
  OptSearch* s = off.make_minimize(x, "", false);
  off.assert_optsearch(s);
  // The handler for Environment::error stands before the one for Exception, so that an error of
  // that type cannot pass for the plain exception the test wants.
  try {
    off.check();
    ADD_FAILURE() << "no error";
  } catch (const Environment::error&) {
    ADD_FAILURE() << "the check hands errors on as plain exceptions";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "optimizer: model generation must be enabled.");
  }
  off.destroy_optsearch(s);
}

TEST_F(OptEnvTest, LexicographicMinimumThroughTheChainOfLabels) {
  lex(0);
  var("x");
  assert_text("(>= x 3)");
  OptSearch* s = minimize("x");
  // Taken after the assertions, so an equal count after the check shows that the engine popped as
  // many points as it pushed.
  const unsigned depth = env->num_backtrack_points();
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
  EXPECT_EQ(objectives(), "\n(objectives\n (x 3)\n)\n");
  EXPECT_EQ(env->num_backtrack_points(), depth);
  // The instance's model is the optimum's; the assertions are as before.
  EXPECT_EQ(env->get_model_value(t("x")), m->make_number(3));
  // Rules out the first optimum. The same search has to run afresh, since with x = 3 gone the
  // least value left is 4 and the old result would be wrong.
  assert_text("(distinct x 3)");
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(objectives(), "\n(objectives\n (x 4)\n)\n");
}

TEST_F(OptEnvTest, EnginesThatInstallSearchesRefuseAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    int mode;
    int lex_engine;
    int box_mode;
  };
  for (const Case& c : {Case{"box, joint search", 0, 1, 0}, Case{"box, incremental search", 0, 1, 1},
                        Case{"box, one step at a time", 0, 1, 2}, Case{"iterated lexicographic", 1, 1, 0}}) {
    SCOPED_TRACE(c.what);
    make([&](Configuration& cfg) {
      cfg.optimization.multi_objective_mode = c.mode;
      cfg.optimization.lex_engine = c.lex_engine;
      cfg.optimization.box_search_mode = c.box_mode;
    });
    var("x");
    assert_text("(>= x 3)");
    minimize("x");
    const unsigned depth = env->num_backtrack_points();
    EXPECT_EQ(error_of([&] { env->check(); }), "unimplemented");
    // The exception leaves from the middle of a check, so the engine's own backtrack points must
    // have been undone on the way out.
    EXPECT_EQ(env->num_backtrack_points(), depth);
    EXPECT_FALSE(env->is_optimizing());
    // The instance still answers plain questions.
    EXPECT_EQ(env->Environment::check(), 1);
    // The next round builds a new instance, so the search is given back while this one still
    // exists.
    TearDown();
    made.clear();
  }
}

TEST_F(OptEnvTest, SettingsOutsideTheTablesAnswerUnknown) {
  // The first three settings hold a number with no engine behind it. The last two switch the
  // solver off, once with the lexicographic chain selected and once with the default mode.
  const std::vector<std::function<void(Configuration&)>> settings = {
      [](Configuration& c) { c.optimization.multi_objective_mode = 3; },
      [](Configuration& c) {
        c.optimization.multi_objective_mode = 1;
        c.optimization.lex_engine = 2;
      },
      [](Configuration& c) {
        c.optimization.multi_objective_mode = 2;
        c.optimization.pareto_engine = 2;
      },
      [](Configuration& c) {
        c.optimization.multi_objective_mode = 1;
        c.optimization.lex_engine = 0;
        c.debug.solver_enabled = false;
      },
      [](Configuration& c) { c.debug.solver_enabled = false; },
  };
  for (const auto& set : settings) {
    make(set);
    var("x");
    OptSearch* s = minimize("x");
    EXPECT_EQ(env->check(), -1);
    EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNKNOWN);
    TearDown();
    made.clear();
  }
}

TEST_F(OptEnvTest, UnsatisfiableAssertionsLeaveTheChainsSearchesUntouched) {
  lex(0);
  var("x");
  assert_text("(and (>= x 3) (< x 2))");
  OptSearch* s = minimize("x");
  EXPECT_EQ(env->check(), 0);
  // The contradiction in the assertions is found before the search is started, so its status stays
  // unknown instead of becoming unsat.
  EXPECT_TRUE(s->search_should_start());
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNKNOWN);
}

TEST_F(OptEnvTest, ObjectiveModelsByIndexAndTheirErrors) {
  lex(0);
  EXPECT_EQ(error_of([&] { env->load_objective_model(0); }), "load-objective-model: there is no objective.");
  EXPECT_EQ(objectives(), "\n(objectives\n)\n");
  var("x");
  var("y");
  var("z");
  assert_text("(and (<= 0 x 5) (<= 0 y 5) (<= 0 z 5) (<= (+ x y z) 7))");
  // A braced list is evaluated from left to right, so the objectives are asserted in the order x,
  // y, z, which is also their priority. x takes 5, the sum limit of 7 leaves 2 for y, and nothing
  // is left for z.
  std::vector<OptSearch*> s = {maximize("x"), maximize("y"), maximize("z")};
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(objectives(), "\n(objectives\n (x 5)\n (y 2)\n (z 0)\n)\n");
  // A negative index counts from the end: -1 + 3 = 2, the last of the three objectives.
  env->load_objective_model(-1);
  EXPECT_EQ(env->get_model_store(), s[2]->get_model());
  // An index past the end wraps around: 4 - 3 = 1, the second objective.
  env->load_objective_model(4);
  EXPECT_EQ(env->get_model_store(), s[1]->get_model());
  // A search without a solution: refused, or forced to no model at all.
  var("w");
  // Asserted after the check, so no model has been stored for it yet.
  OptSearch* fresh = keep(env->make_minimize(t("w"), "", false));
  EXPECT_EQ(error_of([&] { env->load_objective_model(fresh, false); }),
            "load-objective-model: objective has no solution.");
  env->load_objective_model(fresh, true);
  EXPECT_EQ(env->get_model_store(), nullptr);
}

TEST_F(OptEnvTest, AGivenBackSearchLivesWhileAsserted) {
  lex(0);
  int deleted = 0;
  const Term_* x = var("x");
  // The point is set before the search is asserted, so that popping it removes the search from the
  // stack.
  env->push_obj_backtrack_point();
  OptSearch* s = new IntSearch(env.get(), new CountedObjective(Objective::GOAL_MINIMIZE, x, &deleted));
  env->assert_optsearch(s);
  // Two references exist here, the creator's and the stack's. This gives back the first; the pop
  // below drops the second, which deletes the search together with its objective.
  env->destroy_optsearch(s);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(env->optsearch_end() - env->optsearch_begin(), 1);
  env->pop_obj_backtrack_point();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(env->optsearch_begin(), env->optsearch_end());
}

TEST_F(OptEnvTest, AllsatAtTheOptimumLeavesTheProblemWhole) {
  struct Count : AllSatModelFoundHook {
    // Mutable because the hook is called through a const operator.
    mutable int models = 0;
    bool operator()(const std::vector<TheoryLit>&) const override {
      ++models;
      return true;
    }
  };
  // Box mode refuses two objectives before any check.
  make();
  var("x");
  var("y");
  minimize("x");
  minimize("y");
  Count none;
  EXPECT_EQ(error_of([&] { env->allsat(&none, {}); }),
            "allsat: multiple objectives only supported in lexicographic optimization mode");
  EXPECT_EQ(none.models, 0);
  TearDown();
  made.clear();

  lex(0);
  var("x");
  const Term_* p = m->make_constant(env->declare_function("p", m->get_bool_type()));
  const Term_* q = m->make_constant(env->declare_function("q", m->get_bool_type()));
  // x = 9 would allow all four combinations of p and q. At the minimum x = 1 both implications
  // force their variable to false, so a count of one shows that models are enumerated at the
  // optimum and not over the whole problem.
  assert_text("(and (<= 1 x 9) (=> p (>= x 4)) (=> q (>= x 2)))");
  minimize("x");
  const unsigned depth = env->num_backtrack_points();
  Count count;
  env->allsat(&count, {p, q});
  // At x = 1 neither p nor q holds.
  EXPECT_EQ(count.models, 1);
  EXPECT_EQ(env->num_backtrack_points(), depth);
  // The equality with the optimum is gone: x = 5 is a model again.
  env->push_backtrack_point();
  // Asserted within its own backtrack point, so the trial value does not stay in the problem.
  assert_text("(= x 5)");
  EXPECT_EQ(env->Environment::check(), 1);
  env->pop_backtrack_point();
}

// Interrupts the check in which it is polled for the n-th time.
class InterruptAt : public TerminationTest {
 public:
  explicit InterruptAt(int n) : n_(n) {}
  bool operator()() const override {
    // With n = 1 the first poll throws. Later polls take the counter below zero, where it does not
    // meet zero again, so one object interrupts once.
    if (--n_ == 0) {
      throw terminated();
    }
    return false;
  }

 private:
  mutable int n_;
};

TEST_F(OptEnvTest, AnInterruptedCheckKeepsTheObjectivesAndRecovers) {
  lex(0);
  var("x");
  var("y");
  assert_text("(and (<= 0 x 50) (<= 0 y 50) (>= (+ x y) 17))");
  // 2 y is the cheaper way to reach the sum of 17, so the optimum is x = 0, y = 17 with cost 34.
  OptSearch* s = minimize("(+ (* 3 x) (* 2 y))");
  InterruptAt interrupt(1);
  env->set_termination_test(&interrupt);
  const unsigned depth = env->num_backtrack_points();
  EXPECT_THROW(env->check(), TerminationTest::terminated);
  EXPECT_TRUE(env->is_interrupted());
  EXPECT_FALSE(env->is_optimizing());
  // The interrupt leaves the check as an exception, yet the backtrack points must be balanced and
  // the objective must still be asserted for the next check to use.
  EXPECT_EQ(env->num_backtrack_points(), depth);
  EXPECT_EQ(env->optsearch_end() - env->optsearch_begin(), 1);
  // The second check runs without the interrupter and has to reach the optimum by itself.
  env->set_termination_test(nullptr);
  // The recovery rebuilds the engine before the search is reset.
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
  EXPECT_EQ(objectives(), "\n(objectives\n ((+ (* 3 x) (* 2 y)) 34)\n)\n");
}

// Turns the solver off while the check that polls it runs: that check
// still answers, the next one answers unknown.
class SolverOffAfterThisCheck : public TerminationTest {
 public:
  // get_config hands out a const pointer. The cast lets the test change the settings of an
  // instance that is already running.
  explicit SolverOffAfterThisCheck(const Configuration* c) : c_(const_cast<Configuration*>(c)) {}
  bool operator()() const override {
    c_->debug.solver_enabled = false;
    // False lets the running check go on.
    return false;
  }

 private:
  Configuration* c_;
};

TEST_F(OptEnvTest, TheChainEndsPartialAfterAnUnknownCheck) {
  lex(0);
  var("x");
  assert_text("(<= 0 x 9)");
  OptSearch* s = maximize("x");
  SolverOffAfterThisCheck off(env->get_config());
  env->set_termination_test(&off);
  // The first check finds a model and the next one, for a better value, answers unknown. The
  // overall answer is still 1 because a model exists, but the optimum is unproven, hence the
  // partial status.
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_PARTIAL);
  EXPECT_NE(objectives().find(", partial search"), std::string::npos);
}

TEST_F(OptEnvTest, FloatingPointSettingsThatTheEnginesRefuse) {
  struct Case {
    int engine;
    int mode;
    bool combination;
    const char* message;
  };
  // A null message marks a combination that is accepted. Engine 1 takes mode 1 alone; engines 2
  // and 0 refuse mode 2, and mode 0 when the combination is on. Engine 3 passes even with mode 2
  // and the combination on.
  const Case cases[] = {
      {1, 0, false, "OFPBS requires eager FP engine (-theory.fp.mode=1)"},
      {1, 2, true, "OFPBS requires eager FP engine (-theory.fp.mode=1)"},
      {1, 1, true, nullptr},
      {2, 2, false, "OFPBLS is not supported with the ACDCL FP T-Solver."},
      {2, 0, true,
       "OFPBLS with lazy FP engine is supported only when bv combination disabled "
       "(-theory.fp.bv_combination_enabled=False)"},
      {2, 0, false, nullptr},
      {0, 2, false, "OMT-based optimization is not supported with the ACDCL FP T-Solver."},
      {0, 0, true,
       "OMT-based optimization with lazy FP engine is supported only when bv combination disabled "
       "(-theory.fp.bv_combination_enabled=False)"},
      {0, 1, true, nullptr},
      {3, 2, true, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = fp_config_error(c.engine, c.mode, c.combination);
    // A std::string must not be built from a null pointer, so null becomes the empty string on
    // both sides.
    EXPECT_EQ(std::string(got ? got : ""), std::string(c.message ? c.message : ""))
        << c.engine << " " << c.mode << " " << c.combination;
  }
}

TEST_F(OptEnvTest, TheTraceFileIsMadeAnewOrRefused) {
  TeldTempDir dir("teld_opttrace");
  // Standard output is captured just around the construction, which is where the tracer is
  // attached and the warning printed.
  auto traced = [&](const std::string& path, int mode, std::string* log) {
    Configuration cfg;
    cfg.verbosity = 1;
    cfg.debug.api_call_trace = mode;
    cfg.debug.api_call_trace_filename = path;
    ::testing::internal::CaptureStdout();
    auto e = std::make_unique<OptEnvironment>(&cfg);
    *log = ::testing::internal::GetCapturedStdout();
    return e;
  };
  const std::string warning = "' for writing, tracing of API calls disabled";
  std::string log;
  const std::string fresh = dir.file("fresh.smt2");
  // The returned instance is a temporary and is destroyed at the end of the statement, so no
  // tracer stays attached from one case to the next.
  EXPECT_NE(traced(fresh, 1, &log)->get_api_tracer(), nullptr);
  EXPECT_EQ(log.find(warning), std::string::npos) << log;

  const std::string existing = dir.file("existing.smt2");
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the instance tries to open it.
  std::ofstream(existing) << "keep me\n";
  EXPECT_EQ(traced(existing, 1, &log)->get_api_tracer(), nullptr);
  EXPECT_NE(log.find("WARNING: can't open file `" + existing + warning), std::string::npos) << log;
  std::ifstream in(existing);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");

  // The link points to a file that does not exist. Opening through it would create that target, so
  // the test wants both a refusal and no target afterwards.
  const std::string link = dir.file("link.smt2");
  ASSERT_EQ(::symlink(dir.file("target.smt2").c_str(), link.c_str()), 0);
  EXPECT_EQ(traced(link, 3, &log)->get_api_tracer(), nullptr);
  EXPECT_NE(log.find(warning), std::string::npos) << log;
  EXPECT_FALSE(std::ifstream(dir.file("target.smt2")).good());

  // Value 2 attaches the C tracer, over the same fresh-file rule.
  EXPECT_NE(traced(dir.file("c.c"), 2, &log)->get_api_tracer(), nullptr);
  EXPECT_EQ(log.find(warning), std::string::npos) << log;
  EXPECT_EQ(traced(existing, 2, &log)->get_api_tracer(), nullptr);
  EXPECT_NE(log.find(warning), std::string::npos) << log;
}

TEST_F(OptEnvTest, TheShuffleRepeatsWithTheSeed) {
  auto order = [](int seed) {
    Configuration cfg;
    cfg.random_seed = seed;
    OptEnvironment e(&cfg);
    std::vector<OptSearch*> v;
    // The pointers are made-up addresses, 16, 32 and so on up to 128. They work because shuffle
    // has to do no more than move them; reading through one would fail.
    for (std::uintptr_t i = 1; i <= 8; ++i) {
      v.push_back(reinterpret_cast<OptSearch*>(i * 16));
    }
    e.shuffle(v.begin(), v.end());
    // A second shuffle, so that the repetition has to hold beyond the first call as well.
    e.shuffle(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(order(7), order(7));
  // Holds for these two seeds. Two seeds could in principle give the same one of the 40320 orders
  // of eight items.
  EXPECT_NE(order(7), order(8));
}

// An instance whose listeners are one recorder.
class Recorded : public OptEnvironment {
 public:
  // Writes one word per notification, so a single string comparison checks both the kinds and
  // their order.
  struct Recorder : OptNotify {
    void notify_check() override { log += "check "; }
    void notify_assert_formula() override { log += "formula "; }
    void notify_assert_objective() override { log += "objective "; }
    void notify_assert_soft_formula() override { log += "soft "; }
    void notify_push_backtrack_point() override { log += "push "; }
    void notify_pop_backtrack_point() override { log += "pop "; }
    std::string log;
  };
  explicit Recorded(Configuration* c) : OptEnvironment(c) {}
  NotifyIterator notify_begin() override { return listeners_.begin(); }
  NotifyIterator notify_end() override { return listeners_.end(); }
  // Declared before listeners_, whose initialiser converts the recorder's address to a pointer to
  // its base class; that needs a recorder already constructed.
  Recorder recorder;

 private:
  std::vector<OptNotify*> listeners_{&recorder};
};

TEST(OptNotifyTest, ChangesAreToldBeforeTheyAreMadeAndNotWhileOptimizing) {
  Configuration cfg;
  cfg.optimization.multi_objective_mode = 1;
  cfg.optimization.lex_engine = 0;
  Recorded env(&cfg);
  TermManager* m = env.get_term_manager();
  const Term_* x = m->make_constant(env.declare_function("x", m->get_int_type()));
  env.assert_formula(m->make_leq(m->make_number(2), x));
  env.push_obj_backtrack_point();
  OptSearch* s = env.make_minimize(x, "", false);
  env.assert_optsearch(s);
  // The soft formula is told before its sum asserts its definition.
  env.assert_soft_formula(m->get_false_term(), m->make_number(1), "id");
  // The engine's own assertions, pushes and pops are not told, nor the
  // definitions frame of the sums.
  ASSERT_EQ(env.check(), 1);
  env.pop_obj_backtrack_point();
  // The formula between push and objective comes from setting up the minimisation, and the one
  // after soft from the definition of the sum. The check adds a single word although the engine
  // works with assertions and backtrack points of its own.
  EXPECT_EQ(env.recorder.log, "formula push formula objective soft formula check pop ");
  // The pop dropped the stack's reference. This gives back the test's own while env still exists.
  env.destroy_optsearch(s);
}

TEST(OptSearchStackTest, ReferencesFollowTheBacktrackPoints) {
  Configuration cfg;
  OptEnvironment env(&cfg);
  TermManager* m = env.get_term_manager();
  const Term_* x = m->make_constant(env.declare_function("x", m->get_int_type()));
  int deleted = 0;
  // Starts with one reference, the creator's. The same search is asserted three times below, and
  // each entry on the stack counts as a separate reference.
  auto* s = new IntSearch(&env, new CountedObjective(Objective::GOAL_MINIMIZE, x, &deleted));
  OptSearchStack stack;
  stack.pop_backtrack_point();  // no mark: nothing happens
  stack.assert_optsearch(s);
  stack.assert_optsearch(s);
  stack.push_backtrack_point();
  stack.push_backtrack_point();
  // Closes the inner of the two points. Nothing was asserted since it was set, so both entries
  // stay.
  stack.pop_backtrack_point();  // an empty point
  EXPECT_EQ(stack.size(), 2u);
  stack.assert_optsearch(s);
  // One reference of the creator and three of the stack.
  EXPECT_EQ(s->get_refcount(), 4u);
  // Goes back to the outer point, which was set at size 2, so the third entry and its reference
  // go.
  stack.pop_backtrack_point();
  EXPECT_EQ(stack.size(), 2u);
  EXPECT_EQ(s->get_refcount(), 3u);
  OptSearch::release(s);  // the caller's reference
  EXPECT_EQ(deleted, 0);
  // The two remaining references are the stack's. Dropping them deletes the search, and its
  // objective is counted as deleted exactly once despite the repeated entries.
  stack.reset();
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(stack.num_backtrack_points(), 0u);
}

}  // namespace
}  // namespace zolt::opt::testing
