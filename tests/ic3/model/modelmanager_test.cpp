// The IC3 engine's working model: building it from a transition system
// (variable classes and their errors, a failed build leaving nothing
// behind), fresh names, formula checks, constraints, predicate tests, the
// feature word, k-zeno bounds, the witness chain and the statistics text.
#include "ic3/model/modelmanager.h"
#include "ic3/model/transitionsystem.h"
#include "smt/solver_process.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

using zolt::Exception;
using zolt::Symbol;
using zolt::Term_;
using zolt::TermManager;
using zolt::TheoryLit;
using zolt::Type;
using zolt::ic3::ModelManager;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;

namespace {

// Runs f and hands back the message of the Exception it throws. When f returns normally the caller
// gets "<no error>", so a missing refusal shows up as a string mismatch next to the expected
// message. An exception of another type is not caught here and fails the test by itself.
std::string error_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.get_msg();
  }
  return "<no error>";
}

// Each test gets its own TermManager, and the helpers build their terms in it. Asking twice for
// the same name and type must give the same pointer, because the tests compare terms and vectors
// of terms by address. The transition systems and models are locals of the test bodies, so they
// are gone before m is destroyed.
class ModelFixture : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term_* ivar(const std::string& name) { return var(name, m.get_int_type()); }
  const Term_* bvar(const std::string& name) { return var(name, m.get_bool_type()); }
  const Term_* num(int n) { return m.make_number(n); }
  // A state variable of the transition system with its copy.
  const Term_* state(TransitionSystem& ts, const std::string& name, const Type* t) {
    const Term_* cur = var(name, t);
    // The copy is not returned. A test that needs it calls var with the name plus ".next" and the
    // same type, and relies on getting this very term back.
    ts.add_state_var(cur, var(name + ".next", t));
    return cur;
  }

  TermManager m;
};

TEST_F(ModelFixture, VariableClassesFromATransitionSystem) {
  TransitionSystem ts(&m);
  const Term_* x = state(ts, "x", m.get_int_type());
  const Term_* xn = var("x.next", m.get_int_type());
  const Term_* in2 = ivar("in2");
  const Term_* in1 = ivar("in1");
  ts.set_init(m.make_leq(x, num(0)));
  // in2 is made before in1, so it comes first by identifier whatever the
  // order of the formulas.
  ts.set_trans(m.make_equal(xn, m.make_plus(x, m.make_plus(in1, in2))));
  // The bound speaks of x alone, since a property over in1 or x.next would make init fail.
  ts.add_property(m.make_leq(x, num(5)), Property::KIND_INVAR);

  ModelManager mm(&m);
  mm.init(ts);
  EXPECT_EQ(mm.statevars(), std::vector<const Term_*>{x});
  EXPECT_EQ(mm.nextstatevars(), std::vector<const Term_*>{xn});
  EXPECT_EQ(mm.inputs(), (std::vector<const Term_*>{in2, in1}));
  EXPECT_TRUE(mm.is_inputvar(in1) && mm.is_statevar(x) && mm.is_nextstatevar(xn));
  EXPECT_EQ(mm.next_var(x), xn);
  EXPECT_EQ(mm.cur_var(xn), x);
  // An input has no next-state copy, so next_var answers null for it, while next and cur below
  // accept formulas with inputs and leave those inputs in place.
  EXPECT_EQ(mm.next_var(in1), nullptr);
  EXPECT_EQ(mm.next(m.make_leq(x, in1)), m.make_leq(xn, in1));
  EXPECT_EQ(mm.cur(m.make_leq(xn, in1)), m.make_leq(x, in1));
  EXPECT_EQ(mm.features(), ModelManager::FEAT_INT | ModelManager::FEAT_LA);
  // The 42 characters are 14 for the statevars line, 11 for the inputs line, 15 for the theories
  // line with the blank after "la", and the "tr" that begins the last line. Cutting there leaves
  // the size of the transition formula out of the comparison.
  EXPECT_EQ(mm.stats_str().substr(0, 42), "statevars = 1\ninputs = 2\ntheories = la \ntr");
}

