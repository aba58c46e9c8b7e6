// AutomataPredecessorsList: for every location of an automaton, by
// identifier (1 to the count it was made with), the locations with a
// transition into it, one entry per transition. An identifier outside that
// range is an internal error.
#ifndef TELD_CHECKER_CORE_AUTOMATA_UTILS_AUTOMATAPREDECESSORSLIST_H
#define TELD_CHECKER_CORE_AUTOMATA_UTILS_AUTOMATAPREDECESSORSLIST_H

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/Slist.h"

typedef struct AutomataPredecessorsList_TAG* AutomataPredecessorsList_ptr;

// For the locations of identifiers 1 to count; env reports the errors.
AutomataPredecessorsList_ptr AutomataPredecessorsList_create(MarvoEnv_ptr env, int count);
void AutomataPredecessorsList_destroy(AutomataPredecessorsList_ptr self);
// The location's list (of AutomataLoc_ptr), made empty on first access.
Slist_ptr AutomataPredecessorsList_get_predecessor(AutomataPredecessorsList_ptr self, AutomataLoc_ptr location);
void AutomataPredecessorsList_insert(AutomataPredecessorsList_ptr self, AutomataLoc_ptr location,
                                     AutomataLoc_ptr predecessor);
// Pushes on list every predecessor of the location but itself, in list order.
void AutomataPredecessorsList_add_pred_to_list(AutomataPredecessorsList_ptr self, AutomataLoc_ptr location,
                                               Slist_ptr list);

#endif
