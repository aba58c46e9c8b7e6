// The properties a specification adds to the tool's property view (contract
// parts, assertions, validation properties, formulas checked on traces), how
// a check's verdict reaches them, and which component and kind of check
// produced each trace.
#ifndef TELD_TOOL_CORE_RESULTS_TELDSPECPROP_H
#define TELD_TOOL_CORE_RESULTS_TELDSPECPROP_H

#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/model/TeldSpec.h"

// Kinds of check a trace comes from.
enum TeldTraceCheck {
  TELD_TRACE_CHECK_VALIDATION = 1,
  TELD_TRACE_CHECK_REFINEMENT = 2,
  TELD_TRACE_CHECK_IMPLEMENTATION = 3,
  TELD_TRACE_CHECK_CONSISTENCY = 4,
};

// comp.c.ASSUMPTION (or GUARANTEE) and comp.name, top-level.
node_ptr TeldSpec_construct_contract_name_prop(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr c,
                                               bool is_assumption);
node_ptr TeldSpec_construct_ltlspec_name_prop(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr assertion);

// Each adds LTL properties to the view of the environment, recorded in spec
// so that they go with it; the index of the (last) property added.
int TeldSpec_add_contract_property(TeldSpec_ptr spec, TeldContract_ptr c, TeldComponent_ptr comp);
// assertion is ASSERTION(CONS(name, formula)).
int TeldSpec_add_ltlspec_property(TeldSpec_ptr spec, node_ptr assertion, TeldComponent_ptr comp);
int TeldSpec_add_validation_property(TeldSpec_ptr spec, TeldValidationProp_ptr vp, node_ptr f, TeldComponent_ptr comp,
                                     TeldPropCategory category);
// -1 (nothing added) when text does not compile as an LTL formula in comp's
// symbol table (the system's for null).
int TeldSpec_add_trace_property(TeldSpec_ptr spec, const char* text, TeldComponent_ptr comp);
// Sets the verdict of the property named name; trace -1 for none.
void TeldSpec_update_property(TeldSpec_ptr spec, node_ptr name, TeldPropStatus status, int trace, bool arch_context);
// Every contract, assertion and validation property of every component.
void TeldSpec_add_properties(TeldSpec_ptr spec);

void TeldSpec_add_rel_trace_comp(TeldSpec_ptr spec, int trace, TeldComponent_ptr comp, TeldTraceCheck category);
TeldComponent_ptr TeldSpec_get_comp_info_from_trace(TeldSpec_ptr spec, int trace);
// 0 when the trace has no record.
int TeldSpec_get_categ_check_from_trace(TeldSpec_ptr spec, int trace);
// "Unknown check" for a trace without a record (another command's trace).
const char* TeldSpec_get_categ_from_trace_as_string(TeldSpec_ptr spec, int trace);
bool TeldSpec_is_interface_context(TeldSpec_ptr spec, int trace);

// Validation properties across components.
bool TeldSpec_contain_validation_props(TeldSpec_ptr spec);
// A new list of the components, in file order, declaring a validation
// property named name.
Olist_ptr TeldSpec_get_comps_validation_prop(TeldSpec_ptr spec, const char* name);
TeldValidationProp_ptr TeldSpec_get_first_validation_prop(TeldSpec_ptr spec, const char* name);

// A new hybrid requirements problem over comp's interface symbols (and its
// sub-components', in their instances, with the connected targets left
// out) whose property is f.
Hreltl_ptr TeldSpec_build_hybrid_reltl(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f, bool with_subcomponents);
// Adds comp's interface symbols to h in context (Nil for none); TRUE.
node_ptr TeldComponent_add_symbols_to_hreltl(TeldComponent_ptr comp, Hreltl_ptr h, node_ptr context);
// Every variable named by a connection target of comp leaves h.
void TeldComponent_remove_connected_vars_from_hreltl(TeldComponent_ptr comp, Hreltl_ptr h);
// Every variable, define and function of comp's whole symbol table.
void TeldSpec_add_symbols_to_hreltl_rec(TeldSpec_ptr spec, TeldComponent_ptr comp, Hreltl_ptr h);

// Whether the tool's property view holds a property named by the global id
// whose verdict was reached over the whole architecture.
bool TeldValidationProp_is_arch_context_property(MarvoEnv_ptr env, TeldValidationProp_ptr self);

#endif
