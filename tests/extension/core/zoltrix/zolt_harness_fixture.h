// The SMT engines' side of the cross-engine harness: a fixture that loads a
// random model with the executors set up and holds its SMT encoder, and the
// "smt" executor's replay of a trace on it.
#ifndef TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_HARNESS_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_HARNESS_FIXTURE_H

#include <cstdio>
#include <string>

#include "checker/core/mc/harness_fixture.h"
#include "checker/core/trace/exec_fixture.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"

class ZoltHarnessTest : public HarnessTest {
 protected:
  void TearDown() override {
    drop_encoder();
    exectest::release_bmc(env);
    HarnessTest::TearDown();
  }
  // The model of text over the fixture's machine, the trace executors set
  // up and any earlier encoder gone; false when it does not build.
  bool load_model(const std::string& text) {
    drop_encoder();
    set_keep_single_value_vars(opts);
    if (!load(text)) return false;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    return true;
  }
  void drop_encoder() {
    if (zenc != nullptr) ZoltEnc_destroy(zenc);
    zenc = nullptr;
  }

  ZoltEnc_ptr zenc = nullptr;
};

// The length of t when the "smt" executor replays it whole on fsm and enc
// (its messages going to a scratch file); -1 when it refuses it, also by a
// report.
inline int zolt_harness_smt_replay(SexpFsm_ptr fsm, ZoltEnc_ptr enc, Trace_ptr t, ErrorMgr_ptr errors) {
  std::FILE* sink = std::tmpfile();
  SMTCompleteTraceExecutor_ptr ex = SMTCompleteTraceExecutor_create(fsm, enc);
  BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(ex), sink);
  BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(ex), sink);
  int steps = -1;
  bool ok = false;
  const bool finished =
      ErrorMgr_protect(errors, [&] { ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(ex), t, &steps); });
  SMTCompleteTraceExecutor_destroy(ex);
  std::fclose(sink);
  return finished && ok ? steps : -1;
}

#endif
