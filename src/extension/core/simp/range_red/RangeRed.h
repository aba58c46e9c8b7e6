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
// With counter detection the language takes the guessed counter bounds
// that the dual SAT invariant check of the environment's model proves.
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

// ---- Counters ------------------------------------------------------------------------
// Guesses v <= m for a cluster of one unsigned word v whose predicates give
// it an init and a next constant and compare it with constants; a new set
// of LE nodes. Guesses only: nothing is proved.
Set_t Simp_RangeRed_detect_counter_invariants(MarvoEnv_ptr env, FlatHierarchy_ptr fh);
// Whether the invariant holds, by the caller's means.
typedef bool (*RangeRedCounterCheck)(void* a, FlatHierarchy_ptr fh, void* d, void* b, void* c, node_ptr invariant);
// The guesses that check proves (none without a check).
Set_t Simp_RangeRed_detect_and_check_counter_invariants(MarvoEnv_ptr env, FlatHierarchy_ptr fh, void* a, void* b,
                                                        void* c, void* d, RangeRedCounterCheck check);
// A check by the dual incremental SAT invariant algorithm (bound 3,
// forward closure) on the environment of d (an EnvObject of the caller).
bool Simp_RangeRed_detect_cnt_check_invar(void* a, FlatHierarchy_ptr fh, void* d, void* b, void* c, node_ptr invariant);

// The reduced machine over a new table, both the caller's.
SexpFsm_ptr Simp_RangeRed_reduce_ranges(SexpFsm_ptr fsm);
// fixpoint -1 keeps the default bound.
RangeRed_ptr Simp_RangeRed_compute_reduced_model(void* ignored, SexpFsm_ptr fsm, int fixpoint, bool detect_normal,
                                                 bool detect_counters, bool add_invariants);

#endif
