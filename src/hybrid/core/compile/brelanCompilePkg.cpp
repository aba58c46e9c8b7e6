// Start-up and shutdown of the hybrid compile package: the status, the
// hybrid walkers in the masters, and the compiled model at the end.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/compile/BrelanCompileWalkers.h"
#include "hybrid/core/compile/brelan_compile_utils.h"

namespace {

// Registers the hybrid type checker, flattener and dependency walker with their master walkers at
// start-up, and takes them out again at shutdown together with the package's data in the
// environment. The masters are looked up on each use and may be absent, in which case installation
// discards the new walker. Start-up is all or nothing: a failure removes the walkers and ends the
// program.
MasterNodeWalker_ptr master_at(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}

// This master belongs to the symbol table, so both a missing entry and a null table give null.
MasterNodeWalker_ptr type_checker_master(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) return nullptr;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  return st != nullptr ? MASTER_NODE_WALKER(SymbTable_get_type_checker(st)) : nullptr;
}

// Each walker once, also after a quit and a new init, or a second init.
void install_once(MasterNodeWalker_ptr master, const char* name, NodeWalker_ptr walker) {
  if (master == nullptr) {
    // The walker has already been created by the caller, and with no master to take it, it would
    // leak.
    NodeWalker_destroy(walker);
    return;
  }
  // Removing by name first keeps a second init from leaving two walkers for the same kinds.
  MasterNodeWalker_uninstall(master, name);
  MasterNodeWalker_install(master, walker);
}

void uninstall_walkers(MarvoEnv_ptr env) {
  MasterNodeWalker_uninstall(type_checker_master(env), BRELAN_CHECKER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_FLATTENER), BRELAN_FLATTENER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_DEPENDENCY), BRELAN_DEPENDENCY_NAME);
}

}  // namespace

void BrelanCompile_init(MarvoEnv_ptr env) {
  // A status left by an earlier init is kept, not replaced.
  if (!MarvoEnv_has_value(env, ENV_BRELAN_COMPILE_STRUCT)) {
    MarvoEnv_set_value(env, ENV_BRELAN_COMPILE_STRUCT, BrelanCompileStruct_create());
  }
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  const bool ok = ErrorMgr_protect(errors, [&] {
    install_once(type_checker_master(env), BRELAN_CHECKER_NAME, NODE_WALKER(CheckerBrelan_create(env)));
    install_once(master_at(env, ENV_FLATTENER), BRELAN_FLATTENER_NAME, NODE_WALKER(FlattenerBrelan_create(env)));
    install_once(master_at(env, ENV_DEPENDENCY), BRELAN_DEPENDENCY_NAME, NODE_WALKER(DependencyBrelan_create(env)));
  });
  // The failure may come after one or two walkers are in, so all three names are removed before
  // leaving.
  if (!ok) {
    uninstall_walkers(env);
    ErrorMgr_marvo_exit(errors, 1);
  }
}

void BrelanCompile_quit(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, ENV_BRELAN_MODEL)) {
    auto* net = static_cast<BrelanNetworkAsync_ptr>(MarvoEnv_remove_value(env, ENV_BRELAN_MODEL));
    // The model type picks the matching destructor, so it must be read before its entry is freed
    // below.
    switch (BrelanGetModelType(env)) {
      case BRELAN_MODEL_HYBRID:
        BrelanNetworkHybridAsync_destroy(net);
        break;
      case BRELAN_MODEL_DISCRETE:
        BrelanNetworkDiscAsync_destroy(net);
        break;
      default:
        error_unreachable_code();
    }
  }
  if (MarvoEnv_has_value(env, ENV_BRELAN_MODEL_TYPE)) MMfree(MarvoEnv_remove_value(env, ENV_BRELAN_MODEL_TYPE));
  if (MarvoEnv_has_value(env, ENV_BRELAN_COMPILE_STRUCT)) {
    BrelanCompileStruct_destroy(
        static_cast<BrelanCompileStruct_ptr>(MarvoEnv_remove_value(env, ENV_BRELAN_COMPILE_STRUCT)));
  }
  // The entry is only dropped; the tree itself is not freed here.
  if (MarvoEnv_has_value(env, ENV_BRELAN_PARSE_TREE)) MarvoEnv_remove_value(env, ENV_BRELAN_PARSE_TREE);
  uninstall_walkers(env);
}
