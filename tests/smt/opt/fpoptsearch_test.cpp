// Floating-point objectives: the IEEE search's interval, candidates and
// comparison formulas, the attractor and pivot rules of the two bit
// searches, what a check leaves behind, and optima of generated problems
// over small formats against z3 asked about every bit pattern.
#include "smt/dpll/dpllsolver.h"
#include "smt/opt/fpbitsearch.h"
#include "smt/opt/fpoptsearch.h"
#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"
#include "teld_test_seeds.h"
#include "tests/smt/opt/z3_oracle.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zolt::opt::testing {
namespace {

// Exponent width and stored significand bits. The hidden bit is not counted here; sort_of adds it,
// since the SMT-LIB sort does count it.
const IEEEFloat::format kF32(8, 23);

// Takes num/den, rounded to nearest even. A rational cannot name NaN, an infinity or -0, which is
// why special() exists beside it.
IEEEFloat fp_of(long num, long den = 1, const IEEEFloat::format& f = kF32) {
  return IEEEFloat::from_number(QNumber(num, den), f, IEEEFloat::ROUND_EVEN);
}

// The flags are tried in order: nan wins over inf and ignores the sign, and with both false the
// result is a zero of the given sign.
IEEEFloat special(bool nan, bool inf, bool negative, const IEEEFloat::format& f = kF32) {
  IEEEFloat v(f, IEEEFloat::ROUND_EVEN);
  if (nan) {
    v.self_nan();
  } else if (inf) {
    v.self_inf(negative);
  } else {
    v.self_zero(negative);
  }
  return v;
}

class FpSearchTest : public ::testing::Test {
 protected:
  // set changes the configuration before the environment is built from it. Calling make() again
  // replaces env, m and x together, so terms taken from the earlier environment must not be used
  // afterwards.
  void make(const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    cfg.model_generation = true;
    if (set) {
      set(cfg);
    }
    env = std::make_unique<OptEnvironment>(&cfg);
    m = env->get_term_manager();
    x = m->make_constant(env->declare_function("x", m->get_fp_type(8, 23)));
  }
  // Tests that loop over the engines also call this by hand, so that the searches go back to the
  // environment that made them before make() replaces it. Clearing the list keeps the fixture's
  // own call from destroying them a second time.
  void TearDown() override {
    for (OptSearch* s : searches) {
      env->destroy_optsearch(s);
    }
    searches.clear();
  }
  // A search of x; asserted ones are optimised by the instance's checks.
  FpOptSearch* search(bool minimise, bool asserted = false) {
    // Each search is noted in searches for TearDown. One that is not asserted is left alone by
    // check(), so a test can drive its steps itself.
    OptSearch* s = minimise ? env->make_minimize(x, "", false) : env->make_maximize(x, "", false);
    searches.push_back(s);
    if (asserted) {
      env->assert_optsearch(s);
    }
    auto* fs = dynamic_cast<FpOptSearch*>(s);
    EXPECT_NE(fs, nullptr);
    return fs;
  }
  // Goes through the bit pattern rather than a number, so that NaN, the infinities and -0 can be
  // written as terms too.
  const Term_* constant(const IEEEFloat& v) { return m->make_fp_bits_number(v.get_bits(), 8, 23); }
  // Offers v as the value of a model to a started search.
  void offer(FpOptSearch* s, const IEEEFloat& v) {
    // The store must come first: the sat step judges the candidate stored here and either moves
    // the bound or drops the value.
    s->candidate_optimum_store(constant(v));
    s->search_step_sat(false);
  }
  // Reads the optimum as a numeral's bits and decodes them as kF32, so it fits searches of x only.
  // is_number both tests the symbol and fills bits.
  IEEEFloat optimum(OptSearch* s) {
    QNumber bits;
    EXPECT_TRUE(m->is_number(s->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr)->get_symbol(), &bits));
    return IEEEFloat::from_bits(bits, kF32);
  }

