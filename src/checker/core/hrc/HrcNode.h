// HrcNode: one node of the tree of module instances of a model. It holds
// the module's name, the instance name, the parameters and every
// declaration of the module body as given (nothing flattened, checked or
// prefixed); its children are the instances the module declares.
//
// Ownership: the node owns its lists; the cells of the parameter,
// variable, function, define, assignment, COMPASSION, predicate and mirror
// lists are owned (freed on destruction, copied one level deep by a copy);
// expressions, constants and property cells are shared and never freed.
#ifndef TELD_CHECKER_CORE_HRC_HRCNODE_H
#define TELD_CHECKER_CORE_HRC_HRCNODE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Slist.h"

typedef struct HrcNode_TAG* HrcNode_ptr;
typedef struct SymbTable_TAG* SymbTable_ptr;

#define HRC_NODE(x) (reinterpret_cast<HrcNode_ptr>(x))

// ---- Construction and destruction ----------------------------------------
HrcNode_ptr HrcNode_create(MarvoEnv_ptr env);
// Releases the node, its lists, owned cells and assignment map; the
// children stay alive.
void HrcNode_destroy(HrcNode_ptr self);
// Destroys every child recursively, then the node.
void HrcNode_destroy_recur(HrcNode_ptr self);
// Turns the node back into a fresh one in place; the children are destroyed.
void HrcNode_cleanup(HrcNode_ptr self);
// A copy without parent and children (see the ownership note above).
HrcNode_ptr HrcNode_copy(const HrcNode_ptr self);
HrcNode_ptr HrcNode_copy_rename(const HrcNode_ptr self, node_ptr new_name);
// The node and its whole subtree; children keep their order.
HrcNode_ptr HrcNode_recursive_copy(const HrcNode_ptr self);

// ---- Scalar fields ----------------------------------------------------------
void HrcNode_set_symbol_table(HrcNode_ptr self, SymbTable_ptr st);
SymbTable_ptr HrcNode_get_symbol_table(const HrcNode_ptr self);
void HrcNode_set_lineno(HrcNode_ptr self, int lineno);
int HrcNode_get_lineno(const HrcNode_ptr self);
void HrcNode_set_name(HrcNode_ptr self, node_ptr name);
// The hash-consed atom of the module name (comparable by pointer).
node_ptr HrcNode_get_name(const HrcNode_ptr self);
// The module name as stored.
node_ptr HrcNode_get_crude_name(const HrcNode_ptr self);
void HrcNode_set_instance_name(HrcNode_ptr self, node_ptr name);
node_ptr HrcNode_get_instance_name(const HrcNode_ptr self);
void HrcNode_set_parent(HrcNode_ptr self, const HrcNode_ptr parent);
HrcNode_ptr HrcNode_get_parent(const HrcNode_ptr self);
void HrcNode_set_undef(HrcNode_ptr self, void* datum);
void* HrcNode_get_undef(const HrcNode_ptr self);

// ---- Declaration lists ---------------------------------------------------------
// Replace: the node takes over `list`; the "(free)" ones release the
// entries of the old list first. Iterators start at the first entry.
// "Unless present" adds skip an entry the list already holds (pointer).
void HrcNode_replace_formal_parameters(HrcNode_ptr self, Olist_ptr list);  // (free)
Oiter HrcNode_get_formal_parameters_iter(const HrcNode_ptr self);
void HrcNode_add_formal_parameter(HrcNode_ptr self, node_ptr param);
int HrcNode_get_formal_parameters_length(const HrcNode_ptr self);
int HrcNode_get_parameters_num(const HrcNode_ptr self);
node_ptr HrcNode_find_formal_parameter(HrcNode_ptr self, node_ptr name);

void HrcNode_replace_actual_parameters(HrcNode_ptr self, Olist_ptr list);  // (free)
Oiter HrcNode_get_actual_parameters_iter(const HrcNode_ptr self);
void HrcNode_add_actual_parameter(HrcNode_ptr self, node_ptr param);
int HrcNode_get_actual_parameters_length(const HrcNode_ptr self);

void HrcNode_replace_state_variables(HrcNode_ptr self, Olist_ptr list);  // (free)
Oiter HrcNode_get_state_variables_iter(const HrcNode_ptr self);
void HrcNode_add_state_variable(HrcNode_ptr self, node_ptr var);
bool HrcNode_remove_state_variable(HrcNode_ptr self, node_ptr var);
int HrcNode_get_state_vars_num(const HrcNode_ptr self);

