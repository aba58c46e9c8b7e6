// Record of AutomataBddLabel for derived label types (see object_private.h
// for the convention).
#ifndef TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATABDDLABEL_PRIVATE_H
#define TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATABDDLABEL_PRIVATE_H

#include "checker/core/automata/labels/AutomataBddLabel.h"
#include "checker/core/automata/labels/AutomataLabel_private.h"

struct AutomataBddLabel_TAG {
  AutomataLabel_TAG parent;
  BddEnc_ptr bdd_enc;  // borrowed
  bdd_handle bdd;      // one reference, null until set
};

void automata_bdd_label_init(AutomataBddLabel_ptr self, BddEnc_ptr bdd_enc);
// Releases the BDD, then the label part.
void automata_bdd_label_deinit(AutomataBddLabel_ptr self);

#endif
