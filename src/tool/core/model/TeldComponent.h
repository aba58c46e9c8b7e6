// TeldComponent: one component type of a contract specification: its
// interface (ports, parameters, operations, defines), contracts and named
// assertions, its refinement (sub-component instances, connections,
// contract refinements, constraint, behaviour) and a symbol table of its
// own in five layers, where every declared name is resolved.
#ifndef TELD_TOOL_CORE_MODEL_TELDCOMPONENT_H
#define TELD_TOOL_CORE_MODEL_TELDCOMPONENT_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldOperation.h"
#include "tool/core/model/TeldValidationProp.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"

typedef struct TeldComponent_TAG* TeldComponent_ptr;
typedef struct TeldSpec_TAG* TeldSpec_ptr;
#define TELD_COMPONENT_PTR(x) (reinterpret_cast<TeldComponent_ptr>(x))

#define TELD_INTERFACE_LAYER "__teld_component_interface_layer__"
#define TELD_REFINEMENT_LAYER "__teld_component_refinement_layer__"
#define TELD_SUB_COMPONENTS_LAYER "__teld_sub_components_layer__"
#define TELD_SUB_SUB_COMPONENTS_LAYER "__teld_sub_sub_components_layer__"
#define TELD_INTERNAL_LAYER "__teld_component_internal_layer__"
#define TELD_MODEL_CLASS "Model Class"

// Direction codes of component symbols; parameters count as inputs.
enum {
  TELD_DIRECTION_INPUT = 2,
  TELD_DIRECTION_OUTPUT = 3,
  TELD_DIRECTION_INTERNAL = 4,
};

// ---- Life cycle and record access -----------------------------------------------
TeldComponent_ptr TeldComponent_create(MarvoEnv_ptr env);
void TeldComponent_destroy(TeldComponent_ptr self);
// Deep: contracts, operations, refinement sets, the symbol table and the
// behaviours are copied; lists and maps of nodes share their nodes.
TeldComponent_ptr TeldComponent_copy(TeldComponent_ptr self);
void TeldComponent_normalize(TeldComponent_ptr self);
MarvoEnv_ptr TeldComponent_get_environment(TeldComponent_ptr self);

void TeldComponent_set_name(TeldComponent_ptr self, node_ptr name);
node_ptr TeldComponent_get_name(TeldComponent_ptr self);
// A new string (MMfree).
char* TeldComponent_get_name_as_string(TeldComponent_ptr self);
// The name of the component this one was copied from; null for a compiled one.
node_ptr TeldComponent_get_original_name(TeldComponent_ptr self);
// The line of the component's declaration in its specification (0 for one
// the tool built).
void TeldComponent_set_line(TeldComponent_ptr self, int line);
int TeldComponent_get_line(TeldComponent_ptr self);

