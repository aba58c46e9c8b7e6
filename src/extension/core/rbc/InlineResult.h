// Inlining of circuits: the top-level conjuncts that fix a variable are
// used to replace it everywhere else. Results are reference counted and
// cached per edge in the circuit manager.
#ifndef TELD_EXTENSION_CORE_RBC_INLINERESULT_H
#define TELD_EXTENSION_CORE_RBC_INLINERESULT_H

#include "extension/core/rbc/ConjSet.h"
#include "extension/core/rbc/rbc.h"

typedef struct InlineResult_TAG* InlineResult_ptr;

// The inlining of f (not a constant), with one reference for the caller.
InlineResult_ptr RbcInline_apply_inlining(RbcManager_ptr m, RbcEdge f);

InlineResult_ptr InlineResult_create(RbcManager_ptr m, RbcEdge f);
InlineResult_ptr InlineResult_copy(InlineResult_ptr r);
InlineResult_ptr InlineResult_ref(InlineResult_ptr r);
// Drops one reference; the last one destroys the result.
void InlineResult_destroy(InlineResult_ptr r);
int InlineResult_get_ref_count(InlineResult_ptr r);

RbcEdge InlineResult_get_original_f(InlineResult_ptr r);
RbcEdge InlineResult_get_inlined_f(InlineResult_ptr r);
RbcEdge InlineResult_get_c(InlineResult_ptr r);
RbcEdge InlineResult_get_inlined_f_and_c(InlineResult_ptr r);
ConjSet_ptr InlineResult_get_conj_set(InlineResult_ptr r);

// The manager's cache of inlining results (capacity 1031, least recently
// used evicted and released).
#define RBC_INLINE_CACHE_SIZE 1031
InlineResult_ptr rbc_inlining_cache_lookup_result(RbcManager_ptr m, RbcEdge f);

#endif
