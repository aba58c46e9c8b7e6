// The SMT IC3 drivers against independent answers on the cross-engine
// harness's random models. On finite models (justice and compassion kept)
// every LTL verdict equals the BDD checker's and every invariant verdict
// the explicit reachable states';
// on models with integer and real variables kept to a few values by INVAR
// a refutation is one the explicit checker confirms, a proof one it finds
// no violation of, and SMT SBMC never refutes what IC3 proves. Every
// counterexample replays in the "smt" executor and, for LTL, is a fair
// lasso of the explicit model on which the formula fails.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/ltlCheck.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcBmcInc.h"
#include "teld_test_seeds.h"
#include "extension/core/zoltrix/zolt_harness_fixture.h"
#include "extension/core/zoltrix/zolt_sbmc_driver_fixture.h"

namespace {

using harness::FormulaPtr;

struct Ic3Verdict {
  Prop_Status status = Prop_NoStatus;
  Trace_ptr trace = nullptr;
};

// The state numbers of a trace of m; -1 for a step whose values name no
// state (reals come back as decimals).
std::vector<int> ic3_states(const harness::Model& m, Trace_ptr t, const std::function<node_ptr(size_t)>& var,
                            const std::function<std::string(node_ptr)>& text) {
  std::vector<int> out;
  harness::State s(m.vars.size(), -1);
  for (TraceIter step = Trace_first_iter(t); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    // A value the engine left out is the one of the step before: the
    // engine gives every state variable at each state, but a trace
    // printer may show changes only.
    bool ok = true;
    for (size_t k = 0; k < m.vars.size(); ++k) {
      node_ptr value = Trace_step_get_value(t, step, var(k));
      if (value == Nil) {
        ok = ok && s[k] >= 0;
        continue;
      }
      const std::string shown = text(value);
      s[k] = -1;
      for (int i = 0; i < m.vars[k].size(); ++i) {
        const std::string mine = m.vars[k].value_text(i);
        if (shown == mine ||
            (m.vars[k].kind == 4 && std::strtod(shown.c_str(), nullptr) == std::strtod(mine.c_str(), nullptr))) {
          s[k] = i;
        }
      }
      ok = ok && s[k] >= 0;
    }
    out.push_back(ok ? m.index_of(s) : -1);
  }
  return out;
}

// Whether the trace is a fair lasso of m from an initial state on which f
// fails: its loop starts at the step the trace marks, and its last state
// is that step's state again.
testing::AssertionResult ic3_refutes(const harness::Model& m, const FormulaPtr& f, Trace_ptr t,
                                     const std::vector<int>& states) {
  if (states.empty() || states[0] < 0 || !m.initial(m.state_of(states[0]))) {
    return testing::AssertionFailure() << "no initial state";
  }
  for (size_t i = 1; i < states.size(); ++i) {
    if (states[i] < 0 || !m.step(m.state_of(states[i - 1]), m.state_of(states[i]))) {
      return testing::AssertionFailure() << "no step at " << i;
    }
  }
  const size_t k = states.size() - 1;
  size_t l = 0;
  TraceIter step = Trace_first_iter(t);
  for (; l < k && !Trace_step_is_loopback(t, step); ++l) step = TraceIter_get_next(step);
  if (l == k) return testing::AssertionFailure() << "no loop";
  if (states[l] != states[k]) return testing::AssertionFailure() << "the last state is not the loop's first";
  std::vector<int> prefix(states.begin(), states.begin() + static_cast<long>(l));
  std::vector<int> cycle(states.begin() + static_cast<long>(l), states.end() - 1);
  if (!m.loop_is_fair(cycle)) return testing::AssertionFailure() << "an unfair loop";
  if (m.ltl_on_lasso(f, prefix, cycle)) return testing::AssertionFailure() << "the formula holds on the lasso";
  return testing::AssertionSuccess();
}

// ---- Finite models: the BDD checker ----------------------------------------------------

class Ic3SmtFiniteHarnessTest : public ZoltHarnessTest {
 protected:
  void TearDown() override {
    uninstall();
    ZoltHarnessTest::TearDown();
  }
  void uninstall() {
    if (MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) MarvoEnv_remove_value(env, ENV_ZOLT_ENCODER);
  }
  // The model with an SMT encoder over its encodings as the global one,
  // which the drivers' encoders copy.
  bool start(const std::string& text) {
    uninstall();
    if (!load_model(text)) return false;
    set_counter_examples(opts);
    zenc = ZoltEnc_create(enc, true);
    BaseEnc_commit_layer(BASE_ENC(zenc), "model");
    MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, zenc);
    return true;
  }
  Ic3Verdict check(node_ptr formula, bool ltl) {
    Prop_ptr p = property(formula, ltl ? Prop_Ltl : Prop_Invar);
    Ic3ZoltIc3Opts o;
    if (ltl) {
      Ic3_zoltic3_opts_init_ltl(&o, env);
    } else {
      Ic3_zoltic3_opts_init_invar(&o, env);
    }
    int rc = -1;
    EXPECT_TRUE(guarded([&] {
      rc = ltl ? Ic3_smt_check_ltl_property(env, p, &o, nullptr, nullptr)
               : Ic3_smt_check_invar_property(env, p, &o, nullptr, nullptr);
    }));
    EXPECT_EQ(rc, 0) << out_text();
    out_text();
    Ic3Verdict v;
    v.status = Prop_get_status(p);
    if (v.status == Prop_False && Prop_get_trace(p) > 0) {
      v.trace = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
    }
    return v;
  }
  int bdd_ltl(node_ptr formula) {
    McSpec bdd = spec(formula, "LTL");
    EXPECT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &bdd); }));
    out_text();
    return bdd.status;
  }
  std::vector<int> states(const harness::Model& m, Trace_ptr t) {
    return ic3_states(
        m, t, [&](size_t k) { return qualified(m.vars[k].name); }, [&](node_ptr n) { return text_of(n); });
  }
  // Model n of the batch whose seeds start at base, in an environment of
  // its own after the first.
  harness::Model batch_model(int n, unsigned base) {
    if (n > 0) {
      uninstall();
      restart();
    }
    harness::Model m(base + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n));
    m.generate();
    return m;
  }
};