Olist_ptr TeldComponent_get_var_list(TeldComponent_ptr self);
Olist_ptr TeldComponent_get_frozenvar_list(TeldComponent_ptr self);
Olist_ptr TeldComponent_get_timer_list(TeldComponent_ptr self);
Olist_ptr TeldComponent_get_delay_list(TeldComponent_ptr self);
Olist_ptr TeldComponent_get_operation_list(TeldComponent_ptr self);
hash_ptr TeldComponent_get_operation_assoc(TeldComponent_ptr self);
Set_t TeldComponent_get_sub_operations(TeldComponent_ptr self);
Olist_ptr TeldComponent_get_sub_list(TeldComponent_ptr self);
hash_ptr TeldComponent_get_sub_type(TeldComponent_ptr self);
Olist_ptr TeldComponent_get_connection_list(TeldComponent_ptr self);
hash_ptr TeldComponent_get_connection_assoc(TeldComponent_ptr self);
hash_ptr TeldComponent_get_port_direction_hash(TeldComponent_ptr self);
hash_ptr TeldComponent_get_simple_symb_table(TeldComponent_ptr self);
SymbTable_ptr TeldComponent_get_symb_table(TeldComponent_ptr self);
node_ptr TeldComponent_get_stutter_var(TeldComponent_ptr self);
node_ptr TeldComponent_get_state_var(TeldComponent_ptr self);
node_ptr TeldComponent_get_end_var(TeldComponent_ptr self);
Olist_ptr TeldComponent_get_contract_list(TeldComponent_ptr self);
hash_ptr TeldComponent_get_contract_assoc(TeldComponent_ptr self);
hash_ptr TeldComponent_get_refinement_assoc(TeldComponent_ptr self);
hash_ptr TeldComponent_get_validation_prop_assoc(TeldComponent_ptr self);
hash_ptr TeldComponent_get_arch_param_assoc(TeldComponent_ptr self);
Olist_ptr TeldComponent_get_interface_assertion_list(TeldComponent_ptr self);
hash_ptr TeldComponent_get_interface_assertion_assoc(TeldComponent_ptr self);
Olist_ptr TeldComponent_get_refinement_assertion_list(TeldComponent_ptr self);
hash_ptr TeldComponent_get_refinement_assertion_assoc(TeldComponent_ptr self);
node_ptr TeldComponent_get_constraint(TeldComponent_ptr self);
void TeldComponent_set_constraint(TeldComponent_ptr self, node_ptr constraint);
HrcNode_ptr TeldComponent_get_behaviour(TeldComponent_ptr self);
// Name atom of an LTL property to the hierarchy node of its tableau; null
// until the first tableau is made. The component owns the nodes.
hash_ptr TeldComponent_get_tableau_behaviours(TeldComponent_ptr self);

// List setters destroy the old list (not its entries).
void TeldComponent_set_var_list(TeldComponent_ptr self, Olist_ptr list);
void TeldComponent_set_frozenvar_list(TeldComponent_ptr self, Olist_ptr list);
void TeldComponent_set_sub_list(TeldComponent_ptr self, Olist_ptr list);
void TeldComponent_set_operation_list(TeldComponent_ptr self, Olist_ptr list);
void TeldComponent_set_connection_list(TeldComponent_ptr self, Olist_ptr list);
// Free the old map first.
void TeldComponent_set_simple_symb_table(TeldComponent_ptr self, hash_ptr map);
void TeldComponent_set_operation_assoc(TeldComponent_ptr self, hash_ptr map);
// Frees the old map when given a map; given null, only detaches it.
void TeldComponent_set_sub_type(TeldComponent_ptr self, hash_ptr map);
// Only store.
void TeldComponent_set_port_direction_hash(TeldComponent_ptr self, hash_ptr map);
void TeldComponent_set_connection_assoc(TeldComponent_ptr self, hash_ptr map);
void TeldComponent_set_state_var(TeldComponent_ptr self, node_ptr var);
void TeldComponent_set_end_var(TeldComponent_ptr self, node_ptr var);
// Destroys the old symbol table first.
void TeldComponent_set_symb_table(TeldComponent_ptr self, SymbTable_ptr table);

bool TeldComponent_is_there_der(TeldComponent_ptr self);
void TeldComponent_set_is_there_der(TeldComponent_ptr self);
void TeldComponent_unset_is_there_der(TeldComponent_ptr self);
bool TeldComponent_is_there_event_clock_op(TeldComponent_ptr self);
void TeldComponent_set_is_there_event_clock_op(TeldComponent_ptr self);
void TeldComponent_unset_is_there_event_clock_op(TeldComponent_ptr self);
bool TeldComponent_is_there_at_op(TeldComponent_ptr self);
void TeldComponent_set_is_there_at_op(TeldComponent_ptr self);
void TeldComponent_unset_is_there_at_op(TeldComponent_ptr self);
bool TeldComponent_is_async(TeldComponent_ptr self);
void TeldComponent_set_async(TeldComponent_ptr self);
// Large array ports declared from now on are folded (see
// Compile_DeclareVariableFolded): for a syntax check, never for an engine.
void TeldComponent_set_fold_arrays(TeldComponent_ptr self);
void TeldComponent_unset_async(TeldComponent_ptr self);

