// Reading the solver's answers back into the core's objects: the value of a
// variable at a step, counterexample traces from a model (inputs of step t
// shown in step t + 1, uninterpreted-function values kept as rigid values),
// conjunctions of assignments, and all-SMT over important atoms as a
// callback per model, one expression or one BDD.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_MODELS_ZOLTRIXMODELS_H
#define TELD_EXTENSION_CORE_ZOLTRIX_MODELS_ZOLTRIXMODELS_H

#include "checker/core/dd/dd.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// Called once per all-SMT model with its literals (a list the caller does
// not keep); 0 stops the enumeration.
typedef int (*Zolt_all_sat_callback)(NodeList_ptr model, void* user_data);

// The model value of var as a constant of the model language, given the
// solver's value term (a null term: the type's default; null for arrays).
node_ptr zolt_model_extract_var_assign(ZoltEnc_ptr enc, node_ptr var, zolt_term value);

// Fills steps 0 to k of an empty trace from the current model; null (the
// trace destroyed) when the solver cannot give one. With block, every value
// recorded is excluded from later checks.
Trace_ptr Zolt_fill_trace_from_zolt_model_extended(ZoltEnc_ptr enc, int k, Trace_ptr trace, bool block);
Trace_ptr Zolt_fill_trace_from_zolt_model(ZoltEnc_ptr enc, int k, Trace_ptr trace);
Trace_ptr Zolt_create_trace_from_zolt_model(ZoltEnc_ptr enc, NodeList_ptr symbols, TraceType type,
                                            const char* description, int k);
// Every value the solver's model gives an uninterpreted-function
// application, stored as a rigid-function value of the trace.
void Zolt_models_put_rigid_functions(ZoltEnc_ptr enc, Trace_ptr trace);
// The counterexample over the state and frozen variables of the committed
// layers, registered with the trace manager and printed with its default
// plugin.
Trace_ptr Zolt_models_create_and_print_trace(ZoltEnc_ptr enc, int k);

// The value of var (or of NEXT(var), read one step later) at step t.
node_ptr Zolt_get_timed_var_value(ZoltEnc_ptr enc, node_ptr var, int t);
// The conjunction of var = value over the list (NEXT(v) read at step 1).
node_ptr _Zolt_get_assign(ZoltEnc_ptr enc, NodeList_ptr vars);

// All-SMT over a set of boolean expressions: the number of models, -1 on a
// solver error, -2 when the enumeration was cut short or had no atoms. A
// fatal report of the callback ends the enumeration and is raised again
// once the solver is out of it.
int Zolt_timed_all_sat(ZoltEnc_ptr enc, Set_t exprs, Zolt_all_sat_callback callback, void* user_data);
int Zolt_untimed_all_sat(ZoltEnc_ptr enc, Set_t exprs, Zolt_all_sat_callback callback, void* user_data);

// The boolean constants of the encodable variables at steps 0 to T: a new
// array (delete[]) and its length; null and 0 for none. Constants not
// declared yet, and variables that are no atoms (words, numbers, arrays),
// are left out.
void Zolt_get_important_vars(ZoltEnc_ptr enc, NodeList_ptr vars, int T, zolt_term** terms, int* count);
// The same for a list of variables, NEXT(v) and ATTIME(v, t); the encoder
// is extended to the steps named.
void Zolt_get_important_vars_timed_list(ZoltEnc_ptr enc, NodeList_ptr list, zolt_term** terms, int* count);

// The disjunction of all models over the variables at steps 0 to T (-1: the
// encoder's maximum time).
node_ptr Zolt_get_all_models_as_expr(ZoltEnc_ptr enc, NodeList_ptr vars, int T);
// The same as a referenced BDD of the BDD encoding (step 1 as next); the
// first prints it. The true BDD when there is no atom; an enumeration the
// solver cut short is a fatal report.
bdd_handle Zolt_get_all_models_as_bdd(ZoltEnc_ptr enc, NodeList_ptr vars, int T);
bdd_handle Zolt_get_all_models_as_bdd_timed_var_list(ZoltEnc_ptr enc, NodeList_ptr list);

#endif
