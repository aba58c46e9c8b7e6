// AutomataHybridLabel: the label of a transition of a hybrid automaton, an
// event with guards and effects. It only carries its expression, the
// conjunction of its parts: it has no set operations (they stop as
// unreachable) and its expression is not set directly.
#ifndef TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATAHYBRIDLABEL_H
#define TELD_CHECKER_CORE_AUTOMATA_LABELS_AUTOMATAHYBRIDLABEL_H

#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/utils/Olist.h"

AutomataHybridLabel_ptr AutomataHybridLabel_create();
void AutomataHybridLabel_destroy(AutomataHybridLabel_ptr self);

node_ptr AutomataHybridLabel_get_event(AutomataHybridLabel_ptr self);
// The label's own lists of expressions, in order of addition.
Olist_ptr AutomataHybridLabel_get_guards(AutomataHybridLabel_ptr self);
Olist_ptr AutomataHybridLabel_get_effects(AutomataHybridLabel_ptr self);
// Each of these forgets the conjunction computed before.
void AutomataHybridLabel_set_event(AutomataHybridLabel_ptr self, node_ptr event);
void AutomataHybridLabel_add_guard(AutomataHybridLabel_ptr self, node_ptr guard);
void AutomataHybridLabel_add_effect(AutomataHybridLabel_ptr self, node_ptr effect);
// The event, then each guard and then each effect conjoined in order, as
// hash-consed AND nodes with the conjunction so far on the left; kept until
// the label changes. A label without event starts from its first guard;
// one without any part has no expression (null).
node_ptr AutomataHybridLabel_compute_expr(AutomataHybridLabel_ptr self, NodeMgr_ptr nodes);

#endif
