// Library calls of teld run in a forked child: the child's set-up of an
// environment and its machines, over the forked run of child.h.
#include "inproc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceExec.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "safety/core/sa/kesp.h"

namespace hunt {

// The log's path is worked out in the parent, before the child starts; the redirection and the
// body run in the child, so the parent's own output streams stay as they were.
ChildRun run_in_child(Workspace& ws, const std::function<std::string()>& body, double seconds, const std::string& log) {
  const std::string path = ws.path(log);
  return in_child(
      [&] {
        // O_TRUNC starts the log afresh, so two runs given the same log name keep only the later
        // one's output. When the open fails the body still runs, with its output going wherever
        // the parent's went.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
          // Both streams share one open file and so one write position: output and errors follow
          // each other in the log instead of overwriting.
          dup2(fd, STDOUT_FILENO);
          dup2(fd, STDERR_FILENO);
        }
        return body();
      },
      seconds);
}

MarvoEnv_ptr child_environment() {
  MarvoEnv_ptr env = MarvoEnv_create();
  CInit_init(env);
  KESP_init(env);
  unset_batch(static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER)));
  return env;
}

void build_machines(MarvoEnv_ptr env) {
  Enc_init_bool_encoding(env);
  Enc_init_bdd_encoding(env, nullptr);
  BddEnc_ptr enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
  BaseEnc_commit_layer(BASE_ENC(static_cast<BoolEnc_ptr>(MarvoEnv_get_value(env, ENV_BOOL_ENCODER))), "model");
  BaseEnc_commit_layer(BASE_ENC(enc), "model");
  FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY));
  FsmBuilder_ptr builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
  // The scalar machine comes first because the BDD machine is built from it.
  SexpFsm_ptr sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
  BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_MONOLITHIC);
  // setup_sat reads the BDD machine back from this slot, which is why it has to run after this
  // function.
  MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
  MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
}

void setup_sat(MarvoEnv_ptr env) {
  FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY));
  FsmBuilder_ptr builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
  BddEnc_ptr enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
  BddFsm_ptr fsm = static_cast<BddFsm_ptr>(MarvoEnv_get_value(env, ENV_BDD_FSM));
  MarvoEnv_set_value(env, ENV_BOOL_FSM,
                     FsmBuilder_create_boolean_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh), enc, nullptr));
  // cmps belongs to the process, not to env, so these marks outlast any one environment; the fork
  // keeps them from reaching the driver or another case.
  cmp_struct_set_encode_variables(cmps);
  cmp_struct_set_build_bool_model(cmps);
  TracePkg_register_bdd_trace_executors(static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR)), fsm, enc);
  Bmc_Pkg_bmc_setup(env, true);
}

bool protect(MarvoEnv_ptr env, const std::function<void()>& body) {
  // Nothing here undoes what the body had already changed in env when the result is false.
  ErrorMgr_ptr errmgr = static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
  return ErrorMgr_protect(errmgr, body);
}

}  // namespace hunt
