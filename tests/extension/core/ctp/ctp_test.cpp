// The Trace Property Set: the check of an invariant on a trace against
// evaluation state by state (and step by step for next-state values) on
// random models, both engines; and the runs: findings by property, by
// trace and as XML, statuses and counterexamples, a second run, a trace
// with a value missing.
#include "extension/core/ctp/ctp.h"
#include "extension/core/ltlmc/ltlmc_fixture.h"

namespace {

// Wraps Ctp_run and the record it leaves under ENV_CTP in the environment. The record outlives a
// run and keeps its findings, so a test that needs another engine or a clean start destroys it
// first.
class CtpTest : public LtlmcTest {
 protected:
  // The record belongs to the environment, so it goes before the base teardown.
  void TearDown() override {
    ctp_destroy(env);
    LtlmcTest::TearDown();
  }
  // The record of a run on no property and no trace.
  TracePropertySet_ptr record(bool smt) {
    // Any earlier record is dropped, so that the new one is made for the engine asked for. The run
    // on empty lists checks nothing but leaves the record behind; its error text is read off and
    // discarded.
    ctp_destroy(env);
    Olist_ptr none = Olist_create();
    EXPECT_TRUE(guarded([&] { Ctp_run(env, streams, none, none, smt, 0); }));
    Olist_destroy(none);
    err_text();
    return static_cast<TracePropertySet_ptr>(MarvoEnv_get_value(env, ENV_CTP));
  }
  // A run on the given lists; the output and error text.
  std::string run(const std::vector<Prop_ptr>& props, const std::vector<Trace_ptr>& traces, int kind, bool smt = true) {
    // The lists belong to this helper and are freed after the run. The outcome of ErrorMgr_protect
    // is not used: a run that ends in an error returns whatever output came before it.
    Olist_ptr p = Olist_create();
    Olist_ptr t = Olist_create();
    for (Prop_ptr x : props) Olist_append(p, x);
    for (Trace_ptr x : traces) Olist_append(t, x);
    ErrorMgr_protect(errmgr, [&] { Ctp_run(env, streams, p, t, smt, kind); });
    Olist_destroy(p);
    Olist_destroy(t);
    return out_text();
  }
  // The index is the number by which the findings name the property.
  Prop_ptr invariant(node_ptr formula, int index) {
    Prop_ptr p = Prop_create_partial(env, formula, Prop_Invar);
    Prop_set_index(p, index);
    props_made.push_back(p);
    return p;
  }
};

// Each verdict is compared with an evaluation by the harness, which knows nothing of the engines.
// The models are random, and so are the traces, which need not follow the transitions.
TEST_P(CtpTest, TheCheckAgreesWithEvaluationOnEveryState) {
  int held = 0;
  int failed = 0;
  const int batch = models_per_batch() / 2;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    // The parameter shifts the range by 1000: parameter 1 and model 2 give 32902. The same seed
    // yields the same model and traces again.
    const unsigned seed = 31900U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    // Two conditions on single states, then one over next-state values. The last position is what
    // marks the step invariant further down.
    std::vector<harness::Prop> invariants = {m.condition(2), m.condition(1), m.transition()};
    std::vector<std::string> sections;
    for (const harness::Prop& p : invariants) sections.push_back("INVARSPEC " + p.text);
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(text)) << problems;
    std::vector<node_ptr> formulas = props(FlatHierarchy_get_invarspec(flat()));
    ASSERT_EQ(formulas.size(), invariants.size());
    std::vector<std::vector<int>> runs;
    for (int r = 0; r < 3; ++r) {
      // One to four states, chosen independently, so two neighbours may have no transition between
      // them. The same runs serve both engines.
      std::vector<int> states(static_cast<size_t>(1 + m.pick(4)));
      for (int& s : states) s = m.pick(m.n_states);
      runs.push_back(states);
    }
    for (const bool smt : {false, true}) {
      SCOPED_TRACE(smt ? "SMT" : "SAT");
      TracePropertySet_ptr set = record(smt);
      ASSERT_NE(set, nullptr);
      for (size_t i = 0; i < formulas.size(); ++i) {
        SCOPED_TRACE(invariants[i].text);
        const bool steps = i + 1 == formulas.size();
        for (const std::vector<int>& states : runs) {
          // Starts out true, so the step invariant holds on a trace of one state, which has no
          // step to check.
          bool expected = true;
          if (!steps) {
            for (int s : states) expected = expected && invariants[i].holds(m.state_of(s));
          } else {
            // Over next-state values: the steps the model's transitions
            // allow are the ones checked.
            for (size_t k = 0; k + 1 < states.size(); ++k) {
              const harness::State a = m.state_of(states[k]);
              const harness::State b = m.state_of(states[k + 1]);
              bool allowed = true;
              // A step counts when all transition constraints accept the pair. One that is not
              // allowed cannot falsify the invariant, even if the invariant is false on it.
              for (const harness::Prop& t : m.trans) allowed = allowed && t.eval(a, b);
              expected = expected && (!allowed || invariants[i].eval(a, b));
            }
          }
          Trace_ptr t = trace_of_states(m, states);
          // The property is checked against the model's machine.
          Prop_ptr p = property(formulas[i], Prop_Invar);
          // Neither of the two valid answers, so a call that leaves it untouched fails the
          // comparison.
          int verdict = -1;
          ASSERT_TRUE(guarded([&] { verdict = ctp_check_invar_on_trace(set, p, t); }));
          EXPECT_EQ(verdict, expected ? 1 : 0);
          (expected ? held : failed) += 1;
        }
      }
    }
  }
  // Both outcomes must have occurred in the batch; a check that gives the same answer each time
  // would otherwise pass if the models happened to suit it.
  EXPECT_GT(held, 0);
  EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Batches, CtpTest, ::testing::ValuesIn(harness_batches(0, 2)));

