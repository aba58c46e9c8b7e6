// The bit-search engines for bit-vector objectives: the bit constants and
// the checks they make, what a check leaves behind, the engine choice, the
// weak-assumption engine's refusal with its settings restored, and optima
// of generated QF_BV problems (unsigned and signed, widths 1 to 8) against
// z3 and against brute force over every assignment.
#include "smt/dpll/dpllsolver.h"
#include "smt/opt/bvbitsearch.h"
#include "smt/opt/bvoptsearch.h"
#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"
#include "teld_test_seeds.h"
#include "tests/smt/opt/z3_oracle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

// Checks optima of bit-vector objectives, first on small hand-made problems that each pin one
// behaviour, then on random ones with two independent references. A generated problem is SMT-LIB
// text, so the same strings are parsed into our environment and sent to z3. Results are compared
// as integers: this conversion and signed_of are where signedness enters, since a bit-vector
// constant has no sign of its own. In both halves an objective is asserted before the check, its
// optimum is read after the check returns 1, and its search is destroyed before the environment
// that made it.
QNumber value_of(TermManager* m, const Term_* bv_constant, bool is_signed) {
  QNumber q;
  const Term_* n = is_signed ? m->make_int_from_sbv(bv_constant) : m->make_int_from_ubv(bv_constant);
  EXPECT_TRUE(m->is_number(n->get_symbol(), &q)) << bv_constant->to_str();
  return q;
}

class BitSearchTest : public ::testing::Test {
 protected:
  // Replaces the environment, so searches made in an earlier one must already be destroyed. m and
  // x belong to the new environment and change with it.
  void make(const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    // The default argument is an empty std::function, and calling that would throw.
    if (set) {
      set(cfg);
    }
    env = std::make_unique<OptEnvironment>(&cfg);
    m = env->get_term_manager();
    x = m->make_constant(env->declare_function("x", m->get_bv_type(8)));
  }
  // Runs while env is still alive, which the searches need. It leaves the list filled, so a test
  // that calls it by hand must clear the list too.
  void TearDown() override {
    for (OptSearch* s : searches) {
      env->destroy_optsearch(s);
    }
  }
  OptSearch* objective(bool minimise, const Term_* t, bool is_signed) {
    OptSearch* s = minimise ? env->make_minimize(t, "", is_signed) : env->make_maximize(t, "", is_signed);
    searches.push_back(s);
    env->assert_optsearch(s);
    return s;
  }
  // Negative values wrap to two's complement: -7 in 8 bits becomes -7 + 256 = 249.
  const Term_* bvn(long v, unsigned long w = 8) { return m->make_bv_number(QNumber(v < 0 ? v + (1l << w) : v), w); }
  QNumber optimum(OptSearch* s, bool is_signed) {
    return value_of(m, s->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr), is_signed);
  }
  // Whether the name is taken: the term manager then gives a fresh symbol
  // another name.
  bool taken(const std::string& name) {
    // Asking uses up a free name, because the fresh symbol then takes it. A second question about
    // the same name would answer true.
    return std::string(m->make_unique_symbol(name, m->get_bool_type())->get_name()) != name;
  }

  std::unique_ptr<OptEnvironment> env;
  TermManager* m = nullptr;
  const Term_* x = nullptr;
  std::vector<OptSearch*> searches;
};

