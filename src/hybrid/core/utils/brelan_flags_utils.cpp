// Declaring fresh boolean flags for the hybrid layer's translations.
#include "hybrid/core/utils/brelan_flags_utils.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

// Checks kind, finds an unused name, then declares it in the layer. The order matters: a wrong
// kind is reported before any symbol is made, so the layer gains nothing from a failed call.
node_ptr brelan_flags_utils_declare_flag_with_name(SymbTable_ptr table, SymbLayer_ptr layer, const char* base_name,
                                                   int kind) {
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  const char* as_what = nullptr;
  switch (kind) {
    case VAR:
      as_what = " as state variable\n";
      break;
    case FROZENVAR:
      as_what = " as frozen variable\n";
      break;
    case IVAR:
      as_what = " as input variable variable\n";
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env),
                              "brelan_flags_utils_declare_flag_with_name: %d is not a correct variable type (i.e. "
                              "VAR, FROZEN_VAR or IVAR\n.",
                              kind);
  }
  // The layer list ends with a null pointer, which marks its end for the fresh name search.
  SymbLayer_ptr layers[] = {layer, nullptr};
  node_ptr flag = brelan_utils_get_fresh_symbol_layers(table, layers, Nil, base_name);
  SymbType_ptr type = SymbTablePkg_boolean_type(env);
  if (kind == VAR) {
    SymbLayer_declare_state_var(layer, flag, type);
  } else if (kind == FROZENVAR) {
    // The last branch needs no test of its own, since the switch above lets only VAR, FROZENVAR
    // and IVAR through.
    SymbLayer_declare_frozen_var(layer, flag, type);
  } else {
    SymbLayer_declare_input_var(layer, flag, type);
  }
  Logger_vnlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), OptsHandler_get_instance(env), 2,
               "brelan_flags_utils: Declared new flag: %N%s", flag, as_what);
  return flag;
}

// Flags are declared in conjunct order. For a & b & a with fresh names f, f1 and f2, all three are
// declared in the layer, but map ends with a -> f2 and b -> f1.
void brelan_flags_utils_declare_flag_for_conjunction(SymbTable_ptr table, SymbLayer_ptr layer, node_ptr expr,
                                                     hash_ptr map, const char* base_name, int kind) {
  BrelanExprIter_ptr iter = BrelanExprIter_create(expr);
  for (; !BrelanExprIter_is_empty(iter); BrelanExprIter_next(iter)) {
    node_ptr flag = brelan_flags_utils_declare_flag_with_name(table, layer, base_name, kind);
    insert_assoc(map, BrelanExprIter_get_expr(iter), flag);
  }
  BrelanExprIter_destroy(iter);
}

// The three expressions share one map, so a conjunct found in both init and invar ends up mapped
// to the flag declared for invar. A null expression adds no flag.
void brelan_flags_utils_declare_flag_for_fsm(SymbTable_ptr table, SymbLayer_ptr layer, SexpFsm_ptr fsm, hash_ptr map,
                                             const char* base_name, int kind) {
  for (node_ptr e : {SexpFsm_get_init(fsm), SexpFsm_get_trans(fsm), SexpFsm_get_invar(fsm)}) {
    brelan_flags_utils_declare_flag_for_conjunction(table, layer, e, map, base_name, kind);
  }
}