// One fixed model with three invariants, which f holds in the order written: x, c < 3 and c != 1.
// Tests combine them with hand-made traces.
class CtpRunTest : public CtpTest {
 protected:
  void SetUp() override {
    CtpTest::SetUp();
    ASSERT_TRUE(
        load("MODULE main\nVAR x : boolean; c : 0..3;\n"
             "INVARSPEC x\nINVARSPEC c < 3\nINVARSPEC c != 1\n"))
        << problems;
    f = props(FlatHierarchy_get_invarspec(flat()));
  }
  // A trace of (x, c) pairs, registered with the id.
  Trace_ptr trace(const std::vector<std::pair<bool, int>>& steps, int id) {
    Trace_ptr t = Trace_create(st, "run", TRACE_TYPE_CNTEXAMPLE, symbols, false);
    traces_made.push_back(t);
    // A new trace already has its first step, so a step is appended from the second pair on. Both
    // variables get a value in each step, as the check needs complete states.
    TraceIter step = Trace_first_iter(t);
    for (size_t s = 0; s < steps.size(); ++s) {
      if (s > 0) step = Trace_append_step(t);
      Trace_step_put_value(t, step, qualified("x"), steps[s].first ? T() : F());
      Trace_step_put_value(t, step, qualified("c"), num(steps[s].second));
    }
    // The id given here is what the findings print and what a falsified property stores.
    Trace_register(t, id);
    return t;
  }
  void TearDown() override {
    for (Trace_ptr t : traces_made) Trace_unregister(t);
    CtpTest::TearDown();
  }
  std::vector<node_ptr> f;
};

