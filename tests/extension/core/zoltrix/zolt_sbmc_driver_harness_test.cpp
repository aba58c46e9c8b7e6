// Incremental SMT SBMC against independent answers on the cross-engine
// harness's random models and LTL formulas with past operators. On finite
// models: the first bound equals that of SAT incremental SBMC, with and
// without the completeness check; a proof is one the BDD LTL checker
// proves, a refutation one it refutes, by bound n - 1 when its lasso has n
// states; a violation the explicit checker finds with n states comes by
// bound n. On models with integer and real variables kept to a few values
// by INVAR: the explicit checker's violations come by their length, a
// proof is one the explicit checker finds no violation of. Every
// counterexample replays in the "smt" executor and refutes the formula on
// its lasso (or, loop-free, on every extension of its prefix) by the
// explicit checker.
#include <cstdio>
#include <cstdlib>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/sbmc/sbmcBmcInc.h"
#include "checker/core/bmc/sbmc/sbmc_prefix.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/trace/exec_fixture.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "teld_test_seeds.h"
#include "zolt_harness_fixture.h"
#include "zolt_sbmc_driver_fixture.h"

namespace {

using harness::FormulaPtr;

// The verdict of one check and the bound of its counterexample (-1
// without one).
struct HarnessVerdict {
  Prop_Status status = Prop_NoStatus;
  int bound = -1;
  Trace_ptr trace = nullptr;
};

// The state numbers of a trace of m: booleans, enumerations and ranges by
// value, integers and reals by their number (reals come back as
// decimals); -1 for a step whose values name no state.
std::vector<int> harness_states(const harness::Model& m, Trace_ptr t, const std::function<node_ptr(size_t)>& var,
                                const std::function<std::string(node_ptr)>& text) {
  std::vector<int> out;
  for (TraceIter step = Trace_first_iter(t); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    harness::State s(m.vars.size());
    bool ok = true;
    for (size_t k = 0; k < m.vars.size() && ok; ++k) {
      const harness::Var& v = m.vars[k];
      node_ptr value = Trace_step_get_value(t, step, var(k));
      if (value == Nil) {
        ok = false;
        continue;
      }
      const std::string shown = text(value);
      s[k] = -1;
      for (int i = 0; i < v.size(); ++i) {
        const std::string mine = v.value_text(i);
        if (shown == mine || (v.kind == 4 && std::strtod(shown.c_str(), nullptr) == std::strtod(mine.c_str(), nullptr)))
          s[k] = i;
      }
      ok = s[k] >= 0;
    }
    out.push_back(ok ? m.index_of(s) : -1);
  }
  return out;
}

// Whether the states refute f: an execution of m whose last state closes
// a fair lasso on which f fails, or, without justice, a prefix that no
// extension satisfies f on.
testing::AssertionResult harness_refutes(const harness::Model& m, const FormulaPtr& f, const std::vector<int>& states) {
  if (states.empty() || states[0] < 0 || !m.initial(m.state_of(states[0]))) {
    return testing::AssertionFailure() << "no initial state";
  }
  for (size_t i = 1; i < states.size(); ++i) {
    if (states[i] < 0 || !m.step(m.state_of(states[i - 1]), m.state_of(states[i]))) {
      return testing::AssertionFailure() << "no step at " << i;
    }
  }
  const size_t k = states.size() - 1;
  for (size_t l = 0; l < k; ++l) {
    if (states[l] != states[k]) continue;
    std::vector<int> prefix(states.begin(), states.begin() + static_cast<long>(l));
    std::vector<int> cycle(states.begin() + static_cast<long>(l), states.end() - 1);
    if (m.loop_is_fair(cycle) && !m.ltl_on_lasso(f, prefix, cycle)) return testing::AssertionSuccess();
  }
  if (m.justice.empty() && !sbmc_prefix_value(m, f, states, 0, true)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "neither a refuting lasso nor a refuting prefix";
}

// The shortest explicit violation up to max_len states, 0 without one
// (or when the search tried budget lassos of a length in vain).
int harness_shortest_violation(const harness::Model& m, const FormulaPtr& f, int max_len, long budget = 20000) {
  for (int len = 1; len <= max_len; ++len) {
    if (m.ltl_violation_found(f, len, budget)) return len;
  }
  return 0;
}

// ---- Finite models: BDD, SAT and SMT side by side ----------------------------------------

class ZoltSbmcFiniteHarnessTest : public ZoltHarnessTest {
 protected:
  bool start(const std::string& text) {
    if (!load_model(text)) return false;
    Bmc_init_opt(env);
    set_counter_examples(opts);
    zenc = ZoltEnc_create(enc, true);
    BaseEnc_commit_layer(BASE_ENC(zenc), "model");
    return true;
  }
  HarnessVerdict verdict(Prop_ptr p) {
    HarnessVerdict v;
    out_text();
    v.status = Prop_get_status(p);
    if (v.status == Prop_False && Prop_get_trace(p) > 0) {
      v.trace = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
      v.bound = Trace_get_length(v.trace);
    }
    return v;
  }
  HarnessVerdict smt(node_ptr formula, int max_k, bool completeness) {
    Prop_ptr p = property(formula, Prop_Ltl);
    EXPECT_TRUE(guarded([&] { Zolt_Sbmc_zigzag_incr(env, zenc, p, max_k, true, completeness); }));
    err_text();
    return verdict(p);
  }
  HarnessVerdict sat(node_ptr formula, int max_k, bool completeness) {
    Prop_ptr p = property(formula, Prop_Ltl);
    EXPECT_TRUE(guarded([&] { Sbmc_zigzag_incr(env, p, max_k, 1, completeness ? 1 : 0); }));
    return verdict(p);
  }
  // The trace replays in the "smt" executor and refutes f explicitly.
  testing::AssertionResult smt_refutes(const harness::Model& m, const FormulaPtr& f, Trace_ptr t) {
    const int steps = zolt_harness_smt_replay(sexp, zenc, t, errmgr);
    out_text();
    if (steps != Trace_get_length(t)) return testing::AssertionFailure() << "the smt executor refuses it";
    return harness_refutes(
        m, f,
        harness_states(
            m, t, [&](size_t k) { return qualified(m.vars[k].name); }, [&](node_ptr n) { return text_of(n); }));
  }
};

TEST_P(ZoltSbmcFiniteHarnessTest, AgreesWithSatSbmcBddAndTheExplicitChecker) {
  constexpr int kShort = 3;  // the bound of the explicit search
  constexpr int kLong = 12;  // the bound of the checks
  int proved = 0;
  int refuted = 0;
  int open = 0;
  const int batch = models_per_batch() / 2;
  for (int n = 0; n < batch; ++n) {
    if (n > 0) restart();
    const unsigned seed = 71000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    // Compassion is refused by every SBMC engine.
    m.compassion.clear();
    std::vector<FormulaPtr> ltl = {m.ltl(2), m.ltl(3)};
    std::vector<std::string> sections;
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    ASSERT_TRUE(start(text)) << problems;
    const std::vector<node_ptr> formulas = ltl_props();
    const bool prefixes_sound = !m.justice.empty() || m.fair() == m.reach;
    for (size_t j = 0; j < ltl.size(); ++j) {
      SCOPED_TRACE(harness::text_of(ltl[j]));
      McSpec bdd = spec(formulas[j], "LTL");
      ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &bdd); }));
      const int bdd_lasso = bdd.status == 3 ? static_cast<int>(states_of(m, trace_of(bdd)).size()) : 0;
      out_text();
      for (bool completeness : {false, true}) {
        SCOPED_TRACE(completeness ? "with completeness" : "without completeness");
        const HarnessVerdict mine = smt(formulas[j], kLong, completeness);
        const HarnessVerdict twin = sat(formulas[j], kLong, completeness);
        EXPECT_EQ(mine.status, twin.status);
        EXPECT_EQ(mine.bound, twin.bound);
        if (mine.status == Prop_True) {
          EXPECT_EQ(bdd.status, 2) << "proved by simple paths, refuted by the BDD checker";
        }
        if (mine.status == Prop_False) {
          EXPECT_TRUE(smt_refutes(m, ltl[j], mine.trace)) << "bound " << mine.bound;
          if (prefixes_sound) {
            EXPECT_EQ(bdd.status, 3) << "refuted at bound " << mine.bound;
          }
        }
        if (bdd.status == 3 && bdd_lasso - 1 <= kLong) {
          EXPECT_EQ(mine.status, Prop_False) << "the BDD checker's lasso has " << bdd_lasso << " states";
          EXPECT_LE(mine.bound, bdd_lasso - 1);
        }
        if (!completeness) continue;
        (mine.status == Prop_True ? proved : mine.status == Prop_False ? refuted : open) += 1;
      }
      const int shortest = harness_shortest_violation(m, ltl[j], kShort);
      if (shortest > 0) {
        const HarnessVerdict mine = smt(formulas[j], kShort, false);
        EXPECT_EQ(mine.status, Prop_False) << "the explicit checker refutes with " << shortest << " states";
        EXPECT_LE(mine.bound, shortest);
      }
    }
  }
  std::printf("finite batch %d: %d proved, %d refuted, %d open\n", GetParam(), proved, refuted, open);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ZoltSbmcFiniteHarnessTest, ::testing::ValuesIn(harness_batches(0, 4)));

