// LTL with SMT atoms to boolean LTL: every relation over non-boolean terms
// becomes a fresh boolean state variable, and the all-SMT constraint
// allows those variables only the combinations of truth values that their
// relations can take together.
#ifndef TELD_HYBRID_CORE_HRELTL_ZOLTLTLSAT_H
#define TELD_HYBRID_CORE_HRELTL_ZOLTLTLSAT_H

#include <vector>

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/set/set.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Owned.h"

typedef struct ZoltLtlSat_translator_TAG* ZoltLtlSat_translator_ptr;
typedef struct SymbLayer_TAG* SymbLayer_ptr;

// The models one cluster of predicates may have before the all-SMT
// constraint is refused, unless the translator is given another bound.
#define ZOLT_LTL_SAT_DEFAULT_MODEL_BOUND 4096

// Commits layer (the caller's) to the encoder's boolean and BDD encodings
// and to the encoder, in that order.
ZoltLtlSat_translator_ptr ZoltLtlSat_translator_create(ZoltEnc_ptr encoder, SymbLayer_ptr layer);
// Frees the maps and the record; the layer stays.
void ZoltLtlSat_translator_destroy(ZoltLtlSat_translator_ptr self);
using ZoltLtlSatTranslatorGuard = teld::Owned<ZoltLtlSat_translator_destroy>;

// The variable of a predicate, declared on first use (the layer must not
// be committed then).
node_ptr ZoltLtlSat_translator_get_var(MarvoEnv_ptr env, ZoltLtlSat_translator_ptr self, node_ptr predicate);
// The boolean formula of formula (null for null); node's symbol table
// types the relations.
node_ptr ZoltLtlSat_translator_smt_to_bool(MarvoEnv_ptr env, ZoltLtlSat_translator_ptr self, node_ptr formula,
                                           HrcNode_ptr node);
// The combinations of the variables that their predicates can take
// together (under constraint when it is not null), with the boolean
// variables the predicates read beside them. A cluster of predicates
// with more models than the bound is a fatal report: no part of the
// models stands for all of them.
node_ptr ZoltLtlSat_translator_get_allsat_expression(MarvoEnv_ptr env, ZoltLtlSat_translator_ptr self,
                                                     node_ptr constraint);
void ZoltLtlSat_translator_set_model_bound(ZoltLtlSat_translator_ptr self, int bound);

// variable -> predicate, in the order the predicates were met.
const std::vector<std::pair<node_ptr, node_ptr>>& ZoltLtlSat_translator_get_var_pred(ZoltLtlSat_translator_ptr self);
// Null for a variable of no predicate.
node_ptr ZoltLtlSat_translator_get_pred(ZoltLtlSat_translator_ptr self, node_ptr variable);
SymbLayer_ptr ZoltLtlSat_translator_get_layer(ZoltLtlSat_translator_ptr self);

// Adds the variables of expr (array elements, names, bits) to set.
Set_t ltlsat_get_pred_vars_rec(node_ptr expr, Set_t set);

// One call: the abstraction of formula conjoined with its all-SMT
// constraint; the relations are typed by the environment's symbol table.
// The layer is taken out of the encodings and the table afterwards.
node_ptr ZoltLtlSat_get_ltl_no_smt(MarvoEnv_ptr env, ZoltEnc_ptr encoder, node_ptr formula, SymbLayer_ptr layer);

#endif