  std::unique_ptr<OptEnvironment> env;
  TermManager* m = nullptr;
  const Term_* x = nullptr;
  std::vector<OptSearch*> searches;
};

TEST_F(FpSearchTest, PivotsNeedBoundsAndLieStrictlyInside) {
  make();
  FpOptSearch* s = search(true);
  // No model yet: the upper bound is unknown.
  EXPECT_FALSE(s->compute_pivot());
  EXPECT_TRUE(s->get_pivot().is_nan());
  // From minus infinity to +0 at ratio 1/2: half the most negative finite
  // value, -(2 - 2^-23) * 2^126, reached without rounding.
  s->set_bounds(special(false, true, true), special(false, false, false));
  ASSERT_TRUE(s->compute_pivot());
  // Put together from the fields: 2147483648 is the sign bit 2^31, 253 is the biased exponent
  // moved past 23 significand bits (253 - 127 = 126), and 8388607 is a significand of all ones.
  const QNumber expected = QNumber(1) * QNumber(2147483648l) + QNumber(253l * 8388608l) + QNumber(8388607);
  EXPECT_EQ(s->get_pivot().get_bits(), expected);
  // -0 to +0 is one value: no pivot, and the interval is closed.
  s->set_bounds(special(false, false, true), special(false, false, false));
  EXPECT_FALSE(s->compute_pivot());
  EXPECT_TRUE(s->get_error().is_zero());
  // Maximising, the pivot sits at one minus the ratio.
  make([](Configuration& c) { c.optimization.dpll.bisection_ratio = QNumber(1, 4); });
  FpOptSearch* up = search(false);
  EXPECT_TRUE(up->get_ratio() == fp_of(3, 4));
  up->set_bounds(fp_of(0), fp_of(8));
  ASSERT_TRUE(up->compute_pivot());
  // With a ratio of 1/4 the maximising search works with 3/4, so between 0 and 8 the pivot is 0 +
  // 3/4 * 8 = 6, nearer the upper end.
  EXPECT_TRUE(up->get_pivot() == fp_of(6));
  EXPECT_FALSE(up->get_threshold_active());
}

TEST_F(FpSearchTest, CandidatesMoveTheBoundsAndNanOnlyOnce) {
  make();
  env->assert_formula(m->make_fp_le(x, constant(fp_of(5))));
  // check() gives 1 for sat and 0 for unsat. The search is made only after this check and is not
  // asserted, so the values offered below are the sole source of its bounds.
  ASSERT_EQ(env->check(), 1);
  FpOptSearch* s = search(true);
  s->search_start();
  // A first NaN model is recorded and moves nothing; a second is refused.
  offer(s, special(true, false, false));
  ASSERT_EQ(s->get_solutions().size(), 1u);
  EXPECT_TRUE(s->get_last_value().is_nan());
  // NaN as the upper bound stands for no bound yet. The NaN model is kept as a solution, but the
  // interval stays as open as it was.
  EXPECT_TRUE(s->get_upper().is_nan());
  EXPECT_TRUE(s->get_lower().is_inf());
  offer(s, special(true, false, false));
  EXPECT_EQ(s->get_solutions().size(), 1u);
  // A value lowers the upper bound; a worse one is refused.
  offer(s, fp_of(3));
  EXPECT_TRUE(s->get_upper() == fp_of(3));
  offer(s, fp_of(4));
  // Still two solutions, the NaN model and 3: the refused 4 is not recorded.
  EXPECT_EQ(s->get_solutions().size(), 2u);
  // -0 then +0: +0 is no better than -0.
  offer(s, special(false, false, true));
  offer(s, special(false, false, false));
  EXPECT_EQ(s->get_solutions().size(), 3u);
  // The sign is checked because == cannot tell the zeros apart: the bound must still be the -0
  // that was accepted, not the +0 offered after it.
  EXPECT_TRUE(s->get_upper().get_sign());
  EXPECT_TRUE(s->get_candidate().is_nan());
  // A linear step found unsat closes the interval at the last value.
  s->search_step_unsat();
  EXPECT_TRUE(s->get_error().is_zero());
  EXPECT_TRUE(s->has_reached_goal());
  EXPECT_TRUE(s->value_is_minus_inf(OptSearch::API_LOWER) == false);
  EXPECT_FALSE(s->value_is_minus_inf(OptSearch::API_ERROR));
}