// next and cur answer again from what they found: a state variable added
// later, or a model built anew, must not meet an answer of before.
TEST_F(ModelFixture, NextAndCurFollowTheStateVariables) {
  TransitionSystem ts(&m);
  const Term_* x = state(ts, "x", m.get_int_type());
  const Term_* xn = var("x.next", m.get_int_type());
  const Term_* z = ivar("z");
  ts.set_trans(m.make_equal(xn, x));
  ModelManager mm(&m);
  mm.init(ts);
  const Term_* a = m.make_leq(x, z);
  const Term_* zn = var("z.next", m.get_int_type());
  // These two calls come before z is a state variable, so z and z.next pass through unchanged.
  // They also give the model an answer to remember for the same formulas that are asked about
  // again below.
  EXPECT_EQ(mm.next(a), m.make_leq(xn, z));
  EXPECT_EQ(mm.cur(m.make_leq(xn, zn)), m.make_leq(x, zn));
  // From here z maps to z.next, so both answers found above are out of date and must be dropped:
  // next(x <= z) changes from x.next <= z to x.next <= z.next.
  mm.add_state_var(z, zn);
  EXPECT_EQ(mm.next(a), m.make_leq(xn, zn));
  EXPECT_EQ(mm.cur(m.make_leq(xn, zn)), a);

  // Another system over the same terms: x is no longer a state variable.
  TransitionSystem other(&m);
  const Term_* y = state(other, "y", m.get_int_type());
  other.set_trans(m.make_equal(var("y.next", m.get_int_type()), y));
  // A second init on the same manager replaces the model. Neither x nor z belongs to the new
  // system, so next and cur must give their formulas back untouched, though both were rewritten a
  // moment ago.
  mm.init(other);
  EXPECT_EQ(mm.next(a), a);
  EXPECT_EQ(mm.cur(m.make_leq(xn, zn)), m.make_leq(xn, zn));
}

TEST_F(ModelFixture, BadTransitionSystemsAndAFailedInitLeavesNothing) {
  const Term_* in = ivar("in");
  // Gives ts the state variable x and the step x.next = x + in. It is the transition formula that
  // turns in into an input. No initial formula or property is set, so each block below adds the
  // one part that it wants to be wrong or right.
  auto base = [&](TransitionSystem& ts) {
    const Term_* x = state(ts, "x", m.get_int_type());
    ts.set_trans(m.make_equal(var("x.next", m.get_int_type()), m.make_plus(x, in)));
    return x;
  };
  {
    TransitionSystem ts(&m);
    base(ts);
    ts.set_init(m.make_leq(in, num(0)));
    ModelManager mm(&m);
    // The variable in is known by now as an input through the transition formula, which is why the
    // message can name its class instead of calling it unknown.
    EXPECT_EQ(error_text([&] { mm.init(ts); }), "init and properties can't contain inputs: in");
    // The failure comes after the variables were sorted into classes, so these checks show that
    // init takes back what it had already recorded, the lookup by term included.
    EXPECT_TRUE(mm.statevars().empty() && mm.inputs().empty());
    EXPECT_FALSE(mm.has_var(in));

    // The same manager then builds a good model, with nothing doubled.
    TransitionSystem good(&m);
    const Term_* x = base(good);
    good.add_property(m.make_leq(x, num(3)), Property::KIND_INVAR);
    mm.init(good);
    EXPECT_EQ(mm.statevars().size(), 1u);
    EXPECT_EQ(mm.inputs(), std::vector<const Term_*>{in});
    EXPECT_EQ(mm.properties().size(), 1u);
  }
  {
    TransitionSystem ts(&m);
    base(ts);
    ts.add_property(m.make_leq(var("x.next", m.get_int_type()), num(1)), Property::KIND_INVAR);
    ModelManager mm(&m);
    EXPECT_EQ(error_text([&] { mm.init(ts); }), "init and properties can't contain nexts");
  }
  {
    TransitionSystem ts(&m);
    base(ts);
    // This variable is neither a state variable nor part of the transition formula, so it falls in
    // no class at all and gets a different message from the input case above.
    ts.add_property(m.make_leq(ivar("nowhere"), num(1)), Property::KIND_INVAR);
    ModelManager mm(&m);
    EXPECT_EQ(error_text([&] { mm.init(ts); }), "unknown variable in init or properties");
  }
}