void HrcNode_replace_input_variables(HrcNode_ptr self, Olist_ptr list);  // (free)
Oiter HrcNode_get_input_variables_iter(const HrcNode_ptr self);
void HrcNode_add_input_variable(HrcNode_ptr self, node_ptr var);
bool HrcNode_remove_input_variable(HrcNode_ptr self, node_ptr var);
int HrcNode_get_input_vars_num(const HrcNode_ptr self);

void HrcNode_replace_frozen_variables(HrcNode_ptr self, Olist_ptr list);  // (free)
Oiter HrcNode_get_frozen_variables_iter(const HrcNode_ptr self);
void HrcNode_add_frozen_variable(HrcNode_ptr self, node_ptr var);
bool HrcNode_remove_frozen_variable(HrcNode_ptr self, node_ptr var);
int HrcNode_get_frozen_vars_num(const HrcNode_ptr self);

void HrcNode_replace_frozen_functions(HrcNode_ptr self, Olist_ptr list);  // (free)
Oiter HrcNode_get_frozen_functions_iter(const HrcNode_ptr self);
void HrcNode_add_frozen_function(HrcNode_ptr self, node_ptr fun);
bool HrcNode_remove_frozen_function(HrcNode_ptr self, node_ptr fun);

void HrcNode_replace_defines(HrcNode_ptr self, Olist_ptr list);  // (free)
Oiter HrcNode_get_defines_iter(const HrcNode_ptr self);
void HrcNode_add_define(HrcNode_ptr self, node_ptr define);
int HrcNode_get_defines_num(const HrcNode_ptr self);
node_ptr HrcNode_find_define(HrcNode_ptr self, node_ptr name);

void HrcNode_replace_array_defines(HrcNode_ptr self, Olist_ptr list);  // (free)
Oiter HrcNode_get_array_defines_iter(const HrcNode_ptr self);
void HrcNode_add_array_define(HrcNode_ptr self, node_ptr define);
int HrcNode_get_array_defines_num(const HrcNode_ptr self);

void HrcNode_replace_init_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_init_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_init_expr(HrcNode_ptr self, node_ptr expr);

void HrcNode_replace_invar_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_invar_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_invar_expr(HrcNode_ptr self, node_ptr expr);

void HrcNode_replace_trans_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_trans_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_trans_expr(HrcNode_ptr self, node_ptr expr);

void HrcNode_replace_urgent_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_urgent_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_urgent_expr(HrcNode_ptr self, node_ptr expr);

// Assignments: cells (variable . right-hand side). The adds keep the
// assignment map (variable -> kinds of its assignments) up to date; an
// invariant or urgent assignment to a variable that already has one is
// the unreachable-code stop, so builders ask HrcNode_can_declare_assign
// first. Replacing a list releases the old cells and their map kinds.
void HrcNode_replace_init_assign_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_init_assign_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_init_assign_expr(HrcNode_ptr self, node_ptr assign);

void HrcNode_replace_invar_assign_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_invar_assign_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_invar_assign_expr(HrcNode_ptr self, node_ptr assign);

void HrcNode_replace_next_assign_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_next_assign_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_next_assign_expr(HrcNode_ptr self, node_ptr assign);

void HrcNode_replace_urgent_assign_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_urgent_assign_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_urgent_assign_expr(HrcNode_ptr self, node_ptr assign);

// May `variable` get one more assignment of `kind` (SMALLINIT, NEXT, INVAR
// or URGENT)? One init and one next are allowed; a plain assignment
// excludes every other; no kind twice.
bool HrcNode_can_declare_assign(HrcNode_ptr self, node_ptr variable, int kind);