class Ic3SmtEffortTest : public Ic3SmtFiniteHarnessTest {};

TEST_P(Ic3SmtFiniteHarnessTest, VerdictsEqualTheBddCheckersAndCounterexamplesReplay) {
  int proved = 0;
  int refuted = 0;
  const int batch = models_per_batch() / 3;
  for (int n = 0; n < batch; ++n) {
    harness::Model m = batch_model(n, 91000U);
    std::vector<FormulaPtr> ltl = {m.ltl(2), m.ltl(3)};
    const harness::Prop invariant = m.condition(2);
    std::vector<std::string> sections;
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    sections.push_back("LTLSPEC G (" + invariant.text + ")");
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    ASSERT_TRUE(start(text)) << problems;
    const std::vector<node_ptr> formulas = ltl_props();
    for (size_t j = 0; j < formulas.size(); ++j) {
      const bool is_invariant = j == ltl.size();
      SCOPED_TRACE(is_invariant ? "invariant " + invariant.text : harness::text_of(ltl[j]));
      const int bdd = bdd_ltl(formulas[j]);
      for (bool as_ltl : {true, false}) {
        if (!as_ltl && !is_invariant) continue;
        const Ic3Verdict mine = check(as_ltl ? formulas[j] : car(formulas[j]), as_ltl);
        // An invariant speaks of every reachable state, fair or not.
        bool reachable_bad = false;
        for (int st = 0; st < m.n_states; ++st) reachable_bad |= m.reach[st] && !invariant.holds(m.state_of(st));
        const int expected = as_ltl ? bdd : reachable_bad ? Prop_False : Prop_True;
        EXPECT_EQ(static_cast<int>(mine.status), expected) << (as_ltl ? "LTL" : "invariant");
        if (mine.status == Prop_True) ++proved;
        if (mine.status != Prop_False) continue;
        ++refuted;
        ASSERT_NE(mine.trace, nullptr);
        EXPECT_EQ(zolt_harness_smt_replay(sexp, zenc, mine.trace, errmgr), Trace_get_length(mine.trace));
        out_text();
        const std::vector<int> st = states(m, mine.trace);
        if (as_ltl && !is_invariant) {
          EXPECT_TRUE(ic3_refutes(m, ltl[j], mine.trace, st));
        } else if (!as_ltl) {
          // An invariant's counterexample ends in a reachable bad state.
          ASSERT_TRUE(is_execution(m, st));
          EXPECT_FALSE(invariant.holds(m.state_of(st.back())));
        }
      }
    }
  }
  std::printf("finite batch %d: %d proved, %d refuted\n", GetParam(), proved, refuted);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Ic3SmtFiniteHarnessTest, ::testing::ValuesIn(harness_batches(0, 3)));