TEST_F(ModelFixture, FeatureWords) {
  TransitionSystem ts(&m);
  const Term_* a = state(ts, "a", m.get_bool_type());
  const Term_* an = var("a.next", m.get_bool_type());
  ts.set_init(a);
  ts.set_trans(m.make_iff(an, m.make_not(a)));
  ts.add_property(a, Property::KIND_INVAR);
  ModelManager mm(&m);
  mm.init(ts);
  // A model with no theory content reports FEAT_BOOL, but extract_features gives 0 for a purely
  // Boolean formula, as the last row of the table below expects. The Boolean bit belongs to the
  // word of the whole model.
  EXPECT_EQ(mm.features(), ModelManager::FEAT_BOOL);
  EXPECT_NE(mm.stats_str().find("theories = bool\n"), std::string::npos);

  const Term_* x = ivar("fx");
  const Term_* y = ivar("fy");
  const Term_* r = var("fr", m.get_real_type());
  const Term_* s = var("fs", m.get_real_type());
  const Type* R = m.get_real_type();
  // cos and h have the same type and differ by name alone. The first must count as transcendental
  // as well as a function, the second as a plain uninterpreted function.
  const Symbol* cos = m.make_symbol("cos", m.get_function_type({R}, R));
  const Symbol* h = m.make_symbol("h", m.get_function_type({R}, R));
  const unsigned INT = ModelManager::FEAT_INT, LA = ModelManager::FEAT_LA, NA = ModelManager::FEAT_NA,
                 UF = ModelManager::FEAT_UF, TRAN = ModelManager::FEAT_TRAN, REAL = ModelManager::FEAT_REAL;
  // The rows mark where the classes part. A product of two variables is nonlinear, while 3 * x
  // stays linear. Division counts as nonlinear even when the divisor is the number 2. A comparison
  // of two numbers has no features, and pi carries the function bit along with the transcendental
  // one although it takes no argument.
  const std::vector<std::pair<const Term_*, unsigned>> cases = {
      {m.make_leq(m.make_times(x, y), num(1)), INT | LA | NA},
      {m.make_leq(m.make_times(num(3), x), num(1)), INT | LA},
      {m.make_equal(m.make_plus(x, num(1)), y), INT | LA},
      {m.make_leq(num(1), num(2)), 0},
      {m.make_leq(m.make_term(cos, {r}), s), TRAN | UF | REAL | LA},
      {m.make_leq(m.make_term(h, {r}), s), UF | REAL | LA},
      {m.make_leq(m.make_divide(r, s), s), NA | REAL | LA},
      {m.make_leq(m.make_divide(r, m.make_number(2)), s), NA | REAL | LA},
      {m.make_leq(m.make_pi(), r), TRAN | UF | REAL | LA},
      {m.make_and(a, m.make_not(an)), 0},
  };
  for (const auto& [f, want] : cases) {
    EXPECT_EQ(mm.extract_features(f), want) << f->to_str();
  }
  const Term_* bv = var("bv8", m.get_bv_type(8));
  EXPECT_EQ(mm.extract_features(m.make_equal(bv, m.make_bv_number(3, 8))), ModelManager::FEAT_BV);
  EXPECT_TRUE(mm.is_transcendental(mm.get_cos_symbol()));
  EXPECT_EQ(mm.get_cos_symbol(), cos);
  EXPECT_FALSE(mm.is_transcendental(h));
}