// ---- Contracts, assertions and validation properties ---------------------------
// Normalises the contract's id, appends the contract and maps the id to it;
// the component owns it.
void TeldComponent_add_contract(TeldComponent_ptr self, TeldContract_ptr contract);
// id as given (the caller normalises it); null when absent.
TeldContract_ptr TeldComponent_get_contract(TeldComponent_ptr self, node_ptr id);
// Replaces the map, freeing the old one (not its contracts) when given a
// map; given null, only detaches it.
void TeldComponent_set_contract_assoc(TeldComponent_ptr self, hash_ptr map);
// Empties the list, destroys every contract of the map and releases every
// set of the refinement map; the maps stay, empty.
void TeldComponent_clear_contracts(TeldComponent_ptr self);
// assertion is ASSERTION(CONS(name, formula)).
void TeldComponent_add_ltlspec(TeldComponent_ptr self, node_ptr assertion, bool in_refinement);
// The formula of the named assertion, from the interface map and, unless
// interface_only, then the refinement map; null when absent.
node_ptr TeldComponent_get_assertion(TeldComponent_ptr self, node_ptr name, bool interface_only);
void TeldComponent_set_assertion(TeldComponent_ptr self, node_ptr name, node_ptr assertion, bool interface);
Olist_ptr TeldComponent_get_ltlspec_list(TeldComponent_ptr self);
hash_ptr TeldComponent_get_ltlspec_assoc(TeldComponent_ptr self);
Olist_ptr TeldComponent_get_ltlspec_ref_list(TeldComponent_ptr self);
hash_ptr TeldComponent_get_ltlspec_ref_assoc(TeldComponent_ptr self);
void TeldComponent_add_validation_prop(TeldComponent_ptr self, TeldValidationProp_ptr prop);
TeldValidationProp_ptr TeldComponent_get_validation_prop(TeldComponent_ptr self, const char* name);
hash_ptr TeldComponent_get_validation_props_assoc(TeldComponent_ptr self);
bool TeldComponent_contain_validation_props(TeldComponent_ptr self);
// New strings (MMfree): "c.ASSUMPTION,c.GUARANTEE" for every contract and
// its refining sub-contracts; the assertion names; both joined.
char* TeldComponent_get_contract_ids_as_string(TeldComponent_ptr self);
char* TeldComponent_get_ltlspec_ids_as_string(TeldComponent_ptr self);
char* TeldComponent_get_contract_and_ltlspec_ids_as_string(TeldComponent_ptr self);

// ---- Refinements -------------------------------------------------------------------
// The component owns the sets: a set it replaces is released.
void TeldComponent_add_refinedby(TeldComponent_ptr self, node_ptr name, Set_t set);
void TeldComponent_update_refinedby(TeldComponent_ptr self, node_ptr name, Set_t set);
Set_t TeldComponent_get_contract_refinement(TeldComponent_ptr self, TeldContract_ptr contract);
bool TeldComponent_is_contract_refined(TeldComponent_ptr self, TeldContract_ptr contract);
hash_ptr TeldComponent_get_refine_assoc(TeldComponent_ptr self);
// Releases every set of the old map and frees it first.
void TeldComponent_set_refine_assoc(TeldComponent_ptr self, hash_ptr map);
bool TeldComponent_has_contract_refinement(TeldComponent_ptr self);
// Sub-components, validation properties, a behaviour, a constraint other
// than TRUE, connections, contract refinements or parametric
// sub-components.
bool TeldComponent_is_refined(TeldComponent_ptr self);

// ---- Connections ---------------------------------------------------------------------
// Appends CONNECTION(target, source) and maps the target to the source.
void TeldComponent_add_connection(TeldComponent_ptr self, node_ptr connection);
void TeldComponent_remove_connection(TeldComponent_ptr self, node_ptr connection);
// The first connection whose target has target's name becomes
// CONNECTION(target, source) on the old lines; nothing when none matches.
void TeldComponent_update_connection(TeldComponent_ptr self, node_ptr target, node_ptr source);
// f with every connection applied in list order.
node_ptr TeldComponent_apply_connection(TeldComponent_ptr self, node_ptr f);
// A sub-component's formula f flattened in st in the instance's context,
// nil contexts removed.
node_ptr TeldComponent_prefix_comp_vars(node_ptr f, TeldComponent_ptr self, node_ptr instance, SymbTable_ptr st);

