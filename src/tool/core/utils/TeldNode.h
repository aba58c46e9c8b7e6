// Pure functions over expression nodes that the contract layer shares:
// instance contexts of names, substitution, queries for kinds of
// sub-expressions, the index variables of iterative formulas, conjunct
// splitting, negation normal form, type printing, set and list helpers.
// Rebuilding functions return their input node itself when nothing changed.
#ifndef TELD_TOOL_CORE_UTILS_TELDNODE_H
#define TELD_TOOL_CORE_UTILS_TELDNODE_H

#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"

// The node as the environment's formula printer writes it.
std::string TeldNode_sprint(MarvoEnv_ptr env, node_ptr n);

// Contexts and names.
node_ptr TeldNode_concat_contexts(MarvoEnv_ptr env, node_ptr context, node_ptr name);
node_ptr TeldNode_pop_context(MarvoEnv_ptr env, node_ptr name);
node_ptr TeldNode_concat_contexts_without_normalization(MarvoEnv_ptr env, node_ptr context, node_ptr name);
// excluded may be null (excludes nothing).
node_ptr TeldNode_contextualize_expr(MarvoEnv_ptr env, node_ptr expr, node_ptr context, Set_t excluded);
node_ptr TeldNode_uncontextualize_symbol(MarvoEnv_ptr env, node_ptr symbol);
node_ptr TeldNode_uncontextualize_expr(MarvoEnv_ptr env, node_ptr expr);
node_ptr TeldNode_get_uncontextualized_expr(NodeMgr_ptr nodes, node_ptr symbol);
node_ptr TeldNode_remove_nil_context_from_expr(MarvoEnv_ptr env, node_ptr expr);
// The expression with every AND that lacks an operand replaced by its other
// operand; leaves and symbols stay as they are.
node_ptr TeldNode_remove_and_nil(MarvoEnv_ptr env, node_ptr expr);
node_ptr Teld_get_atom_from_symbol(node_ptr symbol);
// A new set; the input set itself when the context is empty.
Set_t TeldUtils_contextualize_set(MarvoEnv_ptr env, Set_t set, node_ptr context);

// Substitution and rebuilding.
node_ptr TeldNode_substitute(NodeMgr_ptr nodes, node_ptr expr, node_ptr target, node_ptr replacement);
node_ptr TeldNode_replace_array_index(MarvoEnv_ptr env, node_ptr expr, node_ptr index_expr, int value);
// list must not be empty.
node_ptr TeldNode_merge_cons(NodeMgr_ptr nodes, node_ptr list, node_ptr tail);
node_ptr TeldNode_find_atom_rec(NodeMgr_ptr nodes, node_ptr expr);
node_ptr TeldNode_normalize_keeping_node_lineno(MarvoEnv_ptr env, node_ptr expr);

// Queries. expr must not be empty for the contains functions.
bool TeldNode_contains_node_type(node_ptr expr, int kind);
bool TeldNode_contains_node_types(node_ptr expr, int count, ...);
Set_t TeldNode_get_nodes_by_type(node_ptr expr, int kind, Set_t set);
Set_t TeldNode_get_nodes_by_types(node_ptr expr, int count, ...);
Set_t TeldNode_get_symbols_in_expr(node_ptr expr, Set_t set);
Set_t TeldNode_get_arrays_in_expr(node_ptr expr, Set_t set);
Set_t teld_utils_get_vars_on_expr(MarvoEnv_ptr env, node_ptr expr, Set_t set);
bool TeldNode_is_var_in_formula(node_ptr expr, node_ptr atom);
bool TeldNode_is_subexpr_in_formula(node_ptr expr, node_ptr sub);
bool TeldNode_expr_contains_temporal_op(node_ptr expr);
// Whether kind is an operator of the formulas over time: the LTL operators
// with their bounded forms, and the timed X~ and Y~.
bool TeldNode_is_temporal_kind(int kind);
// The same, and the operators that read other steps inside a term: at
// next, at last and the event clocks.
bool TeldNode_reads_other_steps_kind(int kind);
bool TeldNode_expr_contains_next_op(node_ptr expr);
bool TeldNode_same_array_name(MarvoEnv_ptr env, node_ptr a, node_ptr b);

// Iterative formulas (count, big_or, big_and).
bool TeldNode_is_iterative_formula(node_ptr node);
node_ptr TeldNode_get_iterative_formula_index_var(NodeMgr_ptr nodes, node_ptr node);
const char* TeldNode_get_iterative_node_type_name(node_ptr node);
bool TeldNode_contains_iteratives_nodes(node_ptr expr);
Set_t TeldNode_get_iterative_nodes(node_ptr expr);
Set_t TeldNode_get_it_index_vars_from_formula(NodeMgr_ptr nodes, node_ptr expr);
Set_t TeldNode_get_it_index_vars_of_sub_expr(NodeMgr_ptr nodes, node_ptr expr, node_ptr sub);
Set_t TeldNode_get_variables_in_bounds_of_quantified_formula(node_ptr expr);
void TeldUtils_expand_iteration_bounds_expression(MarvoEnv_ptr env, node_ptr expr, Olist_ptr bounds, Olist_ptr out);

// Formulas and types.
Olist_ptr TeldNode_split_formula_conjucts(MarvoEnv_ptr env, node_ptr formula);
node_ptr TeldNode_expr_releases(NodeMgr_ptr nodes, node_ptr p, node_ptr q);
node_ptr TeldNode_nnf(MarvoEnv_ptr env, node_ptr expr);
void TeldNode_print_type(MasterPrinter_ptr printer, std::FILE* file, node_ptr type);
node_ptr TeldNode_noncontinuous(NodeMgr_ptr nodes, node_ptr type);
node_ptr TeldNode_new_noncontinuous(NodeMgr_ptr nodes, node_ptr type, int line);
bool TeldNode_is_noncontinuous_type(node_ptr node);
node_ptr TeldNode_evaluate_expression(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr expr, hash_ptr values);

// Lists and sets.
typedef node_ptr (*TeldUtils_modify_fn)(node_ptr element);
Set_t TeldUtils_olist_to_set_and_modify(Olist_ptr list, TeldUtils_modify_fn fn);
void TeldUtils_append_set_to_olist(Set_t set, Olist_ptr list);
void TeldUtils_add_set_to_olist(Set_t set, Olist_ptr list);

#endif
