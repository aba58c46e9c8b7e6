// ParamTeldContract: a family of contracts of one component, c[i] for every
// i of an index range, present only under a guard on the parameters. It is
// a TeldContract (the base functions accept it) with an index variable, a
// guard and an owned iteration bound.
#ifndef TELD_TOOL_CORE_MODEL_PARAMTELDCONTRACT_H
#define TELD_TOOL_CORE_MODEL_PARAMTELDCONTRACT_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/utils/IterationBound.h"

typedef struct ParamTeldContract_TAG* ParamTeldContract_ptr;

// index, guard and bound may be null; the contract takes the bound.
ParamTeldContract_ptr ParamTeldContract_create(MarvoEnv_ptr env, node_ptr id, node_ptr index, node_ptr assumption,
                                               node_ptr guarantee, node_ptr guard, IterationBound_ptr bound);
ParamTeldContract_ptr ParamTeldContract_copy(ParamTeldContract_ptr self);
void ParamTeldContract_destroy(ParamTeldContract_ptr self);

node_ptr ParamTeldContract_get_id(ParamTeldContract_ptr self);
node_ptr ParamTeldContract_get_index_var(ParamTeldContract_ptr self);
node_ptr ParamTeldContract_get_assumption(ParamTeldContract_ptr self);
node_ptr ParamTeldContract_get_guarantee(ParamTeldContract_ptr self);
IterationBound_ptr ParamTeldContract_get_iteration_bound(ParamTeldContract_ptr self);
node_ptr ParamTeldContract_get_guard(ParamTeldContract_ptr self);
void ParamTeldContract_set_guard(ParamTeldContract_ptr self, node_ptr guard);
bool ParamTeldContract_is_guard_true(ParamTeldContract_ptr self);
bool ParamTeldContract_is_guard_false(ParamTeldContract_ptr self);
// The two assertion flags of the base contract.
bool ParamTeldContract_is_assumption_assertion(ParamTeldContract_ptr self);
bool ParamTeldContract_is_guarantee_assertion(ParamTeldContract_ptr self);
void ParamTeldContract_set_assumption_as_assertion(ParamTeldContract_ptr self);
void ParamTeldContract_set_guarantee_as_assertion(ParamTeldContract_ptr self);
void ParamTeldContract_unset_assumption_as_assertion(ParamTeldContract_ptr self);
void ParamTeldContract_unset_guarantee_as_assertion(ParamTeldContract_ptr self);
// The contract's own normalise operation: the base's, then bound and guard.
void ParamTeldContract_normalize(ParamTeldContract_ptr self);
// CONS(id, CONS(CONS(index, guard), bound node)), hash-consed.
node_ptr ParamTeldContract_get_header_node(ParamTeldContract_ptr self);
// assumption -> guarantee, normalised; with a guard g, g -> that.
node_ptr ParamTeldContract_get_guarded_norm_guarantee(ParamTeldContract_ptr self);
// Only for a contract with a bound: the bound's index variable becomes
// index in the bound and in assumption and guarantee (not where they are
// named assertions); the guard stays as it is.
void ParamTeldContract_rename_index_var(ParamTeldContract_ptr self, node_ptr index);
// The head, then "\nassume:\n", the assumption, ";\nguarantee:\n", the
// guarantee, ";\n".
void ParamTeldContract_print(ParamTeldContract_ptr self, std::FILE* file);

#endif
