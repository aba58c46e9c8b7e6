// AutomataTransition: a transition of the automata package, a plain record
// of its target location and its label. The source is the location whose
// list holds it; the transition owns its label.
#ifndef TELD_CHECKER_CORE_AUTOMATA_AUTOMATATRANSITION_H
#define TELD_CHECKER_CORE_AUTOMATA_AUTOMATATRANSITION_H

#include "checker/core/automata/automata_fwd.h"

struct AutomataTransition_TAG {
  AutomataLoc_ptr end_location;  // not owned
  AutomataLabel_ptr label;       // owned
};

// Both fields null.
AutomataTransition_ptr AutomataTransition_create();
AutomataTransition_ptr AutomataTransition_create_from_location_label(AutomataLoc_ptr end_location,
                                                                     AutomataLabel_ptr label);
// Destroys the label too.
void AutomataTransition_destroy(AutomataTransition_ptr self);

AutomataLoc_ptr AutomataTransition_get_end_location(AutomataTransition_ptr self);
void AutomataTransition_set_end_location(AutomataTransition_ptr self, AutomataLoc_ptr end_location);
AutomataLabel_ptr AutomataTransition_get_label(AutomataTransition_ptr self);
// Replaces the reference only: the previous label is the caller's to handle.
void AutomataTransition_set_label(AutomataTransition_ptr self, AutomataLabel_ptr label);

#endif
