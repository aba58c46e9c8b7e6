// The model-simplification package: clean-up of unused variables and
// DEFINEs, domains as invariant properties, predicate normal forms, the
// simplification pipeline before a BDD LTL check, the simplification of
// properties over a simplified model, and the boolean abstraction of flat
// models.
#ifndef TELD_EXTENSION_CORE_SIMP_SIMP_H
#define TELD_EXTENSION_CORE_SIMP_SIMP_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/simp/fsm/ModelSimplifierExpr.h"

void Simp_init(MarvoEnv_ptr env);
void Simp_quit(MarvoEnv_ptr env);

// Writes expr predicate-normalised on file (the output stream when null),
// as a one-module model (TRANS expr) with as_module, with its shared
// sub-expressions as DEFINEs with as_dag.
void Simp_normalize_predicate(MarvoEnv_ptr env, SexpFsm_ptr fsm, std::FILE* file, bool as_module, bool as_dag,
                              node_ptr expr);
// Removes the variables (and, with remove_from_st, the DEFINEs) that no
// assignment, constraint or specification reads; removed variables also
// leave their layers with remove_from_st.
void simp_cleanup_hierarchy(MarvoEnv_ptr env, FlatHierarchy_ptr fh, bool remove_from_st);
// The variables a list of specifications (CONS of SPEC, LTLSPEC, PSLSPEC,
// INVARSPEC, COMPUTE nodes) reads; a new set.
Set_t properties_get_dependencies(SymbTable_ptr st, node_ptr list);
// A new hierarchy over the same table with everything predicate-normalised.
FlatHierarchy_ptr simp_expand_hierarcy(FlatHierarchy_ptr fh);
// Each variable's domain of the range table as an invariant property
// "re0", "re1", ... of the FSM's hierarchy and of the property database,
// verified with verify; the result of filling the database.
int simp_range_add_invariants(MarvoEnv_ptr env, SexpFsm_ptr fsm, hash_ptr ranges, bool verify);
// A simplifier that has simplified the environment's machine under the
// assumptions (expressions) with the properties (Prop_ptr); both lists are
// destroyed. The caller destroys the simplifier.
ModelSimplifierExpr_ptr Simp_write_simplified_model_expr(MarvoEnv_ptr env, Olist_ptr assumptions, Olist_ptr properties,
                                                         bool no_inlining, bool no_defines, bool no_rewriting);
// Applies the steps (a CONS list of NODE_FROM_INT codes: 1 model
// simplification, 0 range reduction) to the environment's machine and
// checks the property, or every unchecked LTL property of the database,
// with BDDs on the result. 0.
int Simp_check_ltlspec(MarvoEnv_ptr env, Prop_ptr prop, node_ptr steps);
// Adds to the database each property simplified under the assumptions,
// over the simplified table. 0.
int Simp_simplify_property(MarvoEnv_ptr env, PropDbAccessor_ptr db, Olist_ptr assumptions, Olist_ptr properties);

// ---- Boolean abstraction ------------------------------------------------------------
// A new hierarchy over a new table (both the caller's) where the next
// assignments read the variables outside kept only through fresh boolean
// state variables ("__AA_" aggressive, "__BA_" weak); map_file (may be
// null) gets the abstracted expression of each.
FlatHierarchy_ptr Simp_Abs_boolean_abstract(MarvoEnv_ptr env, FlatHierarchy_ptr fh, Set_t kept, bool aggressive,
                                            std::FILE* map_file);

// ---- Predicate clusters ---------------------------------------------------------------
typedef struct FsmBuilder_TAG* FsmBuilder_ptr;
// PRED(EQDEF(name, expr), NUMBER time), hash-consed; a null name is the
// identifier of the printed expression.
node_ptr pred_create(MarvoEnv_ptr env, node_ptr name, node_ptr expr, int time);
node_ptr pred_get_eqdef(node_ptr pred);
node_ptr pred_get_name(node_ptr pred);
node_ptr pred_get_expr(node_ptr pred);
int pred_get_time(node_ptr pred);
bool expr_contains_next(node_ptr e);
bool expr_contains_init(node_ptr e);
// The disjoint sets of variables that share predicates (a set of sets,
// the caller's).
Set_t Simp_Abs_compute_clusters(FlatHierarchy_ptr fh);
// Cells (copy of a cluster . copy of its predicates) by the predicate
// extractor; the caller's.
Set_t Simp_Abs_get_clusters_and_predicates(MarvoEnv_ptr env, FlatHierarchy_ptr fh);
// A new hierarchy: the model restricted to the cluster's variables.
FlatHierarchy_ptr Simp_Abs_ComputeClusterFlatHierarchy(SymbTable_ptr st, FsmBuilder_ptr builder, FlatHierarchy_ptr fh,
                                                       Set_t cluster);
// Clustering information on out (the output stream when null), and per
// cluster "<model_prefix>_<n>.duz" (boolean-abstracted outside the cluster
// with abstract or aggressive, its map in "<map_prefix>_<n>.map") and
// "<cegar_prefix>_<n>.duz". cluster_indices (NODE_FROM_INT numbers) and
// var_filter restrict the clusters shown; a file that cannot be opened
// stops the clusters after its message, earlier files whole.
void Simp_Abs_compute_clusters_and_write(MarvoEnv_ptr env, SymbTable_ptr st, FsmBuilder_ptr builder,
                                         FlatHierarchy_ptr fh, std::FILE* out, bool print_preds, Set_t cluster_indices,
                                         Set_t var_filter, const char* model_prefix, bool abstract, bool aggressive,
                                         const char* map_prefix, const char* cegar_prefix);

#endif