TEST_F(BitSearchTest, BitsAreDecidedFromTheTopUnderAssumptions) {
  // 160 = 1010 0000 first; bit 7 fixed to 0 is unsat, bit 6 already has
  // its value, bit 5 fixed to 0 is sat: the optimum is 128.
  make();
  env->assert_formula(m->make_bv_ule(bvn(128), x));
  // Together with the bound above, this leaves 128, 129, 130 and 160 as the values of x.
  env->assert_formula(m->make_or(m->make_equal(x, bvn(160)), m->make_bv_ule(x, bvn(130))));
  OptSearch* s = objective(true, x, false);
  // A caller's point and a preferred variable are set up first, so the test can tell restoring the
  // earlier state from simply clearing it.
  env->push_backtrack_point();
  const unsigned depth = env->num_backtrack_points();
  env->get_dpll()->clear_preferred_for_branching();
  env->get_dpll()->add_preferred_for_branching(0);
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
  EXPECT_EQ(optimum(s, false), QNumber(128));
  // The objective has 8 bits and gets one constant per bit, numbered 0 to 7, so 8 must still be
  // free.
  EXPECT_TRUE(taken(".obvbs_attr_0") && taken(".obvbs_attr_7"));
  EXPECT_FALSE(taken(".obvbs_attr_8"));
  // Nothing of the check stays: the stack and the caller's preferences.
  EXPECT_EQ(env->num_backtrack_points(), depth);
  EXPECT_EQ(env->get_dpll()->get_preferred_for_branching(), std::vector<int32_t>{0});
  // The next check makes new constants (the names are taken), and agrees.
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(optimum(s, false), QNumber(128));
}

TEST_F(BitSearchTest, AFirstModelAtThePreferredPatternEndsTheSearch) {
  make();
  env->assert_formula(m->make_bv_ule(x, bvn(100)));
  // The objective is the low four bits of x, and a minimum of 0 is reached by x = 0 or 16, among
  // others.
  OptSearch* s = objective(true, m->make_bv_and(x, bvn(15)), false);
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(optimum(s, false), QNumber(0));
  // One step means that no bit was tried on its own: a model with the four low bits at 0 cannot be
  // improved.
  EXPECT_EQ(s->get_stats().get_sat_search_steps(), 1u);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
}

TEST_F(BitSearchTest, SignedOptimaAndUnsatisfiableProblems) {
  make();
  env->assert_formula(m->make_bv_slt(x, bvn(20)));
  env->assert_formula(m->make_bv_slt(bvn(-7), x));
  // The signed bounds leave x between -6 and 19. One check answers both objectives, and both
  // optima are reached at x = -6: the minimum of x is -6 and the maximum of -x is 6.
  OptSearch* lo = objective(true, x, true);
  OptSearch* hi = objective(false, m->make_bv_neg(x), true);
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(optimum(lo, true), QNumber(-6));
  EXPECT_EQ(optimum(hi, true), QNumber(6));
  // x below -10 contradicts x above -7, so the same environment must now report unsatisfiable,
  // with both objectives still asserted.
  env->assert_formula(m->make_bv_slt(x, bvn(-10)));
  EXPECT_EQ(env->check(), 0);
}

// Fails on the first model a search stores: inside the bit search, once
// the bit constants are asserted and preferred.
struct FailingLater : OptModelFoundHook {
  bool operator()(OptSearch*) const override {
    // Throws on the first call only. The counter is mutable because the hook's call operator is
    // const.
    if (++calls == 1) {
      throw Exception("injected");
    }
    return true;
  }
  mutable int calls = 0;
};

TEST_F(BitSearchTest, AnErrorLeavesTheStackAndThePreferencesAsTheyWere) {
  // Branching is switched on so that the search changes the preferred variables and there is
  // something to put back after the error.
  make([](Configuration& c) { c.theory.bv.bv_opt_branching = true; });
  env->assert_formula(m->make_bv_ule(bvn(3), x));
  OptSearch* s = objective(true, x, false);
  FailingLater failing;
  s->set_partial_model_handler(&failing);
  env->get_dpll()->clear_preferred_for_branching();
  try {
    env->check();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.get_msg()), "injected");
  }
  EXPECT_EQ(failing.calls, 1);
  EXPECT_EQ(env->num_backtrack_points(), 0u);
  EXPECT_TRUE(env->get_dpll()->get_preferred_for_branching().empty());
  // The hook is removed before the second check, which shows that the environment can still find
  // the optimum, 3, after an exception passed through it.
  s->set_partial_model_handler(nullptr);
  ASSERT_EQ(env->check(), 1);
  EXPECT_EQ(optimum(s, false), QNumber(3));
}

