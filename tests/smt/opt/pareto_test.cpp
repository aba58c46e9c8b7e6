// The Pareto engines: one point per check and a new enumeration after the
// last, callback delivery, the restarts, an injected error, the refusals,
// and integer fronts against brute force and z3's Pareto enumeration.
#include "smt/opt/optenvironment.h"
#include "smt/opt/pbmanager.h"
#include "smt/terms/termmanager.h"
#include "teld_test_seeds.h"
#include "tests/smt/opt/int_search.h"
#include "tests/smt/opt/z3_oracle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

using Point = std::vector<long>;

// Runs the Pareto optimizer through whole checks and compares the points it reports with known
// fronts. The fixture owns one environment at a time and the list of searches made in it; make()
// builds the environment, maximize() adds an objective, and point() reads one coordinate per
// search after a successful check. Searches belong to the environment that made them, so
// TearDown() has to run before make() is called again. The random tests write each front as
// SMT-LIB text, which the optimizer, an exhaustive evaluator and z3 all work from.
class ParetoTest : public ::testing::Test {
 protected:
  void make(const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    cfg.optimization.multi_objective_mode = 2;
    cfg.optimization.pareto_engine = 0;
    cfg.optimization.lex_engine = 0;
    // Runs after the defaults, so a test can override any of them, as the tests of pareto_engine 1
    // do.
    if (set) {
      set(cfg);
    }
    // Destroys the previous environment, if there is one. Searches still listed at this point
    // would later be handed to the wrong environment, hence the explicit TearDown() calls in tests
    // that call make() more than once.
    env = std::make_unique<OptEnvironment>(&cfg);
    m = env->get_term_manager();
  }
  const Term_* integer(const std::string& name) {
    return m->make_constant(env->declare_function(name, m->get_int_type()));
  }
  OptSearch* maximize(const Term_* t) {
    // Listed before it is asserted, so TearDown() still destroys the search if assert_optsearch
    // throws.
    searches.push_back(env->make_maximize(t, "", false));
    env->assert_optsearch(searches.back());
    return searches.back();
  }
  long optimum(OptSearch* s) {
    QNumber q;
    // is_number also writes q, so this line both checks that the optimum is a numeral and fetches
    // it.
    EXPECT_TRUE(m->is_number(s->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr)->get_symbol(), &q));
    return std::stol(q.to_str());
  }
  // Coordinates follow the order of the maximize() calls: after two_points(), {1, 2} means x = 1
  // and y = 2.
  Point point() {
    Point p;
    for (OptSearch* s : searches) {
      EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
      p.push_back(optimum(s));
    }
    return p;
  }
  // Two objectives over x and y with exactly the points (1, 2) and (2, 1);
  // (1, 1) is dominated.
  void two_points() {
    // Both constants are declared before the formula is parsed, because its text refers to them by
    // name.
    const Term_* x = integer("x");
    const Term_* y = integer("y");
    env->assert_formula(env->from_smt2("(or (and (= x 1) (= y 2)) (and (= x 2) (= y 1)) (and (= x 1) (= y 1)))"));
    maximize(x);
    maximize(y);
  }
  // Called by gtest and also by hand between two environments. Clearing the list makes a second
  // call do nothing, and env is still alive here because members are destroyed only after
  // TearDown().
  void TearDown() override {
    for (OptSearch* s : searches) {
      env->destroy_optsearch(s);
    }
    searches.clear();
  }

  std::unique_ptr<OptEnvironment> env;
  // Borrowed from env and valid only until the next make().
  TermManager* m = nullptr;
  std::vector<OptSearch*> searches;
};

TEST_F(ParetoTest, OnePointPerCheckThenANewEnumeration) {
  make();
  two_points();
  // A set, because the order in which the two points arrive is not part of the test; a point
  // reported twice would leave only one element.
  std::set<Point> seen;
  ASSERT_EQ(env->check(), 1);
  seen.insert(point());
  ASSERT_EQ(env->check(), 1);
  seen.insert(point());
  EXPECT_EQ(seen, (std::set<Point>{{1, 2}, {2, 1}}));
  // The third check reports that the front is exhausted and leaves no model; the fourth starts
  // over.
  EXPECT_EQ(env->check(), 0);
  EXPECT_EQ(env->get_model_store(), nullptr);
  ASSERT_EQ(env->check(), 1);
  // Either point may come first in the new enumeration. Both have x + y = 3, so the model value
  // checked below does not depend on which one it is.
  EXPECT_EQ(seen.count(point()), 1u);
  // The model of a point is the instance's.
  EXPECT_EQ(env->get_model_value(env->from_smt2("(+ x y)")), m->make_number(QNumber(3)));
}

