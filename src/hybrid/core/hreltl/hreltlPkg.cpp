// Start-up and shutdown of the HRELTL package (its walkers registered with
// the environment's masters), the commits of HRELTL layers to the
// encodings, and the declaration of a hierarchy's symbols in a layer.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "hybrid/core/hreltl/Hreltl_private.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"
#include "kit/Owned.h"

namespace {

// The printer that the node package installs for these kinds until this
// package brings the real one.
constexpr const char* kLeastPrinterName = "HRELTL Least Printer";

MasterNodeWalker_ptr master_at(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}

MasterNodeWalker_ptr type_checker_master(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_SYMB_TABLE)) return nullptr;
  auto* st = MarvoEnv_get_symb_table(env);
  return st != nullptr ? MASTER_NODE_WALKER(SymbTable_get_type_checker(st)) : nullptr;
}

void commit_to(MarvoEnv_ptr env, const char* key, const char* layer) {
  if (MarvoEnv_has_value(env, key)) BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, key)), layer);
}

// A layer the encoding does not hold is left alone: a tear-down may come
// before the commit.
void remove_from(MarvoEnv_ptr env, const char* key, const char* layer) {
  if (!MarvoEnv_has_value(env, key)) return;
  BaseEnc_ptr enc = BASE_ENC(MarvoEnv_get_value(env, key));
  if (BaseEnc_layer_occurs(enc, layer)) BaseEnc_remove_layer(enc, layer);
}

}  // namespace

void Hreltl_Init(MarvoEnv_ptr env) {
  ErrorMgr_ptr errmgr = hreltl_errmgr(env);
  const bool ok = ErrorMgr_protect(errmgr, [&] {
    Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Initializing the Hreltl package... \n");
    MasterNodeWalker_install(master_at(env, ENV_NORMALIZER),
                             NODE_WALKER(NormalizerHreltl_create(env, HRELTL_NORMALIZER_NAME)));
    MasterNodeWalker_ptr printers = master_at(env, ENV_WFF_PRINTER);
    MasterNodeWalker_uninstall(printers, kLeastPrinterName);
    MasterNodeWalker_install(printers, NODE_WALKER(PrinterHreltl_create(env, HRELTL_PRINTER_NAME)));
    MasterNodeWalker_install(master_at(env, ENV_FLATTENER), NODE_WALKER(FlattenerHreltl_create(env)));
    MasterNodeWalker_install(master_at(env, ENV_DEPENDENCY), NODE_WALKER(BrelanHreltlDep_create(env)));
    MasterNodeWalker_install(master_at(env, ENV_SEXP_PRINTER), NODE_WALKER(BrelanHreltlSexpPrinter_create(env)));
    MasterNodeWalker_install(type_checker_master(env), NODE_WALKER(CheckerBrelanHreltl_create(env)));
  });
  if (!ok) {
    // What was registered before the failure goes again.
    Hreltl_Quit(env);
    ErrorMgr_marvo_exit(errmgr, 1);
  }
}

void Hreltl_Quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Quitting the Hreltl package... \n");
  MasterNodeWalker_uninstall(master_at(env, ENV_NORMALIZER), HRELTL_NORMALIZER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_WFF_PRINTER), HRELTL_PRINTER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_FLATTENER), HRELTL_FLATTENER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_DEPENDENCY), HRELTL_DEPENDENCY_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_SEXP_PRINTER), HRELTL_SEXP_PRINTER_NAME);
  MasterNodeWalker_uninstall(type_checker_master(env), HRELTL_CHECKER_NAME);
}

void hreltl_commit_layer(MarvoEnv_ptr env, SymbLayer_ptr layer) {
  hreltl_commit_layer_named(env, SymbLayer_get_name(layer));
}

// The SMT encoder ("+<_zolt_enc") follows the boolean and BDD encodings
// when the environment has one.
void hreltl_commit_layer_named(MarvoEnv_ptr env, const char* name) {
  commit_to(env, ENV_BOOL_ENCODER, name);
  commit_to(env, ENV_BDD_ENCODER, name);
  commit_to(env, ENV_ZOLT_ENCODER, name);
}

void hreltl_remove_layer(MarvoEnv_ptr env, SymbLayer_ptr layer) {
  const char* name = SymbLayer_get_name(layer);
  remove_from(env, ENV_ZOLT_ENCODER, name);
  remove_from(env, ENV_BDD_ENCODER, name);
  remove_from(env, ENV_BOOL_ENCODER, name);
}

void hreltl_populate_layer(MarvoEnv_ptr env, HrcNode_ptr node, SymbLayer_ptr layer) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  HrcNode_set_symbol_table(node, st);
  teld::Owned<HrcFlattener_destroy> flattener(HrcFlattener_create(env, node, st, layer));
  HrcFlattener_allow_symb_table_update(flattener.get());
  HrcFlattener_populate_symbol_table(flattener.get());
}