TEST_F(FpSearchTest, ValuesThatAreNoConstantsAndUnknownCodesAreRefused) {
  make();
  ASSERT_EQ(env->check(), 1);
  FpOptSearch* s = search(true);
  s->search_start();
  offer(s, fp_of(2));
  // Reading a term that is no numeral as +0 would accept a value the model
  // never had.
  EXPECT_THROW(s->candidate_optimum_store(x), Exception);
  // The failed store leaves NaN, meaning no candidate, and the bound gained from the earlier model
  // with value 2 is kept.
  EXPECT_TRUE(s->get_candidate().is_nan());
  EXPECT_TRUE(s->get_upper() == fp_of(2));
  try {
    s->value_to_str(static_cast<OptSearch::api_code>(4));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.get_msg()), "Unrecognized code value.");
  }
  // One accepted model is enough to bound the minimum from above. The lower side stays at minus
  // infinity, since no step has been found unsat.
  EXPECT_FALSE(s->value_is_unbounded(OptSearch::API_UPPER));
  EXPECT_TRUE(s->value_is_minus_inf(OptSearch::API_LOWER));
}

// NaN ranks below each other value for both goals: nothing is worse than it, only NaN itself is
// not better, and whatever differs from it is better. The terms are compared by pointer, which
// relies on the term manager returning the same object for equal terms.
TEST_F(FpSearchTest, ComparisonsWithNanAreConstantsAndZerosAreEqual) {
  make();
  FpOptSearch* lo = search(true);
  FpOptSearch* hi = search(false);
  const Term_* nan = constant(special(true, false, false));
  for (FpOptSearch* s : {lo, hi}) {
    EXPECT_EQ(s->make_worse_than(nan), m->get_false_term());
    EXPECT_EQ(s->make_not_worse_than(nan), m->get_true_term());
    EXPECT_EQ(s->make_not_better_than(nan), s->make_equal(nan));
    EXPECT_EQ(s->make_better_than(nan), m->make_not(s->make_equal(nan)));
  }
  const Term_* two = constant(fp_of(2));
  // The formulas are built over the objective's cost term, which need not be x itself, so the
  // expected terms take it from the objective.
  const Term_* cost = lo->get_objective()->cost_term;
  EXPECT_EQ(lo->make_better_than(two), m->make_fp_lt(cost, two));
  // Maximising swaps the operands instead of using another operator: cost not worse than 2 becomes
  // 2 <= cost.
  EXPECT_EQ(hi->make_not_worse_than(two), m->make_fp_le(two, hi->get_objective()->cost_term));
}

// ---- the attractor and the pivots ----

std::string pattern(const std::vector<bool>& values) {
  std::string s;
  for (bool b : values) {
    s += b ? '1' : '0';
  }
  return s;
}

