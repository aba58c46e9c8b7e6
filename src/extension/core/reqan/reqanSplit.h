// The BDD consistency check of a conjunction of parts over disjoint
// variables, part by part, and the one witness made of the parts' runs.
#ifndef TELD_EXTENSION_CORE_REQAN_REQANSPLIT_H
#define TELD_EXTENSION_CORE_REQAN_REQANSPLIT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"

// The consistency of LTL requirements as Reqan_check_consistency_bdd
// answers it, when their conjunction falls into enough groups of
// conjuncts that share no variable (nor a constraint of the model, which
// empty leaves out): each group is checked on its own with the BDD engine,
// and the property of Reqan_get_conjunction returned takes the answer,
// true when a group has no run, false with one registered trace, a run of
// the whole conjunction, otherwise. Null, and the traces as they were,
// when the check is not split so.
Prop_ptr Reqan_split_consistency_bdd(MarvoEnv_ptr env, Set_t requirements, bool empty);

#endif
