// TeldValidationProp: a validation property of a component: a set of
// contract parts and assertions that must be consistent, admit a scenario,
// or entail a formula.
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
// comp_id.prop_id, top-level.
node_ptr TeldValidationProp_get_global_id(TeldValidationProp_ptr self, MarvoEnv_ptr env);
// "CONSISTENCY NAME c := c1.ASSUMPTION, c2.GUARANTEE;" and a new line.
void TeldValidationProp_print(MarvoEnv_ptr env, TeldValidationProp_ptr self, std::FILE* out);
// Whether the tool's property view holds a property named by the global id
// whose verdict was reached over the whole architecture.
bool TeldValidationProp_is_arch_context_property(MarvoEnv_ptr env, TeldValidationProp_ptr self);

// The resolving operations work on the command state's specification and
// the declaring component in it; a formula id of a sub-component of an
// asynchronous component is read at the steps where that instance moves.
// A new list of CONS(formula id, resolved formula), in id order.
Olist_ptr TeldValidationProp_get_resolved_fid(MarvoEnv_ptr env, TeldValidationProp_ptr self);
// A new list of the resolved formulas.
Olist_ptr TeldValidationProp_get_props_resolved(MarvoEnv_ptr env, TeldValidationProp_ptr self);
// A new set of new LTL properties (Prop_ptr), one per resolved formula.
Set_t TeldValidationProp_get_props_as_prop(MarvoEnv_ptr env, TeldValidationProp_ptr self);
node_ptr TeldValidationProp_get_assertion_resolved(MarvoEnv_ptr env, TeldValidationProp_ptr self);
// A new LTL property; null without an assertion.
Prop_ptr TeldValidationProp_get_assertion_prop(MarvoEnv_ptr env, TeldValidationProp_ptr self);
// Whether a resolved formula names a symbol below a sub-component.
bool TeldValidationProp_prop_requires_check_whole_arch(MarvoEnv_ptr env, TeldValidationProp_ptr self);
// The one formula of the whole question as a new LTL property: the
// conjunction of the resolved formulas for a consistency, with the
// scenario for a possibility, implying the assertion for an entailment.
Prop_ptr TeldValidationProp_resolve_formula(MarvoEnv_ptr env, TeldValidationProp_ptr self);

// One place where a property is checked over the whole architecture: its
// formulas and its assertion (null for a consistency) as LTL properties
// there, and the instance context.
struct TeldValidationArchEntry {
  Set_t props;  // of Prop_ptr
  Prop_ptr assertion;
  node_ptr context;
};
// A new list of new entries (TeldValidationArchEntry_destroy each), one per
// instance of the declaring type below the system's module instance, in
// context order; st flattens the formulas.
Olist_ptr TeldValidationProp_get_formulas_arch_ctx(MarvoEnv_ptr env, TeldValidationProp_ptr self, SymbTable_ptr st);
// Destroys the properties too.
void TeldValidationArchEntry_destroy(TeldValidationArchEntry* entry);

#endif
