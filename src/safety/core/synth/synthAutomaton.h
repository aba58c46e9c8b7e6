// Automata of diagnoser and sensor synthesis: transitions labelled with
// observations (current, next and input ones) and locations carrying
// invariants, as extensions of the core's automata; and the move of the
// next observations of transitions into the invariants of their targets.
#ifndef TELD_SAFETY_CORE_SYNTH_SYNTHAUTOMATON_H
#define TELD_SAFETY_CORE_SYNTH_SYNTHAUTOMATON_H

#include "checker/core/automata/AbstractAutomaton_private.h"
#include "checker/core/automata/AutomataLoc_private.h"
#include "checker/core/automata/labels/AutomataLabel_private.h"
#include "checker/core/cinit/MarvoEnv.h"

typedef struct SynthAutomaton_TAG {
  AbstractAutomaton_TAG parent;
  AutomataLoc_ptr sink;  // the sink location, one of the automaton's; null for none
} * SynthAutomaton_ptr;

typedef struct SynthAutomatonLabel_TAG {
  AutomataLabel_TAG parent;
  node_ptr curr_obs;   // observations of the current state; Nil for none
  node_ptr next_obs;   // observations of the next state; Nil for none
  node_ptr input_obs;  // observations of the inputs; Nil for none
} * SynthAutomatonLabel_ptr;

typedef struct SynthAutomatonLoc_TAG {
  AutomataLoc_TAG parent;
  node_ptr invar;  // the location's invariant; Nil for none
} * SynthAutomatonLoc_ptr;

// Synthesis labels and locations are of this label type.
#define SYNTH_LABEL_TYPE 0

SynthAutomaton_ptr SynthAutomaton_create();
void SynthAutomaton_destroy(SynthAutomaton_ptr self);
void SynthAutomaton_set_sink_location(SynthAutomaton_ptr self, AutomataLoc_ptr sink);
AutomataLoc_ptr SynthAutomaton_get_sink_location(SynthAutomaton_ptr self);
void synth_automaton_init(SynthAutomaton_ptr self);
void synth_automaton_deinit(SynthAutomaton_ptr self);

SynthAutomatonLabel_ptr SynthAutomatonLabel_create();
void SynthAutomatonLabel_destroy(SynthAutomatonLabel_ptr self);
node_ptr SynthAutomatonLabel_get_curr_obs(SynthAutomatonLabel_ptr self);
node_ptr SynthAutomatonLabel_get_next_obs(SynthAutomatonLabel_ptr self);
node_ptr SynthAutomatonLabel_get_input_obs(SynthAutomatonLabel_ptr self);
void SynthAutomatonLabel_set_curr_obs(SynthAutomatonLabel_ptr self, node_ptr obs);
void SynthAutomatonLabel_set_next_obs(SynthAutomatonLabel_ptr self, node_ptr obs);
void SynthAutomatonLabel_set_input_obs(SynthAutomatonLabel_ptr self, node_ptr obs);
void synth_automaton_label_init(SynthAutomatonLabel_ptr self);
void synth_automaton_label_deinit(SynthAutomatonLabel_ptr self);
// The label's set-expression operation: the observations stand for the
// expression, so calling it is a fault of the program (status 4).
[[noreturn]] void synth_automaton_label_set_expr(AutomataLabel_ptr self, node_ptr expr);

SynthAutomatonLoc_ptr SynthAutomatonLoc_create();
void SynthAutomatonLoc_destroy(SynthAutomatonLoc_ptr self);
void SynthAutomatonLoc_set_invar(SynthAutomatonLoc_ptr self, node_ptr invar);
node_ptr SynthAutomatonLoc_get_invar(SynthAutomatonLoc_ptr self);
void synth_automaton_loc_init(SynthAutomatonLoc_ptr self);
void synth_automaton_loc_deinit(SynthAutomatonLoc_ptr self);

// Conjoins the next observations of every transition to the invariant of
// its end location (in the order of the locations and transitions) and
// clears them from the labels; true.
bool SynthAutomaton_convert_next_obs_to_invariant(MarvoEnv_ptr env, SynthAutomaton_ptr automaton);

#endif