TEST_F(BitSearchTest, ABitIsReadOnlyFromABooleanValue) {
  make();
  env->assert_formula(m->make_bv_ule(bvn(3), x));
  ASSERT_EQ(env->check(), 1);
  OBVBSEngine engine(env.get());
  // The model's value of x is a bit-vector: no truth value of a bit.
  EXPECT_THROW(engine.get_model_value(x), Exception);
  const Term_* b = m->make_constant(env->declare_function("b", m->get_bool_type()));
  // The first model was found before b was asserted, so a second check is needed before b can be
  // read as true.
  env->assert_formula(b);
  ASSERT_EQ(env->check(), 1);
  EXPECT_TRUE(engine.get_model_value(b));
}

TEST_F(BitSearchTest, TheEngineSettingDecidesWhoTakesTheObjective) {
  // Both values must end in an error that mentions "unimplemented". The tests above leave this
  // setting at its default and get optima.
  for (int engine : {0, 1}) {
    SCOPED_TRACE("engine " + std::to_string(engine));
    make([&](Configuration& c) {
      c.theory.bv.bv_opt_engine = engine;
      c.optimization.dpll.search_strategy = 2;
    });
    objective(false, x, false);
    try {
      env->check();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.get_msg()).find("unimplemented"), std::string::npos) << e.get_msg();
    }
    // The weak-assumption engine's settings are the caller's again.
    const Configuration* c = env->get_config();
    // Strategy 2 was set by this test, so finding it here shows that the engine's own choice did
    // not outlast the exception.
    EXPECT_EQ(c->optimization.dpll.search_strategy, 2);
    EXPECT_TRUE(c->theory.bv.bv_opt_polarity);
    EXPECT_FALSE(c->theory.bv.bv_opt_branching);
    EXPECT_EQ(env->num_backtrack_points(), 0u);
    // The next round replaces the environment, so its searches have to go now. Clearing the list
    // keeps the final TearDown from destroying them twice.
    TearDown();
    searches.clear();
  }
}

// ---- generated problems against z3 and brute force ----

struct Problem {
  unsigned long width = 8;
  int vars = 1;
  std::vector<std::string> assertions;
  std::string objective;
  bool minimise = true;
  bool is_signed = false;
};

// Writes the most significant bit first and pads to the full width: bits(5, 4) is #b0101.
std::string bits(unsigned long v, unsigned long w) {
  std::string s = "#b";
  for (unsigned long i = w; i > 0; --i) {
    s += ((v >> (i - 1)) & 1) ? '1' : '0';
  }
  return s;
}

Problem generate(unsigned seed) {
  std::mt19937 rng(seed);
  Problem p;
  p.width = 1 + rng() % 8;
  // The number of variables falls as the width grows, to keep brute force small: 4 bits with 3
  // variables or 6 bits with 2 give 12 bits, and the largest case, 8 bits with 2, gives 16, or
  // 65536 assignments.
  p.vars = p.width <= 4 ? 3 : (p.width <= 6 ? 2 : 1 + static_cast<int>(rng() % 2));
  p.minimise = rng() % 2;
  p.is_signed = rng() % 2;
  const unsigned long mask = (1ul << p.width) - 1;
  // A std::function is used because the lambda calls itself. Depth 0 forces a leaf, so expr(2) has
  // at most three operators.
  std::function<std::string(int)> expr = [&](int depth) -> std::string {
    if (depth == 0 || rng() % 3 == 0) {
      // Constants are masked to the width, since bits would otherwise drop the high part silently.
      return rng() % 4 == 0 ? bits(rng() & mask, p.width) : "x" + std::to_string(rng() % p.vars);
    }
    static const char* binary[] = {"bvadd", "bvsub", "bvmul", "bvand", "bvor", "bvxor"};
    static const char* unary[] = {"bvneg", "bvnot"};
    if (rng() % 5 == 0) {
      return std::string("(") + unary[rng() % 2] + " " + expr(depth - 1) + ")";
    }
    return std::string("(") + binary[rng() % 6] + " " + expr(depth - 1) + " " + expr(depth - 1) + ")";
  };
  static const char* compare[] = {"bvule", "bvult", "bvsle", "bvslt", "distinct"};
  const int n = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < n; ++i) {
    p.assertions.push_back(std::string("(") + compare[rng() % 5] + " " + expr(2) + " " + expr(2) + ")");
  }
  p.objective = rng() % 4 == 0 ? "x0" : expr(2);
  return p;
}

