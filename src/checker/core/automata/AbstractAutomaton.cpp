// The abstract automaton of the automata package: its locations and the
// base implementations of its operation slots.
#include "checker/core/automata/AbstractAutomaton.h"

#include <cstdlib>
#include <unordered_set>

#include "bdd/util.h"
#include "checker/core/automata/AbstractAutomaton_private.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/AutomataTransition.h"
#include "checker/core/utils/fatal.h"

namespace {

// Installed by abstract_automaton_init. It frees the record with std::free, which matches MMalloc.
// A derived automaton with resources of its own puts its own finalizer in this slot and calls
// abstract_automaton_deinit from it.
void abstract_automaton_finalize(Object_ptr object, void*) {
  AbstractAutomaton_ptr self = ABSTRACT_AUTOMATON(object);
  abstract_automaton_deinit(self);
  std::free(self);
}

}  // namespace

// Brings a raw, uninitialised record into a usable state, so every field and slot has to be
// assigned here. A derived automaton calls this first and replaces slots afterwards; in the other
// order its slots would be overwritten.
void abstract_automaton_init(AbstractAutomaton_ptr self) {
  object_init(OBJECT(self));
  self->sink_location = nullptr;
  // The set only refers to locations; ownership lies with the list below.
  self->initial_locations = Set_MakeEmpty();
  self->location_count = 0;
  self->locations = Slist_create();
  self->automaton_type = AUTOMATA_DETERMINISTIC;
  self->label_type = AUTOMATA_LABEL_BDD;
  // Must come after object_init, which sets up the parent part that holds this slot.
  OBJECT(self)->finalize = abstract_automaton_finalize;
  self->get_location_list = abstract_automaton_get_location_list;
  self->get_initial_locations = abstract_automaton_get_initial_locations;
  self->add_initial_location = abstract_automaton_add_initial_location;
  self->get_location_count = abstract_automaton_get_location_count;
  self->get_transitions_count = abstract_automaton_get_transitions_count;
  self->new_loc = abstract_automaton_new_loc;
  // Both print slots start with functions that stop as unreachable, so an automaton that is to be
  // printed must replace them.
  self->print = abstract_automaton_print;
  self->print_dot = abstract_automaton_print_dot;
  self->create_loc = abstract_automaton_create_loc;
  self->create_loc_from_manager = abstract_automaton_create_loc_from_manager;
  self->add_loc = abstract_automaton_add_loc;
  self->get_transitions_duplicate_count = abstract_automaton_get_transitions_duplicate_count;
  self->set_sink_location = abstract_automaton_set_sink_location;
  self->get_sink_location = abstract_automaton_get_sink_location;
}

// Empties the automaton but leaves the record itself to the finalizer. Locations die through the
// list alone, so one that was made initial or sink without being added to the list is not
// destroyed here.
void abstract_automaton_deinit(AbstractAutomaton_ptr self) {
  while (!Slist_is_empty(self->locations))
    AutomataLoc_destroy(static_cast<AutomataLoc_ptr>(Slist_pop(self->locations)));
  Slist_destroy(self->locations);
  self->locations = nullptr;
  Set_ReleaseSet(self->initial_locations);
  // The fields are reset after their contents are gone, so that none of them keeps pointing at
  // destroyed locations. The parent part is taken down last.
  self->initial_locations = Set_MakeEmpty();
  self->sink_location = nullptr;
  object_deinit(OBJECT(self));
}

// The record comes from MMalloc uninitialised, and the init call gives every field its first
// value.
AbstractAutomaton_ptr AbstractAutomaton_create() {
  auto self = static_cast<AbstractAutomaton_ptr>(MMalloc(sizeof(AbstractAutomaton_TAG)));
  abstract_automaton_init(self);
  return self;
}