TEST(FpBitSearchRules, TheAttractorMovesWhenABitRefuses) {
  using E = OFPBSEngine;
  struct Case {
    int goal;
    std::size_t bit;
    // The value the bit turned out to have. In each case it is the opposite of the preferred one:
    // minimising starts from 111100, so bit 2 found false is a refusal, and the new preference
    // 110111 keeps the prefix 110 and asks for the largest magnitude behind it.
    bool found;
    E::attractor then;
    const char* values;
  };
  // Format (3, 2): sign, three exponent bits, two significand bits.
  const Case cases[] = {
      {Objective::GOAL_MINIMIZE, 0, false, E::ATTR_PLUS_ZERO, "000000"},
      {Objective::GOAL_MINIMIZE, 2, false, E::ATTR_MINUS_MAX, "110111"},
      {Objective::GOAL_MINIMIZE, 4, true, E::ATTR_NAN, "111110"},
      {Objective::GOAL_MAXIMIZE, 0, true, E::ATTR_MINUS_ZERO, "100000"},
      {Objective::GOAL_MAXIMIZE, 1, false, E::ATTR_PLUS_MAX, "001111"},
      {Objective::GOAL_MAXIMIZE, 5, true, E::ATTR_NAN, "011101"},
  };
  for (const Case& c : cases) {
    std::vector<bool> values;
    E::attractor a = E::init_expected_values(values, c.goal, 3, 2);
    EXPECT_EQ(a, c.goal == Objective::GOAL_MINIMIZE ? E::ATTR_MINUS_INF : E::ATTR_PLUS_INF);
    EXPECT_EQ(pattern(values), c.goal == Objective::GOAL_MINIMIZE ? "111100" : "011100");
    E::update_expected_values(values, a, c.found, c.bit, 3, 2);
    EXPECT_EQ(a, c.then) << c.bit;
    EXPECT_EQ(pattern(values), c.values) << c.bit;
    // Once the attractor left the infinities, refusals move it no more.
    const E::attractor before = a;
    // Passing the negation of values[5] makes the last bit a refusal whatever the case left there.
    E::update_expected_values(values, a, !values[5], 5, 3, 2);
    EXPECT_EQ(a, before);
  }
}

TEST(FpBitSearchRules, PivotsSplitWhatIsLeftFromTheSign) {
  TermManager tm;
  const Term_* t = tm.make_constant(tm.make_symbol("t", tm.get_fp_type(8, 23)));
  FpObjective lo(Objective::GOAL_MINIMIZE, t, t, t, kF32, QNumber(0));
  FpObjective hi(Objective::GOAL_MAXIMIZE, t, t, t, kF32, QNumber(0));
  auto value = [](const QNumber& bits) { return IEEEFloat::from_bits(bits, kF32); };
  // Carried from call to call: each step refines the pattern the previous one left, so the steps
  // must run in order. Step 0 starts afresh, which lets the three objectives share p.
  QNumber p;
  OFPBLSEngine::update_fp_piv(&lo, p, 8, 23, 0, false);
  EXPECT_TRUE(value(p).is_zero() && value(p).get_sign());
  OFPBLSEngine::update_fp_piv(&lo, p, 8, 23, 1, false);
  // Step 1 sets the top exponent bit: the biased exponent is 128, so the value is -2^(128 - 127) =
  // -2.
  EXPECT_TRUE(value(p) == fp_of(-2));
  // -2.0 refused: bit 30 comes back before bit 29 is set.
  OFPBLSEngine::update_fp_piv(&lo, p, 8, 23, 2, true);
  // With bit 30 cleared and bit 29 set the biased exponent is 64, and 64 - 127 gives -2^-63. The
  // value is written as a product because 1l << 63 does not fit a signed 64-bit long.
  EXPECT_TRUE(value(p) == IEEEFloat::from_number(QNumber(-1, 1l << 62) * QNumber(1, 2), kF32, IEEEFloat::ROUND_EVEN));
  OFPBLSEngine::update_fp_piv(&hi, p, 8, 23, 0, false);
  EXPECT_TRUE(value(p).is_zero() && !value(p).get_sign());
  // Format (3, 2), maximising: +2, +8, then +infinity, then a NaN pattern
  // that ends the search; an infinity refused gives 12 instead.
  const IEEEFloat::format small(3, 2);
  FpObjective hs(Objective::GOAL_MAXIMIZE, t, t, t, small, QNumber(0));
  auto small_value = [&](const QNumber& bits) { return IEEEFloat::from_bits(bits, small); };
  OFPBLSEngine::update_fp_piv(&hs, p, 3, 2, 0, false);
  OFPBLSEngine::update_fp_piv(&hs, p, 3, 2, 1, false);
  // The bias of this format is 3. Exponent 100 gives 2^(4 - 3) = 2, exponent 110 gives 2^(6 - 3) =
  // 8, and 111 with a zero significand is infinity.
  EXPECT_TRUE(small_value(p) == fp_of(2, 1, small));
  OFPBLSEngine::update_fp_piv(&hs, p, 3, 2, 2, false);
  EXPECT_TRUE(small_value(p) == fp_of(8, 1, small));
  OFPBLSEngine::update_fp_piv(&hs, p, 3, 2, 3, false);
  EXPECT_TRUE(small_value(p).is_inf() && !small_value(p).get_sign());
  // Keeps the infinity pattern, so that both outcomes of step 4 can be tried from the same state.
  QNumber q = p;
  OFPBLSEngine::update_fp_piv(&hs, p, 3, 2, 4, false);
  EXPECT_TRUE(small_value(p).is_nan());
  OFPBLSEngine::update_fp_piv(&hs, q, 3, 2, 4, true);
  // The refusal turns exponent 111 back into 110 and then sets the first significand bit: 1.5 *
  // 2^3 = 12.
  EXPECT_TRUE(small_value(q) == fp_of(12, 1, small));
}

