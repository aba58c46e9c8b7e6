// The unrolling and the trace executors against the explicit-state checker
// of the cross-engine harness, on random models with integer and real
// variables kept to a few values by INVAR: PathWithInit(k) with the values
// of a sequence of states is satisfiable (for the solver and for z3)
// exactly when the sequence is a path; paths replay, a flipped value fails
// at the first transition it breaks, and partial paths are completed into
// paths that replay.
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "checker/core/mc/model_harness.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "teld_test_seeds.h"
#include "zolt_bmc_fixture.h"

namespace {

typedef std::vector<harness::State> HarnessRun;

class ZoltBmcHarnessTest : public ZoltBmcTest {
 protected:
  void SetUp() override {
    ZoltBmcTest::SetUp();
    sink = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(sink);
    ZoltBmcTest::TearDown();
  }
  // A fresh environment with the model m.
  void load(const harness::Model& m) {
    restart();
    // Completed traces carry real constants, which only the extended
    // language's type checker takes.
    tavox_symb_table_init(st);
    model(m.text({}));
    assignments.clear();
  }
  // var = value, compiled once per model.
  node_ptr assignment(const harness::Model& m, std::size_t k, int v) {
    node_ptr& e = assignments[{k, v}];
    if (e == nullptr) e = expr((m.vars[k].name + " = " + m.vars[k].value_text(v)).c_str());
    return e;
  }
  node_ptr values_at(const harness::Model& m, const harness::State& s, int t) {
    node_ptr all = T();
    for (std::size_t k = 0; k < m.vars.size(); ++k) all = ExprMgr_and(em, all, at(assignment(m, k, s[k]), t));
    return all;
  }
  // The value of a variable in a trace as the harness numbers them (reals
  // come back from the solver as decimals).
  int value_index(const harness::Model& m, std::size_t k, node_ptr value) {
    const std::string text = text_of(value);
    for (int v = 0; v < m.vars[k].size(); ++v) {
      const std::string mine = m.vars[k].value_text(v);
      if (text == mine ||
          (m.vars[k].kind == 4 && std::strtod(text.c_str(), nullptr) == std::strtod(mine.c_str(), nullptr))) {
        return v;
      }
    }
    ADD_FAILURE() << m.vars[k].name << " has no value " << text;
    return 0;
  }
  node_ptr run_formula(const harness::Model& m, const HarnessRun& run) {
    const int k = static_cast<int>(run.size()) - 1;
    node_ptr f = ZoltBmc_Model_GetPathWithInit(zenc, fsm, k);
    for (int t = 0; t <= k; ++t) f = ExprMgr_and(em, f, values_at(m, run[static_cast<std::size_t>(t)], t));
    return f;
  }
  // The number of transitions the run takes before it leaves the model; -1
  // when its first state is not initial.
  static int brute_steps(const harness::Model& m, const HarnessRun& run) {
    if (!m.initial(run[0])) return -1;
    for (std::size_t t = 1; t < run.size(); ++t) {
      if (!m.step(run[t - 1], run[t])) return static_cast<int>(t) - 1;
    }
    return static_cast<int>(run.size()) - 1;
  }
  // A trace of the run; values of holes[t][k] are left out.
  Trace_ptr trace_of(const harness::Model& m, const HarnessRun& run, const std::vector<std::vector<char>>& holes = {}) {
    NodeList_ptr symbols = NodeList_create();
    for (const harness::Var& v : m.vars) NodeList_append(symbols, name(v.name.c_str()));
    Trace_ptr trace = Trace_create(st, "run", TRACE_TYPE_CNTEXAMPLE, symbols, false);
    NodeList_destroy(symbols);
    for (std::size_t t = 0; t < run.size(); ++t) {
      TraceIter step = t == 0 ? Trace_first_iter(trace) : Trace_append_step(trace);
      for (std::size_t k = 0; k < m.vars.size(); ++k) {
        if (!holes.empty() && holes[t][k]) continue;
        Trace_step_put_value(trace, step, name(m.vars[k].name.c_str()), cdr(assignment(m, k, run[t][k])));
      }
    }
    return trace;
  }
  int replay(Trace_ptr trace) {
    SMTCompleteTraceExecutor_ptr ex = SMTCompleteTraceExecutor_create(fsm, zenc);
    BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(ex), sink);
    BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(ex), sink);
    int steps = -7;
    bool ok = false;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(ex), trace, &steps);
    })) << err_text();
    SMTCompleteTraceExecutor_destroy(ex);
    EXPECT_EQ(ok, steps == Trace_get_length(trace));
    return steps;
  }
  Trace_ptr complete(Trace_ptr trace, bool restart) {
    SMTPartialTraceExecutor_ptr ex = SMTPartialTraceExecutor_create(fsm, zenc, restart);
    BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(ex), sink);
    BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(ex), sink);
    Trace_ptr out = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      out = PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(ex), trace, Trace_get_symbols(trace), nullptr);
    })) << err_text();
    SMTPartialTraceExecutor_destroy(ex);
    return out;
  }
  // Up to limit paths of k transitions from initial states, found by a
  // random walk per try.
  static std::vector<HarnessRun> paths(const harness::Model& m, int k, int limit, std::mt19937& rng) {
    std::vector<int> starts;
    for (int i = 0; i < m.n_states; ++i) {
      if (m.initial(m.state_of(i))) starts.push_back(i);
    }
    std::vector<HarnessRun> out;
    for (int tries = 0; tries < 4 * limit && !starts.empty() && static_cast<int>(out.size()) < limit; ++tries) {
      int s = starts[rng() % starts.size()];
      HarnessRun run{m.state_of(s)};
      for (int t = 0; t < k && !m.succ[static_cast<std::size_t>(s)].empty(); ++t) {
        const auto& next = m.succ[static_cast<std::size_t>(s)];
        s = next[rng() % next.size()];
        run.push_back(m.state_of(s));
      }
      if (static_cast<int>(run.size()) == k + 1) out.push_back(run);
    }
    return out;
  }
  // The run with one value of step t changed to another of its variable.
  static HarnessRun flipped(const harness::Model& m, HarnessRun run, std::size_t t, std::mt19937& rng) {
    const std::size_t k = rng() % m.vars.size();
    const int size = m.vars[k].size();
    run[t][k] = (run[t][k] + 1 + static_cast<int>(rng() % static_cast<unsigned>(size - 1))) % size;
    return run;
  }

  std::FILE* sink = nullptr;
  std::map<std::pair<std::size_t, int>, node_ptr> assignments;
};

