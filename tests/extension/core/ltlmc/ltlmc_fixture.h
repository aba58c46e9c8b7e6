// A random model of the cross-engine harness loaded with its encodings, and
// traces written from explicit state numbers, for the checks of a formula
// on a trace.
#ifndef TELD_TESTS_EXTENSION_CORE_LTLMC_LTLMC_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_LTLMC_LTLMC_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/trace/Trace.h"
#include "extension/core/ltlmc/ltlmc.h"

class LtlmcTest : public HarnessTest {
 protected:
  void TearDown() override {
    drop_traces();
    HarnessTest::TearDown();
  }
  void drop_traces() {
    for (Trace_ptr t : traces_made) Trace_destroy(t);
    traces_made.clear();
  }

  // The value node of value number v of the harness variable.
  node_ptr value_node(const harness::Var& v, int value) {
    if (v.kind == 0) return value != 0 ? T() : F();
    if (v.kind >= 2) return num(v.lo + value);
    node_ptr type_values = SymbType_get_enum_type_values(SymbTable_get_var_type(st, qualified(v.name)));
    for (node_ptr l = type_values; l != Nil; l = cdr(l)) {
      if (text_of(car(l)) == v.symbols[static_cast<size_t>(value)]) return car(l);
    }
    ADD_FAILURE() << "no constant " << v.symbols[static_cast<size_t>(value)];
    return Nil;
  }
  // A trace over the model's symbols with one step per state number; a
  // variable listed in skip gets no value in the step of that index.
  Trace_ptr trace_of_states(const harness::Model& m, const std::vector<int>& states,
                            const std::vector<std::pair<size_t, size_t>>& skip = {}) {
    Trace_ptr t = Trace_create(st, "harness", TRACE_TYPE_CNTEXAMPLE, symbols, false);
    traces_made.push_back(t);
    TraceIter step = Trace_first_iter(t);
    for (size_t i = 0; i < states.size(); ++i) {
      if (i > 0) step = Trace_append_step(t);
      const harness::State s = m.state_of(states[i]);
      for (size_t k = 0; k < m.vars.size(); ++k) {
        if (std::find(skip.begin(), skip.end(), std::make_pair(i, k)) != skip.end()) continue;
        bool stored = false;
        EXPECT_TRUE(guarded(
            [&] { stored = Trace_step_put_value(t, step, qualified(m.vars[k].name), value_node(m.vars[k], s[k])); }));
        EXPECT_TRUE(stored) << m.vars[k].name;
      }
    }
    return t;
  }
  // The property of the flattened formula, over no machine of the
  // environment: the check makes its own.
  Prop_ptr ltl_property(node_ptr formula) {
    Prop_ptr p = Prop_create_partial(env, formula, Prop_Ltl);
    props_made.push_back(p);
    return p;
  }
  // The result of the check without printing, decided the given way.
  int check(Prop_ptr p, Trace_ptr t, int loopback, bool smt, LtlmcWay way = LtlmcWay::Either) {
    return ltlmc_check_ltlspec_on_trace(env, p, t, loopback, smt, get_rbc2cnf_algorithm(opts), way);
  }

  std::vector<Trace_ptr> traces_made;
};

#endif
