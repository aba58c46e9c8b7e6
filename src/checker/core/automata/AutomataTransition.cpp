// Transitions of the automata package.
#include "checker/core/automata/AutomataTransition.h"

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/automata/labels/AutomataLabel.h"

// Allocates, fills and frees transition records; the form without arguments passes two nulls to
// the other. The target location stays outside the record's ownership, while the label is released
// with it.
AutomataTransition_ptr AutomataTransition_create() {
  return AutomataTransition_create_from_location_label(nullptr, nullptr);
}

AutomataTransition_ptr AutomataTransition_create_from_location_label(AutomataLoc_ptr end_location,
                                                                     AutomataLabel_ptr label) {
  // The storage is raw and no constructor runs, so both fields must be assigned here.
  auto self = static_cast<AutomataTransition_ptr>(MMalloc(sizeof(AutomataTransition_TAG)));
  self->end_location = end_location;
  self->label = label;
  return self;
}

void AutomataTransition_destroy(AutomataTransition_ptr self) {
  // A transition may still have no label, as after AutomataTransition_create; only the label held
  // at this moment is destroyed.
  if (self->label != nullptr) AutomataLabel_destroy(self->label);
  std::free(self);
}

AutomataLoc_ptr AutomataTransition_get_end_location(AutomataTransition_ptr self) { return self->end_location; }
void AutomataTransition_set_end_location(AutomataTransition_ptr self, AutomataLoc_ptr end_location) {
  self->end_location = end_location;
}
AutomataLabel_ptr AutomataTransition_get_label(AutomataTransition_ptr self) { return self->label; }
void AutomataTransition_set_label(AutomataTransition_ptr self, AutomataLabel_ptr label) { self->label = label; }