TEST_F(ModelFixture, FreshNames) {
  TransitionSystem ts(&m);
  const Term_* a = state(ts, "a", m.get_bool_type());
  ts.set_init(a);
  ModelManager mm(&m);
  mm.init(ts);
  // A free name is used as it stands and a taken one gets a number from a counter shared by all
  // names. "a" is taken and becomes a2, then "a.next" is taken too and becomes a.next3. The names
  // b and b.next below are free and use up no number.
  const Term_* a2 = mm.new_state_var(m.get_bool_type(), "a");
  EXPECT_STREQ(a2->get_symbol()->get_name(), "a2");
  EXPECT_STREQ(mm.next_var(a2)->get_symbol()->get_name(), "a.next3");
  const Term_* b = mm.new_state_var(m.get_int_type(), "b");
  EXPECT_STREQ(b->get_symbol()->get_name(), "b");
  EXPECT_STREQ(mm.next_var(b)->get_symbol()->get_name(), "b.next");

  // A name the term manager holds, in the model or not, is never taken.
  var("c", m.get_int_type());
  var("c4", m.get_bool_type());
  // The next number is 4, but c4 was made just above, so the search has to go on to c5. That c4 is
  // Boolean and c an integer makes no difference, as the name alone decides.
  const Term_* c = mm.new_state_var(m.get_bool_type(), "c");
  EXPECT_STREQ(c->get_symbol()->get_name(), "c5");
  EXPECT_STREQ(mm.new_state_var("trig")->get_symbol()->get_name(), ".{trig}");
  // With a term as second argument, the new name is the prefix followed by the name of that term.
  EXPECT_STREQ(mm.new_state_var(".k", b)->get_symbol()->get_name(), ".kb");

  EXPECT_EQ(error_text([&] { mm.add_state_var(a, var("other", m.get_bool_type())); }), "variable already in the model");
  EXPECT_EQ(error_text([&] { mm.aux_var("a.next", m.get_bool_type()); }), "aux var clashing with model var");
  // An auxiliary variable is made in the term manager without joining the model, so has_var denies
  // it below and it is refused as a time variable.
  const Term_* aux = mm.aux_var(".input", a);
  EXPECT_STREQ(aux->get_symbol()->get_name(), ".inputa");
  EXPECT_FALSE(mm.has_var(aux));
  const Symbol* f = m.make_symbol("uf", m.get_function_type({m.get_int_type()}, m.get_int_type()));
  // Asked with a string, has_var looks at the names held by the term manager, so it answers true
  // for uf, which no formula of this model uses. Asked with a term, as for aux above, it answers
  // for the model.
  EXPECT_TRUE(mm.has_var(std::string(f->get_name())));
  EXPECT_FALSE(mm.has_var(std::string("no such name")));
  EXPECT_EQ(error_text([&] { mm.set_kzeno_time_var(aux); }), "time var should be a state variable");
}