TEST_F(ParetoTest, OneObjectiveHasOnePoint) {
  // One objective goes to the box engine: a sum of soft formulas, which
  // MaxRes optimises.
  make([](Configuration& c) {
    c.optimization.maxsat_engine = 1;
    c.unsat_core_generation = 3;
  });
  integer("x");
  env->assert_formula(env->from_smt2("(<= 0 x 4)"));
  // The most weight violated: x = 1 misses 2, 3 and 4 <= x, and x <= 0.
  for (int k = 1; k <= 4; ++k) {
    env->assert_soft_formula(env->from_smt2("(<= " + std::to_string(k) + " x)"), m->make_number(QNumber(1)), "g");
  }
  env->assert_soft_formula(env->from_smt2("(<= x 0)"), m->make_number(QNumber(5)), "g");
  // Fetched after the soft formulas, since the sum for "g" exists only once one has been asserted.
  OptSearch* s = maximize(env->get_pb_manager()->get_sum_term("g"));
  ASSERT_EQ(env->check(), 1);
  // At x = 1 three unit weights and the 5 are violated, giving 8. At x = 0 it is 4, because x <= 0
  // holds, and at x = 2 it is 2 + 5 = 7.
  EXPECT_EQ(optimum(s), 8);
  EXPECT_EQ(env->check(), 0);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_UNSAT);
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(optimum(s), 8);
}

TEST_F(ParetoTest, ChangesAndOtherModesRestartTheEnumeration) {
  make();
  two_points();
  // These two checks use up both points, so without a restart the next check would return 0.
  ASSERT_EQ(env->check(), 1);
  ASSERT_EQ(env->check(), 1);
  // An assertion restarts it: two more points, whatever holds.
  env->assert_formula(env->from_smt2("(<= 0 x)"));
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(env->check(), 0);
}

struct Counting : OptModelFoundHook {
  // With stop_after = -1 the hook never asks to stop, since calls counts up from 1; with 1 it
  // returns false at the first point.
  explicit Counting(int stop_after) : stop_after(stop_after) {}
  bool operator()(OptSearchIterator first, OptSearchIterator last, ModelStore::ModelIterator,
                  ModelStore::ModelIterator) const override {
    ++calls;
    // The iterator range covers the searches of one point, two in these tests, and not the points
    // found so far.
    EXPECT_EQ(last - first, 2);
    return calls != stop_after;
  }
  using OptModelFoundHook::operator();
  int stop_after;
  // Mutable because the hook's call operator is const.
  mutable int calls = 0;
};

TEST_F(ParetoTest, CallbackDelivery) {
  // The missing handler must be reported under both engine settings.
  for (int engine : {0, 1}) {
    make([&](Configuration& c) {
      c.optimization.pareto_search_mode = 1;
      c.optimization.pareto_engine = engine;
    });
    two_points();
    try {
      env->check();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.get_msg(), "pareto optimizer: pareto handler was not set.");
    }
    TearDown();
  }
  make([](Configuration& c) { c.optimization.pareto_search_mode = 1; });
  two_points();
  Counting all(-1);
  env->set_pareto_model_handler(&all);
  // In this mode a single check delivers the whole front, so both points arrive before it returns
  // 1.
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(all.calls, 2);
  Counting first(1);
  env->set_pareto_model_handler(&first);
  // Returning false after the first point ends the enumeration early, yet the check still counts
  // as successful.
  EXPECT_EQ(env->check(), 1);
  EXPECT_EQ(first.calls, 1);
  TearDown();
  make([](Configuration& c) { c.optimization.pareto_search_mode = 1; });
  two_points();
  // With no model at all the check returns 0 and the handler is not called.
  env->assert_formula(m->get_false_term());
  Counting none(-1);
  env->set_pareto_model_handler(&none);
  EXPECT_EQ(env->check(), 0);
  EXPECT_EQ(none.calls, 0);
}

// Fails at the n-th model a search stores.
struct FailAt : OptModelFoundHook {
  explicit FailAt(int n) : n(n) {}
  bool operator()(OptSearch*) const override {
    // Counts down and throws exactly when n reaches 0. Later calls take n below 0 and let the
    // search go on.
    if (--n == 0) {
      throw Exception("injected");
    }
    return true;
  }
  using OptModelFoundHook::operator();
  mutable int n;
};

