// Structures of a sensor-configuration search over the twin plant: the
// activation variables of the observables and their cubes, the events of
// the loaded conditions, and the printing of sets of sensor
// configurations (BDDs over the activation variables).
#ifndef TELD_SAFETY_CORE_DIAG_DIAGSTRUCTURES_H
#define TELD_SAFETY_CORE_DIAG_DIAGSTRUCTURES_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"

typedef struct BddEnc_TAG* BddEnc_ptr;

typedef struct Diag_DsData_TAG {
  node_ptr event_disjunction;    // the top-level events of the loaded conditions, disjoined; Nil for none
  node_ptr context_conjunction;  // the first condition's two LTL contexts conjoined; Nil for none
  node_ptr activation_names;     // cons list of the observables' activation names, last observable first
  bdd_handle activation_cube;    // cube of the BDD variables of the activation variables, owned
  bdd_handle other_vars_cube;    // cube of the state, frozen and input variables but those, owned
  NodeList_ptr activation_list;  // the activation names as a list, owned
  bdd_handle* activation_vars;   // one single-variable BDD per variable of the activation cube and a spare slot, owned
  int bit_count;                 // the number of variables of the activation cube; -1 before it is known
  add_handle result;             // the search's result, owned; null before
} * Diag_DsData_ptr;

// The search's settings; only their defaults are fixed here.
typedef struct Diag_DsOptions_TAG {
  int setting1;     // the search's first setting (default 1)
  int setting2;     // the second (default 2)
  int setting3;     // the third (default 1)
  int setting4;     // the fourth (default 1)
  bool flag1;       // the first flag (default false)
  void* reference;  // a record of the search's (default none)
  int setting5;     // default 0
  bool flag2;       // default false
  int setting6;     // default 0
  int bmc_length;   // the BMC problem length option
  int setting7;     // default 1
  bool flag3;       // default false
} * Diag_DsOptions_ptr;

// Sets either record (each may be null) to its defaults.
void init_ds_structures(MarvoEnv_ptr env, Diag_DsOptions_ptr options, Diag_DsData_ptr data);
// Fills the activation part of the record from the observables and the
// BDD encoding, with_events also the events and contexts; 0.
int init_ds_structures_data(MarvoEnv_ptr env, Diag_DsData_ptr data, bool with_events);
// Releases what the record owns.
void deinit_ds_structures(DDMgr_ptr dd, Diag_DsData_ptr data);
// The loaded conditions' top-level events, disjoined in list order.
node_ptr get_tle_disjunct(MarvoEnv_ptr env);
// The first condition's LTL contexts conjoined, Nil without.
node_ptr get_ltl_context_conjunct(MarvoEnv_ptr env);
// The number of states of the BDD over the state and frozen variables.
double count_states(DDMgr_ptr dd, BddEnc_ptr enc, bdd_handle states);
// Whether the event, defines expanded, reads next-state or input variables.
bool tle_needs_rewriting(MarvoEnv_ptr env, node_ptr event);
// How many of the activation names are TRUE under the configuration.
int get_cutset_size(BddEnc_ptr enc, bdd_handle configuration, node_ptr activation_names);
// Prints the configurations as sets of observables; 1 when they are too
// many to count in an int, else 0.
int Diag_printSensorConfigs(MarvoEnv_ptr env, Diag_DsData_ptr data, bdd_handle configurations);

#endif
