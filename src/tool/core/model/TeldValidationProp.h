// TeldValidationProp: a validation property of a component: a set of
// contract parts and assertions that must be consistent, admit a scenario,
// or entail a formula. Its formulas are resolved by the checks
// (checks/TeldValidationPropResolve.h).
#ifndef TELD_TOOL_CORE_MODEL_TELDVALIDATIONPROP_H
#define TELD_TOOL_CORE_MODEL_TELDVALIDATIONPROP_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"

typedef struct TeldValidationProp_TAG* TeldValidationProp_ptr;

enum ValidationType {
  VALIDATION_CONSISTENCY = 1,
  VALIDATION_POSSIBILITY = 2,
  VALIDATION_ENTAILMENT = 3,
};

// Takes the list of formula ids; assertion is null for a consistency one.
TeldValidationProp_ptr TeldValidationProp_create(MarvoEnv_ptr env, node_ptr prop_id, node_ptr comp_id, Olist_ptr props,
                                                 node_ptr assertion, ValidationType kind);
void TeldValidationProp_destroy(TeldValidationProp_ptr self);
ValidationType TeldValidationProp_get_validation_type(TeldValidationProp_ptr self);
node_ptr TeldValidationProp_get_prop_id(TeldValidationProp_ptr self);
node_ptr TeldValidationProp_get_comp_id(TeldValidationProp_ptr self);
Olist_ptr TeldValidationProp_get_props(TeldValidationProp_ptr self);
node_ptr TeldValidationProp_get_assertion(TeldValidationProp_ptr self);
const char* ValidationType_to_str(ValidationType kind);
// How the stored verdict was checked: the engine (an int of the engine
// table's, -1 before any check) and the bound it was checked within.
struct TeldValidationChecked {
  int engine = -1;
  int bound = 0;
};
TeldValidationChecked TeldValidationProp_get_checked(TeldValidationProp_ptr self);
void TeldValidationProp_set_checked(TeldValidationProp_ptr self, const TeldValidationChecked& checked);
// comp_id.prop_id, top-level.
node_ptr TeldValidationProp_get_global_id(TeldValidationProp_ptr self, MarvoEnv_ptr env);
// "CONSISTENCY NAME c := c1.ASSUMPTION, c2.GUARANTEE;" and a new line.
void TeldValidationProp_print(MarvoEnv_ptr env, TeldValidationProp_ptr self, std::FILE* out);

#endif