TEST_F(ParetoTest, AnErrorPopsBackAndRestartsTheEnumeration) {
  make();
  two_points();
  ASSERT_EQ(env->check(), 1);
  FailAt fail(1);
  env->set_partial_model_handler(&fail);
  // Taken after a successful check and before the failing one, so the comparison below shows that
  // the error path pops whatever the check itself pushed.
  const unsigned depth = env->num_backtrack_points();
  try {
    env->check();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "injected");
  }
  EXPECT_EQ(env->num_backtrack_points(), depth);
  env->set_partial_model_handler(nullptr);
  std::set<Point> seen;
  // One point was delivered before the error. Two more followed by a 0 show a fresh enumeration,
  // as a continued one would have had a single point left.
  ASSERT_EQ(env->check(), 1);
  seen.insert(point());
  ASSERT_EQ(env->check(), 1);
  seen.insert(point());
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(env->check(), 0);
}

TEST_F(ParetoTest, TheLexicographicEngineRefusesOtherSortsAndGoesThroughTheBoxEngine) {
  make([](Configuration& c) { c.optimization.pareto_engine = 1; });
  const Term_* p = m->make_constant(env->declare_function("p", m->get_bool_type()));
  const Term_* x = integer("x");
  int deleted = 0;
  for (const Term_* t : {p, x}) {
    // Built directly instead of through maximize(), so that a Boolean term can be an objective.
    // Listing it still lets TearDown() destroy it through env.
    searches.push_back(new IntSearch(env.get(), new CountedObjective(Objective::GOAL_MAXIMIZE, t, &deleted)));
    env->assert_optsearch(searches.back());
  }
  const unsigned depth = env->num_backtrack_points();
  try {
    env->check();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "pareto engine: unsupported objective type.");
  }
  EXPECT_EQ(env->num_backtrack_points(), depth);
  TearDown();
  // Arithmetic objectives go to the box engine's joint search.
  make([](Configuration& c) { c.optimization.pareto_engine = 1; });
  two_points();
  try {
    env->check();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "unimplemented");
  }
}

// Fronts of two or three integer objectives over small boxes.
struct Front {
  std::vector<std::string> vars;
  // The first three entries are the box bounds in variable order and the linear constraints
  // follow; brute_front relies on that split.
  std::vector<std::string> assertions;
  std::vector<std::string> objectives;  // all maximised
  // Inclusive lower and upper bound of each variable, by index.
  std::vector<std::pair<long, long>> boxes;
};

// Each box contains 0 and each constraint has a bound of at least 0, so the all-zero assignment is
// feasible and no generated front is empty.
Front generate_front(unsigned seed) {
  std::mt19937 rng(seed);
  // Inclusive at both ends: pick(-2, 2) takes a remainder modulo 5, from 0 to 4, and adds -2.
  auto pick = [&](long lo, long hi) { return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1)); };
  // Negative numbers are written as (- 2), because SMT-LIB numerals carry no sign.
  auto num = [](long v) { return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v); };
  Front f;
  for (int i = 0; i < 3; ++i) {
    f.vars.push_back("v" + std::to_string(i));
    f.boxes.push_back({pick(-2, 0), pick(1, 3)});
    f.assertions.push_back("(<= " + num(f.boxes.back().first) + " v" + std::to_string(i) + " " +
                           num(f.boxes.back().second) + ")");
  }
  // Gives text such as (+ (* (- 2) v0) (* 1 v1) (* 0 v2)). eval() scans for exactly this shape, so
  // the two must change together.
  auto linear = [&] {
    std::string s = "(+";
    for (int i = 0; i < 3; ++i) {
      s += " (* " + num(pick(-2, 2)) + " v" + std::to_string(i) + ")";
    }
    return s + ")";
  };
  const int constraints = 1 + static_cast<int>(rng() % 2);
  for (int c = 0; c < constraints; ++c) {
    f.assertions.push_back("(<= " + linear() + " " + num(pick(0, 4)) + ")");
  }
  const int k = 2 + static_cast<int>(rng() % 2);
  for (int i = 0; i < k; ++i) {
    f.objectives.push_back(linear());
  }
  return f;
}

// Evaluates a linear text of the generator at v.
long eval(const std::string& text, const std::vector<long>& v) {
  long total = 0;
  std::size_t pos = 0;
  // Only products are read, so a whole assertion can be passed in and its bound adds nothing to
  // the total.
  while ((pos = text.find("(* ", pos)) != std::string::npos) {
    pos += 3;
    long c;
    if (text[pos] == '(') {
      // Skips the three characters "(- " to reach the digits. For (* (- 2) v0) with v[0] = 3 the
      // term adds -6.
      c = -std::stol(text.substr(pos + 3));
      pos = text.find(')', pos) + 1;
    } else {
      c = std::stol(text.substr(pos));
    }
    const std::size_t var = text.find('v', pos);
    total += c * v[std::stoul(text.substr(var + 1))];
    pos = var;
  }
  return total;
}

