// Timed traces: the transitions the plugins describe, completeness, the
// zero of the domains, and XML written and loaded back on random traces
// with their times and deltas; a model without time fails the load.
#include <random>

#include "checker/core/trace/trace_print_fixture.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/time/trace/TimedTrace.h"

namespace {

// Tests start in the discrete time domain, set after the base SetUp because it is stored in env. A
// test that needs another domain switches it before the calls that depend on it. Traces from timed
// and load are kept in made and destroyed in TearDown, ahead of the base fixture.
class TimedTraceTest : public TracePrintTest {
 protected:
  void SetUp() override {
    TracePrintTest::SetUp();
    domain(TIME_DOMAIN_DISCRETE);
  }
  void TearDown() override {
    for (Trace_ptr t : made) Trace_destroy(t);
    made.clear();
    TracePrintTest::TearDown();
  }
  // Replaces the stored value, so a test may switch domains several times, even after its trace
  // has been built.
  void domain(int d) { MarvoEnv_set_or_replace_value(env, ENV_TIME_DOMAIN_TYPE, NODE_FROM_INT(d)); }
  // A timed trace over the printing language: x and y per step, the times
  // and deltas given (delta -1: none), iota TRUE.
  Trace_ptr timed(const std::vector<int>& times, const std::vector<int>& deltas) {
    // The loop runs over times and reads deltas at the same index, so deltas needs at least as
    // many entries, with -1 where a step has none.
    Trace_ptr t = TimedTrace_create(st, "timed", TRACE_TYPE_CNTEXAMPLE, print_lang, nullptr, true, false);
    made.push_back(t);
    for (std::size_t k = 0; k < times.size(); ++k) {
      TraceIter s = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, s, n("x"), num(static_cast<int>(k)));
      Trace_step_put_value(t, s, n("y"), boolean(k % 2 == 1));
      TimedTrace_set_time(t, s, num(times[k]));
      // A delta belongs to the step that the transition leaves: times 0, 0, 2 go with deltas 0, 2,
      // -1, where the last step has nothing to follow it.
      if (deltas[k] >= 0) TimedTrace_set_delta(t, s, num(deltas[k]));
      TimedTrace_set_iota(t, s, T());
    }
    return t;
  }
  Trace_ptr load(const std::string& path) {
    TraceXmlLoader_ptr loader = TimedTraceXmlLoader_create(path.c_str(), true, true);
    Trace_ptr t = TraceLoader_load_trace(TRACE_LOADER(loader), st, print_lang);
    TimedTraceXmlLoader_destroy(loader);
    if (t != nullptr) made.push_back(t);
    return t;
  }
  // Builds a real constant from its spelling. The text goes through the string manager and the
  // node through the node manager, as a node of kind NUMBER_REAL.
  node_ptr real(const char* text) {
    return NodeMgr_find_node(nodes, NUMBER_REAL,
                             reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), text)),
                             Nil);
  }
  std::vector<Trace_ptr> made;
};

TEST_F(TimedTraceTest, PluginsTellDiscreteTransitionsFromTimeElapses) {
  // Step 1 has delta 0, so the way into step 2 is a discrete transition. Step 2 has delta 2 at
  // time 0, so the way into step 3 is a time elapse from 0 to 2.
  Trace_ptr t = timed({0, 0, 2}, {0, 2, -1});
  TracePlugin_ptr explainer = TimedTraceExplainer_create(false);
  const std::string text = print(explainer, t, false);
  EXPECT_NE(text.find("-- [ discrete transition ] --\n  -> State: -1.2 <-"), std::string::npos) << text;
  EXPECT_NE(text.find("-- [ time elapse: time = 0; delta = 2 ] --\n  -> State: -1.3 <-"), std::string::npos) << text;
  TracePlugin_ptr xml = TimedTraceXmlDumper_create(false);
  const std::string written = print(xml, t, false);
  // A transition carries the id of the step it leads to, so the first one is number 2.
  EXPECT_NE(written.find("\t<transition id=\"2\" type=\"discrete\"/>\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\t<transition id=\"3\" type=\"timed\" from=\"0\" to=\"2\" delta=\"2\">\t</transition>\n"),
            std::string::npos)
      << written;
  TracePlugin_ptr table = TimedTraceTable_create(true);
  EXPECT_NE(print(table, t, false).find("[D] "), std::string::npos);
  TracePlugin_ptr compact = TimedTraceCompact_create();
  const std::string short_form = print(compact, t, false);
  EXPECT_NE(short_form.find("[D]\n"), std::string::npos) << short_form;
  EXPECT_NE(short_form.find("[T : 0 - 2]\n"), std::string::npos) << short_form;
  // Without time nothing of the transitions is printed.
  domain(TIME_DOMAIN_NONE);
  TracePlugin_ptr core = TraceExplainer_create(false);
  EXPECT_EQ(print(explainer, t, false), print(core, t, false));
  for (TracePlugin_ptr p : {explainer, xml, table, compact, core}) TracePlugin_destroy(p);
}

