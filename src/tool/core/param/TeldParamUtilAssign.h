// Whole parameter assignments and the index variables of a whole
// specification: the combination of two sets of assignments, the
// canonical form of an assignment under which instantiated components are
// cached, and the renaming of every index variable to a fresh name.
#ifndef TELD_TOOL_CORE_PARAM_TELDPARAMUTILASSIGN_H
#define TELD_TOOL_CORE_PARAM_TELDPARAMUTILASSIGN_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/param/TeldInstantiator.h"

// Sets of assignments (each a CONS list of EQDEF(parameter, value)). With
// one of them empty the other comes back itself and *combined is false;
// else a new set of every concatenation a ++ b (a of a_set in the outer
// loop) and *combined is true.
Set_t TeldParamUtil_unify_assignment_sets(MarvoEnv_ptr env, Set_t a_set, Set_t b_set, bool* combined);

// The entries of assignment that give values to comp's architecture
// parameters, one per parameter, as a shared list: two assignments that
// agree on them give the identical node. Values are compared as written.
node_ptr TeldParamUtil_get_unique_assignment(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr assignment);

// Every index variable of every component gets a fresh name "__index_N";
// a new list of the fresh names, in the order they were made.
Olist_ptr TeldParamUtil_rename_all_indexes(TeldSpec_ptr spec);

#endif
