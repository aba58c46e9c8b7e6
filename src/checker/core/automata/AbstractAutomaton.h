// AbstractAutomaton: the base of the automata of the automata package (and
// of the safety layer's synthesis automaton): its locations, owned, the
// initial ones, the sink, and the operation slots a concrete automaton
// replaces. The location list is a stack: the last location added comes
// first.
#ifndef TELD_CHECKER_CORE_AUTOMATA_ABSTRACTAUTOMATON_H
#define TELD_CHECKER_CORE_AUTOMATA_ABSTRACTAUTOMATON_H

#include <cstdio>

#include "checker/core/automata/automata_fwd.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Slist.h"

AbstractAutomaton_ptr AbstractAutomaton_create();
// Destroys every location with its transitions.
void AbstractAutomaton_destroy(AbstractAutomaton_ptr self);

// The automaton's own list of AutomataLoc_ptr.
Slist_ptr AbstractAutomaton_get_location_list(AbstractAutomaton_ptr self);
Set_t AbstractAutomaton_get_initial_locations(AbstractAutomaton_ptr self);
void AbstractAutomaton_add_initial_location(AbstractAutomaton_ptr self, AutomataLoc_ptr location);
// Locations added so far: the highest identifier given.
int AbstractAutomaton_get_location_count(AbstractAutomaton_ptr self);
int AbstractAutomaton_get_transitions_count(AbstractAutomaton_ptr self);
// A location made through the slot "create location from manager", with the
// final flag, added to the automaton; returns its identifier.
int AbstractAutomaton_new_location(AutomataManager_ptr manager, AbstractAutomaton_ptr self, bool is_final);
// Printing is for concrete automata: the base stops as unreachable.
void AbstractAutomaton_print(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file);
void AbstractAutomaton_print_dot(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file);
// Gives the location the next identifier and takes it over.
void AbstractAutomaton_add_location(AbstractAutomaton_ptr self, AutomataLoc_ptr location);
// Over all locations, the transitions whose target already occurred among
// the earlier transitions (list order) of their location.
int AbstractAutomaton_get_transitions_duplicate_count(AbstractAutomaton_ptr self);
// The sink must also be one of the automaton's locations.
void AbstractAutomaton_set_sink_location(AbstractAutomaton_ptr self, AutomataLoc_ptr sink);
AutomataLoc_ptr AbstractAutomaton_get_sink_location(AbstractAutomaton_ptr self);

#endif