// ---- the engines on the instance ----

struct EngineCase {
  int engine;
  int mode;
};

// The bit search, and the bit-pivot search in both modes.
const EngineCase kEngines[] = {{1, 1}, {2, 1}, {2, 0}};

void use(Configuration& c, const EngineCase& e) {
  c.theory.fp.fp_opt_engine = e.engine;
  c.theory.fp.mode = e.mode;
  // The flag follows the mode, so of kEngines only {2, 0} runs without the combination.
  c.theory.fp.bv_combination_enabled = e.mode != 0;
}

TEST_F(FpSearchTest, EachEngineReachesTheOptimumAndLeavesNothingBehind) {
  for (const EngineCase& e : kEngines) {
    SCOPED_TRACE("engine " + std::to_string(e.engine) + " mode " + std::to_string(e.mode));
    make([&](Configuration& c) {
      use(c, e);
      c.theory.fp.fp_opt_branching = true;
    });
    // Every model positive: the sign refuses, then +0 is out of reach.
    env->assert_formula(m->make_fp_le(constant(fp_of(3, 2)), x));
    env->assert_formula(m->make_fp_le(x, constant(fp_of(100))));
    FpOptSearch* lo = search(true, true);
    FpOptSearch* hi = search(false, true);
    // The check then starts above the base level, so an engine that pops one point too many, or
    // leaves one of its own, shows up in the depth compared below.
    env->push_backtrack_point();
    const unsigned depth = env->num_backtrack_points();
    env->get_dpll()->clear_preferred_for_branching();
    // A preference set by someone else. The engines put bits of their own on this list during the
    // search and must hand it back holding exactly variable 0.
    env->get_dpll()->add_preferred_for_branching(0);
    ASSERT_EQ(env->check(), 1);
    // One check serves both searches, each with its own optimum: no single value of x could be 3/2
    // and 100 at once.
    EXPECT_TRUE(optimum(lo) == fp_of(3, 2));
    EXPECT_TRUE(optimum(hi) == fp_of(100));
    EXPECT_EQ(lo->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
    EXPECT_EQ(env->num_backtrack_points(), depth);
    EXPECT_EQ(env->get_dpll()->get_preferred_for_branching(), std::vector<int32_t>{0});
    TearDown();
  }
}

TEST_F(FpSearchTest, AnObjectiveThatCanOnlyBeNanKeepsItsNanModel) {
  for (const EngineCase& e : kEngines) {
    SCOPED_TRACE("engine " + std::to_string(e.engine) + " mode " + std::to_string(e.mode));
    make([&](Configuration& c) { use(c, e); });
    env->assert_formula(m->make_fp_isnan(x));
    FpOptSearch* s = search(true, true);
    ASSERT_EQ(env->check(), 1);
    EXPECT_TRUE(optimum(s).is_nan());
    // With another value possible, NaN is never the optimum.
    TearDown();
    make([&](Configuration& c) { use(c, e); });
    // x is either NaN or 7, so a search whose first model happens to be NaN must go on until it
    // finds 7.
    env->assert_formula(m->make_or(m->make_fp_isnan(x), m->make_equal(x, constant(fp_of(7)))));
    FpOptSearch* t = search(false, true);
    ASSERT_EQ(env->check(), 1);
    EXPECT_TRUE(optimum(t) == fp_of(7));
    TearDown();
  }
}

TEST_F(FpSearchTest, WithTheWindowTheFirstPreferenceIsTheSignAlone) {
  make([](Configuration& c) { c.theory.fp.fp_opt_branching = true; });
  FpOptSearch* s = search(true);
  OFPBSEngine engine(env.get());
  std::vector<const Term_*> terms;
  // One term per bit: 1 sign + 8 exponent + 23 significand = 32.
  ASSERT_EQ(engine.do_init_search(s->get_objective(), terms), 32u);
  std::vector<bool> values;
  const auto a = OFPBSEngine::init_expected_values(values, Objective::GOAL_MINIMIZE, 8, 23);
  env->get_dpll()->clear_preferred_for_branching();
  engine.do_set_polarity_and_branching(terms, values, 0, 8, 23, a);
  EXPECT_EQ(env->get_dpll()->get_preferred_for_branching().size(), 1u);
  // After the sign, with the attractor an infinity: the exponent only.
  env->get_dpll()->clear_preferred_for_branching();
  engine.do_set_polarity_and_branching(terms, values, 1, 8, 23, a);
  EXPECT_EQ(env->get_dpll()->get_preferred_for_branching().size(), 8u);
  env->get_dpll()->clear_preferred_for_branching();
  engine.do_set_polarity_and_branching(terms, values, 1, 8, 23, OFPBSEngine::ATTR_MINUS_MAX);
  // Once the attractor is a finite value the window covers the rest of the pattern: 8 + 23 = 31
  // bits after the sign.
  EXPECT_EQ(env->get_dpll()->get_preferred_for_branching().size(), 31u);
}

TEST_F(FpSearchTest, ThePivotEngineRefusesTheIntervalSolver) {
  make([](Configuration& c) {
    c.theory.fp.fp_opt_engine = 2;
    c.theory.fp.mode = 2;
  });
  search(true, true);
  try {
    // The refusal comes from the check. Creating and asserting the search with this configuration
    // goes through without an error.
    env->check();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.get_msg()), "OFPBLS is not supported with the ACDCL FP T-Solver.");
  }
}