// ---- Behaviour ---------------------------------------------------------------------
// A null e is ignored; otherwise the behaviour is made when missing.
void TeldComponent_add_init(TeldComponent_ptr self, node_ptr e);
void TeldComponent_add_invar(TeldComponent_ptr self, node_ptr e);
void TeldComponent_add_trans(TeldComponent_ptr self, node_ptr e);
void TeldComponent_add_fairness(TeldComponent_ptr self, node_ptr e);
void TeldComponent_add_compassion(TeldComponent_ptr self, node_ptr e);
void TeldComponent_add_urgent(TeldComponent_ptr self, node_ptr e);
bool TeldComponent_has_behaviour(TeldComponent_ptr self);
// Stores h; the old behaviour is not destroyed.
void TeldComponent_set_behaviour(TeldComponent_ptr self, HrcNode_ptr h);
// Destroys the old behaviour and stores h.
void TeldComponent_replace_behaviour(TeldComponent_ptr self, HrcNode_ptr h);
typedef node_ptr (*TeldComponent_expr_fn)(TeldComponent_ptr self, node_ptr e, void* arg);
// Each expression of the section replaced, in order, by fn(self, e, arg).
void TeldComponent_apply_to_init(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg);
void TeldComponent_apply_to_invar(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg);
void TeldComponent_apply_to_trans(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg);
void TeldComponent_apply_to_fairness(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg);
void TeldComponent_apply_to_compassion(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg);
void TeldComponent_apply_to_urgent(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg);
// The six in the order init, invar, trans, fairness, compassion, urgent.
void TeldComponent_apply_to_behaviours(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg);
// Add e to a section of the tableau of name's atom, making the map and the
// tableau when missing.
void TeldComponent_add_ltl2duz_ref_init(TeldComponent_ptr self, node_ptr name, node_ptr e);
void TeldComponent_add_ltl2duz_ref_trans(TeldComponent_ptr self, node_ptr name, node_ptr e);
void TeldComponent_add_ltl2duz_ref_invar(TeldComponent_ptr self, node_ptr name, node_ptr e);
void TeldComponent_add_ltl2duz_ref_fairness(TeldComponent_ptr self, node_ptr name, node_ptr e);
void TeldComponent_add_ltl2duz_ref_compassion(TeldComponent_ptr self, node_ptr name, node_ptr e);
// The tableau of name's atom, null when there is none.
HrcNode_ptr TeldComponent_get_ltl2duz_ref_behaviors(TeldComponent_ptr self, node_ptr name);
void TeldComponent_reset_ltl2duz_ref_behaviors(TeldComponent_ptr self);
void TeldComponent_reset_ltl2duz_ref_subcomp_behaviors(TeldComponent_ptr self, node_ptr name);
// The constraint becomes its conjunction with f.
void TeldComponent_add_constraint(TeldComponent_ptr self, node_ptr f);
// Turns the constraint into behaviour: the tableau of the formula is
// declared in the refinement layer and its sections added to the
// behaviour; the constraint becomes TRUE.
void TeldComponent_constraint2behaviour(TeldComponent_ptr self);

