// Parameter regions from counterexamples: Boolean cubes of the first
// state, numeric cubes and traces by projection, the budget of pivots,
// monotonic parameters and the final region.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "ic3/provers/paramregion.h"
#include "ic3/model/transitionsystem.h"

namespace {

using zolt::mk_tlit;
using zolt::Term_;
using zolt::TheoryLit;
using zolt::ic3::Cube;
using zolt::ic3::CubeList;
using zolt::ic3::ParamRegionExtractor;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;

class ParamRegionTest : public ic3_test::EngineFixture {
 protected:
  const Term_* state(TransitionSystem& ts, const std::string& name, const zolt::Type* t) {
    const Term_* cur = var(name, t);
    ts.add_state_var(cur, var(name + ".next", t));
    return cur;
  }

  // Whether f and g hold for the same assignments.
  bool equivalent(const Term_* f, const Term_* g) {
    zolt::Configuration c;
    zolt::Environment e(&c, &m, true);
    e.assert_formula(m.make_not(m.make_iff(f, g)));
    return e.check() == 0;
  }

  TheoryLit pos(const Term_* a) { return mk_tlit(a); }
  TheoryLit neg(const Term_* a) { return mk_tlit(a, true); }
};

TEST_F(ParamRegionTest, BooleanRegionsFromTheFirstState) {
  TransitionSystem ts(&m);
  const zolt::Type* b = m.get_bool_type();
  const Term_* a = state(ts, "a", b);
  const Term_* c = state(ts, "c", b);
  const Term_* x = state(ts, "x", b);
  ts.add_parameter(a);
  ts.add_parameter(c);
  ts.set_init(m.make_not(x));
  ts.set_trans(m.get_true_term());
  ts.add_property(m.make_not(x), Property::KIND_INVAR);
  mm.init(ts);
  ParamRegionExtractor ex(&mm, &opts);
  ex.initialize(m.make_not(x), mm.params());
  EXPECT_TRUE(ex.all_boolean());
  // Only the parameters of step 0 count; later steps are not read.
  const CubeList trace{{pos(a), neg(c), pos(x)}, {neg(a)}};
  const Term_* block = ex.extract_region(trace, true);
  EXPECT_TRUE(equivalent(block, m.make_or(m.make_not(a), c)));
  EXPECT_TRUE(equivalent(ex.get_region(true), block));
  ASSERT_EQ(ex.blocked_clauses().size(), 1u);
  EXPECT_EQ(ex.blocked_clauses()[0].lits, (Cube{neg(a), pos(c)}));
  // The same clause twice: one conjunct of the final region.
  ex.extract_region(trace, false);
  const Term_* once = m.make_and(m.get_true_term(), m.make_or(m.make_or(m.get_false_term(), m.make_not(a)), c));
  EXPECT_EQ(ex.get_region(false), once);
  // A clause subsumed by a shorter one goes too.
  ex.extract_region({{pos(a)}}, true);
  EXPECT_TRUE(equivalent(ex.get_region(false), m.make_not(a)));
  EXPECT_EQ(ex.blocked_clauses().front().lits.size(), 1u);
}

TEST_F(ParamRegionTest, NoParametersAndMonotonicParameters) {
  TransitionSystem ts(&m);
  const Term_* x = state(ts, "x", m.get_bool_type());
  ts.set_init(m.make_not(x));
  ts.set_trans(m.get_true_term());
  mm.init(ts);
  {
    // No parameter: every counterexample leaves no valuation.
    ParamRegionExtractor ex(&mm, &opts);
    ex.initialize(m.make_not(x), {});
    EXPECT_TRUE(ex.all_boolean());
    EXPECT_EQ(ex.extract_region({{pos(x)}}, true), m.get_false_term());
    EXPECT_EQ(ex.get_region(true), m.get_false_term());
  }
  opts.set_option("ic3param", "param_monotonic", "true");
  opts.update_options(mm.features());
  const Term_* p = var("p", m.get_bool_type());
  const Term_* q = var("q", m.get_bool_type());
  {
    // Monotonic: only the parameters found false are bad; all true leaves
    // nothing.
    ParamRegionExtractor ex(&mm, &opts);
    ex.initialize(m.make_not(x), {p, q});
    EXPECT_TRUE(equivalent(ex.extract_region({{pos(p), neg(q)}}, true), q));
    EXPECT_EQ(ex.extract_region({{pos(p), pos(q)}}, true), m.get_false_term());
  }
  ParamRegionExtractor ex(&mm, &opts);
  const Term_* n = var("n", m.get_int_type());
  try {
    ex.initialize(m.make_not(x), {p, n});
    ADD_FAILURE() << "no exception";
  } catch (const zolt::Exception& e) {
    EXPECT_STREQ(e.what(), "non-Boolean parameters incompatible with monotonic option");
  }
}

TEST_F(ParamRegionTest, NumericRegionsByProjection) {
  TransitionSystem ts(&m);
  const zolt::Type* i = m.get_int_type();
  const Term_* x = state(ts, "x", i);
  const Term_* p = state(ts, "p", i);
  ts.add_parameter(p);
  const Term_* zero = m.make_number(0);
  ts.set_init(m.make_equal(x, zero));
  // x grows by one; p stays.
  ts.set_trans(
      m.make_and(m.make_equal(var("x.next", i), m.make_plus(x, m.make_number(1))), m.make_equal(var("p.next", i), p)));
  // Bad: x reaches p.
  const Term_* prop = m.make_not(m.make_leq(p, x));
  ts.add_property(prop, Property::KIND_INVAR);
  mm.init(ts);
  ParamRegionExtractor ex(&mm, &opts);
  ex.initialize(prop, mm.params());
  EXPECT_FALSE(ex.all_boolean());
  // A cube without disequality: x projected away from p <= x, x <= 3.
  const Term_* three = m.make_number(3);
  const Cube cube{pos(m.make_leq(p, x)), pos(m.make_leq(x, three))};
  EXPECT_TRUE(equivalent(ex.extract_smt_region(cube), m.make_not(m.make_leq(p, three))));
  // With a disequality: x != 1 as well; the projection is the same.
  ParamRegionExtractor ex2(&mm, &opts);
  ex2.initialize(prop, mm.params());
  const Cube diseq{pos(m.make_leq(p, x)), pos(m.make_leq(x, three)), neg(m.make_equal(x, m.make_number(1)))};
  EXPECT_TRUE(equivalent(ex2.extract_region({diseq}, true), m.make_not(m.make_leq(p, three))));
  // By default a trace counts with its first state only, at step 0 and
  // without a transition: its empty cube makes every valuation bad.
  ParamRegionExtractor ex0(&mm, &opts);
  ex0.initialize(prop, mm.params());
  EXPECT_EQ(ex0.extract_region({{}, {}}, false), m.get_false_term());
  // A trace, whole: the bad state reached at step 1 or 2 from x = 0, so
  // p <= 2 is bad.
  opts.set_option("ic3param", "param_blktrace_maxlen", "5");
  opts.update_options(mm.features());
  ParamRegionExtractor ex3(&mm, &opts);
  ex3.initialize(prop, mm.params());
  const CubeList trace{{}, {}};
  const Term_* block = ex3.extract_region(trace, false);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(equivalent(block, m.make_not(m.make_leq(p, m.make_number(2))))) << block->to_str();
  // The final region: what is left of the valuations, with init's own
  // variables eliminated.
  EXPECT_TRUE(equivalent(ex3.get_region(false), m.make_not(m.make_leq(p, m.make_number(2)))));
  EXPECT_EQ(ex3.get_region(false), ex3.get_region(false));
}

// Over integers the projection is the integer one: 2x = p has an integer
// x only for even p, where the real projection would make every p bad.
TEST_F(ParamRegionTest, IntegerProjectionIsExact) {
  TransitionSystem ts(&m);
  const zolt::Type* i = m.get_int_type();
  const Term_* x = state(ts, "x", i);
  const Term_* p = state(ts, "p", i);
  ts.add_parameter(p);
  ts.set_init(m.make_equal(x, m.make_number(0)));
  ts.set_trans(m.make_and(m.make_equal(var("x.next", i), x), m.make_equal(var("p.next", i), p)));
  const Term_* prop = m.make_not(m.make_equal(m.make_times(m.make_number(2), x), p));
  ts.add_property(prop, Property::KIND_INVAR);
  mm.init(ts);
  ParamRegionExtractor ex(&mm, &opts);
  ex.initialize(prop, mm.params());
  const Cube cube{pos(m.make_equal(m.make_times(m.make_number(2), x), p))};
  const Term_* block = ex.extract_region({cube}, true);
  for (int v = -3; v <= 3; ++v) {
    const Term_* at = m.make_and(block, m.make_equal(p, m.make_number(v)));
    // Blocked exactly at the even values: satisfiable at the odd ones only.
    EXPECT_EQ(equivalent(at, m.get_false_term()), v % 2 == 0) << v << ": " << block->to_str();
  }
}

TEST_F(ParamRegionTest, ThePivotBudgetStopsTheProjection) {
  // x and y grow by between 0 and 1 (resp. 1 and 2) a step; bad: x + y
  // reaches p. Bounds only, so the projection needs the simplex.
  TransitionSystem ts(&m);
  const zolt::Type* r = m.get_real_type();
  const Term_* x = state(ts, "x", r);
  const Term_* y = state(ts, "y", r);
  const Term_* p = state(ts, "p", r);
  ts.add_parameter(p);
  const Term_* xn = var("x.next", r);
  const Term_* yn = var("y.next", r);
  const Term_* one = m.make_number(1);
  const Term_* two = m.make_number(2);
  const Term_* zero = m.make_number(0);
  ts.set_init(m.make_and(m.make_leq(x, zero), m.make_and(m.make_leq(zero, x), m.make_leq(y, x))));
  ts.set_trans(
      m.make_and(m.make_and(m.make_and(m.make_leq(x, xn), m.make_leq(xn, m.make_plus(x, one))),
                            m.make_and(m.make_leq(m.make_plus(y, one), yn), m.make_leq(yn, m.make_plus(y, two)))),
                 m.make_equal(var("p.next", r), p)));
  const Term_* prop = m.make_not(m.make_leq(p, m.make_plus(x, y)));
  ts.add_property(prop, Property::KIND_INVAR);
  mm.init(ts);
  opts.set_option("ic3param", "param_blktrace_maxlen", "9");
  opts.update_options(mm.features());
  const CubeList trace(4, Cube{});
  ParamRegionExtractor free(&mm, &opts);
  free.initialize(prop, mm.params());
  // Within four steps x + y reaches at most 4 + 8.
  const Term_* block = free.extract_region(trace, false);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(equivalent(block, m.make_not(m.make_leq(p, m.make_number(12))))) << block->to_str();
  opts.set_option("ic3param", "param_blktrace_maxpiv", "1");
  opts.update_options(mm.features());
  ParamRegionExtractor bounded(&mm, &opts);
  bounded.initialize(prop, mm.params());
  EXPECT_EQ(bounded.extract_region(trace, false), nullptr);
  EXPECT_EQ(bounded.get_region(true), m.get_true_term());
}

TEST_F(ParamRegionTest, TheOrderOfBlockedClauses) {
  const Term_* a = var("a", m.get_bool_type());
  const Term_* b = var("b", m.get_bool_type());
  using zolt::ic3::FrameCube;
  const TheoryLit lo = a->get_id() < b->get_id() ? pos(a) : pos(b);
  const TheoryLit hi = a->get_id() < b->get_id() ? pos(b) : pos(a);
  EXPECT_TRUE(ParamRegionExtractor::preg_lt(FrameCube(Cube{hi}), FrameCube(Cube{lo, hi})));
  EXPECT_TRUE(ParamRegionExtractor::preg_lt(FrameCube(Cube{lo}), FrameCube(Cube{hi})));
  EXPECT_TRUE(ParamRegionExtractor::preg_lt(FrameCube(Cube{zolt::tlit_neg(lo)}), FrameCube(Cube{lo})));
  EXPECT_FALSE(ParamRegionExtractor::preg_lt(FrameCube(Cube{lo}), FrameCube(Cube{lo})));
}

}  // namespace