// Goes through the generic object destruction, so that a derived automaton can be destroyed
// through its base pointer.
void AbstractAutomaton_destroy(AbstractAutomaton_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---- Public wrappers -----------------------------------------------------------

Slist_ptr AbstractAutomaton_get_location_list(AbstractAutomaton_ptr self) { return self->get_location_list(self); }
// This wrapper and those below dispatch through the slot, so a replacement in a derived automaton
// takes effect. Calling an abstract_automaton_ function directly gives the base behaviour instead.
Set_t AbstractAutomaton_get_initial_locations(AbstractAutomaton_ptr self) { return self->get_initial_locations(self); }
void AbstractAutomaton_add_initial_location(AbstractAutomaton_ptr self, AutomataLoc_ptr location) {
  self->add_initial_location(self, location);
}
int AbstractAutomaton_get_location_count(AbstractAutomaton_ptr self) { return self->get_location_count(self); }
int AbstractAutomaton_get_transitions_count(AbstractAutomaton_ptr self) { return self->get_transitions_count(self); }
int AbstractAutomaton_new_location(AutomataManager_ptr manager, AbstractAutomaton_ptr self, bool is_final) {
  return self->new_loc(manager, self, is_final);
}
void AbstractAutomaton_print(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  self->print(self, env, file);
}
void AbstractAutomaton_print_dot(AbstractAutomaton_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  self->print_dot(self, env, file);
}
void AbstractAutomaton_add_location(AbstractAutomaton_ptr self, AutomataLoc_ptr location) {
  self->add_loc(self, location);
}
int AbstractAutomaton_get_transitions_duplicate_count(AbstractAutomaton_ptr self) {
  return self->get_transitions_duplicate_count(self);
}
void AbstractAutomaton_set_sink_location(AbstractAutomaton_ptr self, AutomataLoc_ptr sink) {
  self->set_sink_location(self, sink);
}
AutomataLoc_ptr AbstractAutomaton_get_sink_location(AbstractAutomaton_ptr self) {
  return self->get_sink_location(self);
}

// ---- Base implementations --------------------------------------------------------

Slist_ptr abstract_automaton_get_location_list(AbstractAutomaton_ptr self) { return self->locations; }

Set_t abstract_automaton_get_initial_locations(AbstractAutomaton_ptr self) { return self->initial_locations; }

// The set returned by Set_AddMember replaces the field, so a copy of the old handle must not be
// taken for the current set. Neither membership in the location list nor an identifier is checked
// or given here.
void abstract_automaton_add_initial_location(AbstractAutomaton_ptr self, AutomataLoc_ptr location) {
  self->initial_locations = Set_AddMember(self->initial_locations, location);
}

int abstract_automaton_get_location_count(AbstractAutomaton_ptr self) { return self->location_count; }

// Adds up the counters kept by the locations and does not walk the transitions, so it is only as
// exact as those counters.
int abstract_automaton_get_transitions_count(AbstractAutomaton_ptr self) {
  int count = 0;
  for (Siter i = Slist_first(self->locations); !Siter_is_end(i); i = Siter_next(i)) {
    count += AutomataLoc_get_transitions_count(static_cast<AutomataLoc_ptr>(Siter_element(i)));
  }
  return count;
}

// The location is created through the slot, so a derived automaton can supply its own kind. It is
// added by the base function, however, so a replaced add_loc slot does not run on this path.
int abstract_automaton_new_loc(AutomataManager_ptr manager, AbstractAutomaton_ptr self, bool is_final) {
  AutomataLoc_ptr location = self->create_loc_from_manager(self, manager);
  AutomataLoc_set_final(location, is_final);
  abstract_automaton_add_loc(self, location);
  // The identifier exists only after the add above; a fresh location carries -1.
  return AutomataLoc_get_id(location);
}

void abstract_automaton_print(AbstractAutomaton_ptr, MarvoEnv_ptr, std::FILE*) { error_unreachable_code(); }

void abstract_automaton_print_dot(AbstractAutomaton_ptr, MarvoEnv_ptr, std::FILE*) { error_unreachable_code(); }

// The automaton argument is ignored: the label type comes from the caller and not from the
// automaton's own label_type.
AutomataLoc_ptr abstract_automaton_create_loc(AbstractAutomaton_ptr, int label_type, bool keep_support_set) {
  return AutomataLoc_create(label_type, keep_support_set);
}

AutomataLoc_ptr abstract_automaton_create_loc_from_manager(AbstractAutomaton_ptr, AutomataManager_ptr manager) {
  return AutomataLoc_create_from_manager(manager);
}

// The counter goes up before it is used, so identifiers start at 1. Since the list is pushed at
// the front, three additions leave it in the order 3, 2, 1. A location must be added only once: a
// second add would change its identifier and later destroy it twice.
void abstract_automaton_add_loc(AbstractAutomaton_ptr self, AutomataLoc_ptr location) {
  ++self->location_count;
  AutomataLoc_set_id(location, self->location_count);
  Slist_push(self->locations, location);
}

int abstract_automaton_get_transitions_duplicate_count(AbstractAutomaton_ptr self) {
  int count = 0;
  for (Siter i = Slist_first(self->locations); !Siter_is_end(i); i = Siter_next(i)) {
    // Starts empty for each location, so transitions from different locations to one target are
    // not duplicates.
    std::unordered_set<int> seen;
    Slist_ptr transitions = AutomataLoc_get_transitions(static_cast<AutomataLoc_ptr>(Siter_element(i)));
    for (Siter j = Slist_first(transitions); !Siter_is_end(j); j = Siter_next(j)) {
      AutomataLoc_ptr target =
          AutomataTransition_get_end_location(static_cast<AutomataTransition_ptr>(Siter_element(j)));
      // Insertion fails when the identifier was already seen. Targets 4, 4, 7, 4 give 2, the
      // number of transitions that merging by target would remove. Targets are told apart by
      // identifier, so they should already have been added to the automaton.
      if (!seen.insert(AutomataLoc_get_id(target)).second) ++count;
    }
  }
  return count;
}

// Stores a reference only: the sink is neither added to the list nor given an identifier, and a
// previous sink stays where it was.
void abstract_automaton_set_sink_location(AbstractAutomaton_ptr self, AutomataLoc_ptr sink) {
  self->sink_location = sink;
}

AutomataLoc_ptr abstract_automaton_get_sink_location(AbstractAutomaton_ptr self) { return self->sink_location; }
