// The diagnosability package: what it keeps in each environment (the
// twin-plant parameters, the diagnosis conditions, the progress of a
// diagnosability session and the index of the twin-plant trace plugin),
// and the options of loading conditions.
#ifndef TELD_SAFETY_CORE_DIAG_DIAG_H
#define TELD_SAFETY_CORE_DIAG_DIAG_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Slist.h"

// Environment keys of the package's records.
#define DIAG_TWIN_PLANT_PARAMS_KEY "ediagtpparams"
#define DIAG_CONDITIONS_KEY "ediagcond"
#define DIAG_PROGRESS_KEY "ediagprog"
// The plugin's index in the trace manager plus one, so that 0 is none.
#define DIAG_TRACE_PLUGIN_INDEX_KEY "etracediagpluginindex"
// The symbol table of the simplified twin plant's machine (the
// simplification makes one of its own), kept until the next
// simplification or the package's shutdown.
#define DIAG_SIMPLIFIED_TABLE_KEY "ediagsimpst"

typedef struct Diag_TwinPlantParams_TAG {
  Slist_ptr observables;   // the Diag_Observable_ptr of the twin plant, owned; null before any are read
  bool c1c2_synthesis;     // activation variables are state variables kept by the transitions, no property registered
  bool asl_synthesis;      // activation variables are frozen variables
  bool history;            // the twin plant carries h_obs_eq and stutter inputs
  bool asynchronous;       // at every step at least one copy moves
  char* delta_t;           // dotted name of the elapsed-time input of a copy, owned (MMfree); null or empty for none
  node_ptr delay_counter;  // the name diag_delay_counter once a counter is set up, else Nil
  double delay;            // delay of the loaded conditions; -1.0 unbounded
} * Diag_TwinPlantParams_ptr;

typedef struct Diag_Progress_TAG {
  bool twin_plant_built;   // a twin plant was built in this session
  bool unrecoverable;      // building the twin plant failed beyond repair
  bool conditions_loaded;  // conditions were turned into properties
} * Diag_Progress_ptr;

// The holder under DIAG_CONDITIONS_KEY.
typedef struct Diag_ConditionsHolder_TAG {
  Slist_ptr conditions;  // the registered Diag_Condition_ptr, owned; null while none are loaded
} * Diag_ConditionsHolder_ptr;

typedef struct Diag_LoadOptions_TAG {
  bool clear_properties;           // empty the property database before loading
  bool synchronised_restrictions;  // a restriction must hold in both copies at one step
  bool invariant_encoding;         // conditions as invariants over a delay counter
  double delay;                    // -1.0 unbounded, 0 immediate, else steps (or delta_t units)
} * Diag_LoadOptions_ptr;

// Creates the package's records under their keys and registers the
// twin-plant trace plugin with the environment's trace manager.
void Diag_Init(MarvoEnv_ptr env);
// Removes and releases the records (observables and conditions with
// them) and forgets the plugin's index; the trace manager owns the plugin.
void Diag_Shutdown(MarvoEnv_ptr env);

// A parameter record with the initial values (delay -1.0, every flag
// false, no observables, delta_t or counter), and its release with the
// observables and the delta_t text.
Diag_TwinPlantParams_ptr init_twinplant_params();
void deinit_twinplant_params(Diag_TwinPlantParams_ptr self);

// The twin-plant plugin's index in the trace manager, -1 when none is
// registered.
int Diag_get_trace_plugin_index(MarvoEnv_ptr env);

// Synthesis mode: either synthesis flag; stutter mode: history or
// asynchronous.
bool Diag_TwinPlantParams_synthesis_mode(const Diag_TwinPlantParams_ptr self);
bool Diag_TwinPlantParams_stutter_mode(const Diag_TwinPlantParams_ptr self);

// The records of the environment (null before Diag_Init).
Diag_TwinPlantParams_ptr Diag_get_twin_plant_params(MarvoEnv_ptr env);
Diag_Progress_ptr Diag_get_progress(MarvoEnv_ptr env);
Diag_ConditionsHolder_ptr Diag_get_conditions_holder(MarvoEnv_ptr env);

#endif
