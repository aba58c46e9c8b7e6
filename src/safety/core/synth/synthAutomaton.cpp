// Synthesis automata, their labels and locations.
#include "safety/core/synth/synthAutomaton.h"

#include <cstdio>

#include "bdd/util.h"
#include "checker/core/automata/AutomataTransition.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Installed as the object's finalize hook. The cast back from the base object relies on the parent
// being the first member of the struct. The block is freed last because deinit still works on its
// fields.
void synth_automaton_finalize(Object_ptr object, void*) {
  synth_automaton_deinit(reinterpret_cast<SynthAutomaton_ptr>(object));
  MMfree(object);
}

void synth_automaton_label_finalize(Object_ptr object, void*) {
  synth_automaton_label_deinit(reinterpret_cast<SynthAutomatonLabel_ptr>(object));
  MMfree(object);
}

void synth_automaton_loc_finalize(Object_ptr object, void*) {
  synth_automaton_loc_deinit(reinterpret_cast<SynthAutomatonLoc_ptr>(object));
  MMfree(object);
}

}  // namespace

// MMalloc gives raw memory, so init has to run before any other use; it sets the base part, the
// sink and the finalizer.
SynthAutomaton_ptr SynthAutomaton_create() {
  auto self = static_cast<SynthAutomaton_ptr>(MMalloc(sizeof(SynthAutomaton_TAG)));
  synth_automaton_init(self);
  return self;
}

void SynthAutomaton_destroy(SynthAutomaton_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// The pointer is stored without checking that the location belongs to the automaton; null clears
// the sink.
void SynthAutomaton_set_sink_location(SynthAutomaton_ptr self, AutomataLoc_ptr sink) { self->sink = sink; }
AutomataLoc_ptr SynthAutomaton_get_sink_location(SynthAutomaton_ptr self) { return self->sink; }

// The base part is initialised first, so the finalizer set at the end is the one that stays in
// place.
void synth_automaton_init(SynthAutomaton_ptr self) {
  abstract_automaton_init(ABSTRACT_AUTOMATON(self));
  self->sink = nullptr;
  OBJECT(self)->finalize = synth_automaton_finalize;
}

// The sink is only a reference to a location and gets no release of its own here.
void synth_automaton_deinit(SynthAutomaton_ptr self) { abstract_automaton_deinit(ABSTRACT_AUTOMATON(self)); }

SynthAutomatonLabel_ptr SynthAutomatonLabel_create() {
  auto self = static_cast<SynthAutomatonLabel_ptr>(MMalloc(sizeof(SynthAutomatonLabel_TAG)));
  synth_automaton_label_init(self);
  return self;
}

void SynthAutomatonLabel_destroy(SynthAutomatonLabel_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr SynthAutomatonLabel_get_curr_obs(SynthAutomatonLabel_ptr self) { return self->curr_obs; }
node_ptr SynthAutomatonLabel_get_next_obs(SynthAutomatonLabel_ptr self) { return self->next_obs; }
node_ptr SynthAutomatonLabel_get_input_obs(SynthAutomatonLabel_ptr self) { return self->input_obs; }
// The setters overwrite the stored node pointer and do nothing to the node that was there before.
void SynthAutomatonLabel_set_curr_obs(SynthAutomatonLabel_ptr self, node_ptr obs) { self->curr_obs = obs; }
void SynthAutomatonLabel_set_next_obs(SynthAutomatonLabel_ptr self, node_ptr obs) { self->next_obs = obs; }
void SynthAutomatonLabel_set_input_obs(SynthAutomatonLabel_ptr self, node_ptr obs) { self->input_obs = obs; }

void synth_automaton_label_init(SynthAutomatonLabel_ptr self) {
  automata_label_init(AUTOMATA_LABEL(self));
  // Set after the base initialisation, so that the label carries the same type as the synthesis
  // locations.
  automata_label_set_label_type(AUTOMATA_LABEL(self), SYNTH_LABEL_TYPE);
  self->curr_obs = Nil;
  self->next_obs = Nil;
  self->input_obs = Nil;
  OBJECT(self)->finalize = synth_automaton_label_finalize;
  // Replaces the base operation, so that a call through the base label also ends in the error
  // below.
  AUTOMATA_LABEL(self)->set_expr = synth_automaton_label_set_expr;
}

// The observation nodes are dropped, not freed: the label does not own them.
void synth_automaton_label_deinit(SynthAutomatonLabel_ptr self) {
  self->curr_obs = Nil;
  self->next_obs = Nil;
  self->input_obs = Nil;
  automata_label_deinit(AUTOMATA_LABEL(self));
}

void synth_automaton_label_set_expr(AutomataLabel_ptr, node_ptr) {
  error_unreachable_code_msg("Expression member of a Synth Label must not be set directly.");
}

SynthAutomatonLoc_ptr SynthAutomatonLoc_create() {
  auto self = static_cast<SynthAutomatonLoc_ptr>(MMalloc(sizeof(SynthAutomatonLoc_TAG)));
  synth_automaton_loc_init(self);
  return self;
}

void SynthAutomatonLoc_destroy(SynthAutomatonLoc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void SynthAutomatonLoc_set_invar(SynthAutomatonLoc_ptr self, node_ptr invar) { self->invar = invar; }
node_ptr SynthAutomatonLoc_get_invar(SynthAutomatonLoc_ptr self) { return self->invar; }

void synth_automaton_loc_init(SynthAutomatonLoc_ptr self) {
  // No support set: synthesis labels answer no support queries.
  automata_loc_init(AUTOMATA_LOC(self), SYNTH_LABEL_TYPE, false);
  self->invar = Nil;
  OBJECT(self)->finalize = synth_automaton_loc_finalize;
}

// The invariant needs no step here, as the location holds it without owning it.
void synth_automaton_loc_deinit(SynthAutomatonLoc_ptr self) { automata_loc_deinit(AUTOMATA_LOC(self)); }

// Two transitions carrying p and q into a location with invariant i leave it with (i and p) and q;
// if the invariant was Nil, the result is p and q.
bool SynthAutomaton_convert_next_obs_to_invariant(MarvoEnv_ptr env, SynthAutomaton_ptr automaton) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  Slist_ptr locations = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(automaton));
  // An end location may come before or after the one being visited. That does no harm, because the
  // loop changes invariants and labels but neither of the lists it walks.
  for (Siter l = Slist_first(locations); !Siter_is_end(l); l = Siter_next(l)) {
    Slist_ptr transitions = AutomataLoc_get_transitions(static_cast<AutomataLoc_ptr>(Siter_element(l)));
    for (Siter t = Slist_first(transitions); !Siter_is_end(t); t = Siter_next(t)) {
      auto transition = static_cast<AutomataTransition_ptr>(Siter_element(t));
      // Nothing checks these casts: each transition must have a synthesis label, and its end must
      // be a synthesis location.
      auto label = reinterpret_cast<SynthAutomatonLabel_ptr>(AutomataTransition_get_label(transition));
      auto end = reinterpret_cast<SynthAutomatonLoc_ptr>(AutomataTransition_get_end_location(transition));
      // Nil means no observation and must stay out of the conjunction; a Nil invariant is likewise
      // replaced rather than conjoined.
      if (label->next_obs != Nil) {
        end->invar = end->invar != Nil ? ExprMgr_and(exprs, end->invar, label->next_obs) : label->next_obs;
      }
      // Once cleared, the observations cannot be conjoined again, so a repeated call leaves the
      // invariants as they are.
      label->next_obs = Nil;
    }
  }
  // There is no failure path, so the result carries no information.
  return true;
}
