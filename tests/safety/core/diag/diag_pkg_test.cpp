// The diagnosability package's records across start-up, shutdown and
// reset, in one environment and beside a second one.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/trace/TraceMgr.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diagCondition.h"
#include "safety/core/diag/diagObservable.h"
#include "safety/core/diag/diag_fixture.h"

TEST_F(DiagTest, RecordsAfterStartUp) {
  Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->delay, -1.0);
  EXPECT_FALSE(params->c1c2_synthesis || params->asl_synthesis || params->history || params->asynchronous);
  EXPECT_FALSE(Diag_TwinPlantParams_synthesis_mode(params));
  EXPECT_FALSE(Diag_TwinPlantParams_stutter_mode(params));
  EXPECT_EQ(params->observables, nullptr);
  EXPECT_EQ(params->delta_t, nullptr);
  EXPECT_EQ(params->delay_counter, Nil);
  ASSERT_NE(Diag_get_conditions_holder(env), nullptr);
  EXPECT_EQ(Diag_get_conditions_holder(env)->conditions, nullptr);
  Diag_Progress_ptr progress = Diag_get_progress(env);
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(progress->twin_plant_built || progress->unrecoverable || progress->conditions_loaded);
  EXPECT_EQ(get_total_observables_cost(env), -1);
  params->history = true;
  EXPECT_TRUE(Diag_TwinPlantParams_stutter_mode(params));
  params->asl_synthesis = true;
  EXPECT_TRUE(Diag_TwinPlantParams_synthesis_mode(params));
}

// Shutdown releases the lists the records hold (the leak checker of the
// sanitizer build sees the rest); a reset starts clean, with a new plugin
// index while the manager keeps the old plugin.
TEST_F(DiagTest, ShutdownAndReset) {
  ASSERT_TRUE(flatten_twin()) << problems;
  Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
  params->observables = Diag_parseObservablesFile(env, write_file("o.obs", "x 2\ns 3\n").c_str(), true);
  params->delta_t = util_strsav("t.delta");
  Diag_get_conditions_holder(env)->conditions = Diag_parseConditionsFile(
      env, write_file("c.ldc", "CONDITION_L fault\nCONDITION_R !fault\n").c_str(), false, false);
  ASSERT_NE(Diag_get_conditions_holder(env)->conditions, nullptr);
  EXPECT_EQ(get_total_observables_cost(env), 5);
  Diag_get_progress(env)->twin_plant_built = true;
  const int first = Diag_get_trace_plugin_index(env);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  TracePlugin_ptr plugin = TraceMgr_get_plugin_at_index(traces, first);

  KESP_reset(env);
  EXPECT_EQ(get_total_observables_cost(env), -1);
  EXPECT_FALSE(Diag_get_progress(env)->twin_plant_built);
  EXPECT_EQ(Diag_get_conditions_holder(env)->conditions, nullptr);
  const int second = Diag_get_trace_plugin_index(env);
  EXPECT_NE(second, first);
  EXPECT_EQ(TraceMgr_get_plugin_at_index(traces, first), plugin);
  EXPECT_STREQ(TracePlugin_get_desc(plugin), "DIAG TRACE - prints twin plant traces");

  Diag_Shutdown(env);
  EXPECT_FALSE(MarvoEnv_has_value(env, DIAG_TWIN_PLANT_PARAMS_KEY));
  EXPECT_FALSE(MarvoEnv_has_value(env, DIAG_CONDITIONS_KEY));
  EXPECT_FALSE(MarvoEnv_has_value(env, DIAG_PROGRESS_KEY));
  EXPECT_EQ(Diag_get_trace_plugin_index(env), -1);
  Diag_Init(env);
}

// A second environment started beside this one puts its plugin at the
// same index, and its shutdown leaves this one's records alone.
TEST_F(DiagTest, SecondEnvironment) {
  MarvoEnv_ptr second = MarvoEnv_create();
  const MarvoPkgPair pairs[] = {{KESP_init, KESP_quit}};
  cmp_struct* record = MarvoCore_init_beside(second, pairs, 1);
  EXPECT_EQ(Diag_get_trace_plugin_index(second), Diag_get_trace_plugin_index(env));
  Diag_TwinPlantParams_ptr mine = Diag_get_twin_plant_params(env);
  EXPECT_NE(Diag_get_twin_plant_params(second), mine);
  // Destroys the second environment too.
  MarvoCore_quit_beside(second, record);
  EXPECT_EQ(Diag_get_twin_plant_params(env), mine);
  EXPECT_EQ(mine->delay, -1.0);
  EXPECT_NE(Diag_get_progress(env), nullptr);
  EXPECT_EQ(Diag_get_trace_plugin_index(env), 8);
}