// ---- generated problems against z3 ----

struct FpProblem {
  IEEEFloat::format format;
  std::vector<std::string> assertions;
  std::string objective;
  bool minimise = true;
};

std::string sort_of(const IEEEFloat::format& f) {
  return "(_ FloatingPoint " + std::to_string(f.exp_width) + " " + std::to_string(f.mant_width + 1) + ")";
}

// Writes the bits from the top down: the sign at position w, then exponent and significand. In
// format (3, 2), 40 is 101000 and gives (fp #b1 #b010 #b00).
std::string literal(const QNumber& bits, const IEEEFloat::format& f) {
  const std::size_t w = f.exp_width + f.mant_width;
  std::string s = "(fp #b";
  s += BVNumber::test_bit(bits, w) ? '1' : '0';
  s += " #b";
  // The comparison uses k before it is decremented, so the body sees w - 1 down to mant_width. The
  // same form lets the loop below reach 0 with an unsigned counter.
  for (std::size_t k = w; k-- > f.mant_width;) {
    s += BVNumber::test_bit(bits, k) ? '1' : '0';
  }
  s += " #b";
  for (std::size_t k = f.mant_width; k-- > 0;) {
    s += BVNumber::test_bit(bits, k) ? '1' : '0';
  }
  return s + ")";
}

