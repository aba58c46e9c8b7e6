// Record of AutomataHybridLabel for derived label types (see
// object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATAHYBRIDLABEL_PRIVATE_H
#define TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATAHYBRIDLABEL_PRIVATE_H

#include "checker/core/automata/labels/AutomataHybridLabel.h"
#include "checker/core/automata/labels/AutomataLabel_private.h"

struct AutomataHybridLabel_TAG {
  AutomataLabel_TAG parent;  // its expr caches the conjunction
  node_ptr event;            // null initially
  Olist_ptr guards;          // of node_ptr, the list owned, not the expressions
  Olist_ptr effects;         // of node_ptr, likewise
};

void automata_hybrid_label_init(AutomataHybridLabel_ptr self);
void automata_hybrid_label_deinit(AutomataHybridLabel_ptr self);

#endif