// The work of the proves is counted once a count starts, and a limit stops
// a prove past it: the property stays unchecked and the stop is told. A
// deadline of processor time stops it too, with a count or without.
TEST_F(Ic3SmtEffortTest, ALimitStopsTheProveUnchecked) {
  ASSERT_TRUE(
      start("MODULE main\nVAR c : 0..7;\nASSIGN init(c) := 0; next(c) := c < 7 ? c + 1 : 0;\n"
            "LTLSPEC G (c = 3 -> F c = 5)\nLTLSPEC G F c = 6\n"))
      << problems;
  const std::vector<node_ptr> formulas = ltl_props();
  ASSERT_EQ(formulas.size(), 2u);
  EXPECT_EQ(Ic3_smt_effort_spent(env), 0);
  Ic3_smt_effort_start(env, 0);
  EXPECT_EQ(check(formulas[0], true).status, Prop_True);
  const long long spent = Ic3_smt_effort_spent(env);
  EXPECT_GT(spent, 0);
  EXPECT_GT(Ic3_smt_effort_seconds(env), 0);
  EXPECT_FALSE(Ic3_smt_effort_exhausted(env));
  // A limit of polls, or a deadline (without a count or within one).
  auto stopped = [&](long long limit, double seconds) {
    Ic3_smt_effort_start(env, limit);
    std::optional<Ic3SmtDeadline> deadline;
    if (seconds > 0) deadline.emplace(env, seconds);
    Prop_ptr p = property(formulas[1], Prop_Ltl);
    Ic3ZoltIc3Opts o;
    Ic3_zoltic3_opts_init_ltl(&o, env);
    guarded([&] { Ic3_smt_check_ltl_property(env, p, &o, nullptr, nullptr); });
    out_text();
    EXPECT_NE(Prop_get_status(p), Prop_True);
    EXPECT_NE(Prop_get_status(p), Prop_False);
    EXPECT_EQ(Ic3_smt_effort_exhausted(env), limit > 0);
    if (deadline) {
      EXPECT_TRUE(deadline->stopped());
    }
  };
  stopped(1, 0);
  // The second prove is longer than the polls between two readings of the
  // clock, at which the time is compared.
  Ic3_smt_effort_start(env, 0);
  EXPECT_EQ(check(formulas[1], true).status, Prop_True);
  ASSERT_GT(Ic3_smt_effort_spent(env), 64);
  stopped(0, 1e-9);
  // Without a count nothing is counted or stopped.
  Ic3_smt_effort_stop(env);
  EXPECT_EQ(Ic3_smt_effort_spent(env), 0);
  EXPECT_EQ(check(formulas[1], true).status, Prop_True);
  // A deadline within another never extends it, and the one it replaced
  // holds again once it ends.
  {
    const Ic3SmtDeadline outer(env, 1e-9);
    {
      const Ic3SmtDeadline inner(env, 1000);
      EXPECT_NE(check(formulas[1], true).status, Prop_True);
      EXPECT_TRUE(inner.stopped());
    }
    EXPECT_NE(check(formulas[1], true).status, Prop_True);
  }
  {
    const Ic3SmtDeadline outer(env, 1000);
    { stopped(0, 1e-9); }
    const long long before = Ic3_smt_deadline_stops(env);
    EXPECT_EQ(check(formulas[1], true).status, Prop_True);
    EXPECT_EQ(Ic3_smt_deadline_stops(env), before);
  }
  EXPECT_EQ(Ic3_smt_deadline_stops(env), 0);
  Ic3_smt_effort_stop(env);
}