FpProblem fp_generate(unsigned seed) {
  std::mt19937 rng(seed);
  FpProblem p;
  p.format = IEEEFloat::format(3, 2 + rng() % 2);
  p.minimise = rng() % 2;
  // 64 patterns for format (3, 2) and 128 for (3, 3), few enough to ask z3 about each one.
  // Constants are drawn from all of them, so NaN, infinities and both zeros occur as well.
  const unsigned patterns = 1u << (1 + p.format.exp_width + p.format.mant_width);
  auto constant = [&] { return literal(QNumber(static_cast<long>(rng() % patterns)), p.format); };
  static const char* modes[] = {"RNE", "RTZ", "RTP", "RTN"};
  // A std::function so that the lambda can call itself. Depth 0 forces a leaf, so expr(2) ends
  // after two levels of operators with at most four leaves.
  std::function<std::string(int)> expr = [&](int depth) -> std::string {
    if (depth == 0 || rng() % 3 == 0) {
      return rng() % 3 == 0 ? constant() : std::string(rng() % 2 ? "x" : "y");
    }
    static const char* binary[] = {"fp.add", "fp.sub", "fp.mul"};
    if (rng() % 5 == 0) {
      return std::string(rng() % 2 ? "(fp.neg " : "(fp.abs ") + expr(depth - 1) + ")";
    }
    return std::string("(") + binary[rng() % 3] + " " + modes[rng() % 4] + " " + expr(depth - 1) + " " +
           expr(depth - 1) + ")";
  };
  // distinct is not the negation of fp.eq: it holds between -0 and +0 and fails between NaN and
  // NaN.
  static const char* compare[] = {"fp.leq", "fp.lt", "fp.eq", "distinct"};
  const int n = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < n; ++i) {
    std::string a = std::string("(") + compare[rng() % 4] + " " + expr(2) + " " + expr(2) + ")";
    p.assertions.push_back(rng() % 4 == 0 ? "(not " + a + ")" : a);
  }
  p.objective = rng() % 3 == 0 ? "x" : expr(2);
  return p;
}

// Declares both variables even if the problem uses neither. The objective is left out;
// z3_reachable adds it to each query.
std::string fp_declarations(const FpProblem& p) {
  std::string s;
  for (const char* v : {"x", "y"}) {
    s += std::string("(declare-const ") + v + " " + sort_of(p.format) + ")\n";
  }
  for (const std::string& a : p.assertions) {
    s += "(assert " + a + ")\n";
  }
  return s;
}

// The patterns the objective can take, by z3: one query per pattern.
bool z3_reachable(const FpProblem& p, std::vector<QNumber>* out) {
  const long n = 1l << (1 + p.format.exp_width + p.format.mant_width);
  std::string script = fp_declarations(p);
  for (long b = 0; b < n; ++b) {
    // Uses = rather than fp.eq so that -0 and +0 are told apart and NaN can match. SMT-LIB has a
    // single NaN, so if it is reachable, each NaN pattern answers sat. The push and pop keep one
    // query's equation out of the next.
    script += "(push 1)(assert (= " + p.objective + " " + literal(QNumber(b), p.format) + "))(check-sat)(pop 1)\n";
  }
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3", script);
  // Each query must yield exactly one line. A missing or extra line, or an answer such as unknown,
  // makes the function return false, because a partial list could name a wrong optimum.
  if (static_cast<long>(lines.size()) != n) {
    return false;
  }
  for (long b = 0; b < n; ++b) {
    if (lines[static_cast<std::size_t>(b)] == "sat") {
      out->push_back(QNumber(b));
    } else if (lines[static_cast<std::size_t>(b)] != "unsat") {
      return false;
    }
  }
  return true;
}