void HrcNode_replace_justice_exprs(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_justice_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_justice_expr(HrcNode_ptr self, node_ptr expr);

void HrcNode_replace_compassion_exprs(HrcNode_ptr self, Olist_ptr list);  // (free)
Oiter HrcNode_get_compassion_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_compassion_expr(HrcNode_ptr self, node_ptr pair);

void HrcNode_replace_constants(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_constants_iter(const HrcNode_ptr self);
// Appends each element of the cons list unless already present.
void HrcNode_add_constants(HrcNode_ptr self, node_ptr constants);
int HrcNode_get_constants_num(const HrcNode_ptr self);

void HrcNode_replace_predicates(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_predicate_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_predicate(HrcNode_ptr self, node_ptr pred);

void HrcNode_replace_mirrors(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_mirror_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_mirror(HrcNode_ptr self, node_ptr mirror);

// Properties: cells (formula . name or empty).
void HrcNode_replace_invar_properties(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_invar_properties_iter(const HrcNode_ptr self);
void HrcNode_add_invar_property_expr(HrcNode_ptr self, node_ptr prop);

void HrcNode_replace_ctl_properties(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_ctl_properties_iter(const HrcNode_ptr self);
void HrcNode_add_ctl_property_expr(HrcNode_ptr self, node_ptr prop);

void HrcNode_replace_ltl_properties(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_ltl_properties_iter(const HrcNode_ptr self);
void HrcNode_add_ltl_property_expr(HrcNode_ptr self, node_ptr prop);

void HrcNode_replace_psl_properties(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_psl_properties_iter(const HrcNode_ptr self);
void HrcNode_add_psl_property_expr(HrcNode_ptr self, node_ptr prop);

void HrcNode_replace_compute_properties(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_compute_properties_iter(const HrcNode_ptr self);
void HrcNode_add_compute_property_expr(HrcNode_ptr self, node_ptr prop);

void HrcNode_replace_psynth_problems(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_psynth_problems_iter(const HrcNode_ptr self);
void HrcNode_add_psynth_problem(HrcNode_ptr self, node_ptr problem);

void HrcNode_replace_kltl_problems(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_kltl_problems_iter(const HrcNode_ptr self);
void HrcNode_add_kltl_problem(HrcNode_ptr self, node_ptr problem);

void HrcNode_replace_property_pattern_expr(HrcNode_ptr self, Olist_ptr list);
Oiter HrcNode_get_property_pattern_exprs_iter(const HrcNode_ptr self);
void HrcNode_add_property_pattern_expr(HrcNode_ptr self, node_ptr pattern);

// ---- Counts ------------------------------------------------------------------------
int HrcNode_get_vars_num(const HrcNode_ptr self);
int HrcNode_get_functions_num(const HrcNode_ptr self);
int HrcNode_get_symbols_num(const HrcNode_ptr self);

// ---- Tree --------------------------------------------------------------------------
// Pushes child at the front of the children (its parent is not set).
void HrcNode_add_child_hrc_node(HrcNode_ptr self, HrcNode_ptr child);
void HrcNode_link_nodes(HrcNode_ptr parent, HrcNode_ptr child);
// Clears the child's parent and instance name, removes it from the
// children and releases its actual parameters.
void HrcNode_unlink_nodes(HrcNode_ptr parent, HrcNode_ptr child);
// The children list itself, last added first.
Slist_ptr HrcNode_get_child_hrc_nodes(const HrcNode_ptr self);
void HrcNode_set_child_hrc_nodes(HrcNode_ptr self, Slist_ptr list);
bool HrcNode_is_root(const HrcNode_ptr self);
HrcNode_ptr HrcNode_get_root(const HrcNode_ptr self);
bool HrcNode_is_leaf(const HrcNode_ptr self);
HrcNode_ptr HrcNode_find_hrc_node_by_mod_type(const HrcNode_ptr self, const node_ptr name);
// A new list of the nodes of that module type in pre-order; below a match
// nothing more is searched.
Olist_ptr HrcNode_find_hrc_nodes_by_mod_type(const HrcNode_ptr self, const node_ptr name);
HrcNode_ptr HrcNode_find_hrc_node_by_instance_name(const HrcNode_ptr self, node_ptr name);
// The dotted instance path of the node; empty for the root.
node_ptr HrcNode_get_flattened_instance_name(const HrcNode_ptr self);

// ---- Lookups by name (normalised names) ---------------------------------------------
// kind: VAR, FROZENVAR, IVAR or FUN; any other is an internal error.
node_ptr HrcNode_find_var(HrcNode_ptr self, node_ptr name, int kind);
node_ptr HrcNode_find_var_all(HrcNode_ptr self, node_ptr name);

#endif