// A formula of boolean connectives and X, X at most depth deep, its
// connectives at most three deep.
FormulaPtr bounded(harness::Model& m, int depth, int nest = 3) {
  if (nest == 0 || m.chance(0.3)) return m.leaf();
  switch (m.pick(depth > 0 ? 4 : 3)) {
    case 0:
      return m.node(harness::kNot, bounded(m, depth, nest - 1));
    case 1:
      return m.node(harness::kAnd, bounded(m, depth, nest - 1), bounded(m, depth, nest - 1));
    case 2:
      return m.node(harness::kImplies, bounded(m, depth, nest - 1), bounded(m, depth, nest - 1));
    default:
      return m.node(harness::kX, bounded(m, depth - 1, nest - 1));
  }
}

// The shapes of contract obligations, G over steps against G and F over a
// few steps, whose parts the LTL road hands the machine and the monitors.
TEST_P(Ic3SmtFiniteHarnessTest, ObligationShapesAgreeWithTheBddChecker) {
  int proved = 0;
  int refuted = 0;
  const int batch = models_per_batch() / 3;
  for (int n = 0; n < batch; ++n) {
    harness::Model m = batch_model(n, 97000U);
    using harness::kAnd;
    using harness::kF;
    using harness::kG;
    using harness::kImplies;
    using harness::kNot;
    auto g = [&](int depth) { return m.node(kG, bounded(m, depth)); };
    const std::vector<FormulaPtr> ltl = {
        m.node(kImplies, m.node(kAnd, g(1), g(0)), g(2)),
        m.node(kNot, m.node(kAnd, g(1), m.node(kNot, g(3)))),
        m.node(kImplies, g(1), m.node(kNot, m.node(kF, bounded(m, 2)))),
        // Premises and conclusions over windows of other depths, which the
        // monitors read at the deepest of them.
        m.node(kImplies, g(3), g(2)),
        m.node(kImplies, m.node(kAnd, g(2), g(1)), m.node(kNot, m.node(kF, bounded(m, 3)))),
    };
    std::vector<std::string> sections;
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    ASSERT_TRUE(start(text)) << problems;
    const std::vector<node_ptr> formulas = ltl_props();
    for (size_t j = 0; j < formulas.size(); ++j) {
      SCOPED_TRACE(harness::text_of(ltl[j]));
      const Ic3Verdict mine = check(formulas[j], true);
      EXPECT_EQ(static_cast<int>(mine.status), bdd_ltl(formulas[j]));
      if (mine.status == Prop_True) ++proved;
      if (mine.status != Prop_False) continue;
      ++refuted;
      ASSERT_NE(mine.trace, nullptr);
      EXPECT_EQ(zolt_harness_smt_replay(sexp, zenc, mine.trace, errmgr), Trace_get_length(mine.trace));
      out_text();
      EXPECT_TRUE(ic3_refutes(m, ltl[j], mine.trace, states(m, mine.trace)));
    }
  }
  std::printf("obligation batch %d: %d proved, %d refuted\n", GetParam(), proved, refuted);
}

