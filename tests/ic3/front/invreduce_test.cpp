// The invariant reducer: the property's own inductive clause among
// clauses over other variables, clauses that all support each other, an
// empty invariant, a set of clauses that is no inductive invariant (the
// necessary-clause phase ends instead of asking the same query again),
// its at-most-one-false constraint, and clauses whose literal is a whole
// formula (the property itself, as k-induction gives it).
#include "ic3/front/invreduce.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/front/witcheck.h"

#include "ic3/engine_fixture.h"
#include "ic3/reference_checker.h"

using zolt::TheoryLit;
using zolt::ic3::CubeList;
using zolt::ic3::InvariantReducer;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;

namespace {

// x counts up from 0 and wraps at 3; a and b pass a token (from 10), c
// and d swap their values (from 11): the property x <= 3 is inductive
// alone, c only with d.
class ReduceFixture : public ic3_test::EngineFixture {
 protected:
  ReduceFixture() {
    x = var("x", m.get_int_type());
    a = var("a", m.get_bool_type());
    b = var("b", m.get_bool_type());
    const zolt::Term_* xn = var("x.next", m.get_int_type());
    const zolt::Term_* an = var("a.next", m.get_bool_type());
    const zolt::Term_* bn = var("b.next", m.get_bool_type());
    c = var("c", m.get_bool_type());
    d = var("d", m.get_bool_type());
    TransitionSystem ts(&m);
    ts.add_state_var(c, var("c.next", m.get_bool_type()));
    ts.add_state_var(d, var("d.next", m.get_bool_type()));
    ts.add_state_var(x, xn);
    ts.add_state_var(a, an);
    ts.add_state_var(b, bn);
    ts.set_init(
        m.make_and(m.make_and(m.make_equal(x, m.make_number(0)), m.make_and(a, m.make_not(b))), m.make_and(c, d)));
    const zolt::Term_* wrap = m.make_leq(m.make_number(3), x);
    ts.set_trans(m.make_and(m.make_equal(xn, m.make_term_ite(wrap, m.make_number(0), m.make_plus(x, m.make_number(1)))),
                            m.make_and(m.make_and(m.make_iff(an, b), m.make_iff(bn, a)),
                                       m.make_and(m.make_iff(mm_next(c), d), m.make_iff(mm_next(d), c)))));
    ts.add_property(at_most(3), Property::KIND_INVAR);
    ts.add_property(m.make_or(m.make_not(a), m.make_not(b)), Property::KIND_INVAR);
    ts.add_property(m.make_or(at_most(3), m.make_leq(m.make_number(4), x)), Property::KIND_INVAR);
    ts.add_property(at_most(2), Property::KIND_INVAR);
    ts.add_property(c, Property::KIND_INVAR);
    mm.init(ts);
  }
  const zolt::Term_* at_most(int n) { return m.make_leq(x, m.make_number(n)); }
  TheoryLit lit(const zolt::Term_* t, bool neg = false) { return zolt::mk_tlit(t, neg); }
  void level(const char* v) {
    opts.set_option("ic3core", "reduce_inv", v);
    opts.update_options(mm.features());
  }

  const zolt::Term_* x = nullptr;
  const zolt::Term_* a = nullptr;
  const zolt::Term_* b = nullptr;
  const zolt::Term_* c = nullptr;
  const zolt::Term_* d = nullptr;