TEST_F(ModelFixture, FormulaChecksAndConstraints) {
  TransitionSystem ts(&m);
  const Term_* x = state(ts, "x", m.get_int_type());
  const Term_* xn = var("x.next", m.get_int_type());
  const Term_* in = ivar("in");
  ts.set_trans(m.make_equal(xn, m.make_plus(x, in)));
  ModelManager mm(&m);
  mm.init(ts);

  EXPECT_EQ(error_text([&] { mm.add_init_constraint(m.make_leq(in, num(0))); }), "formula can't contain inputs");
  EXPECT_EQ(error_text([&] { mm.add_property(Property(m.make_leq(xn, num(0)), Property::KIND_INVAR)); }),
            "formula can't contain nexts");
  // The first flag permits state variables. With it off, x is refused even though both other flags
  // are on.
  EXPECT_EQ(error_text([&] { mm.check_good(x, false, true, true); }), "formula can't contain state vars");
  EXPECT_EQ(error_text([&] { mm.add_trans_constraint(m.make_leq(ivar("stray"), num(0))); }),
            "unknown variable stray in formula");
  // The first offending variable of the walk decides.
  EXPECT_EQ(error_text([&] { mm.check_good(m.make_leq(xn, in), true, false, false); }), "formula can't contain inputs");
  // Swapping the operands swaps the message. In both calls the complaint is about the second
  // operand, so that is the one the walk meets first.
  EXPECT_EQ(error_text([&] { mm.check_good(m.make_leq(in, xn), true, false, false); }), "formula can't contain nexts");
  // No initial formula was given, so it stands at true. The refused input constraint above must
  // not have been conjoined before its check failed.
  EXPECT_EQ(mm.init_formula(), m.get_true_term());

  mm.add_init_constraint(m.make_leq(x, num(0)));
  EXPECT_EQ(mm.init_formula(), m.make_and(m.get_true_term(), m.make_leq(x, num(0))));
  const Term_* before = mm.trans_formula();
  mm.add_trans_constraint(m.make_leq(in, xn));
  EXPECT_EQ(mm.trans_formula(), m.make_and(before, m.make_leq(in, xn)));
  mm.add_property(Property(m.make_leq(x, num(9)), Property::KIND_LIVE));
  ASSERT_EQ(mm.properties().size(), 1u);
  EXPECT_EQ(mm.properties()[0].kind, Property::KIND_LIVE);
  EXPECT_EQ(mm.get_property_premise(), nullptr);

  mm.add_step_constraint(m.make_leq(x, num(1)), 3);
  mm.add_step_constraint(m.make_leq(x, num(2)), 3);
  mm.add_step_constraint(m.make_leq(x, num(7)), -1);
  // A second constraint for the same step replaces the first, so x <= 2 remains and is not joined
  // with x <= 1. The entry for step -1 leaves max_step at 3.
  EXPECT_EQ(mm.step_constraints().find(3)->second, m.make_leq(x, num(2)));
  EXPECT_EQ(mm.max_step(), 3);
}

TEST_F(ModelFixture, PredicateTestsAndFunctionApplications) {
  TransitionSystem ts(&m);
  const Term_* x = state(ts, "x", m.get_int_type());
  const Term_* xn = var("x.next", m.get_int_type());
  const Term_* in = ivar("in");
  const Symbol* g = m.make_symbol("g", m.get_function_type({m.get_int_type()}, m.get_int_type()));
  const Term_* gx = m.make_term(g, {x});
  const Term_* gin = m.make_term(g, {in});
  ts.set_init(m.make_leq(gx, num(0)));
  ts.set_trans(m.make_equal(xn, m.make_plus(gin, gx)));
  ts.add_property(m.make_leq(m.make_term(g, {gx}), num(2)), Property::KIND_INVAR);
  ModelManager mm(&m);
  mm.init(ts);

  // The answer with inputs allowed is not the answer without.
  const Term_* mixed = m.make_leq(x, in);
  EXPECT_TRUE(mm.is_state_predicate(mixed, true));
  EXPECT_FALSE(mm.is_state_predicate(mixed, false));
  EXPECT_TRUE(mm.is_state_predicate(mixed, true));
  EXPECT_TRUE(mm.is_state_predicate(m.make_leq(x, num(1)), false));
  // The flag lets in inputs and nothing else: a next-state variable is refused even when it is
  // true.
  EXPECT_FALSE(mm.is_state_predicate(m.make_leq(xn, num(1)), true));
  EXPECT_TRUE(mm.is_input_predicate(in));
  EXPECT_TRUE(mm.is_input_predicate(m.make_leq(gin, num(0))));
  // A formula without variables has nothing that could break the rule, so the constant true passes
  // as an input predicate.
  EXPECT_TRUE(mm.is_input_predicate(m.get_true_term()));
  EXPECT_FALSE(mm.is_input_predicate(mixed));

  std::vector<const Term_*> init_ufs, trans_ufs, all_ufs;
  mm.get_init_uninterpreted_functions(init_ufs);
  EXPECT_EQ(init_ufs, std::vector<const Term_*>{gx});
  mm.get_trans_uninterpreted_functions(trans_ufs, false);
  EXPECT_EQ(trans_ufs, (std::vector<const Term_*>{gx, gin}));
  mm.get_trans_uninterpreted_functions(all_ufs, true);
  // The flag adds the applications found in the properties. The property g(g(x)) <= 2 holds both
  // g(x) and g(g(x)), but g(x) is listed already from the transition formula, so one new entry
  // follows at the end.
  EXPECT_EQ(all_ufs, (std::vector<const Term_*>{gx, gin, m.make_term(g, {gx})}));
  EXPECT_EQ(mm.features(), ModelManager::FEAT_INT | ModelManager::FEAT_LA | ModelManager::FEAT_UF);
}