std::string declarations(const Problem& p) {
  std::string s;
  for (int i = 0; i < p.vars; ++i) {
    s += "(declare-const x" + std::to_string(i) + " (_ BitVec " + std::to_string(p.width) + "))\n";
  }
  for (const std::string& a : p.assertions) {
    s += "(assert " + a + ")\n";
  }
  return s;
}

// A bit-vector value of z3's output: #b..., #x... or (_ bvN w).
bool parse_bv(const std::string& s, unsigned long* out) {
  // The digits end at the first character outside the base, so the closing brackets of an answer
  // fall away: " #x0f))" gives 15. When neither prefix is found, out is left untouched.
  std::size_t at = s.find("#b");
  if (at != std::string::npos) {
    *out = std::stoul(s.substr(at + 2, s.find_first_not_of("01", at + 2) - at - 2), nullptr, 2);
    return true;
  }
  at = s.find("#x");
  if (at != std::string::npos) {
    *out = std::stoul(s.substr(at + 2, s.find_first_not_of("0123456789abcdef", at + 2) - at - 2), nullptr, 16);
    return true;
  }
  return false;
}

// A set sign bit takes 2^w off: 249 at width 8 becomes -7, and 1 at width 1 becomes -1.
QNumber signed_of(unsigned long v, unsigned long w, bool is_signed) {
  if (is_signed && (v >> (w - 1)) & 1) {
    return QNumber(static_cast<long>(v) - (1l << w));
  }
  return QNumber(static_cast<long>(v));
}

// z3 orders bit-vectors unsigned: a signed objective is compared with its
// sign bit flipped. Empty when z3 finds no model.
bool z3_optimum(const Problem& p, QNumber* out, bool* unsat) {
  std::string term = p.objective;
  if (p.is_signed) {
    // At width 4 the flip sends -8 to 0, -1 to 7, 0 to 8 and 7 to 15, so unsigned order matches
    // signed order. The script still asks for the value of the original objective, so nothing has
    // to be flipped back.
    term = "(bvxor " + term + " " + bits(1ul << (p.width - 1), p.width) + ")";
  }
  const std::string script = declarations(p) + (p.minimise ? "(minimize " : "(maximize ") + term +
                             ")\n(check-sat)\n(get-value (" + p.objective + "))\n";
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3", script);
  if (!lines.empty() && lines[0] == "unsat") {
    *unsat = true;
    return true;
  }
  unsigned long v = 0;
  // Parsing starts at the last space because z3 repeats the objective before its value, and the
  // objective may contain #b constants of its own.
  if (lines.size() < 2 || lines[0] != "sat" || !parse_bv(lines[1].substr(lines[1].rfind(' ')), &v)) {
    return false;
  }
  *out = signed_of(v, p.width, p.is_signed);
  return true;
}

struct Ours {
  explicit Ours(const Problem& p) : env(settings()) {
    m = env.get_term_manager();
    for (int i = 0; i < p.vars; ++i) {
      // The variables are declared before the assertions are parsed, because the text refers to
      // them by name. Their position in vars is also their index in the brute-force encoding.
      vars.push_back(
          m->make_constant(env.declare_function(std::string("x").append(std::to_string(i)), m->get_bv_type(p.width))));
    }
    for (const std::string& a : p.assertions) {
      assertions.push_back(env.from_smt2(a));
      env.assert_formula(assertions.back());
    }
    objective = env.from_smt2(p.objective);
    search = p.minimise ? env.make_minimize(objective, "", p.is_signed) : env.make_maximize(objective, "", p.is_signed);
    env.assert_optsearch(search);
  }
  // The body of the destructor runs before the members are destroyed, so env still exists here.
  ~Ours() { env.destroy_optsearch(search); }
  // The static object outlives each environment given its address. Model generation is on because
  // the oracle test reads the optimum's model.
  static Configuration* settings() {
    static Configuration cfg;
    cfg.model_generation = true;
    return &cfg;
  }
  // The assertions under the values of an assignment, and the objective's
  // value (null when an assertion is false).
  const Term_* evaluate(Environment::TermMap& values) {
    for (const Term_* a : assertions) {
      // Terms are compared by pointer, so an assertion has to simplify all the way to the true
      // term. That needs a value for every variable it mentions.
      if (env.apply_substitution(a, values) != m->get_true_term()) {
        return nullptr;
      }
    }
    return env.apply_substitution(objective, values);
  }

