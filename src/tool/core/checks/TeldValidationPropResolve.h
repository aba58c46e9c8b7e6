// The formulas of validation properties resolved in the command state's
// specification: formula ids and named assertions replaced by the formulas
// they name, read where the declaring component's instances move, and the
// places of the whole architecture where a property is checked.
#ifndef TELD_TOOL_CORE_CHECKS_TELDVALIDATIONPROPRESOLVE_H
#define TELD_TOOL_CORE_CHECKS_TELDVALIDATIONPROPRESOLVE_H

#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "tool/core/model/TeldValidationProp.h"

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
// The formulas as written that the property reads: those its ids name (the
// assumption and the guarantee for a normalised guarantee) and its
// assertion.
std::vector<node_ptr> TeldValidationProp_get_sources(MarvoEnv_ptr env, TeldValidationProp_ptr self);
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
  std::vector<node_ptr> ids;  // the id (as written) of each of props, in their order
};
// A new list of new entries (TeldValidationArchEntry_destroy each), one per
// instance of the declaring type below the system's module instance, in
// context order; st flattens the formulas.
Olist_ptr TeldValidationProp_get_formulas_arch_ctx(MarvoEnv_ptr env, TeldValidationProp_ptr self, SymbTable_ptr st);
// Destroys the properties too.
void TeldValidationArchEntry_destroy(TeldValidationArchEntry* entry);

#endif