std::vector<unsigned> harness_seeds() {
  return teld_test_seeds<unsigned>("TELD_ZOLT_BMC_HARNESS_SEEDS", {4, 6, 14, 21, 23, 41});
}

TEST_F(ZoltBmcHarnessTest, PathsWithInitHoldExactlyForTheModelsPaths) {
  int checked = 0;
  // z3 answers the sample in one run, each formula in a scope of its own.
  std::string script;
  std::vector<std::string> expected;
  for (unsigned seed : harness_seeds()) {
    harness::Model m(seed, true);
    m.generate();
    SCOPED_TRACE(m.text({}));
    load(m);
    std::mt19937 rng(seed);
    for (int k = 0; k <= 2; ++k) {
      std::vector<HarnessRun> runs = paths(m, k, 3, rng);
      const std::size_t real_paths = runs.size();
      // Arbitrary sequences and paths with one value changed: mostly no
      // paths, now and then one.
      for (int r = 0; r < 3; ++r) {
        HarnessRun any;
        for (int t = 0; t <= k; ++t) any.push_back(m.state_of(static_cast<int>(rng() % m.n_states)));
        runs.push_back(any);
      }
      for (std::size_t p = 0; p < real_paths; ++p) {
        runs.push_back(flipped(m, runs[p], rng() % static_cast<std::size_t>(k + 1), rng));
      }
      for (std::size_t r = 0; r < runs.size(); ++r) {
        const bool is_path = brute_steps(m, runs[r]) == k;
        node_ptr f = run_formula(m, runs[r]);
        EXPECT_EQ(sat(f), is_path) << "k " << k << " run " << r;
        ++checked;
        // z3 sees the same solver term on a sample.
        if (r == 0 || r == real_paths) {
          char* text = zolt_to_smtlib2(zenv(), ZoltEnc_expr_to_term(zenc, f));
          ASSERT_NE(text, nullptr);
          script += "(push 1)\n" + std::string(text) + "\n(check-sat)\n(pop 1)\n";
          zolt_free(text);
          expected.push_back(is_path ? "sat" : "unsat");
        }
      }
    }
  }
  EXPECT_GT(checked, 100);
  EXPECT_GT(expected.size(), 10u);
  EXPECT_EQ(smt_test::run_solver_lines("z3", script), expected);
}