// ---- Parametric features -----------------------------------------------------------
Olist_ptr TeldComponent_get_param_sub_list(TeldComponent_ptr self);
// Destroys the old list.
void TeldComponent_set_param_sub_list(TeldComponent_ptr self, Olist_ptr list);
hash_ptr TeldComponent_get_param_sub_assoc(TeldComponent_ptr self);
// Frees the old map when given a map; given null, only detaches it.
void TeldComponent_set_param_sub_assoc(TeldComponent_ptr self, hash_ptr map);
node_ptr TeldComponent_get_param_sub_name(TeldComponent_ptr self, node_ptr entry);
node_ptr TeldComponent_get_param_sub_type(TeldComponent_ptr self, node_ptr instance);
node_ptr TeldComponent_get_param_subcomp(TeldComponent_ptr self, node_ptr instance);
bool TeldComponent_is_param_subcomponent(TeldComponent_ptr self, node_ptr instance);
node_ptr TeldComponent_get_param_subcomp_guard(TeldComponent_ptr self, node_ptr instance);
bool TeldComponent_is_subcomponent_array(TeldComponent_ptr self, node_ptr instance);
node_ptr TeldComponent_get_sub_array_type(TeldComponent_ptr self, node_ptr instance);
node_ptr TeldComponent_get_sub_array_size_node(TeldComponent_ptr self, node_ptr name);
// The number, or -1 while the size is an expression.
int TeldComponent_get_sub_array_size(TeldComponent_ptr self, node_ptr name);
bool TeldComponent_is_param_subcomp_instantiated(TeldComponent_ptr self, node_ptr instance);

void TeldComponent_add_param_port(TeldComponent_ptr self, node_ptr decl);
node_ptr TeldComponent_get_param_port(TeldComponent_ptr self, node_ptr name);
bool TeldComponent_is_param_port(TeldComponent_ptr self, node_ptr name);
Olist_ptr TeldComponent_get_param_ports(TeldComponent_ptr self);
hash_ptr TeldComponent_get_param_port_assoc(TeldComponent_ptr self);
void TeldComponent_set_param_var_direction(TeldComponent_ptr self, node_ptr sym, int direction);
int TeldComponent_get_param_var_direction(TeldComponent_ptr self, node_ptr sym);
void TeldComponent_add_instantiated_param_port(TeldComponent_ptr self, node_ptr decl);
bool TeldComponent_is_param_port_instantiated(TeldComponent_ptr self, node_ptr decl);

// The component owns the parametric connections and contracts.
void TeldComponent_add_param_connection(TeldComponent_ptr self, ParamTeldConnection_ptr pc);
Olist_ptr TeldComponent_get_param_connections(TeldComponent_ptr self);
void TeldComponent_set_param_connections(TeldComponent_ptr self, Olist_ptr list);
void TeldComponent_add_instantiated_param_connection(TeldComponent_ptr self, ParamTeldConnection_ptr pc);
bool TeldComponent_is_param_connection_instantiated(TeldComponent_ptr self, ParamTeldConnection_ptr pc);
Set_t TeldComponent_get_inst_pconnection_set(TeldComponent_ptr self);
void TeldComponent_set_inst_pconnection_set(TeldComponent_ptr self, Set_t set);
void TeldComponent_add_param_contract(TeldComponent_ptr self, ParamTeldContract_ptr pc);
Olist_ptr TeldComponent_get_param_contracts(TeldComponent_ptr self);
hash_ptr TeldComponent_get_param_contract_assoc(TeldComponent_ptr self);
ParamTeldContract_ptr TeldComponent_get_param_contract(TeldComponent_ptr self, node_ptr name);
void TeldComponent_add_instantiated_param_contract(TeldComponent_ptr self, node_ptr name);
bool TeldComponent_is_param_contract_instantiated(TeldComponent_ptr self, node_ptr name);
Set_t TeldComponent_get_inst_pcontract_set(TeldComponent_ptr self);
void TeldComponent_set_inst_pcontract_set(TeldComponent_ptr self, Set_t set);

void TeldComponent_add_param_refinedby(TeldComponent_ptr self, node_ptr name, Set_t set);
void TeldComponent_update_param_refinedby(TeldComponent_ptr self, node_ptr name, Set_t set);
void TeldComponent_remove_param_refinedby(TeldComponent_ptr self, node_ptr name);
Set_t TeldComponent_get_param_contract_refinement(TeldComponent_ptr self, node_ptr name);
bool TeldComponent_is_param_contract_refined(TeldComponent_ptr self, node_ptr name);
hash_ptr TeldComponent_get_param_refine_assoc(TeldComponent_ptr self);
// Frees the old map (not its sets).
void TeldComponent_set_param_refine_assoc(TeldComponent_ptr self, hash_ptr map);
void TeldComponent_add_instantiated_param_refinedby(TeldComponent_ptr self, node_ptr name);
bool TeldComponent_is_param_refinedby_instantiated(TeldComponent_ptr self, node_ptr name);
Set_t TeldComponent_get_inst_prefinedy_set(TeldComponent_ptr self);

