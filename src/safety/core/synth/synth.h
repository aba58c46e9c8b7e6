// The synthesis package: the records a diagnoser or sensor synthesis keeps
// in the environment, their release, and the package's start-up and
// shutdown. The package releases only what was stored through it.
#ifndef TELD_SAFETY_CORE_SYNTH_SYNTH_H
#define TELD_SAFETY_CORE_SYNTH_SYNTH_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/assoc.h"
#include "safety/core/synth/synthAutomaton.h"

typedef struct BddFsm_TAG* BddFsm_ptr;

// Environment keys of the synthesis records.
#define SYNTH_SPECIFICATION_KEY "SYNTH_SPECIFICATION"
#define SYNTH_BELIEF_EXPLORER_KEY "SYNTH_BELIEF_EXPLORER"
#define SYNTH_DIAGNOSER_KEY "SYNTH_DIAGNOSER"
#define SYNTH_EXT_FSM_KEY "SYNTH_EXT_FSM"
#define SYNTH_HISTORY_LAYERS_CNT_KEY "SYNTH_HISTORY_LAYERS_CNT"
#define SYNTH_DOUBLE_FSM_KEY "SYNTH_DOUBLE_FSM"
#define SYNTH_FDIR_KEY "SYNTH_FDIR"

// The four expression lists of a specification's second part; any may be
// null. Owned by the specification.
typedef struct SynthSpecParts_TAG {
  NodeList_ptr lists[4];  // the part's expression lists, owned
} * SynthSpecParts_ptr;

typedef struct SynthSpecification_TAG {
  NodeList_ptr first;        // the first expression list, owned; may be null
  NodeList_ptr second;       // the second expression list, owned; may be null
  SynthSpecParts_ptr parts;  // the four further lists, owned; may be null
} * SynthSpecification_ptr;

typedef struct SynthBeliefExplorer_TAG {
  SynthAutomaton_ptr automaton;  // the belief automaton, owned; may be null
  hash_ptr tables[2];            // the explorer's two maps, owned (not their keys and values); may be null
  bdd_handle bdds[3];            // three referenced diagrams of the environment's manager; may be null
} * SynthBeliefExplorer_ptr;

typedef struct SynthDiagnoser_TAG {
  node_ptr observations;  // the diagnoser's observations, a shared node
  hash_ptr lists_by_key;  // key -> NodeList_ptr, the table and its lists owned; may be null
} * SynthDiagnoser_ptr;

// Start-up: nothing to make.
void Synth_init(MarvoEnv_ptr env);
// Removes the records stored through the package, releasing each with what
// it owns (the diagrams through the environment's decision-diagram
// manager), and the three entries that are only removed; a record stored
// under one of the keys by anyone else is left as it is.
void Synth_quit(MarvoEnv_ptr env);

// Store a record under its key for the package to release at shutdown;
// the record passes to the package.
void Synth_set_specification(MarvoEnv_ptr env, SynthSpecification_ptr spec);
void Synth_set_belief_explorer(MarvoEnv_ptr env, SynthBeliefExplorer_ptr explorer);
void Synth_set_diagnoser(MarvoEnv_ptr env, SynthDiagnoser_ptr diagnoser);
void Synth_set_ext_fsm(MarvoEnv_ptr env, BddFsm_ptr fsm);

#endif
