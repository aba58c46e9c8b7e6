// Start-up and shutdown of the pattern package: its walkers registered
// with the environment's masters and taken back.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/prob/patterns/PatternPkg.h"

void PatternPkg_init(MarvoEnv_ptr env) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  const bool ok = ErrorMgr_protect(errmgr, [&] {
    MasterNodeWalker_install(SymbTablePkg_type_checker_master(env), NODE_WALKER(CheckerPatterns_create(env)));
    MasterNodeWalker_install(MasterNodeWalker_of_env(env, ENV_WFF_PRINTER),
                             NODE_WALKER(PatternsPrinterWff_create(env, PATTERNS_PRINTER_WFF_NAME)));
    MasterNodeWalker_install(MasterNodeWalker_of_env(env, ENV_SEXP_PRINTER),
                             NODE_WALKER(PatternsPrinterSexp_create(env, PATTERNS_PRINTER_SEXP_NAME)));
    MasterNodeWalker_install(MasterNodeWalker_of_env(env, ENV_FLATTENER),
                             NODE_WALKER(PatternsFlattener_create(env, PATTERNS_FLATTENER_NAME)));
  });
  if (!ok) {
    // What was registered before the failure goes again; the caller's
    // region (or the end of the program) takes the failure on.
    PatternPkg_quit(env);
    ErrorMgr_marvo_exit(errmgr, 1);
  }
}

void PatternPkg_quit(MarvoEnv_ptr env) {
  MasterNodeWalker_uninstall(SymbTablePkg_type_checker_master(env), PATTERNS_CHECKER_NAME);
  MasterNodeWalker_uninstall(MasterNodeWalker_of_env(env, ENV_WFF_PRINTER), PATTERNS_PRINTER_WFF_NAME);
  MasterNodeWalker_uninstall(MasterNodeWalker_of_env(env, ENV_SEXP_PRINTER), PATTERNS_PRINTER_SEXP_NAME);
  MasterNodeWalker_uninstall(MasterNodeWalker_of_env(env, ENV_FLATTENER), PATTERNS_FLATTENER_NAME);
}