TEST(FpOptOracleTest, OptimaAgreeWithZ3OnEveryPattern) {
  if (!have_z3()) {
    GTEST_SKIP() << "z3 is not installed";
  }
  int agreed = 0;
  int runs = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_OPT_FP_SEEDS", {1, 2, 3, 8, 9, 10, 13, 14})) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const FpProblem p = fp_generate(seed);
    std::vector<QNumber> reachable;
    ASSERT_TRUE(z3_reachable(p, &reachable)) << fp_declarations(p);
    // The best reachable value under IEEE order, NaN only when alone.
    bool have_best = false;
    IEEEFloat best;
    for (const QNumber& b : reachable) {
      const IEEEFloat v = IEEEFloat::from_bits(b, p.format);
      // NaN has to be excluded first, or it could become best while have_best is still false. The
      // strict < keeps whichever zero came first, which does no harm because the result is later
      // compared with ==.
      if (!v.is_nan() && (!have_best || (p.minimise ? v < best : best < v))) {
        best = v;
        have_best = true;
      }
    }
    for (const EngineCase& e : kEngines) {
      SCOPED_TRACE("engine " + std::to_string(e.engine) + " mode " + std::to_string(e.mode));
      Configuration cfg;
      cfg.model_generation = true;
      use(cfg, e);
      OptEnvironment env(&cfg);
      TermManager* m = env.get_term_manager();
      const Type* sort = m->get_fp_type(p.format.exp_width, p.format.mant_width);
      // x and y must be declared before from_smt2 parses the assertions that mention them.
      const Term_* vx = m->make_constant(env.declare_function("x", sort));
      const Term_* vy = m->make_constant(env.declare_function("y", sort));
      std::vector<const Term_*> assertions;
      for (const std::string& a : p.assertions) {
        assertions.push_back(env.from_smt2(a));
        env.assert_formula(assertions.back());
      }
      const Term_* objective = env.from_smt2(p.objective);
      OptSearch* s = p.minimise ? env.make_minimize(objective, "", false) : env.make_maximize(objective, "", false);
      env.assert_optsearch(s);
      const int r = env.check();
      ++runs;
      // The objective has some value in every model, so no reachable pattern means the assertions
      // are unsat and check() must return 0.
      if (reachable.empty()) {
        EXPECT_EQ(r, 0) << fp_declarations(p);
        agreed += r == 0;
        env.destroy_optsearch(s);
        continue;
      }
      ASSERT_EQ(r, 1) << fp_declarations(p);
      QNumber bits;
      ASSERT_TRUE(m->is_number(s->value_to_term(OptSearch::API_OPTIMUM, nullptr, nullptr)->get_symbol(), &bits));
      const IEEEFloat got = IEEEFloat::from_bits(bits, p.format);
      // == is IEEE equality: either zero matches the other, and NaN equals nothing, so the case
      // where only NaN is reachable needs its own test.
      const bool ok = have_best ? got == best : got.is_nan();
      EXPECT_TRUE(ok) << fp_declarations(p) << (p.minimise ? "min " : "max ") << p.objective << ": got " << got.to_str()
                      << ", best " << (have_best ? best.to_str() : "NaN");
      // The optimum's model satisfies the assertions and attains it.
      Environment::TermMap values;
      // Taken from the search's own model, the one belonging to its optimum. Substituting these
      // values must reduce each assertion to the constant true and the objective to a numeral.
      values[vx] = s->get_model()->get_value(vx);
      values[vy] = s->get_model()->get_value(vy);
      ASSERT_TRUE(values[vx] && values[vy]);
      for (const Term_* a : assertions) {
        EXPECT_EQ(env.apply_substitution(a, values), m->get_true_term()) << fp_declarations(p);
      }
      const Term_* o = env.apply_substitution(objective, values);
      QNumber obits;
      ASSERT_TRUE(m->is_number(o->get_symbol(), &obits));
      EXPECT_TRUE(IEEEFloat::from_bits(obits, p.format) == got ||
                  (got.is_nan() && IEEEFloat::from_bits(obits, p.format).is_nan()));
      agreed += ok;
      env.destroy_optsearch(s);
    }
  }
  std::cout << "floating-point optima: " << agreed << " of " << runs << " agree with z3\n";
}

}  // namespace
}  // namespace zolt::opt::testing
