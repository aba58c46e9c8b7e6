// SMT BMC drivers on a flattened model: invariant, LTL and SERE properties
// read from text over the fixture's machine, checked through the entry
// points or a driver, and what the check gave: result, status, the output
// and error texts and the trace it stored.
#ifndef TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_BMC_DRIVER_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_BMC_DRIVER_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "zolt_bmc_fixture.h"

class ZoltBmcDriverTest : public ZoltBmcTest {
 protected:
  void TearDown() override {
    for (Prop_ptr p : props_made) Prop_destroy(p);
    props_made.clear();
    if (MarvoEnv_has_value(env, ENV_SEXP_FSM) && MarvoEnv_get_value(env, ENV_SEXP_FSM) == fsm) {
      MarvoEnv_remove_value(env, ENV_SEXP_FSM);
    }
    ZoltBmcTest::TearDown();
  }
  // The model, with the extended language's type checker (integers and
  // reals in traces), its machine the environment's.
  void load(const std::string& text) {
    tavox_symb_table_init(st);
    model(text);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, fsm);
    set_counter_examples(opts);
  }

  // A property of the text of the kind (COMPILE_PROP_*), flattened, over
  // the fixture's machine; owned by the test.
  Prop_ptr property(const std::string& text, int kind, PropType type) {
    node_ptr f = Compile_compile_spec_from_string(env, st, text.c_str(), kind);
    EXPECT_NE(f, nullptr) << text << ": " << err_text();
    Prop_ptr p = Prop_create_partial(env, type == Prop_Psl ? f : Compile_FlattenSexp(st, f, Nil), type);
    Prop_set_scalar_sexp_fsm(p, fsm);
    props_made.push_back(p);
    return p;
  }
  Prop_ptr invar(const std::string& text) { return property(text, COMPILE_PROP_INVAR, Prop_Invar); }
  Prop_ptr ltl(const std::string& text) { return property(text, COMPILE_PROP_LTL, Prop_Ltl); }

  // What one check gave.
  struct Run {
    int result = -7;
    bool finished = false;  // no report unwound to the test
    Prop_Status status = Prop_NoStatus;
    std::string out, err;
    Trace_ptr trace = nullptr;  // the property's trace, if any
    int length = -1;            // its length; -1 without
  };
  Run run(Prop_ptr p, const std::function<int()>& check) {
    Run r;
    r.finished = ErrorMgr_protect(errmgr, [&] { r.result = check(); });
    r.out = out_text();
    r.err = err_text();
    r.status = Prop_get_status(p);
    if (Prop_get_trace(p) > 0) {
      r.trace = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(p) - 1);
      r.length = Trace_get_length(r.trace);
    }
    return r;
  }
  Run invar_check(Prop_ptr p, int algorithm, int k, int step = 1, bool incremental = false) {
    return run(
        p, [&] { return Zoltrix_bmc_check_invar(env, p, k, step, algorithm, incremental, false, false, 0, nullptr); });
  }

  std::vector<Prop_ptr> props_made;
};

#endif
