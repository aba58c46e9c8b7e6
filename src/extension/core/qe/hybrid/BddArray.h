// BddArray: a growable array of referenced BDDs read as their conjunction,
// with the smallest top level of its elements at hand, so that a walk can
// split every element on one variable at a time; BddArrayStack: arrays made
// before a walk, so that the walk allocates none.
#ifndef TELD_EXTENSION_CORE_QE_HYBRID_BDDARRAY_H
#define TELD_EXTENSION_CORE_QE_HYBRID_BDDARRAY_H

#include <cstdio>

#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/node.h"

typedef struct BddArray_TAG* BddArray_ptr;
typedef struct BddArrayStack_TAG* BddArrayStack_ptr;

// What the elements at the array's level require of a variable.
enum BddArrayValue : int {
  BDD_ARRAY_CONFLICT = 0,  // some require it true, others false
  BDD_ARRAY_TRUE = 1,
  BDD_ARRAY_FALSE = 2,
  BDD_ARRAY_FREE = 3,
};

// The cofactors of a non-constant BDD on its top variable, a complemented
// edge taken into account; not referenced.
bdd_handle BddArray_cofactor_then(DDMgr_ptr dd, bdd_handle b);
bdd_handle BddArray_cofactor_else(DDMgr_ptr dd, bdd_handle b);

BddArray_ptr BddArray_create(DDMgr_ptr dd, int capacity);
void BddArray_destroy(BddArray_ptr self);
void BddArray_clear(BddArray_ptr self);
// Stores a new reference to bdd.
void BddArray_insert(BddArray_ptr self, bdd_handle bdd);

int BddArray_level(BddArray_ptr self);
int BddArray_index(BddArray_ptr self);
int BddArray_get_size(BddArray_ptr self);
DDMgr_ptr BddArray_get_dd(BddArray_ptr self);
// Not referenced: the array keeps its own reference.
bdd_handle BddArray_get_element_at_index(BddArray_ptr self, int i);

// Fill out (empty on entry) with the cofactors of the elements at level.
void BddArray_then_at_level(BddArray_ptr self, BddArray_ptr out, int level);
void BddArray_else_at_level(BddArray_ptr self, BddArray_ptr out, int level);
// Whether the conjunction is evidently false: an element false, or
// elements at the array's level that require its variable both ways.
bool BddArray_any_zero(BddArray_ptr self);
bool BddArray_all_one(BddArray_ptr self);
// A BddArrayValue for the variable (a BDD variable) at its level.
int BddArray_get_value(BddArray_ptr self, bdd_handle variable);

// Referenced results.
bdd_handle BddArray_get_monolithicbdd(BddArray_ptr self);
bdd_handle BddArray_get_supportbdd(BddArray_ptr self);
// A new array: elements no larger than threshold merged into conjunctions.
BddArray_ptr BddArray_apply_threshold(BddArray_ptr self, int threshold);
// A new array of the BDDs of the formula's top-level conjuncts.
BddArray_ptr BddArray_create_from_expr(BddEnc_ptr enc, node_ptr formula);
// Elements with a deeper top variable first.
void BddArray_sort_by_level(BddArray_ptr self);

void BddArray_gen_iter(BddArray_ptr self, int* position);
bool BddArray_iter_is_end(BddArray_ptr self, int position);
void BddArray_iter_next(BddArray_ptr self, int* position);
bdd_handle BddArray_iter_get_element(BddArray_ptr self, int position);
bool BddArray_iter_is_first(BddArray_ptr self, int position);
bool BddArray_iter_is_last(BddArray_ptr self, int position);

void BddArray_print_minterms(BddArray_ptr self, std::FILE* file);
void BddArray_print_minterm_at_index(BddArray_ptr self, std::FILE* file, int i);
void BddArray_print_wffs(BddEnc_ptr enc, BddArray_ptr self, std::FILE* file);
void BddArray_print_wff_at_index(BddEnc_ptr enc, BddArray_ptr self, std::FILE* file, int i);
void BddArray_print_sizes(BddArray_ptr self, std::FILE* file);

BddArrayStack_ptr BddArrayStack_create(DDMgr_ptr dd, int count, int capacity);
void BddArrayStack_destroy(BddArrayStack_ptr self);
// A push beyond the arrays made at creation is an internal error.
void BddArrayStack_push(BddArrayStack_ptr self);
BddArray_ptr BddArrayStack_top(BddArrayStack_ptr self);
BddArray_ptr BddArrayStack_pop(BddArrayStack_ptr self);

#endif