TEST_F(CtpRunTest, FindingsAreListedByPropertyByTraceAndAsXml) {
  Prop_ptr px = invariant(f[0], 0);
  Prop_ptr pc = invariant(f[1], 1);
  Prop_ptr held = invariant(f[2], 2);
  // Marked true beforehand, this property is not checked: trace 5 starts with c = 1 and would
  // falsify c != 1, yet no finding appears for it.
  Prop_set_status(held, Prop_True);
  Prop_set_name(held, atom_named("never"));
  Prop_set_name(pc, atom_named("c<3&ok"));
  // The first trace breaks x and c < 3 in its second state, (false, 3). The second keeps x true
  // and breaks c < 3, which gives three findings in all.
  Trace_ptr a = trace({{true, 0}, {false, 3}}, 4);
  Trace_ptr b = trace({{true, 1}, {true, 3}}, 5);
  EXPECT_EQ(run({px, pc, held}, {a, b}, CTP_OUTPUT_BY_PROPERTY),
            "Property 0 is falsified by Trace 4\n"
            "Property 1 is falsified by Trace 4\n"
            "Property 1 is falsified by Trace 5\n");
  EXPECT_EQ(err_text(), "-- Note that Trace Property Set considers only INVARSPEC properties\n");
  // Unchecked properties became false with the first trace falsifying them.
  EXPECT_EQ(Prop_get_status(px), Prop_False);
  EXPECT_EQ(Prop_get_trace(px), 4);
  // Trace 5 falsifies the property too, but the trace stored is the first one found.
  EXPECT_EQ(Prop_get_trace(pc), 4);
  EXPECT_EQ(Prop_get_status(held), Prop_True);
  // The same lists again: nothing is computed, and the stored findings are printed grouped by
  // trace.
  EXPECT_EQ(run({px, pc, held}, {a, b}, CTP_OUTPUT_BY_TRACE),
            "No new Properties or Traces, so skipping computation\n"
            "Trace 4 falsifies Property 0\n"
            "Trace 4 falsifies Property 1\n"
            "Trace 5 falsifies Property 1\n");
  // One property and one trace are passed, yet all three findings appear, because the output
  // covers the whole record. The name is escaped for XML, and property 0, having no name, gets no
  // name element.
  EXPECT_EQ(run({px}, {a}, CTP_OUTPUT_XML),
            "No new Properties or Traces, so skipping computation\n"
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<trace-property-set>\n"
            "\t<node result=\"TRUE\">\n\t\t<propertyid>0</propertyid>\n\t\t<traceid>4</traceid>\n\t</node>\n"
            "\t<node result=\"TRUE\">\n\t\t<propertyid>1</propertyid>\n"
            "\t\t<propertyname>c&lt;3&amp;ok</propertyname>\n\t\t<traceid>4</traceid>\n\t</node>\n"
            "\t<node result=\"TRUE\">\n\t\t<propertyid>1</propertyid>\n"
            "\t\t<propertyname>c&lt;3&amp;ok</propertyname>\n\t\t<traceid>5</traceid>\n\t</node>\n"
            "</trace-property-set>");
}

TEST_F(CtpRunTest, AFalsePropertyKeepsItsCounterexampleAndNoFindingsGiveAnEmptySet) {
  Prop_ptr pc = invariant(f[1], 3);
  Trace_ptr a = trace({{true, 0}}, 6);
  EXPECT_EQ(run({pc}, {a}, CTP_OUTPUT_XML, false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<trace-property-set>\n</trace-property-set>");
  // Already false, with trace 9 as its counterexample. It is still checked against the new trace 7
  // and a finding is listed, but the stored trace remains 9.
  Prop_set_status(pc, Prop_False);
  Prop_set_trace(pc, 9);
  Trace_ptr b = trace({{false, 3}}, 7);
  EXPECT_EQ(run({pc}, {b}, CTP_OUTPUT_BY_PROPERTY, false), "Property 3 is falsified by Trace 7\n");
  EXPECT_EQ(Prop_get_trace(pc), 9);
}

TEST_F(CtpRunTest, AStateWithoutAValueIsAnErrorOfTheRun) {
  Prop_ptr px = invariant(f[0], 0);
  Trace_ptr t = Trace_create(st, "run", TRACE_TYPE_CNTEXAMPLE, symbols, false);
  traces_made.push_back(t);
  // Only x gets a value and c is left out. The property mentions x alone, but the check asks for a
  // complete state.
  Trace_step_put_value(t, Trace_first_iter(t), qualified("x"), T());
  Trace_register(t, 8);
  for (const bool smt : {true, false}) {
    // A fresh record per engine, so the second round checks the trace itself and does not rest on
    // the first.
    ctp_destroy(env);
    // The error ends the run before any finding is printed, so the output is empty and the message
    // names the missing variable.
    EXPECT_EQ(run({px}, {t}, CTP_OUTPUT_BY_PROPERTY, smt), "");
    EXPECT_NE(err_text().find("A complete trace is required; no value found for the following variable: c"),
              std::string::npos);
  }
}

}  // namespace