std::set<Point> brute_front(const Front& f) {
  std::vector<Point> values;
  std::vector<long> v(3);
  for (v[0] = f.boxes[0].first; v[0] <= f.boxes[0].second; ++v[0]) {
    for (v[1] = f.boxes[1].first; v[1] <= f.boxes[1].second; ++v[1]) {
      for (v[2] = f.boxes[2].first; v[2] <= f.boxes[2].second; ++v[2]) {
        bool ok = true;
        // Starts after the three box assertions, which the loops already enforce.
        for (std::size_t a = 3; a < f.assertions.size(); ++a) {
          const std::string& s = f.assertions[a];
          // Finds the parenthesis that closes the sum, the last one before the final character. In
          // "(<= (+ ...) 4)" the text between the two, without the space, is the bound "4".
          const std::size_t close = s.rfind(')', s.size() - 2);
          const std::string bound = s.substr(close + 2, s.size() - close - 3);
          const long b = bound[0] == '(' ? -std::stol(bound.substr(3)) : std::stol(bound);
          ok = ok && eval(s, v) <= b;
        }
        if (ok) {
          Point p;
          for (const std::string& o : f.objectives) {
            p.push_back(eval(o, v));
          }
          values.push_back(p);
        }
      }
    }
  }
  // Different assignments can give the same values; the set keeps such a point once.
  std::set<Point> front;
  for (const Point& p : values) {
    bool dominated = false;
    for (const Point& q : values) {
      // q dominates p if it is nowhere smaller and somewhere larger. (1, 2) dominates (1, 1),
      // while (1, 2) and (2, 1) leave each other alone. Equal points, p itself included, never set
      // some.
      bool all = true;
      bool some = false;
      for (std::size_t i = 0; i < p.size(); ++i) {
        all = all && q[i] >= p[i];
        some = some || q[i] > p[i];
      }
      dominated = dominated || (all && some);
    }
    if (!dominated) {
      front.insert(p);
    }
  }
  return front;
}

std::set<Point> z3_front(const Front& f) {
  std::string script = "(set-option :opt.priority pareto)\n";
  for (const std::string& v : f.vars) {
    script += "(declare-const " + v + " Int)\n";
  }
  for (const std::string& a : f.assertions) {
    script += "(assert " + a + ")\n";
  }
  for (const std::string& o : f.objectives) {
    script += "(maximize " + o + ")\n";
  }
  // With Pareto priority each check-sat moves on to the next point, so this script can yield up to
  // 40.
  for (int i = 0; i < 40; ++i) {
    script += "(check-sat)\n";
    for (const std::string& o : f.objectives) {
      script += "(eval " + o + ")\n";
    }
  }
  std::set<Point> front;
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3", script);
  for (std::size_t i = 0; i < lines.size() && lines[i] == "sat"; i += f.objectives.size() + 1) {
    Point p;
    for (std::size_t k = 1; k <= f.objectives.size() && i + k < lines.size(); ++k) {
      QNumber q;
      parse_z3_value(lines[i + k], &q);
      p.push_back(std::stol(q.to_str()));
    }
    front.insert(p);
  }
  return front;
}

TEST_F(ParetoTest, IntegerFrontsAgreeWithBruteForceAndZ3) {
  const bool z3 = have_z3();
  int agreed = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_OPT_PARETO_SEEDS", {1, 2, 3, 4, 5, 6})) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Front f = generate_front(seed);
    make();
    for (const std::string& v : f.vars) {
      integer(v);
    }
    for (const std::string& a : f.assertions) {
      env->assert_formula(env->from_smt2(a));
    }
    for (const std::string& o : f.objectives) {
      maximize(env->from_smt2(o));
    }
    std::set<Point> ours;
    int r;
    // check() runs before the size test, so stopping at 100 distinct points leaves r at 1 and the
    // expectation after the loop reports it.
    while ((r = env->check()) == 1 && ours.size() < 100) {
      EXPECT_TRUE(ours.insert(point()).second) << "a point twice";
    }
    EXPECT_EQ(r, 0);
    const std::set<Point> expected = brute_front(f);
    EXPECT_EQ(ours, expected);
    // z3 is an optional second opinion; the brute-force comparison above runs either way.
    if (z3) {
      EXPECT_EQ(z3_front(f), expected);
    }
    // Adds 1 for a matching front. The total only goes into the test report and decides nothing.
    agreed += ours == expected;
    TearDown();
  }
  RecordProperty("agreed", agreed);
}

}  // namespace
}  // namespace zolt::opt::testing
