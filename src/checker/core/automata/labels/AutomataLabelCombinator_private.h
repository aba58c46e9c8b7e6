// Records of the label combinators for derived combinators (see
// object_private.h for the convention).
#ifndef TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATALABELCOMBINATOR_PRIVATE_H
#define TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATALABELCOMBINATOR_PRIVATE_H

#include "checker/core/automata/labels/AutomataLabelCombinator.h"
#include "checker/core/utils/EnvObject_private.h"

typedef Set_t (*AutomataLabelCombinator_combine_fn)(AutomataLabelCombinator_ptr self, Set_t pairs);

struct AutomataLabelCombinator_TAG {
  EnvObject_TAG parent;
  int label_type;  // -1 for the base combinator
  AutomataLabelCombinator_combine_fn combine;
};

struct AutomataBddLabelCombinator_TAG {
  AutomataLabelCombinator_TAG parent;
};

void automata_label_combinator_init(AutomataLabelCombinator_ptr self, MarvoEnv_ptr env);
void automata_label_combinator_deinit(AutomataLabelCombinator_ptr self);
void automata_label_combinator_set_label_type(AutomataLabelCombinator_ptr self, int label_type);
void automata_bdd_label_combinator_init(AutomataBddLabelCombinator_ptr self, MarvoEnv_ptr env);
void automata_bdd_label_combinator_deinit(AutomataBddLabelCombinator_ptr self);

// The base behaviour of combine, for derived combinators to chain to.
Set_t automata_label_combinator_combine(AutomataLabelCombinator_ptr self, Set_t pairs);

#endif
