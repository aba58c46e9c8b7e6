// AutomataLoc: a location of an automaton of the automata package, with its
// outgoing transitions (owned) and, on request, the support of their labels
// kept up to date; AutomataNamedLoc: a location with a name. Identifiers
// are given once, when a location is added to an automaton (1, 2, ... in
// order of addition); a location never added keeps -1. The transition list
// is a stack: the last transition added comes first.
#ifndef TELD_CHECKER_CORE_AUTOMATA_AUTOMATALOC_H
#define TELD_CHECKER_CORE_AUTOMATA_AUTOMATALOC_H

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Slist.h"

typedef struct BddEnc_TAG* BddEnc_ptr;

AutomataLoc_ptr AutomataLoc_create(int label_type, bool keep_support_set);
// With the manager's label type and its keep-support-set option.
AutomataLoc_ptr AutomataLoc_create_from_manager(AutomataManager_ptr manager);
// A new location without transitions or identifier, of the given label
// type and support flag; the final flag is copied when asked.
AutomataLoc_ptr AutomataLoc_copy(AutomataLoc_ptr self, bool copy_final, int label_type, bool keep_support_set);
void AutomataLoc_destroy(AutomataLoc_ptr self);

int AutomataLoc_get_id(AutomataLoc_ptr self);
void AutomataLoc_set_id(AutomataLoc_ptr self, int id);
bool AutomataLoc_is_final(AutomataLoc_ptr self);
void AutomataLoc_set_final(AutomataLoc_ptr self, bool is_final);
int AutomataLoc_get_type(AutomataLoc_ptr self);
void AutomataLoc_set_type(AutomataLoc_ptr self, int type);
bool AutomataLoc_is_complete(AutomataLoc_ptr self);
void AutomataLoc_set_is_complete(AutomataLoc_ptr self, bool is_complete);
int AutomataLoc_get_transitions_count(AutomataLoc_ptr self);
// The location's own list of AutomataTransition_ptr, not a copy.
Slist_ptr AutomataLoc_get_transitions(AutomataLoc_ptr self);

// Adds a transition from self to `to`, which owns label from then on. A
// label of another type than the location's is the wrong-label-type error:
// nothing is added and the label stays the caller's.
AutomataTransition_ptr AutomataLoc_create_transition(AutomataLoc_ptr self, AutomataLoc_ptr to, AutomataLabel_ptr label,
                                                     ErrorMgr_ptr errmgr);
// Destroys every outgoing transition.
void AutomataLoc_reset_transitions(AutomataLoc_ptr self);
// One transition per target, labelled by the union of the labels of the
// transitions into it; the kept transitions end in reverse of their order.
void AutomataLoc_merge_duplicates(AutomataLoc_ptr self);
// 1 (nondeterministic) when two outgoing labels share a letter, else 0;
// stored as the location's type.
int AutomataLoc_update_type(AutomataLoc_ptr self);
// Marks the location complete, adding a transition into sink for the
// letters no outgoing label covers; true when one was added. The sink
// itself without transitions gets none.
bool AutomataLoc_update_is_complete(AutomataLoc_ptr self, AutomataLoc_ptr sink, BddEnc_ptr bdd_enc);
// The variables the outgoing labels depend on. Owned by the location: a
// location that does not keep its support recomputes it at each call,
// releasing the previous one.
Set_t AutomataLoc_get_support_set(AutomataLoc_ptr self);

// ---- Named locations -----------------------------------------------------------
AutomataNamedLoc_ptr AutomataNamedLoc_create(int label_type, bool keep_support_set);
AutomataNamedLoc_ptr AutomataNamedLoc_create_from_manager(AutomataManager_ptr manager);
// Made from the manager, with its final flag and a copy of name, and added
// to the automaton.
AutomataNamedLoc_ptr AutomataNamedLoc_create_and_add_to_automaton(AutomataManager_ptr manager,
                                                                  AbstractAutomaton_ptr automaton, bool is_final,
                                                                  const char* name);
void AutomataNamedLoc_destroy(AutomataNamedLoc_ptr self);
// Keeps a copy; the previous name is freed.
void AutomataNamedLoc_set_name(AutomataNamedLoc_ptr self, const char* name);
const char* AutomataNamedLoc_get_name(AutomataNamedLoc_ptr self);
// Equal texts (two null names are equal).
bool AutomataNamedLoc_have_same_name(AutomataNamedLoc_ptr self, AutomataNamedLoc_ptr other);

#endif
