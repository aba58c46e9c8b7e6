// The record of Hreltl, and helpers the package's files share.
#ifndef TELD_HYBRID_CORE_HRELTL_HRELTL_PRIVATE_H
#define TELD_HYBRID_CORE_HRELTL_HRELTL_PRIVATE_H

#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/hrc/HrcNode_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/hreltl/Hreltl.h"

struct Hreltl_TAG {
  HrcNode_TAG parent;
  Olist_ptr properties;  // BRELAN_HRELTLSPEC nodes (shared)
  int fragment;
};

// The variables of expr (names, bits and, when asked, array elements)
// added to set.
Set_t hreltl_collect_vars_rec(node_ptr expr, Set_t set, bool array_elements);
// expr printed on one line without double quotes: the text of the names
// made after expressions.
std::string hreltl_name_text(MarvoEnv_ptr env, node_ptr expr);

// The six relations (=, !=, <, >, <=, >=).
inline bool hreltl_is_relation_kind(int kind) {
  return kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE || kind == GE;
}
// Integer, fraction, real and exponent numbers.
inline bool hreltl_is_number_kind(int kind) {
  return kind == NUMBER || kind == NUMBER_FRAC || kind == NUMBER_REAL || kind == NUMBER_EXP;
}

// Declares the symbols of node in layer of env's table (those declared
// already are skipped) and gives node that table.
void hreltl_populate_layer(MarvoEnv_ptr env, HrcNode_ptr node, SymbLayer_ptr layer);

inline ErrorMgr_ptr hreltl_errmgr(MarvoEnv_ptr env) { return MarvoEnv_get_error_mgr(env); }

#endif
