// Conjunct sets: the variable definitions (var := expression) that
// inlining collects, resolved against each other into one substitution.
#ifndef TELD_EXTENSION_CORE_RBC_CONJSET_H
#define TELD_EXTENSION_CORE_RBC_CONJSET_H

#include <cstdio>

#include "extension/core/rbc/rbc.h"

typedef struct ConjSet_TAG* ConjSet_ptr;

ConjSet_ptr ConjSet_create(RbcManager_ptr m);
ConjSet_ptr ConjSet_copy(ConjSet_ptr cs);
void ConjSet_destroy(ConjSet_ptr cs);
// Records var := expr; of two definitions of a variable the one with fewer
// dependencies wins, the newer on a tie.
void ConjSet_add_var_assign(ConjSet_ptr cs, Rbc_t var, RbcEdge expr);
void ConjSet_inherit_from(ConjSet_ptr cs, ConjSet_ptr other);
void ConjSet_flattenize(ConjSet_ptr cs);
// Only after ConjSet_flattenize.
RbcEdge ConjSet_substitute(ConjSet_ptr cs, RbcEdge f);
RbcEdge ConjSet_conjoin(ConjSet_ptr cs, RbcEdge f);
void ConjSet_print(ConjSet_ptr cs, std::FILE* file);

// Records in the substitution of cs the definitions of other (a set the
// inlining has flattened) that are constants, without flattening cs again:
// cs then serves ConjSet_substitute only. Other definitions would grow the
// expressions substituted from one use to the next.
void ConjSet_add_constant_definitions(ConjSet_ptr cs, ConjSet_ptr other);

// The defining expression of var, null when it has none.
RbcEdge ConjSet_get_definition(ConjSet_ptr cs, Rbc_t var);

#endif
