// The model transformations (initial reset, simple property, functional
// form) on seeded random models, each checked by the explicit-state
// reference checker: the transformed model has the verdict of the
// original, and a counterexample found on it and mapped back through the
// witness chain replays on the original. Fixed cases of the builders and
// the refusals besides.
#include "ic3/modelmanager.h"
#include "ic3/transitionsystem.h"

#include "reference_checker.h"
#include "teld_test_seeds.h"

using zolt::Exception;
using zolt::Term_;
using zolt::TermManager;
using zolt::ic3::ModelManager;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;

namespace {

std::string refusal_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.get_msg();
  }
  return "<no error>";
}

// A random model over an integer x, Booleans b and c and an integer input
// (integers range over 0 and 1 in the reference checker).
struct RandomModel {
  explicit RandomModel(unsigned seed) : rng(seed) {
    const zolt::Type* I = m.get_int_type();
    const zolt::Type* B = m.get_bool_type();
    x = var("x", I);
    xn = var("x.next", I);
    b = var("b", B);
    bn = var("b.next", B);
    c = var("c", B);
    cn = var("c.next", B);
    in = var("in", I);
    ts.add_state_var(x, xn);
    ts.add_state_var(b, bn);
    ts.add_state_var(c, cn);
    ts.set_init(m.make_and(m.make_equal(x, num(pick(2))), pick(2) ? b : m.make_not(b)));
    const Term_* x_next[] = {x, m.make_plus(x, num(1)), in, num(0), m.make_plus(x, in)};
    const Term_* b_next[] = {b, m.make_not(b), c, m.make_leq(num(1), x), m.make_equal(in, num(1))};
    const Term_* c_next[] = {c, m.make_not(c), b, m.make_leq(x, in), m.make_and(b, c)};
    const Term_* step = m.make_and(m.make_equal(xn, x_next[pick(5)]), m.make_iff(bn, b_next[pick(5)]));
    ts.set_trans(m.make_and(step, m.make_iff(cn, c_next[pick(5)])));
    const Term_* props[] = {m.make_leq(x, num(0)), m.make_not(m.make_and(b, c)),
                            m.make_or(m.make_not(m.make_equal(x, num(1))), b), m.make_or(c, m.make_leq(x, num(0))),
                            m.make_leq(num(1), x)};
    ts.add_property(props[pick(5)], Property::KIND_INVAR);
  }

  const Term_* var(const char* name, const zolt::Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term_* num(int n) { return m.make_number(n); }
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  std::mt19937 rng;
  TermManager m;
  TransitionSystem ts{&m};
  const Term_ *x, *xn, *b, *bn, *c, *cn, *in;
};

enum Step { RESET, SIMPLE, FUNCTIONAL };

TEST(IC3Transformations, RandomModelsKeepTheirVerdictsAndCounterexamples) {
  const std::vector<std::vector<Step>> sequences = {
      {RESET}, {SIMPLE}, {FUNCTIONAL}, {RESET, SIMPLE}, {SIMPLE, FUNCTIONAL}, {FUNCTIONAL, SIMPLE}};
  int violated = 0, held = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_IC3_TRANSFORM_SEEDS", {1, 2, 3, 4, 5})) {
    for (const std::vector<Step>& steps : sequences) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", sequence " << &steps - sequences.data());
      RandomModel r(seed);
      ModelManager original(&r.m);
      original.init(r.ts);
      ModelManager changed(&r.m);
      changed.init(r.ts);
      for (Step s : steps) {
        if (s == RESET) changed.add_initial_reset();
        if (s == SIMPLE) changed.make_simple_property(0);
        if (s == FUNCTIONAL) changed.make_functional();
      }
      const auto expected = ic3_test::find_counterexample(original, 0);
      const auto found = ic3_test::find_counterexample(changed, 0);
      ASSERT_EQ(found.has_value(), expected.has_value());
      if (!found) {
        ++held;
        continue;
      }
      ++violated;
      Property::Witness w = ic3_test::as_witness(r.m, *found);
      int loop = -1;
      changed.set_witness(0, Property::STATUS_FALSE, w, loop);
      const Property& p = changed.properties()[0];
      EXPECT_EQ(p.status, Property::STATUS_FALSE);
      EXPECT_EQ(ic3_test::replays(r.m, original, 0, *p.witness), "");
      // A shortest counterexample stays shortest: the reset step is gone.
      EXPECT_EQ(p.witness->size(), expected->size());
      EXPECT_EQ(p.loopback, -1);
    }
  }
  // The seeds reach both verdicts.
  EXPECT_GT(violated, 0);
  EXPECT_GT(held, 0);
}

class TransformFixture : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name, const zolt::Type* t) { return m.make_constant(m.make_symbol(name, t)); }

  TermManager m;
};