// Zero depends on the kind of node as well as its value: the integer 0 is zero in the discrete
// domain but not in the continuous one, where the real 0.0 is.
TEST_F(TimedTraceTest, ZeroDeltasOfContinuousTimeAreDiscrete) {
  domain(TIME_DOMAIN_CONTINUOUS);
  EXPECT_TRUE(timed_trace_util_is_zero(env, TIME_DOMAIN_CONTINUOUS, real("0.0")));
  EXPECT_TRUE(timed_trace_util_is_zero(env, TIME_DOMAIN_CONTINUOUS, get_clock_zero(env)));
  EXPECT_FALSE(timed_trace_util_is_zero(env, TIME_DOMAIN_CONTINUOUS, real("1.5")));
  EXPECT_FALSE(timed_trace_util_is_zero(env, TIME_DOMAIN_CONTINUOUS, num(0)));
  EXPECT_TRUE(timed_trace_util_is_zero(env, TIME_DOMAIN_DISCRETE, num(0)));
  EXPECT_FALSE(timed_trace_util_is_zero(env, TIME_DOMAIN_DISCRETE, num(3)));
}

TEST_F(TimedTraceTest, OnlyTheLastStepMayLackADelta) {
  NodeList_ptr vars = NodeList_create();
  NodeList_append(vars, n("x"));
  // The report of the trace's own check, read back.
  auto report = [&](Trace_ptr t) {
    const bool complete = Trace_is_complete(t, vars, true);
    return (complete ? std::string("complete") : std::string()) + err_text();
  };
  // A delta of 0 counts as present, so step 2 passes, and step 3 may lack its own because it is
  // the last.
  EXPECT_EQ(report(timed({0, 1, 1}, {1, 0, -1})), "complete");
  EXPECT_EQ(report(timed({0, 1, 1}, {1, -1, -1})), "Trace is missing a value for delta at step 2\n");
  Trace_ptr no_time = timed({0, 1}, {1, -1});
  // The helper sets a time on each step, so the missing one is made afterwards by storing Nil.
  TimedTrace_set_time(no_time, Trace_first_iter(no_time), Nil);
  EXPECT_EQ(report(no_time), "Trace is missing a value for time at step 1\n");
  NodeList_destroy(vars);
}

