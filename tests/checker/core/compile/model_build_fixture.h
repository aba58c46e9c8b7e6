// A flattened model built step by step through the compiler's construction
// steps, with the machines and encodings released before the environment
// ends (no diagram may stay referenced), and the number of reachable states
// of the BDD machine.
#ifndef TELD_TESTS_CHECKER_CORE_COMPILE_MODEL_BUILD_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_COMPILE_MODEL_BUILD_FIXTURE_H

#include <string>

#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/flat_model_fixture.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"

class ModelBuildTest : public FlatModelTest {
 protected:
  void TearDown() override {
    release();
    FlatModelTest::TearDown();
  }
  void release() {
    if (MarvoEnv_has_value(env, ENV_BDD_FSM))
      BddFsm_destroy(static_cast<BddFsm_ptr>(MarvoEnv_remove_value(env, ENV_BDD_FSM)));
    if (MarvoEnv_has_value(env, ENV_BOOL_FSM)) {
      BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
    }
    if (MarvoEnv_has_value(env, ENV_SEXP_FSM))
      SexpFsm_destroy(static_cast<SexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_SEXP_FSM)));
    if (MarvoEnv_has_value(env, ENV_BDD_ENCODER)) {
      DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc());
      Enc_quit_encodings(env);
      EXPECT_EQ(dd_checkzeroref(dd), 0) << "diagrams left referenced";
    }
  }
  void restart_env() {
    release();
    restart();
  }
  // Reads and flattens, then runs the encodings and the scalar machine.
  bool load(const std::string& model, bool enum_only = false) {
    if (flatten(model) != 0) {
      ADD_FAILURE() << "flattening: " << err_text();
      return false;
    }
    bool ok = ErrorMgr_protect(errmgr, [&] {
      Compile_encode_variables(env, nullptr, enum_only);
      Compile_create_flat_model(env);
    });
    if (!ok) ADD_FAILURE() << err_text();
    return ok;
  }
  BddEnc_ptr bdd_enc() { return static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER)); }
  BoolEnc_ptr bool_enc() { return static_cast<BoolEnc_ptr>(MarvoEnv_get_value(env, ENV_BOOL_ENCODER)); }
  BddFsm_ptr bdd_fsm() { return static_cast<BddFsm_ptr>(MarvoEnv_get_value(env, ENV_BDD_FSM)); }
  // Values, not bit patterns: the mask keeps one pattern of each value of
  // a scalar whose encoding leaves bits free.
  double reachable_states() {
    bdd_handle r = BddFsm_get_reachable_states(bdd_fsm());
    bdd_handle masked = BddEnc_apply_state_frozen_vars_mask_bdd(bdd_enc(), r);
    const double n = BddEnc_count_states_of_bdd(bdd_enc(), masked);
    bdd_free(BddEnc_get_dd_manager(bdd_enc()), masked);
    bdd_free(BddEnc_get_dd_manager(bdd_enc()), r);
    return n;
  }
};

#endif
