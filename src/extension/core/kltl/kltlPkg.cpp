// Start-up and shutdown of the epistemic LTL package: its walkers
// registered with the environment's masters and taken back.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/kltl/Kltl.h"

namespace {

// Messages of the package go out at verbosity level 1.
void log(MarvoEnv_ptr env, const char* text) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, text);
}

}  // namespace

void Kltl_init(MarvoEnv_ptr env) {
  log(env, "Initializing the kltl package... \n");
  // Each walker is created and handed straight to its master; nothing here keeps a pointer, so
  // Kltl_quit can find it again only by the name given at creation.
  MasterNodeWalker_install(MasterNodeWalker_of_env(env, ENV_WFF_PRINTER),
                           NODE_WALKER(PrinterKltl_create_wff(env, KLTL_PRINTER_NAME)));
  // The two printers share one name, which works because they sit in different masters.
  MasterNodeWalker_install(MasterNodeWalker_of_env(env, ENV_SEXP_PRINTER),
                           NODE_WALKER(PrinterKltl_create_sexp(env, KLTL_PRINTER_NAME)));
  MasterNodeWalker_install(MasterNodeWalker_of_env(env, ENV_FLATTENER),
                           NODE_WALKER(FlattenerKltl_create(env, KLTL_FLATTENER_NAME)));
  MasterNodeWalker_install(SymbTablePkg_type_checker_master(env),
                           NODE_WALKER(CheckerKltl_create(env, KLTL_CHECKER_NAME)));
}

// Removal is by name and must mirror Kltl_init: a walker added there needs its line here, or
// Kltl_reset would install a second one beside it.
void Kltl_quit(MarvoEnv_ptr env) {
  log(env, "Quitting the kltl addon... \n");
  MasterNodeWalker_uninstall(MasterNodeWalker_of_env(env, ENV_FLATTENER), KLTL_FLATTENER_NAME);
  MasterNodeWalker_uninstall(MasterNodeWalker_of_env(env, ENV_WFF_PRINTER), KLTL_PRINTER_NAME);
  MasterNodeWalker_uninstall(MasterNodeWalker_of_env(env, ENV_SEXP_PRINTER), KLTL_PRINTER_NAME);
  MasterNodeWalker_uninstall(SymbTablePkg_type_checker_master(env), KLTL_CHECKER_NAME);
}

void Kltl_reset(MarvoEnv_ptr env) {
  // The old walkers must leave first, since Kltl_init creates and installs new ones without
  // looking for existing ones.
  Kltl_quit(env);
  Kltl_init(env);
}
