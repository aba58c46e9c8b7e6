// Registration of the contract walkers with the environment's masters.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "tool/core/walkers/TeldWalkers.h"

namespace {

// Attaches a set of node walkers to the masters an environment holds and detaches them again. Each
// call looks the masters up afresh, and a missing one is passed on as null. Attaching hands over
// newly created walkers, while detaching goes by name, so the name constants have to match the
// names the walkers were created with.
MasterNodeWalker_ptr teld_master_at(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}

// This master has no key of its own: it is reached through the symbol table, and the result is
// null as long as the environment has none.
MasterNodeWalker_ptr teld_type_checker_master(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) return nullptr;
  auto* st = MarvoEnv_get_symb_table(env);
  return st != nullptr ? MASTER_NODE_WALKER(SymbTable_get_type_checker(st)) : nullptr;
}

}  // namespace

void TeldWalkers_register(MarvoEnv_ptr env) {
  MasterNodeWalker_install(teld_master_at(env, ENV_NORMALIZER),
                           NODE_WALKER(NormalizerTeld_create(env, TELD_NORMALIZER_NAME)));
  MasterNodeWalker_install(teld_master_at(env, ENV_WFF_PRINTER), NODE_WALKER(PrinterTeld_create(env)));
  MasterNodeWalker_install(teld_master_at(env, ENV_FLATTENER), NODE_WALKER(FlattenerTeld_create(env)));
  MasterNodeWalker_install(teld_type_checker_master(env), NODE_WALKER(CheckerTeld_create(env)));
  PrinterTeldFormula_register(env);
}

void TeldWalkers_unregister(MarvoEnv_ptr env) {
  PrinterTeldFormula_unregister(env);
  MasterNodeWalker_uninstall(teld_master_at(env, ENV_NORMALIZER), TELD_NORMALIZER_NAME);
  MasterNodeWalker_uninstall(teld_master_at(env, ENV_WFF_PRINTER), TELD_PRINTER_NAME);
  MasterNodeWalker_uninstall(teld_master_at(env, ENV_FLATTENER), TELD_FLATTENER_NAME);
  MasterNodeWalker_uninstall(teld_type_checker_master(env), TELD_CHECKER_NAME);
}