TEST_F(TransformFixture, InitialReset) {
  TransitionSystem ts(&m);
  const Term_* a = var("a", m.get_bool_type());
  const Term_* x = var("x", m.get_int_type());
  ts.add_state_var(a, var("a.next", m.get_bool_type()));
  ts.add_state_var(x, var("x.next", m.get_int_type()));
  ts.set_init(a);
  ts.add_property(m.make_leq(x, m.make_number(4)), Property::KIND_INVAR);

  // A Boolean initial formula needs no reset.
  ModelManager boolean(&m);
  boolean.init(ts);
  boolean.add_initial_reset();
  EXPECT_EQ(boolean.reset_var(), nullptr);
  EXPECT_EQ(boolean.init_formula(), a);

  ts.add_init(m.make_equal(x, m.make_number(0)));
  ModelManager mm(&m);
  mm.init(ts);
  mm.add_initial_reset();
  const Term_* r = mm.reset_var();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(mm.init_formula(), r);
  EXPECT_EQ(mm.properties()[0].formula, m.make_or(r, m.make_leq(x, m.make_number(4))));
  EXPECT_EQ(mm.get_property_premise(), r);
  EXPECT_EQ(refusal_of([&] { mm.make_functional(); }), "initial reset detected, can't make functional");

  // A counterexample of three states comes back as two, its loop-back one
  // smaller; an invariant loses the clauses about the reset state only.
  const zolt::TheoryLit xa = zolt::mk_tlit(a), rl = zolt::mk_tlit(r);
  Property::Witness cex = {{rl, xa}, {zolt::mk_tlit(r, true), xa}, {zolt::mk_tlit(r, true), xa ^ 1}};
  int loop = 2;
  mm.set_witness(0, Property::STATUS_FALSE, cex, loop);
  EXPECT_EQ(*mm.properties()[0].witness, (Property::Witness{{xa}, {xa ^ 1}}));
  EXPECT_EQ(mm.properties()[0].loopback, 1);

  Property::Witness inv = {{zolt::mk_tlit(r, true), xa}, {rl, xa}};
  loop = -1;
  mm.set_witness(0, Property::STATUS_TRUE, inv, loop);
  EXPECT_EQ(*mm.properties()[0].witness, (Property::Witness{{xa}}));
}

TEST_F(TransformFixture, SimplePropertyAndFunctionalForm) {
  TransitionSystem ts(&m);
  const Term_* a = var("a", m.get_bool_type());
  const Term_* x = var("x", m.get_int_type());
  const Term_* p = var("p", m.get_int_type());
  ts.add_state_var(a, var("a.next", m.get_bool_type()));
  ts.add_state_var(x, var("x.next", m.get_int_type()));
  ts.add_state_var(p, var("p.next", m.get_int_type()));
  ts.add_parameter(p);
  ts.set_init(m.make_equal(x, p));
  ts.add_property(a, Property::KIND_INVAR);
  ts.add_property(m.make_leq(x, m.make_number(1)), Property::KIND_INVAR);
  const Term_* gt0 = m.make_not(m.make_leq(x, m.make_number(0)));
  ts.add_property(gt0, Property::KIND_INVAR);

  ModelManager mm(&m);
  mm.init(ts);
  // A property that is a state variable already stays.
  const std::size_t vars = mm.statevars().size();
  mm.make_simple_property(0);
  EXPECT_EQ(mm.statevars().size(), vars);
  mm.make_simple_property(2);
  const Term_* s = mm.properties()[2].formula;
  EXPECT_STREQ(s->get_symbol()->get_name(), ".prop2");
  EXPECT_TRUE(mm.is_statevar(s));
  Property::Witness w = {{zolt::mk_tlit(s)}};
  int loop = -1;
  mm.set_witness(2, Property::STATUS_FALSE, w, loop);
  EXPECT_EQ(*mm.properties()[2].witness, (Property::Witness{{zolt::mk_tlit(gt0)}}));

  // The functional form: an input per state variable but the parameter,
  // and a second call changes nothing.
  mm.make_functional();
  EXPECT_TRUE(mm.is_functional());
  EXPECT_TRUE(mm.features() & ModelManager::FEAT_FUNCTIONAL);
  EXPECT_NE(mm.get_property_premise(), nullptr);
  std::vector<std::string> inputs;
  for (const Term_* i : mm.inputs()) inputs.push_back(i->get_symbol()->get_name());
  EXPECT_EQ(std::set<std::string>(inputs.begin(), inputs.end()),
            (std::set<std::string>{".inputa", ".inputx", ".input.prop2"}));
  const Term_* trans = mm.trans_formula();
  const std::size_t count = mm.statevars().size();
  mm.make_functional();
  EXPECT_EQ(mm.trans_formula(), trans);
  EXPECT_EQ(mm.statevars().size(), count);
  // A reset already made by the functional form makes the reset a no-op.
  mm.add_initial_reset();
  EXPECT_EQ(mm.trans_formula(), trans);
}

}  // namespace
