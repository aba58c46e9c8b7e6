// What the hybrid translations carry from a source environment into a
// destination one over and over: assignments, symbols and their
// bijections, event variables, synchronisations, justice constraints,
// flat hierarchies (with the stutter encoding of a named process) and
// scalar machines.
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELAN_TRANSLATE_UTILS_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELAN_TRANSLATE_UTILS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/translate/BrelanTranslate.h"

typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;
typedef struct SexpFsm_TAG* SexpFsm_ptr;

// Rebuilds one assignment (lhs and rhs already ported) in env.
typedef node_ptr (*BrelanTranslateAssignCopy)(MarvoEnv_ptr env, node_ptr lhs, node_ptr rhs, void* data);

// lhs := rhs.
node_ptr brelan_translate_utils_copy_assign(MarvoEnv_ptr env, node_ptr lhs, node_ptr rhs, void* data);
// data: a Pair (flag, guard); with flag 0 next(x) := guard ? rhs : x, so
// that x keeps its value while the guard is false; else lhs := rhs.
node_ptr brelan_translate_utils_copy_next_assign(MarvoEnv_ptr env, node_ptr lhs, node_ptr rhs, void* data);
// The assignments of the first context of an assignment list, ported and
// rebuilt by copy, as a list of one context (empty).
node_ptr brelan_translate_utils_copy_assign_list(MarvoEnv_ptr src, MarvoEnv_ptr dst, node_ptr list,
                                                 BrelanTranslateAssignCopy copy, void* data);
// The internal error of a section the translation named cannot handle
// (compassion, predicates, mirrors).
void brelan_translate_utils_has_unsup_section(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, const char* name);
// For every named process, the bijection of its source and destination
// event variables.
void brelan_translate_utils_map_events(MarvoEnv_ptr src, MarvoEnv_ptr dst, BrelanNetworkAsync_ptr network,
                                       BrelanTranslateMap_ptr map, node_ptr dst_event_symbol);
// Declares every event variable of the set in dst as an input variable
// of its mapped name, in the layer named like the source one, whose values
// are extra_value (declared as a constant) followed by the source values
// (the body of a define).
void brelan_translate_utils_declare_events(MarvoEnv_ptr src, MarvoEnv_ptr dst, BrelanTranslateMap_ptr map,
                                           Set_t event_vars, node_ptr extra_value);
// The source layers (less the symbols of left_out) copied into dst when
// the tables differ; every source symbol not left out mapped to its
// ported name.
void brelan_translate_utils_copy_symbols(MarvoEnv_ptr src, MarvoEnv_ptr dst, BrelanTranslateMap_ptr map,
                                         Set_t left_out);
// Every synchronisation of the source network, ported, into the
// destination; with local_time, the two processes' clocks are equal.
void brelan_translate_utils_copy_sync(MarvoEnv_ptr src, MarvoEnv_ptr dst, BrelanNetworkAsync_ptr source,
                                      BrelanNetworkAsync_ptr destination, bool local_time);
// Recomputes the variable constraints of the hierarchy and registers the
// assignments of its first context.
void brelan_translate_utils_calc_var_cons(FlatHierarchy_ptr hierarchy);
void brelan_translate_utils_copy_justice(MarvoEnv_ptr src, MarvoEnv_ptr dst, FlatHierarchy_ptr source,
                                         FlatHierarchy_ptr destination);
// A new hierarchy on dst's table. For a named process (name not null) the
// invariant moves into INIT and into every move that is not a stutter
// (then it holds now and next), a stutter keeping the process's
// variables; the main process keeps its sections and gets extra_trans.
// The copy's variables are those its sections read and process_vars.
FlatHierarchy_ptr brelan_translate_utils_copy_hierarchy(MarvoEnv_ptr src, MarvoEnv_ptr dst, FlatHierarchy_ptr hierarchy,
                                                        node_ptr name, Set_t process_vars, node_ptr event_symbol,
                                                        node_ptr extra_trans);
// The scalar machine of the copy of fsm's hierarchy, over the copy's
// variables: a caller that keeps all of fsm's (a free input that only a
// property reads) passes SexpFsm_get_vars(fsm) as process_vars.
SexpFsm_ptr brelan_translate_utils_copy_fsm(MarvoEnv_ptr src, MarvoEnv_ptr dst, SexpFsm_ptr fsm, node_ptr name,
                                            Set_t process_vars, node_ptr event_symbol, node_ptr extra_trans);

#endif
