// Start-up and shutdown of the epistemic LTL package: its walkers
// registered with the environment's masters and taken back.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/kltl/Kltl.h"

namespace {

MasterNodeWalker_ptr master_at(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}

MasterNodeWalker_ptr type_checker_master(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) return nullptr;
  auto* st = MarvoEnv_get_symb_table(env);
  return st != nullptr ? MASTER_NODE_WALKER(SymbTable_get_type_checker(st)) : nullptr;
}

void log(MarvoEnv_ptr env, const char* text) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, text);
}

}  // namespace

void Kltl_init(MarvoEnv_ptr env) {
  log(env, "Initializing the kltl package... \n");
  MasterNodeWalker_install(master_at(env, ENV_WFF_PRINTER),
                           NODE_WALKER(PrinterKltl_create_wff(env, KLTL_PRINTER_NAME)));
  MasterNodeWalker_install(master_at(env, ENV_SEXP_PRINTER),
                           NODE_WALKER(PrinterKltl_create_sexp(env, KLTL_PRINTER_NAME)));
  MasterNodeWalker_install(master_at(env, ENV_FLATTENER), NODE_WALKER(FlattenerKltl_create(env, KLTL_FLATTENER_NAME)));
  MasterNodeWalker_install(type_checker_master(env), NODE_WALKER(CheckerKltl_create(env, KLTL_CHECKER_NAME)));
}

void Kltl_quit(MarvoEnv_ptr env) {
  log(env, "Quitting the kltl addon... \n");
  MasterNodeWalker_uninstall(master_at(env, ENV_FLATTENER), KLTL_FLATTENER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_WFF_PRINTER), KLTL_PRINTER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_SEXP_PRINTER), KLTL_PRINTER_NAME);
  MasterNodeWalker_uninstall(type_checker_master(env), KLTL_CHECKER_NAME);
}

void Kltl_reset(MarvoEnv_ptr env) {
  Kltl_quit(env);
  Kltl_init(env);
}