TEST_F(ModelFixture, KZenoBounds) {
  TransitionSystem ts(&m);
  const Term_* t = state(ts, "t", m.get_real_type());
  ts.set_trans(m.make_leq(t, var("t.next", m.get_real_type())));
  ts.add_property(m.make_leq(t, m.make_number(1)), Property::KIND_INVAR);
  ts.add_property(m.make_leq(m.make_number(1), t), Property::KIND_LIVE);
  ts.set_kzeno_time_var(t);
  ts.add_kzeno_bound(1, m.make_number(5));
  ModelManager mm(&m);
  mm.init(ts);
  EXPECT_EQ(mm.kzeno_time_var(), t);
  EXPECT_EQ(mm.get_klive_data(1).bound, m.make_number(5));
  // Reading is lenient: a property without a bound and an index past the end both give a null
  // bound. Setting is strict: below, index 0 is refused because its property is an invariant, and
  // index 2 because there are two properties.
  EXPECT_EQ(mm.get_klive_data(0).bound, nullptr);
  EXPECT_EQ(mm.get_klive_data(9).bound, nullptr);
  EXPECT_EQ(error_text([&] { mm.set_kzeno_bound(0, t); }), "bad property index");
  EXPECT_EQ(error_text([&] { mm.set_kzeno_bound(2, t); }), "bad property index");

  // A bound on an invariant property makes the build fail.
  ts.add_kzeno_bound(0, m.make_number(2));
  // The transition system accepted the bound for property 0 without complaint. The kind of the
  // property is checked when a model is built from it.
  ModelManager bad(&m);
  EXPECT_EQ(error_text([&] { bad.init(ts); }), "bad property index");
}

// Records the order in which the chain ran and rewrites the witness.
class TaggingBuilder : public zolt::ic3::PropertyWitnessBuilder {
 public:
  TaggingBuilder(std::vector<int>& log, int tag) : log_(log), tag_(tag) {}
  // Each run leaves three traces: its tag in the log, one more state in the witness and one more
  // on the loop-back index. The counts after a chain of builders therefore tell how many ran on
  // the same witness.
  bool operator()(ModelManager*, const Property&, Property::Witness& w, int& loopback) override {
    log_.push_back(tag_);
    w.push_back({});
    loopback += 1;
    return false;
  }

 private:
  // A reference to the test's own vector, shared by the builders, so none of them may run once
  // that vector is gone.
  std::vector<int>& log_;
  int tag_;
};

