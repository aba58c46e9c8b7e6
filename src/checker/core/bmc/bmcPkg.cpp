// Initialisation, shut-down and set-up of the BMC package in one
// environment, and the readiness check run before any BMC engine.
#include "checker/core/bmc/bmcPkg.h"

#include "checker/core/be/be.h"
#include "checker/core/bmc/bmcSimulate.h"
#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/SATTraceExecutor.h"
#include "checker/core/utils/Logger.h"

namespace {

// Brings the BMC package up and down, builds the BE machine from the environment's boolean
// machine, and tells whether an engine may run. Bmc_Pkg_bmc_setup first calls Bmc_Init for the
// encoding, then builds the machine and registers the SAT trace executors, or puts this off under
// cone of influence. The machine is kept in the environment under ENV_BE_FSM, while progress is
// kept as init and setup flags in cmps, which Bmc_check_if_model_was_built reads.
void drop_be_fsm(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, ENV_BE_FSM)) {
    BeFsm_destroy(static_cast<BeFsm_ptr>(MarvoEnv_remove_value(env, ENV_BE_FSM)));
  }
}

}  // namespace

void Bmc_Init(MarvoEnv_ptr env) {
  // Makes repeated calls harmless, which Bmc_Pkg_bmc_setup relies on as it calls this each time.
  if (cmp_struct_get_bmc_init(cmps)) return;
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Initializing the BMC package... \n");
  Be_Init();
  Enc_init_be_encoding(env);
  auto st = MarvoEnv_get_symb_table(env);
  auto be_enc = BASE_ENC(MarvoEnv_get_be_enc(env));
  const char* cls = SymbTable_get_default_layers_class_name(st);
  // Without a default class there is no list of layers, and nothing is committed.
  const std::vector<std::string>* layers = cls != nullptr ? SymbTable_get_class_layer_names(st, cls) : nullptr;
  if (layers != nullptr) {
    for (const std::string& name : *layers) BaseEnc_commit_layer(be_enc, name.c_str());
  }
  SBmc_Init(env);
  bmc_simulate_set_curr_sim_trace(env, nullptr, -1);
  // Set last, so that the flag stands for a finished initialisation.
  cmp_struct_set_bmc_init(cmps);
}

void Bmc_QuitData() {}

void Bmc_Quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Quitting the BMC package... \n");
  // The machine goes before Be_Quit, since its formulas belong to the BE manager.
  drop_be_fsm(env);
  bmc_simulate_set_curr_sim_trace(env, nullptr, -1);
  Be_Quit();
  Bmc_QuitData();
  SBmc_Quit(env);
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Done \n");
  cmp_struct_unset_bmc_init(cmps);
}

void Bmc_Pkg_build_master_be_fsm(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Building the BMC FSM... \n");
  auto st = MarvoEnv_get_symb_table(env);
  auto be_enc = MarvoEnv_get_be_enc(env);
  // Inlining adds determinisation variables of its own: the BE encoding
  // must know them before the machine is built over them.
  if (SymbTable_get_layer(st, "inlining") != nullptr) {
    for (const char* name : {"determ", "inlining"}) {
      // Setup can run more than once over the same encoding, so a layer already in it is not
      // committed again.
      if (!BaseEnc_layer_occurs(BASE_ENC(be_enc), name)) BaseEnc_commit_layer(BASE_ENC(be_enc), name);
    }
  }
  auto bool_fsm = MarvoEnv_get_bool_fsm(env);
  BeFsm_ptr fsm = BeFsm_create_from_sexp_fsm(be_enc, bool_fsm);
  // The new machine is finished before the old one is destroyed, and the old entry is removed
  // before the new one takes its key.
  drop_be_fsm(env);
  MarvoEnv_set_value(env, ENV_BE_FSM, fsm);
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Done \n");
}

int Bmc_Pkg_bmc_setup(MarvoEnv_ptr env, bool forced) {
  Bmc_Init(env);
  // The machine is built at once unless cone of influence is on and forced is false.
  if (!opt_cone_of_influence(MarvoEnv_get_opts_handler(env)) || forced) {
    Bmc_Pkg_build_master_be_fsm(env);
    auto fsm = MarvoEnv_get_be_fsm(env);
    auto be_enc = MarvoEnv_get_be_enc(env);
    auto bdd_enc = MarvoEnv_get_bdd_enc(env);
    auto mgr = MarvoEnv_get_trace_mgr(env);
    TraceMgr_register_complete_trace_executor(
        mgr, "sat", "SAT complete trace execution",
        COMPLETE_TRACE_EXECUTOR(SATCompleteTraceExecutor_create(fsm, be_enc, bdd_enc)));
    TraceMgr_register_partial_trace_executor(
        mgr, "sat", "SAT partial trace execution (no restart)",
        PARTIAL_TRACE_EXECUTOR(SATPartialTraceExecutor_create(fsm, be_enc, bdd_enc, false)));
    // Differs from "sat" only in the last argument, which turns restart on.
    TraceMgr_register_partial_trace_executor(
        mgr, "sat_r", "SAT partial trace execution (restart)",
        PARTIAL_TRACE_EXECUTOR(SATPartialTraceExecutor_create(fsm, be_enc, bdd_enc, true)));
    cmp_struct_set_bmc_setup(cmps);
  } else {
    // The setup flag stays unset on this path; the readiness check lets it through by its own test
    // of cone of influence.
    Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1,
                "Construction of BE model is delayed due to use of COI\n");
  }
  return 0;
}

int Bmc_check_if_model_was_built(MarvoEnv_ptr env, std::FILE* err, bool forced) {
  if (cmp_struct_get_bmc_setup(cmps)) return 0;
  const bool coi = opt_cone_of_influence(MarvoEnv_get_opts_handler(env));
  // With a delayed build, being initialised is enough, unless the caller forces the need for the
  // full machine.
  if (cmp_struct_get_bmc_init(cmps) && coi && !forced) return 0;
  // An unbuilt boolean model is reported as not ready before any advice on bmc_setup is given. A
  // null err gives the same result 1 without that advice.
  if (Compile_check_if_bool_model_was_built(env, err, forced) != 0 || err == nullptr) return 1;
  std::fprintf(err, "Bmc must be setup before. Use the command \"");
  // Under cone of influence a plain bmc_setup would only delay the build again, so a forced caller
  // is told to use -f.
  std::fprintf(err, forced && coi ? "bmc_setup -f\" as Cone Of Influence is enabled.\n" : "bmc_setup\".\n");
  return 1;
}