// ---- Integer and real variables: the explicit checker and SMT SBMC ---------------------

class Ic3SmtInfiniteHarnessTest : public ZoltSbmcDriverTest, public testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    uninstall();
    ZoltSbmcDriverTest::TearDown();
  }
  void uninstall() {
    if (env != nullptr && MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) MarvoEnv_remove_value(env, ENV_ZOLT_ENCODER);
  }
  void load(const harness::Model& m, const std::string& text) {
    uninstall();
    if (zenc != nullptr) restart();
    tavox_symb_table_init(st);
    model(text);
    set_counter_examples(opts);
    MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, zenc);
    vars.clear();
    for (const harness::Var& v : m.vars) vars.push_back(name(v.name.c_str()));
  }
  Ic3Verdict ic3(node_ptr formula) {
    Prop_ptr p = property(formula);
    Ic3ZoltIc3Opts o;
    Ic3_zoltic3_opts_init_ltl(&o, env);
    int rc = -1;
    EXPECT_TRUE(guarded([&] { rc = Ic3_smt_check_ltl_property(env, p, &o, nullptr, nullptr); }));
    EXPECT_EQ(rc, 0) << out_text();
    out_text();
    Ic3Verdict v;
    v.status = Prop_get_status(p);
    if (v.status == Prop_False && Prop_get_trace(p) > 0) {
      v.trace = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(p) - 1);
    }
    return v;
  }
  std::vector<node_ptr> vars;
};

TEST_P(Ic3SmtInfiniteHarnessTest, AgreesWithTheExplicitCheckerAndSbmc) {
  constexpr int kShort = 3;
  constexpr int kLong = 6;
  int proved = 0;
  int refuted = 0;
  int infinite = 0;
  std::vector<unsigned> defaults;
  for (int s = 0; s < 3; ++s) defaults.push_back(static_cast<unsigned>(93000 + 10 * GetParam() + s));
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_IC3_SMT_HARNESS_SEEDS", defaults)) {
    harness::Model m(seed, true);
    m.generate();
    const std::string text = m.text({});
    SCOPED_TRACE(text);
    for (const harness::Var& v : m.vars) infinite += v.kind >= 3;
    load(m, text);
    for (int r = 0; r < 2; ++r) {
      const FormulaPtr f = m.ltl(2 + r);
      SCOPED_TRACE(harness::text_of(f));
      node_ptr formula = ltl(harness::text_of(f));
      const Ic3Verdict mine = ic3(formula);
      if (mine.status == Prop_False) {
        ++refuted;
        ASSERT_NE(mine.trace, nullptr);
        EXPECT_EQ(zolt_harness_smt_replay(fsm, zenc, mine.trace, errmgr), Trace_get_length(mine.trace));
        out_text();
        const std::vector<int> st = ic3_states(
            m, mine.trace, [&](size_t k) { return vars[k]; }, [&](node_ptr n) { return text_of(n); });
        EXPECT_TRUE(ic3_refutes(m, f, mine.trace, st));
      }
      if (mine.status == Prop_True) {
        ++proved;
        EXPECT_FALSE(m.ltl_violation_found(f, kLong, 2000));
        // SBMC refuses compassion, and reads a path into a deadlock as a
        // counterexample: it is asked only where neither arises.
        if (m.compassion.empty() && m.fair() == m.reach) {
          const Run bounded = run(property(formula), kLong, true, false);
          EXPECT_NE(bounded.status, Prop_False) << "SBMC refutes at bound " << bounded.bound;
        }
      }
      if (m.ltl_violation_found(f, kShort)) {
        EXPECT_EQ(mine.status, Prop_False) << "the explicit checker refutes";
      }
    }
  }
  EXPECT_GT(infinite, 0);
  std::printf("infinite batch %d: %d refuted, %d proved\n", GetParam(), refuted, proved);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Ic3SmtInfiniteHarnessTest, testing::Range(0, 3));

}  // namespace