TEST_F(ModelFixture, WitnessChainAndProperties) {
  TransitionSystem ts(&m);
  const Term_* a = state(ts, "a", m.get_bool_type());
  ts.set_init(a);
  ts.add_property(a, Property::KIND_INVAR);
  ModelManager mm(&m);
  mm.init(ts);

  std::vector<int> log;
  mm.add_witness_builder(new TaggingBuilder(log, 1), false);
  mm.add_witness_builder(new TaggingBuilder(log, 2), true);
  mm.add_witness_builder(new TaggingBuilder(log, 3), false);
  Property::Witness w = {{zolt::mk_tlit(a)}};
  int loop = 0;
  mm.set_witness(0, Property::STATUS_FALSE, w, loop);
  // The flag true puts a builder at the front and false at the back, hence 2, 1, 3. Every builder
  // returned false and the chain still ran to its end, so that result does not stop it.
  EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
  const Property& p = mm.properties()[0];
  EXPECT_EQ(p.status, Property::STATUS_FALSE);
  ASSERT_NE(p.witness, nullptr);
  // One state was handed in and three builders added one each, which makes four. The loop-back
  // index went from 0 to 3 in the same way.
  EXPECT_EQ(p.witness->size(), 4u);
  EXPECT_EQ(p.loopback, 3);

  // An index past the properties is refused and nothing runs.
  EXPECT_EQ(error_text([&] { mm.set_witness(1, Property::STATUS_TRUE, w, loop); }), "bad property index");
  // Still the three entries of the first call, so the index was checked before the first builder
  // ran.
  EXPECT_EQ(log.size(), 3u);

  // A copy starts without a loop-back index and owns its witness; an
  // assignment keeps the loop-back.
  Property copy(p);
  EXPECT_EQ(copy.loopback, -1);
  // The copy holds equal contents at a different address, so it has a witness of its own and does
  // not share that of p.
  EXPECT_NE(copy.witness.get(), p.witness.get());
  EXPECT_EQ(*copy.witness, *p.witness);
  // Starts as a live property over true, so that the checks below can tell that the assignment
  // replaced its kind.
  Property assigned(m.get_true_term(), Property::KIND_LIVE);
  assigned = p;
  EXPECT_EQ(assigned.loopback, 3);
  EXPECT_EQ(assigned.kind, Property::KIND_INVAR);
}

TEST_F(ModelFixture, StatisticsOfAnEmptyModel) {
  TransitionSystem ts(&m);
  ModelManager mm(&m);
  mm.init(ts);
  // With no formulas given, the transition formula is true and has size 1. The text ends without a
  // line break, and "bool" has no blank after it, unlike the "la " of the first test.
  EXPECT_EQ(mm.stats_str(), "statevars = 0\ninputs = 0\ntheories = bool\ntrans size = 1");
}

TEST_F(ModelFixture, TransitionSystemBackFromAModel) {
  TransitionSystem ts(&m);
  const Term_* t = state(ts, "t", m.get_real_type());
  const Term_* u = state(ts, "u", m.get_real_type());
  const Term_* p = var("p", m.get_real_type());
  const Term_* tn = var("t.next", m.get_real_type());
  ts.set_init(m.make_leq(t, u));
  ts.set_trans(m.make_and(m.make_leq(t, tn), m.make_equal(var("u.next", m.get_real_type()), u)));
  ts.add_property(m.make_leq(t, m.make_number(1)), Property::KIND_INVAR);
  ts.add_property(m.make_leq(m.make_number(1), t), Property::KIND_LIVE);
  ts.add_property(m.make_leq(u, t), Property::KIND_LIVE);
  ts.add_parameter(p);
  ts.set_kzeno_time_var(t);
  // The bounds are added for property 2 first and property 1 second, so that the order read back
  // below can come from the index and not from the order of the calls.
  ts.add_kzeno_bound(2, m.make_number(4));
  ts.add_kzeno_bound(1, m.make_number(5));
  ts.add_diverging_var_predicate(u, m.make_leq(u, m.make_number(0)));
  ModelManager mm(&m);
  mm.init(ts);

  // Built from the model and not from the term manager, this system has to recover the parts that
  // are not formulas as well: parameters, time variable, bounds and diverging predicates.
  const TransitionSystem back(&mm);
  EXPECT_EQ(back.statevars(), ts.statevars());
  ASSERT_EQ(back.properties().size(), 3u);
  EXPECT_EQ(back.properties()[1].kind, Property::KIND_LIVE);
  EXPECT_EQ(back.params(), std::vector<const Term_*>{p});
  EXPECT_EQ(back.kzeno_time_var(), t);
  // One bound per property that has one, by increasing index.
  EXPECT_EQ(back.kzeno_bounds(),
            (std::vector<TransitionSystem::KZenoBound>{{1, m.make_number(5)}, {2, m.make_number(4)}}));
  EXPECT_EQ(back.diverging_var_predicates().find(u)->second.size(), 1u);
  // Building a model from it again gives the same classes.
  ModelManager again(&m);
  again.init(back);
  EXPECT_EQ(again.statevars(), mm.statevars());
  EXPECT_EQ(again.inputs(), mm.inputs());
}

