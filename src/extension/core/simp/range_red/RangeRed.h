// Range reduction: a flat model rewritten so that every variable is
// declared over the values range extraction found for it: enumerations
// shrink, integer ranges and words get a narrow support variable and a
// DEFINE back onto the declared type, single values become constant
// DEFINEs, and the assignments of variables that became DEFINEs turn into
// constraints.
#ifndef TELD_EXTENSION_CORE_SIMP_RANGE_RED_RANGERED_H
#define TELD_EXTENSION_CORE_SIMP_RANGE_RED_RANGERED_H

#include <cstdio>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/utils/assoc.h"

typedef struct RangeRed_TAG* RangeRed_ptr;

RangeRed_ptr RangeRed_create(SexpFsm_ptr fsm);
// The reduced symbol table is not freed: it goes with the reduced model.
void RangeRed_destroy(RangeRed_ptr self);
int RangeRed_get_fixpoint(RangeRed_ptr self);
void RangeRed_set_fixpoint(RangeRed_ptr self, int bound);
void RangeRed_enable_detect_normal_ranges(RangeRed_ptr self);
void RangeRed_disable_detect_normal_ranges(RangeRed_ptr self);
// Counter detection guesses bounds that nothing has proved: the language
// takes none of them (enabling it refuses with a message).
void RangeRed_enable_detect_counters(RangeRed_ptr self);
void RangeRed_disable_detect_counters(RangeRed_ptr self);
bool RangeRed_detect_counters_enabled(RangeRed_ptr self);

// The range table and the reduced symbol table; 0.
int RangeRed_build_language(RangeRed_ptr self);
// The reduced hierarchy (after the language); 0.
int RangeRed_build_hierarchy(RangeRed_ptr self);
SexpFsm_ptr RangeRed_build_reduced_fsm(RangeRed_ptr self);
int RangeRed_write_reduced_model(RangeRed_ptr self, std::FILE* file);
int RangeRed_gen_and_add_invars(RangeRed_ptr self);
SymbTable_ptr RangeRed_get_reduced_symb_table(RangeRed_ptr self);
FlatHierarchy_ptr RangeRed_get_reduced_hierarchy(RangeRed_ptr self);

// The reduced machine over a new table, both the caller's.
SexpFsm_ptr Simp_RangeRed_reduce_ranges(SexpFsm_ptr fsm);
// fixpoint -1 keeps the default bound.
RangeRed_ptr Simp_RangeRed_compute_reduced_model(void* ignored, SexpFsm_ptr fsm, int fixpoint, bool detect_normal,
                                                 bool detect_counters, bool add_invariants);

#endif