// ---- Integer and real variables: the explicit checker ------------------------------------

class ZoltSbmcInfiniteHarnessTest : public ZoltSbmcDriverTest, public testing::WithParamInterface<int> {
 protected:
  void load(const harness::Model& m, const std::string& text) {
    if (zenc != nullptr) restart();
    // Traces carry real constants, which only the extended language's type
    // checker takes.
    tavox_symb_table_init(st);
    model(text);
    set_counter_examples(opts);
    vars.clear();
    for (const harness::Var& v : m.vars) vars.push_back(name(v.name.c_str()));
  }
  testing::AssertionResult smt_refutes(const harness::Model& m, const FormulaPtr& f, Trace_ptr t) {
    const int steps = zolt_harness_smt_replay(fsm, zenc, t, errmgr);
    out_text();
    if (steps != Trace_get_length(t)) return testing::AssertionFailure() << "the smt executor refuses it";
    return harness_refutes(m, f,
                           harness_states(
                               m, t, [&](size_t k) { return vars[k]; }, [&](node_ptr n) { return text_of(n); }));
  }
  std::vector<node_ptr> vars;
};

TEST_P(ZoltSbmcInfiniteHarnessTest, AgreesWithTheExplicitChecker) {
  constexpr int kShort = 3;  // the bound of the explicit search for violations
  constexpr int kLong = 6;   // the bound of the checks and of the search behind a proof
  int proved = 0;
  int refuted = 0;
  int infinite = 0;
  std::vector<unsigned> defaults;
  for (int s = 0; s < 5; ++s) defaults.push_back(static_cast<unsigned>(83000 + 10 * GetParam() + s));
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_ZOLT_SBMC_DRIVER_SEEDS", defaults)) {
    harness::Model m(seed, true);
    m.generate();
    m.compassion.clear();
    const std::string text = m.text({});
    SCOPED_TRACE(text);
    for (const harness::Var& v : m.vars) infinite += v.kind >= 3;
    load(m, text);
    for (int r = 0; r < 2; ++r) {
      const FormulaPtr f = m.ltl(2 + r);
      SCOPED_TRACE(harness::text_of(f));
      node_ptr formula = ltl(harness::text_of(f));
      for (bool completeness : {false, true}) {
        SCOPED_TRACE(completeness ? "with completeness" : "without completeness");
        const Run mine = run(property(formula), kLong, true, completeness);
        ASSERT_TRUE(mine.finished) << mine.err;
        if (mine.status == Prop_False) {
          ++refuted;
          EXPECT_TRUE(smt_refutes(m, f, mine.trace)) << "bound " << mine.bound;
        }
        if (mine.status == Prop_True) {
          // The INVAR ranges leave finitely many states: a proof must leave
          // the explicit checker without a violation.
          ++proved;
          EXPECT_EQ(harness_shortest_violation(m, f, kLong, 2000), 0);
        }
        const int shortest = harness_shortest_violation(m, f, kShort);
        if (shortest > 0) {
          EXPECT_EQ(mine.status, Prop_False) << "the explicit checker refutes with " << shortest << " states";
          EXPECT_LE(mine.bound, shortest);
        }
      }
    }
  }
  EXPECT_GT(infinite, 0);
  std::printf("infinite batch %d: %d refuted, %d proved\n", GetParam(), refuted, proved);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ZoltSbmcInfiniteHarnessTest, testing::Range(0, 4));

}  // namespace