// What z3 says of a dumped text followed by a check, but its warnings
// about the annotations it does not know.
std::vector<std::string> z3_reading(const std::string& text) {
  std::vector<std::string> said;
  for (const std::string& line : smt_test::run_solver_lines("/usr/bin/z3", text + "(check-sat)\n")) {
    // rfind with start position 0 can match at the front of the line only, so this drops lines
    // that begin with the warning and keeps those that merely contain it. Errors from z3 stay in
    // the result.
    if (line.rfind("WARNING: unknown attribute", 0) != 0) said.push_back(line);
  }
  return said;
}

std::string file_text(const std::string& path) {
  // A file that cannot be opened gives an empty string and no error, so a caller sees the problem
  // as missing text.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(ModelFixture, SmtLib2Dump) {
  TransitionSystem ts(&m);
  const Term_* x = state(ts, "x", m.get_int_type());
  const Term_* b = state(ts, "b", m.get_bool_type());
  const Term_* in = ivar("in");
  const Symbol* g = m.make_symbol("g", m.get_function_type({m.get_int_type()}, m.get_int_type()));
  ts.set_init(m.make_and(b, m.make_leq(x, num(0))));
  ts.set_trans(m.make_and(m.make_equal(var("x.next", m.get_int_type()), m.make_plus(x, m.make_term(g, {in}))),
                          m.make_iff(var("b.next", m.get_bool_type()), m.make_not(b))));
  ts.add_property(m.make_leq(x, num(10)), Property::KIND_LIVE);
  ts.add_property(b, Property::KIND_INVAR);
  ModelManager mm(&m);
  mm.init(ts);

  // A writable array and not a pointer to a literal, because mkstemp puts the chosen name in place
  // of the six X characters.
  char path[] = "/tmp/teld_ic3dump_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The descriptor is not needed, since dump_smt2 opens the file again by its name. mkstemp serves
  // to reserve a name that no other run uses.
  close(fd);
  ASSERT_TRUE(mm.dump_smt2(path));
  const std::string text = file_text(path);
  std::remove(path);
  for (const char* note : {":init true", ":trans true", ":invar-property 0", ":next x.next", ":next b.next"}) {
    EXPECT_NE(text.find(note), std::string::npos) << note << "\n" << text;
  }
  // Only the first property, as an invariant, though it is live.
  EXPECT_EQ(text.find(":invar-property 1"), std::string::npos);
  // The single answer "sat" also means that z3 read the whole dump without an error, since a
  // complaint about an undeclared symbol or a bad term would add a line of its own to the list.
  EXPECT_EQ(z3_reading(text), std::vector<std::string>{"sat"}) << text;

  // On standard output, and a name that cannot be opened.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(mm.dump_smt2("-"));
  // The text must match the file character for character, so the output cannot depend on where it
  // goes or on a dump having been made before.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
  EXPECT_FALSE(mm.dump_smt2("/nonexistent-dir/model.smt2"));

  // Without state variables or properties: the two formulas alone.
  TransitionSystem empty(&m);
  // Here in comes into the model as an input through this formula alone. Its declaration must
  // still be in the dump, or z3 would report an unknown constant at the end of the test.
  empty.set_trans(m.make_leq(in, num(3)));
  ModelManager bare(&m);
  bare.init(empty);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(bare.dump_smt2("-"));
  const std::string bare_text = testing::internal::GetCapturedStdout();
  EXPECT_NE(bare_text.find(":trans true"), std::string::npos);
  EXPECT_EQ(bare_text.find(":invar-property"), std::string::npos);
  EXPECT_EQ(z3_reading(bare_text), std::vector<std::string>{"sat"}) << bare_text;
}

}  // namespace