void TeldComponent_add_arch_parameter(TeldComponent_ptr self, node_ptr name, node_ptr value);
void TeldComponent_add_arch_parameters(TeldComponent_ptr self, hash_ptr map);
// list: cons list of (name . value) pairs.
void TeldComponent_add_arch_parameters_from_cons(TeldComponent_ptr self, node_ptr list);
hash_ptr TeldComponent_get_arch_parameter_assoc(TeldComponent_ptr self);
node_ptr TeldComponent_get_arch_parameter_value(TeldComponent_ptr self, node_ptr name);
bool TeldComponent_contains_used_parameters(TeldComponent_ptr self);
void TeldComponent_add_parameter_assumption(TeldComponent_ptr self, node_ptr f);
Olist_ptr TeldComponent_get_parameter_assumptions(TeldComponent_ptr self);
node_ptr TeldComponent_get_joined_parameter_assumptions(TeldComponent_ptr self);
// Architecture parameters with a value replaced by it in every assumption.
void TeldComponent_update_parameter_assumptions(TeldComponent_ptr self);
node_ptr TeldComponent_replace_define_in_expr(TeldComponent_ptr self, node_ptr e);
bool TeldComponent_expr_contains_symbol_param(TeldComponent_ptr self, node_ptr e);

// ---- Declarations ----------------------------------------------------------------
// Records a parsed VAR, PORT, PARAMETER, TIMER, DELAY or OPERATION PORT
// declaration (name, type).
void TeldComponent_declare_symbol(TeldComponent_ptr self, node_ptr decl);
// Declare a VAR, PARAMETER or INPUT/OUTPUT port in one layer.
void TeldComponent_declare_interface_var(TeldComponent_ptr self, node_ptr decl);
void TeldComponent_declare_internal_var(TeldComponent_ptr self, node_ptr decl);
void TeldComponent_declare_refinement_var(TeldComponent_ptr self, node_ptr decl);
void TeldComponent_declare_interface_define(TeldComponent_ptr self, node_ptr def);
void TeldComponent_declare_refinement_define(TeldComponent_ptr self, node_ptr def);
void TeldComponent_set_define_body(TeldComponent_ptr self, node_ptr name, node_ptr body);
// The code goes to the resolved symbol and, for a variable array, to every
// element (arrays of arrays included).
void TeldComponent_set_var_direction(TeldComponent_ptr self, node_ptr sym, int direction);
// 0 when none is recorded.
int TeldComponent_get_var_direction(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_does_var_have_direction(TeldComponent_ptr self, node_ptr sym);
const char* TeldComponent_get_var_direction_as_string(TeldComponent_ptr self, node_ptr sym);
void TeldComponent_print_direction(TeldComponent_ptr self, node_ptr sym, std::FILE* file);
const char* TeldComponent_port_direction_to_str(int direction);
void TeldComponent_port_direction_print(int direction, std::FILE* file);
int TeldComponent_get_input_symbols_num(TeldComponent_ptr self);
int TeldComponent_get_output_symbols_num(TeldComponent_ptr self);
node_ptr TeldComponent_get_port_name(TeldComponent_ptr self, node_ptr decl);
node_ptr TeldComponent_get_port_type(TeldComponent_ptr self, node_ptr decl);
void TeldComponent_declare_sub(TeldComponent_ptr self, node_ptr sub);
void TeldComponent_remove_sub(TeldComponent_ptr self, node_ptr instance);
void TeldComponent_update_sub_instance_comptype(TeldComponent_ptr self, node_ptr instance, node_ptr type);
// The same for every CONS(instance, type) of updates, in one pass over the
// instances (an array of 10^5 instances is updated in linear time).
void TeldComponent_update_sub_instance_comptypes(TeldComponent_ptr self, Olist_ptr updates);
// The type name of an instance; a symbolic index matches any element of an
// instance array.
node_ptr TeldComponent_get_sub_type_name(TeldComponent_ptr self, node_ptr instance);
Set_t TeldComponent_get_sub_component_types(TeldComponent_ptr self);
void TeldComponent_define_array_var(TeldComponent_ptr self, node_ptr base, node_ptr type, int n);
bool TeldComponent_is_leaf(TeldComponent_ptr self);
// The component owns the operation.
void TeldComponent_add_operation(TeldComponent_ptr self, TeldOperation_ptr op);
TeldOperation_ptr TeldComponent_get_operation(TeldComponent_ptr self, node_ptr name);
// name_call, name_ret, name_p_param for each parameter p and, for a
// non-void return, name_ret_value, declared as interface ports.
void TeldComponent_declare_operation_events(TeldComponent_ptr self, TeldOperation_ptr op);
void TeldComponent_add_sub_operation(TeldComponent_ptr self, node_ptr name);

// ---- Asynchronous bookkeeping ------------------------------------------------------
node_ptr TeldComponent_get_stutter_var_with_type(TeldComponent_ptr self);
node_ptr TeldComponent_get_state_var_with_type(TeldComponent_ptr self);
node_ptr TeldComponent_get_end_var_with_type(TeldComponent_ptr self);
node_ptr TeldComponent_get_stutter_var_resolved(TeldComponent_ptr self);
bool TeldComponent_is_stutter_var(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_async_symbol(TeldComponent_ptr self, node_ptr sym);

// ---- Symbol queries (symbols resolved in the component's table) ---------------
bool TeldComponent_is_symbol_declared(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_symbol_define(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_symbol_constant(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_symbol_array_var_element(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_symbol_noncontinuous(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_symbol_function(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_symbol_port(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_symbol_port_array(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_symbol_parameter(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_input_symbol(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_output_symbol(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_subcomponent_symbol(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_refinement_symbol(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_sub_subcomponent_symbol(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_interface_symbol(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_symbol_refinement_state_var(TeldComponent_ptr self, node_ptr sym);
bool TeldComponent_is_symbol_operation(TeldComponent_ptr self, node_ptr sym);
node_ptr TeldComponent_get_define_body(TeldComponent_ptr self, node_ptr sym);
// Whether sym is a define whose body is a formula over time (a temporal
// operator, in it or in the defines it reads): the contracts read it, a
// model cannot define it.
bool TeldComponent_is_formula_define(TeldComponent_ptr self, node_ptr sym);
// e with each formula define of the component it reads replaced by the
// define's body (itself expanded so): e as a model reads it.
node_ptr TeldComponent_expand_formula_defines(TeldComponent_ptr self, node_ptr e);
// noncontinuous may be null.
SymbType_ptr TeldComponent_get_symbol_type(TeldComponent_ptr self, node_ptr sym, bool* noncontinuous);
node_ptr TeldComponent_get_symbol_node_type(TeldComponent_ptr self, node_ptr sym);
node_ptr TeldComponent_get_var_type(TeldComponent_ptr self, node_ptr sym);
// The instance part of a sub-component symbol; null for a plain name.
node_ptr TeldComponent_get_symbol_comp_instance(TeldComponent_ptr self, node_ptr sym);
int TeldComponent_get_array_var_upper_bound(TeldComponent_ptr self, node_ptr sym);
int TeldComponent_get_array_var_lower_bound(TeldComponent_ptr self, node_ptr sym);
node_ptr TeldComponent_get_array_port_size_node(TeldComponent_ptr self, node_ptr decl);
// A new set: undeclared symbols as written, declared ones resolved,
// constants left out.
Set_t Teld_get_vars_in_formula(TeldComponent_ptr self, node_ptr formula);
bool TeldComponent_does_language_require_zoltrix(TeldComponent_ptr self);
bool TeldComponent_is_language_supported_by_ic3_smt(TeldComponent_ptr self);

#endif
