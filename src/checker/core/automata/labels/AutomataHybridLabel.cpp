// Hybrid labels: an event with guards and effects whose expression is their
// conjunction, computed on request and kept until the label changes.
#include "checker/core/automata/labels/AutomataHybridLabel.h"

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/automata/labels/AutomataHybridLabel_private.h"
#include "checker/core/utils/fatal.h"

namespace {

// The lists hang off the record, so deinit destroys them before the record itself is freed.
void automata_hybrid_label_finalize(Object_ptr object, void*) {
  AutomataHybridLabel_ptr self = AUTOMATA_HYBRID_LABEL(object);
  automata_hybrid_label_deinit(self);
  std::free(self);
}

// Sits in the set_expr slot, so automata_create_label_from_expr with the hybrid type ends here as
// well. An expression stored from outside would be taken for the conjunction of the parts.
void hybrid_label_set_expr(AutomataLabel_ptr, node_ptr) {
  error_unreachable_code_msg("expression member of an Hybrid Label must not be set directly.");
}

// Null is what compute_expr reads as not computed. The field is written directly because the
// set_expr slot of this type stops.
void forget_expr(AutomataHybridLabel_ptr self) { AUTOMATA_LABEL(self)->expr = nullptr; }

}  // namespace

void automata_hybrid_label_init(AutomataHybridLabel_ptr self) {
  AutomataLabel_ptr label = AUTOMATA_LABEL(self);
  automata_label_init(label);
  // The type and the slots below are set after the base init, which resets them to its own
  // defaults. The slots of the set operations keep the abstract stubs.
  automata_label_set_label_type(label, AUTOMATA_LABEL_HYBRID);
  self->event = nullptr;
  self->guards = Olist_create();
  self->effects = Olist_create();
  OBJECT(self)->finalize = automata_hybrid_label_finalize;
  label->set_expr = hybrid_label_set_expr;
}

void automata_hybrid_label_deinit(AutomataHybridLabel_ptr self) {
  self->event = nullptr;
  Olist_destroy(self->guards);
  Olist_destroy(self->effects);
  self->guards = nullptr;
  self->effects = nullptr;
  automata_label_deinit(AUTOMATA_LABEL(self));
}

AutomataHybridLabel_ptr AutomataHybridLabel_create() {
  auto self = static_cast<AutomataHybridLabel_ptr>(MMalloc(sizeof(AutomataHybridLabel_TAG)));
  automata_hybrid_label_init(self);
  return self;
}

void AutomataHybridLabel_destroy(AutomataHybridLabel_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr AutomataHybridLabel_get_event(AutomataHybridLabel_ptr self) { return self->event; }
// This is the live list, not a copy: a guard appended through it would not clear the cached
// conjunction, so additions go through AutomataHybridLabel_add_guard.
Olist_ptr AutomataHybridLabel_get_guards(AutomataHybridLabel_ptr self) { return self->guards; }
Olist_ptr AutomataHybridLabel_get_effects(AutomataHybridLabel_ptr self) { return self->effects; }

void AutomataHybridLabel_set_event(AutomataHybridLabel_ptr self, node_ptr event) {
  self->event = event;
  forget_expr(self);
}

void AutomataHybridLabel_add_guard(AutomataHybridLabel_ptr self, node_ptr guard) {
  Olist_append(self->guards, guard);
  forget_expr(self);
}

void AutomataHybridLabel_add_effect(AutomataHybridLabel_ptr self, node_ptr effect) {
  Olist_append(self->effects, effect);
  forget_expr(self);
}

node_ptr AutomataHybridLabel_compute_expr(AutomataHybridLabel_ptr self, NodeMgr_ptr nodes) {
  AutomataLabel_ptr label = AUTOMATA_LABEL(self);
  // A cached conjunction is returned without looking at nodes. A label without parts caches null,
  // so it passes this test and goes through its empty lists at every call.
  if (label->expr != nullptr) return label->expr;
  node_ptr conj = self->event;
  // With event e, guards g1 and g2 and effect f, the result is AND(AND(AND(e, g1), g2), f).
  // Without the event, g1 is taken as it stands and the first AND node joins g1 and g2.
  auto conjoin = [&](node_ptr part) { conj = conj == nullptr ? part : NodeMgr_find_node(nodes, AND, conj, part); };
  for (node_ptr g : Olist_range<node_ptr>(self->guards)) conjoin(g);
  for (node_ptr f : Olist_range<node_ptr>(self->effects)) conjoin(f);
  label->expr = conj;
  return conj;
}
