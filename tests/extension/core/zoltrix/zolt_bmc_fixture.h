// A flattened model with its scalar FSM and an SMT encoder over it, for the
// tests of the SMT BMC services, the unrolling, the property rewriter and
// the trace executors.
#ifndef TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_BMC_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_BMC_FIXTURE_H

#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "zolt_enc_fixture.h"

class ZoltBmcTest : public ZoltEncTest {
 protected:
  void TearDown() override {
    if (fsm != nullptr) SexpFsm_destroy(fsm);
    fsm = nullptr;
    ZoltEncTest::TearDown();
  }
  // The model, its encoder and its scalar FSM (owned by the test).
  void model(const std::string& text) {
    setup(text);
    fsm = FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(env), flat(), FlatHierarchy_get_vars(flat()));
  }
  node_ptr at(node_ptr e, int t) { return ZoltBmc_untimed_expr_to_time(em, e, t); }
  // The solver's answer on the conjunction, from fresh assertions.
  bool sat(node_ptr f) {
    bool result = false;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      ZoltEnc_reset_assertions(zenc);
      ZoltEnc_assert_expr(zenc, f);
      result = ZoltEnc_solve(zenc) == ZOLT_SAT;
    })) << err_text();
    return result;
  }

  SexpFsm_ptr fsm = nullptr;
};

#endif
