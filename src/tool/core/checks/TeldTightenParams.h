// Guarding the pieces of a formula with fresh boolean parameters (the
// weakening and strengthening points of a contract tightening, the pieces
// of an unsatisfiable core), and taking the guards out again once the
// parameters that stay true are known.
#ifndef TELD_TOOL_CORE_CHECKS_TELDTIGHTENPARAMS_H
#define TELD_TOOL_CORE_CHECKS_TELDTIGHTENPARAMS_H
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"

// No weakening or strengthening point gets a parameter once the list holds
// more than this many; the piece then stays as it is.
enum { TELD_TIGHTEN_PARAM_CAP = 350 };

// A fresh "__param_<n>" name of the table, appended to params.
node_ptr TeldParamUtil_create_parameter(SymbTable_ptr st, Olist_ptr params);

// The parameterised weakening and strengthening of a formula: with every
// parameter true they say what formula says; a false parameter weakens
// (fweaken) or strengthens (fstrengthen) the piece it guards.
node_ptr fweaken(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params);
node_ptr fstrengthen(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params);
// The same rewrites of a formula of the shape that made replay (the
// parameters one of the rewrites above appended, in order): each point
// gets the parameter its twin got, and no parameter is made.
node_ptr fweaken_again(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params, Olist_ptr replay);
node_ptr fstrengthen_again(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params, Olist_ptr replay);

// Every piece of formula guarded by a parameter whose falsity drops the
// piece (get_parameterized_formula), and its dual for formulas met under a
// negation (get_neg_parameterized_formula). No parameter cap.
node_ptr get_parameterized_formula(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params);
node_ptr get_neg_parameterized_formula(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr formula, Olist_ptr params);

// Appends to *list every symbol of formula, left child first; constants
// are skipped and a symbol met twice is appended twice.
void TeldParamUtil_min_params_formula_to_list(MarvoEnv_ptr env, node_ptr formula, Olist_ptr* list);

// formula with the pieces whose guard is false taken away and the guards
// of the kept ones dropped; kept are the parameters that stay true, all
// every parameter. Null when nothing remains (the caller reads TRUE).
node_ptr TeldParamUtil_remove_parameters(MarvoEnv_ptr env, node_ptr formula, Olist_ptr kept, Olist_ptr all,
                                         SymbTable_ptr st);

// Structural equality: identifiers by name, other leaves by identity,
// other nodes by kind and children.
bool nodes_are_equal_rec(MarvoEnv_ptr env, node_ptr a, node_ptr b);

// Every dotted name of formula cut down to its last part (the instance
// context gone); atoms, bit selections and array accesses stay.
node_ptr remove_prefix_comp_vars(MarvoEnv_ptr env, node_ptr formula, node_ptr instance);

// formula without what the stuttering rewrite of an asynchronous
// composition put around its pieces (the symbol "stutter", compared by
// name): a piece read at the next moving step, !(stutter U (!stutter &
// !f)) or stutter U (!stutter & f), is f again, and a piece guarded by
// (stutter | f) or (!stutter & f) is f. Everything else is rebuilt from
// its cleaned parts; null stays null.
node_ptr remove_internal_symbols(MarvoEnv_ptr env, node_ptr formula);

// A copy of st with every parameter declared as a frozen boolean in the
// layer "_tighten_param_layer_" of "Model Class"; st stays as it was.
SymbTable_ptr TeldParamUtil_declare_params(MarvoEnv_ptr env, SymbTable_ptr st, Olist_ptr params);

// The region of parameter values under which formula holds on every path
// of the machine without constraints over the variables of st (the layers
// of its default class), in negation normal form. The search is the
// layered SMT one with k-liveness, in an environment of its own that is
// taken down on every way out: the caller's tables, encodings, diagrams
// and options stay as they were. The search looks as deep as the option
// "bmc_length" says; *complete (when given) is true only for a region
// proved for every path, false for one shown up to that bound only.
node_ptr TeldParamUtil_compute_param_region(MarvoEnv_ptr env, node_ptr formula, Olist_ptr params, SymbTable_ptr st,
                                            bool* complete = nullptr);
// The same on every path of model, a flat hierarchy over st less the
// parameters (st as TeldParamUtil_declare_params made it); model is copied.
node_ptr TeldParamUtil_compute_param_region_over(MarvoEnv_ptr env, node_ptr formula, Olist_ptr params, SymbTable_ptr st,
                                                 FlatHierarchy_ptr model, bool* complete = nullptr);

// The prime implicants of region (a formula over parameters declared in
// st), each as the conjunction of its literals; a new set, empty for no
// region. Diagrams are made and freed in an environment of their own.
Set_t TeldParamUtil_generate_minimal_params_set(MarvoEnv_ptr env, node_ptr region, SymbTable_ptr st);

#endif