TEST_F(TimedTraceTest, WrittenAndLoadedBackTracesKeepTheirTimes) {
  std::mt19937 rng(30111);
  TracePlugin_ptr dumper = TimedTraceXmlDumper_create(false);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::size_t steps = 1 + rng() % 5;
    std::vector<int> times, deltas;
    int now = 0;
    for (std::size_t k = 0; k < steps; ++k) {
      // About half of the deltas are 0 and the others run from 1 to 3, so both discrete and timed
      // transitions are written.
      const int d = rng() % 2 == 0 ? 0 : 1 + static_cast<int>(rng() % 3);
      times.push_back(now);
      deltas.push_back(d);
      // Each time is the one before plus its delta, which keeps the trace consistent: deltas 0, 2,
      // 1 give times 0, 0, 2.
      now += d;
    }
    Trace_ptr t = timed(times, deltas);
    Trace_freeze(t);
    const std::string text = print(dumper, t, false);
    Trace_ptr back = load(write_file("timed.xml", text));
    ASSERT_NE(back, nullptr) << text << err_text();
    // The lengths must agree before the two traces are walked side by side, or one iterator could
    // run past its end.
    ASSERT_EQ(Trace_get_length(back), Trace_get_length(t));
    // Every step left by a transition has its time and delta back; the last
    // step its time.
    TraceIter a = Trace_first_iter(t);
    TraceIter b = Trace_first_iter(back);
    for (std::size_t k = 0; k < steps; ++k, a = TraceIter_get_next(a), b = TraceIter_get_next(b)) {
      SCOPED_TRACE(k);
      // This compares node pointers, which works because equal numbers share one node.
      EXPECT_EQ(TimedTrace_get_time(back, b), TimedTrace_get_time(t, a)) << text;
      // The last step was given a delta too, but no transition leaves it to carry that value into
      // the XML, so it is not compared.
      if (k + 1 < steps) {
        EXPECT_EQ(TimedTrace_get_delta(back, b), TimedTrace_get_delta(t, a)) << text;
      }
    }
  }
  TracePlugin_destroy(dumper);
}

TEST_F(TimedTraceTest, AModelWithoutTimeFailsTheLoad) {
  Trace_ptr t = timed({0, 1}, {1, -1});
  TracePlugin_ptr dumper = TimedTraceXmlDumper_create(false);
  // The file is written while the domain is still discrete, so it does contain timed transitions
  // when the load is tried without time.
  const std::string path = write_file("timed.xml", print(dumper, t, false));
  TracePlugin_destroy(dumper);
  domain(TIME_DOMAIN_NONE);
  EXPECT_EQ(load(path), nullptr);
  EXPECT_EQ(err_text(), "untimed time domain error\n");
  domain(TIME_DOMAIN_DISCRETE);
  // The same file loads once the domain is back, so the refusal came from the domain and not from
  // the file.
  EXPECT_NE(load(path), nullptr) << err_text();
}

}  // namespace

namespace {

TEST_F(TimedTraceTest, StepsInTheLoopDivergeInTime) {
  // The loop goes back to step 2. The transition into step 2 leaves step 1, before the loop, and
  // shows its time 0; the one into step 3 leaves step 2, inside the loop, where the time grows
  // with each round and is shown as diverging.
  Trace_ptr t = timed({0, 1, 2, 1}, {1, 1, 1, -1});
  Trace_freeze(t);
  Trace_step_force_loopback(t, Trace_ith_iter(t, 2));
  TracePlugin_ptr explainer = TimedTraceExplainer_create(false);
  const std::string text = print(explainer, t, false);
  EXPECT_NE(text.find("-- [ time elapse: time = 0; delta = 1 ] --\n  -> State: -1.2 <-"), std::string::npos) << text;
  EXPECT_NE(text.find("-- [ time elapse: time = diverging; delta = 1 ] --\n  -> State: -1.3 <-"), std::string::npos)
      << text;
  TracePlugin_ptr xml = TimedTraceXmlDumper_create(false);
  const std::string written = print(xml, t, false);
  // Inside the loop the start is written as the word time instead of a number, while the end and
  // the delta keep their values.
  EXPECT_NE(written.find("<transition id=\"3\" type=\"timed\" from=\"time\" to=\"2\" delta=\"1\">"), std::string::npos)
      << written;
  Trace_ptr back = load(write_file("loop.xml", written));
  ASSERT_NE(back, nullptr) << err_text();
  // The step of a transition from "time" keeps the time reached before it.
  EXPECT_EQ(TimedTrace_get_time(back, Trace_ith_iter(back, 2)), num(1));
  EXPECT_EQ(TimedTrace_get_time(back, Trace_ith_iter(back, 3)), num(2));
  EXPECT_TRUE(Trace_step_is_loopback(back, Trace_ith_iter(back, 2)));
  TracePlugin_destroy(explainer);
  TracePlugin_destroy(xml);
}

}  // namespace
