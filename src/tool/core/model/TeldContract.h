// TeldContract: one CONTRACT of a component, a name with an assumption and
// a guarantee, each a formula or a reference to a named ASSERTION, and the
// named property forms under which the contract checks use them.
#ifndef TELD_TOOL_CORE_MODEL_TELDCONTRACT_H
#define TELD_TOOL_CORE_MODEL_TELDCONTRACT_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

typedef struct TeldContract_TAG* TeldContract_ptr;
#define TELD_CONTRACT_PTR(x) (reinterpret_cast<TeldContract_ptr>(x))

TeldContract_ptr TeldContract_create(MarvoEnv_ptr env);
TeldContract_ptr TeldContract_create_from_assertions(MarvoEnv_ptr env, node_ptr assumption, node_ptr guarantee);
void TeldContract_destroy(TeldContract_ptr self);
TeldContract_ptr TeldContract_copy(TeldContract_ptr self);

node_ptr TeldContract_get_id(TeldContract_ptr self);
void TeldContract_set_id(TeldContract_ptr self, node_ptr id);
// A new string the caller frees with MMfree.
char* TeldContract_get_id_as_string(TeldContract_ptr self);
node_ptr TeldContract_get_assumption(TeldContract_ptr self);
node_ptr TeldContract_get_guarantee(TeldContract_ptr self);
// Plain formulas: the assertion flag and name are cleared.
void TeldContract_set_assumption(TeldContract_ptr self, node_ptr formula);
void TeldContract_set_guarantee(TeldContract_ptr self, node_ptr formula);
// References to a named assertion whose formula is given.
void TeldContract_set_assumption_with_assertion(TeldContract_ptr self, node_ptr name, node_ptr formula);
void TeldContract_set_guarantee_with_assertion(TeldContract_ptr self, node_ptr name, node_ptr formula);
bool TeldContract_is_assumption_assertion(TeldContract_ptr self);
bool TeldContract_is_guarantee_assertion(TeldContract_ptr self);

// Id and formulas replaced by their normalised forms.
void TeldContract_normalize(TeldContract_ptr self);
// Assumption implies guarantee, simplified as it is built.
node_ptr TeldContract_get_norm_guarantee(TeldContract_ptr self);
// Property nodes (formula, name): the name is the id with the suffix
// "_assumption", "_guarantee" or "_norm_guarantee" on its base, indexes
// kept; LTLSPEC, or the hybrid property kind in hybrid time.
node_ptr TeldContract_get_named_assumption(TeldContract_ptr self);
node_ptr TeldContract_get_named_guarantee(TeldContract_ptr self);
node_ptr TeldContract_get_named_norm_guarantee(TeldContract_ptr self);

void TeldContract_print(TeldContract_ptr self, std::FILE* file);

#endif
