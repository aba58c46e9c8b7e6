// The harness's side of an engine check: a random model loaded into a
// fresh environment, and traces read back as explicit states and replayed.
#ifndef TELD_TESTS_CHECKER_CORE_MC_HARNESS_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_MC_HARNESS_FIXTURE_H

#include <cstdlib>
#include <string>
#include <vector>

#include "mc_fixture.h"
#include "model_harness.h"
#include "teld_test_seeds.h"

// The parameters a harness's batches run under: the default range, or the
// one TELD_CHECKER_SEEDS="first:count" asks for, so a long sweep can reach
// seeds the suite never runs.
inline std::vector<int> harness_batches(int first, int count) {
  std::vector<int> defaults;
  for (int i = 0; i < count; ++i) defaults.push_back(first + i);
  return teld_test_seeds<int>("TELD_CHECKER_SEEDS", defaults);
}

class HarnessTest : public McTest, public ::testing::WithParamInterface<int> {
 protected:
  // Models per test: TELD_HARNESS_SCALE multiplies the default.
  static int models_per_batch() {
    const char* scale = std::getenv("TELD_HARNESS_SCALE");
    const int k = scale != nullptr ? std::atoi(scale) : 1;
    return 12 * (k > 0 ? k : 1);
  }

  // The states of a trace as explicit state numbers; -1 for a state whose
  // values do not name one.
  std::vector<int> states_of(const harness::Model& m, Trace_ptr t) {
    std::vector<int> out;
    for (TraceIter step = Trace_first_iter(t); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
      harness::State s(m.vars.size());
      bool ok = true;
      for (size_t k = 0; k < m.vars.size(); ++k) {
        const harness::Var& v = m.vars[k];
        node_ptr value = Trace_step_get_value(t, step, qualified(v.name));
        if (value == Nil) {
          ok = false;
          break;
        }
        if (v.kind == 0) {
          s[k] = node_get_type(value) == TRUE ? 1 : 0;
        } else if (v.kind == 2) {
          s[k] = node_get_int(value) - v.lo;
        } else {
          const std::string text = text_of(value);
          s[k] = -1;
          for (size_t i = 0; i < v.symbols.size(); ++i) {
            if (v.symbols[i] == text) s[k] = static_cast<int>(i);
          }
          ok = ok && s[k] >= 0;
        }
      }
      out.push_back(ok ? m.index_of(s) : -1);
    }
    return out;
  }
  // Whether the states form an execution from an initial state.
  static bool is_execution(const harness::Model& m, const std::vector<int>& states) {
    if (states.empty() || states[0] < 0 || !m.initial(m.state_of(states[0]))) return false;
    for (size_t i = 1; i < states.size(); ++i) {
      if (states[i] < 0 || !m.step(m.state_of(states[i - 1]), m.state_of(states[i]))) return false;
    }
    return true;
  }
};

#endif