  OptEnvironment env;
  TermManager* m = nullptr;
  std::vector<const Term_*> vars;
  std::vector<const Term_*> assertions;
  const Term_* objective = nullptr;
  OptSearch* search = nullptr;
};

TEST(BitSearchOracleTest, OptimaAgreeWithZ3AndBruteForce) {
  const bool z3 = have_z3();
  int agreed_z3 = 0;
  int agreed_brute = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_OPT_BV_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Problem p = generate(seed);
    Ours ours(p);
    TermManager* m = ours.m;
    // Brute force over every assignment.
    bool any = false;
    QNumber best;
    const unsigned long total = 1ul << (p.width * static_cast<unsigned long>(p.vars));
    for (unsigned long a = 0; a < total; ++a) {
      Environment::TermMap values;
      for (int i = 0; i < p.vars; ++i) {
        // One counter encodes a whole assignment, with variable i in the w bits from position w *
        // i. At width 4, 0x2A1 means x0 = 1, x1 = 10 and x2 = 2.
        const unsigned long v = (a >> (p.width * static_cast<unsigned long>(i))) & ((1ul << p.width) - 1);
        values[ours.vars[static_cast<std::size_t>(i)]] = m->make_bv_number(QNumber(static_cast<long>(v)), p.width);
      }
      const Term_* o = ours.evaluate(values);
      if (!o) {
        continue;
      }
      const QNumber q = value_of(m, o, p.is_signed);
      // Until a model is seen best has no meaning, so the first satisfying assignment is taken
      // without a comparison.
      if (!any || (p.minimise ? q < best : best < q)) {
        best = q;
      }
      any = true;
    }
    const int r = ours.env.check();
    if (!any) {
      EXPECT_EQ(r, 0) << declarations(p);
      ++agreed_brute;
    } else {
      ASSERT_EQ(r, 1) << declarations(p);
      OptSearch* s = ours.search;
      EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
      const QNumber got = value_of(m, s->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr), p.is_signed);
      EXPECT_EQ(got, best) << declarations(p) << (p.minimise ? "min " : "max ") << p.objective
                           << (p.is_signed ? " signed" : " unsigned");
      // The optimum's model satisfies the assertions and attains it.
      Environment::TermMap values;
      for (const Term_* v : ours.vars) {
        // Evaluating the model apart from the reported optimum catches a right number that comes
        // with a wrong model.
        values[v] = s->get_model()->get_value(v);
        ASSERT_NE(values[v], nullptr);
      }
      const Term_* o = ours.evaluate(values);
      ASSERT_NE(o, nullptr) << "the model falsifies an assertion\n" << declarations(p);
      EXPECT_EQ(value_of(m, o, p.is_signed), best);
      agreed_brute += got == best;
    }
    if (z3) {
      QNumber expected;
      bool unsat = false;
      ASSERT_TRUE(z3_optimum(p, &expected, &unsat)) << declarations(p);
      EXPECT_EQ(unsat, !any);
      if (!unsat) {
        // z3 is compared with brute force and not with our engine, so a failure here points at the
        // references or the script.
        EXPECT_EQ(expected, best) << "z3 and brute force differ\n" << declarations(p);
      }
      // Counts a match when both find the problem unsatisfiable, or when both find a model and the
      // optima are equal. Without z3 the tally stays 0.
      agreed_z3 += unsat == !any && (unsat || expected == best);
    }
  }
  std::cout << "bit-vector optima: brute force " << agreed_brute << ", z3 " << agreed_z3 << " agree\n";
}

}  // namespace
}  // namespace zolt::opt::testing
