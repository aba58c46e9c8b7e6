// Record and slots of AbstractAutomaton for derived automata (see
// object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_AUTOMATA_ABSTRACTAUTOMATON_PRIVATE_H
#define TELD_CHECKER_CORE_AUTOMATA_ABSTRACTAUTOMATON_PRIVATE_H

#include "checker/core/automata/AbstractAutomaton.h"
#include "checker/core/utils/object_private.h"

// State shared by all automata, followed by the slots that the public wrappers call.
// abstract_automaton_init fills every slot with a base function, so a derived automaton assigns
// only those it changes.
struct AbstractAutomaton_TAG {
  // Stands first, so that the address of the record is also the address of its object part. A
  // derived record embeds this struct first for the same reason.
  Object_TAG parent;
  AutomataLoc_ptr sink_location;  // null, or one of locations
  // Refers to locations without owning them.
  Set_t initial_locations;        // of AutomataLoc_ptr
  // Grows with each added location and is never lowered by the base functions, which also keeps
  // the identifiers distinct.
  int location_count;             // the highest identifier given
  Slist_ptr locations;            // of AutomataLoc_ptr, owned
  int automaton_type;             // AutomataType
  // The base creation functions do not consult it: they take the label type from their argument or
  // from the manager.
  int label_type;                 // AutomataLabelType of all transitions

  Slist_ptr (*get_location_list)(AbstractAutomaton_ptr self);
  Set_t (*get_initial_locations)(AbstractAutomaton_ptr self);
  void (*add_initial_location)(AbstractAutomaton_ptr self, AutomataLoc_ptr location);
  int (*get_location_count)(AbstractAutomaton_ptr self);
  int (*get_transitions_count)(AbstractAutomaton_ptr self);
  // The manager comes before the automaton here, unlike in the other slots.
  int (*new_loc)(AutomataManager_ptr manager, AbstractAutomaton_ptr self, bool is_final);
  void (*print)(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file);
  void (*print_dot)(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file);
  AutomataLoc_ptr (*create_loc)(AbstractAutomaton_ptr self, int label_type, bool keep_support_set);
  // The base new_loc calls this slot, so replacing it changes the kind of location made there.
  AutomataLoc_ptr (*create_loc_from_manager)(AbstractAutomaton_ptr self, AutomataManager_ptr manager);
  void (*add_loc)(AbstractAutomaton_ptr self, AutomataLoc_ptr location);
  int (*get_transitions_duplicate_count)(AbstractAutomaton_ptr self);
  void (*set_sink_location)(AbstractAutomaton_ptr self, AutomataLoc_ptr sink);
  AutomataLoc_ptr (*get_sink_location)(AbstractAutomaton_ptr self);
};

// Expects allocated memory with any content and must run before a slot is replaced.
void abstract_automaton_init(AbstractAutomaton_ptr self);
// Destroys every location, the list and the initial set.
void abstract_automaton_deinit(AbstractAutomaton_ptr self);

// The base behaviour of the slots, for derived automata to chain to.
Slist_ptr abstract_automaton_get_location_list(AbstractAutomaton_ptr self);
// Returns the automaton's own set and not a copy, so the caller must not release it.
Set_t abstract_automaton_get_initial_locations(AbstractAutomaton_ptr self);
void abstract_automaton_add_initial_location(AbstractAutomaton_ptr self, AutomataLoc_ptr location);
int abstract_automaton_get_location_count(AbstractAutomaton_ptr self);
int abstract_automaton_get_transitions_count(AbstractAutomaton_ptr self);
// Adds the location with the base function and not through the add_loc slot.
int abstract_automaton_new_loc(AutomataManager_ptr manager, AbstractAutomaton_ptr self, bool is_final);
void abstract_automaton_print(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file);
void abstract_automaton_print_dot(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file);
AutomataLoc_ptr abstract_automaton_create_loc(AbstractAutomaton_ptr self, int label_type, bool keep_support_set);
AutomataLoc_ptr abstract_automaton_create_loc_from_manager(AbstractAutomaton_ptr self, AutomataManager_ptr manager);
// A replacement should chain to this one, since it gives the identifier and takes ownership.
void abstract_automaton_add_loc(AbstractAutomaton_ptr self, AutomataLoc_ptr location);
int abstract_automaton_get_transitions_duplicate_count(AbstractAutomaton_ptr self);
void abstract_automaton_set_sink_location(AbstractAutomaton_ptr self, AutomataLoc_ptr sink);
AutomataLoc_ptr abstract_automaton_get_sink_location(AbstractAutomaton_ptr self);

#endif
