// Records of AutomataLoc and AutomataNamedLoc for derived location types
// (see object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_AUTOMATA_AUTOMATALOC_PRIVATE_H
#define TELD_CHECKER_CORE_AUTOMATA_AUTOMATALOC_PRIVATE_H

#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/utils/object_private.h"

struct AutomataLoc_TAG {
  Object_TAG parent;
  int id;                 // -1 until the location is added to an automaton
  bool is_final;          // accepting
  int type;               // AutomataType
  int label_type;         // AutomataLabelType of the outgoing transitions
  bool is_complete;       // the outgoing labels cover every letter
  int transitions_count;  // size of transitions
  Slist_ptr transitions;  // of AutomataTransition_ptr, owned
  bool keep_support_set;  // support_set follows every transition added
  Set_t support_set;      // owned
};

struct AutomataNamedLoc_TAG {
  AutomataLoc_TAG parent;
  char* name;  // owned, null until set
};

void automata_loc_init(AutomataLoc_ptr self, int label_type, bool keep_support_set);
// Destroys every transition, the list and the support set.
void automata_loc_deinit(AutomataLoc_ptr self);
void automata_named_loc_init(AutomataNamedLoc_ptr self, int label_type, bool keep_support_set);
void automata_named_loc_deinit(AutomataNamedLoc_ptr self);

#endif