 private:
  const zolt::Term_* mm_next(const zolt::Term_* v) {
    return var(std::string(v->get_symbol()->get_name()) + ".next", m.get_bool_type());
  }
};

TEST_F(ReduceFixture, ThePropertysOwnClauseIsEnough) {
  for (const char* v : {"1", "2"}) {
    SCOPED_TRACE(v);
    level(v);
    const std::vector<TheoryLit> own = {lit(at_most(3))};
    // Not both, not neither, and x <= 3: an inductive invariant.
    CubeList clauses = {{lit(a, true), lit(b, true)}, own, {lit(a), lit(b)}};
    ASSERT_TRUE(zolt::ic3::WitnessChecker(&mm, nullptr).check_safe(0, &clauses));
    InvariantReducer r(&mm, &opts, &logger);
    ASSERT_TRUE(r.reduce(0, clauses));
    EXPECT_EQ(clauses, CubeList{own});
  }
}

TEST_F(ReduceFixture, SupportingClausesStayInTheirOrder) {
  level("2");
  // c needs d to be preserved and the other way round; x <= 3 and "not
  // both" are dropped.
  CubeList clauses = {{lit(d)}, {lit(at_most(3))}, {lit(a, true), lit(b, true)}, {lit(c)}};
  InvariantReducer r(&mm, &opts, &logger);
  ASSERT_TRUE(r.reduce(4, clauses));
  EXPECT_EQ(clauses, (CubeList{{lit(d)}, {lit(c)}}));
  // A valid property needs no clause.
  CubeList none;
  EXPECT_TRUE(r.reduce(2, none));
  EXPECT_TRUE(none.empty());
}

TEST_F(ReduceFixture, NoInductiveInvariantFails) {
  level("1");
  // x <= 2 holds where x <= 2 holds, but x reaches 3: with every clause
  // in the set, no label can be false when the step leaves it.
  CubeList clauses = {{lit(at_most(2))}};
  const CubeList before = clauses;
  InvariantReducer r(&mm, &opts, &logger);
  InvariantReducer::IndexSet n0, n;
  ASSERT_TRUE(r.initial(3, clauses, n0));
  EXPECT_FALSE(r.nec(clauses, n0, n));
  EXPECT_FALSE(r.reduce(3, clauses));
  EXPECT_EQ(clauses, before);
  // Clauses that do not imply the property.
  CubeList weak = {{lit(a), lit(b)}};
  EXPECT_FALSE(r.reduce(0, weak));
}

TEST_F(ReduceFixture, LiteralsThatAreFormulas) {
  const zolt::Term_* not_both = m.make_or(m.make_not(a), m.make_not(b));
  const struct {
    const char* name;
    int property;
    CubeList clauses;
    CubeList reduced;
  } rows[] = {
      {"the property, a disjunction", 1, {{lit(not_both)}}, {{lit(not_both)}}},
      {"a conjunction implying the property", 4, {{lit(m.make_and(c, d))}}, {{lit(m.make_and(c, d))}}},
      {"beside a clause not needed", 4, {{lit(at_most(3))}, {lit(m.make_and(c, d))}}, {{lit(m.make_and(c, d))}}},
      {"a negated conjunction", 1, {{lit(m.make_and(a, b), true)}}, {{lit(m.make_and(a, b), true)}}},
  };
  for (const char* v : {"1", "2"}) {
    level(v);
    for (const auto& row : rows) {
      CubeList clauses = row.clauses;
      ASSERT_TRUE(zolt::ic3::WitnessChecker(&mm, nullptr).check_safe(row.property, &clauses)) << row.name;
      InvariantReducer r(&mm, &opts, &logger);
      EXPECT_TRUE(r.reduce(row.property, clauses)) << row.name << ", level " << v;
      EXPECT_EQ(clauses, row.reduced) << row.name << ", level " << v;
    }
  }
  // Still refused when the formula is no inductive invariant.
  CubeList weak = {{lit(m.make_and(c, at_most(2)))}};
  EXPECT_FALSE(InvariantReducer(&mm, &opts, &logger).reduce(4, weak));
}

TEST_F(ReduceFixture, AtMostOneFalse) {
  const std::vector<const zolt::Term_*> labels = {var("l0", m.get_bool_type()), var("l1", m.get_bool_type()),
                                                  var("l2", m.get_bool_type())};
  const zolt::Term_* c = InvariantReducer::at_most_one_false(&m, labels);
  std::vector<const zolt::Term_*> negated, sorted;
  for (const zolt::Term_* l : labels) negated.push_back(m.make_not(l));
  zolt::CardManager card{&m, &negated, false};
  card.make_sorting(&m, negated, sorted);
  EXPECT_EQ(c, m.make_not(sorted[1]));
  for (int bits = 0; bits < 8; ++bits) {
    ic3_test::Assignment values;
    int falses = 0;
    for (int i = 0; i < 3; ++i) {
      values[labels[static_cast<std::size_t>(i)]] = (bits >> i) & 1;
      falses += ((bits >> i) & 1) == 0;
    }
    EXPECT_EQ(ic3_test::eval(m, c, values), falses <= 1 ? 1 : 0) << bits;
  }
  EXPECT_EQ(InvariantReducer::at_most_one_false(&m, {labels[0]}), m.get_true_term());
}

}  // namespace
