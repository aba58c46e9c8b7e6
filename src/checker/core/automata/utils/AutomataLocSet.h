// AutomataLocSet: a set of locations in order of addition, with the
// hash-consed NUMBER nodes of their identifiers for membership by
// identifier in constant time. Members are told apart by identifier, so
// they must have been added to an automaton.
#ifndef TELD_CHECKER_CORE_AUTOMATA_UTILS_AUTOMATALOCSET_H
#define TELD_CHECKER_CORE_AUTOMATA_UTILS_AUTOMATALOCSET_H

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeList.h"

AutomataLocSet_ptr AutomataLocSet_create(MarvoEnv_ptr env);
void AutomataLocSet_destroy(AutomataLocSet_ptr self);
// A new set of the same environment with the same members.
AutomataLocSet_ptr AutomataLocSet_copy(AutomataLocSet_ptr self);

// Nothing when a member has the location's identifier.
void AutomataLocSet_add_element(AutomataLocSet_ptr self, AutomataLoc_ptr location);
// Adds the members of other to self.
void AutomataLocSet_union(AutomataLocSet_ptr self, AutomataLocSet_ptr other);
bool AutomataLocSet_is_empty(AutomataLocSet_ptr self);
// The member locations, owned by the set.
Set_t AutomataLocSet_get_set(AutomataLocSet_ptr self);
Set_Iterator_t AutomataLocSet_get_first_iter(AutomataLocSet_ptr self);
AutomataLoc_ptr AutomataLocSet_get_member(AutomataLocSet_ptr self, Set_Iterator_t iter);
// The NUMBER nodes of the members' identifiers, in order of addition.
NodeList_ptr AutomataLocSet_get_id_list(AutomataLocSet_ptr self);
bool AutomataLocSet_is_member_from_id_node(AutomataLocSet_ptr self, node_ptr id_node);
bool AutomataLocSet_is_member_from_id(AutomataLocSet_ptr self, int id);
// Membership of the location itself.
bool AutomataLocSet_is_memeber(AutomataLocSet_ptr self, AutomataLoc_ptr location);
// The highest member identifier (0 for the empty set).
int AutomataLocSet_get_max_id(AutomataLocSet_ptr self);

#endif