TEST_F(ZoltBmcHarnessTest, PathsReplayAndFlippedValuesFailWhereTheyBreakThePath) {
  int failures_seen = 0;
  for (unsigned seed : harness_seeds()) {
    harness::Model m(seed, true);
    m.generate();
    SCOPED_TRACE(m.text({}));
    load(m);
    std::mt19937 rng(seed + 100);
    for (const HarnessRun& run : paths(m, 3, 2, rng)) {
      Trace_ptr trace = trace_of(m, run);
      EXPECT_EQ(replay(trace), 3);
      Trace_destroy(trace);
      for (std::size_t t = 0; t < run.size(); ++t) {
        HarnessRun bad = flipped(m, run, t, rng);
        const int expected = brute_steps(m, bad);
        trace = trace_of(m, bad);
        EXPECT_EQ(replay(trace), expected) << "flipped at " << t;
        Trace_destroy(trace);
        failures_seen += expected < 3;
      }
    }
  }
  EXPECT_GT(failures_seen, 5);
}

TEST_F(ZoltBmcHarnessTest, PartialPathsAreCompletedIntoPathsThatReplay) {
  int completed = 0;
  for (unsigned seed : harness_seeds()) {
    harness::Model m(seed, true);
    m.generate();
    SCOPED_TRACE(m.text({}));
    load(m);
    std::mt19937 rng(seed + 200);
    for (const HarnessRun& run : paths(m, 3, 2, rng)) {
      std::vector<std::vector<char>> holes(run.size(), std::vector<char>(m.vars.size(), 0));
      for (auto& step : holes) {
        for (char& h : step) h = rng() % 3 == 0;
      }
      for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "no restart");
        Trace_ptr partial = trace_of(m, run, holes);
        Trace_ptr done = complete(partial, restart);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(Trace_get_length(done), 3);
        // The values given are kept, and the whole is a path of the model.
        HarnessRun filled(run.size(), harness::State(m.vars.size()));
        for (int t = 0; t <= 3; ++t) {
          for (std::size_t k = 0; k < m.vars.size(); ++k) {
            node_ptr got = Trace_step_get_value(done, Trace_ith_iter(done, t + 1), name(m.vars[k].name.c_str()));
            ASSERT_NE(got, Nil);
            filled[static_cast<std::size_t>(t)][k] = value_index(m, k, got);
            if (!holes[static_cast<std::size_t>(t)][k]) {
              EXPECT_EQ(filled[static_cast<std::size_t>(t)][k], run[static_cast<std::size_t>(t)][k]) << m.vars[k].name;
            }
          }
        }
        EXPECT_EQ(brute_steps(m, filled), 3);
        EXPECT_EQ(replay(done), 3);
        Trace_destroy(done);
        Trace_destroy(partial);
        ++completed;
      }
    }
  }
  EXPECT_GT(completed, 8);
}

}  // namespace
