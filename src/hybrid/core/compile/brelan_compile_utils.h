// Questions the hybrid compiler and the dynamics code ask of flow
// formulas: which derivatives and variables a flow relates, whether an
// expression is a linear combination or a predicate is linear, whether an
// expression holds der, and the types of the variables it depends on.
// Also the compiled hybrid model of an environment.
#ifndef TELD_HYBRID_CORE_COMPILE_BRELAN_COMPILE_UTILS_H
#define TELD_HYBRID_CORE_COMPILE_BRELAN_COMPILE_UTILS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Pair.h"

typedef struct SymbTable_TAG* SymbTable_ptr;

// The environment key of the network of processes the hybrid compiler
// builds.
#define ENV_BRELAN_MODEL "env_brelan_model"
// The symbol table's handled table of the derivative memo.
#define BRELAN_COMPILE_UTILS_CHECK_DER_HASH "BRELAN_COMPILE_UTILS_CHECK_DER_HASH"

// The value stored under "env_brelan_model", null without one.
void* BrelanGetModel(MarvoEnv_ptr env);

// A new pair: first the set of the der nodes, second the set of the
// variables of both sides of a relation. The caller releases both sets
// and the pair.
Pair_ptr brelan_compile_utils_get_flow_var(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr relation);
// Whether expr (flattened) is a linear combination of variables; a term
// of a kind that is no arithmetic (a case expression, a word operator) is
// not.
bool brelan_compile_utils_is_linear_comb(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr expr);
// TRUE and FALSE, or a comparison of two linear combinations.
bool brelan_compile_utils_is_pred_linear(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr predicate);
// Whether expr in context holds der, through defines and parameters.
// Answers are memoised in the table and forgotten whenever the table
// removes or redeclares a symbol. An array define, or a symbol of another
// kind, is an error of the model (a fatal report naming it).
bool brelan_compile_utils_has_der_operator(SymbTable_ptr st, node_ptr expr, node_ptr context);
// The trigger that forgets the derivative memo (arg: the memo).
void brelan_compile_utils_clear_st_handled_hash(SymbTable_ptr st, node_ptr symbol, SymbTableTriggerAction action,
                                                void* arg);
// Whether some (every) variable expr depends on has a type pred accepts.
bool brelan_compile_utils_has_var_of_type(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                          bool (*pred)(const SymbType_ptr type));
bool brelan_compile_utils_all_vars_of_type(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                           bool (*pred)(const SymbType_ptr type));

#endif
