// The Vestrel task file: the fault modes of the model (nominal values,
// probabilities, latent data, history variables), its observables and its
// common-cause groups, read from the file the option sa_vestrel_task_file
// names and kept per environment; and the queries over the task record.
#ifndef TELD_SAFETY_CORE_SA_VESTREL_VESTREL_H
#define TELD_SAFETY_CORE_SA_VESTREL_VESTREL_H

#include <libxml/parser.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/ustring.h"
#include "safety/core/sa/ft/ft.h"

struct VestrelHistoryEntry {
  std::string value;  // "TRUE" for every entry read
  string_ptr name;
};

struct VestrelFaultMode {
  string_ptr name;
  std::vector<VestrelHistoryEntry> history;
  std::string nominal_value;
  double probability;  // 0 when not given
  bool has_variable;
  std::string variable;
  bool latent;
  double latent_probability;  // 0 when not given
};

struct VestrelObservable {
  std::string name;
  bool has_guess;     // set by the guess monitor
  std::string guess;  // the printed name of the observable's guess variable
};

struct VestrelCcMode {
  string_ptr name;
  std::int32_t low;  // -1 while not given
  std::int32_t high;
};

struct VestrelCommonCause {
  string_ptr name;
  string_ptr fm;
  double probability;
  std::vector<VestrelCcMode> modes;
};

// The latent variables of a fault tree: one boolean state variable per
// distinct expression of the tree's latent events, declared in a layer of
// the encoding's symbol table while the state is active.
struct VestrelLatentInfo {
  bool active;
  UStringMgr_ptr strings;
  BddEnc_ptr enc;
  SymbLayer_ptr layer;                                // null while no variable was made
  std::unordered_map<string_ptr, node_ptr> expr_map;  // expression text -> latent variable
  std::unordered_map<node_ptr, string_ptr> var_map;   // latent variable -> expression text
};

#define VESTREL_LATENT_LAYER "__latent_vars"

// One task file read; it owns its fault modes, observables and common
// causes.
struct VestrelTask {
  MarvoEnv_ptr env;
  std::vector<VestrelFaultMode*> fault_modes;                  // in file order
  std::unordered_map<string_ptr, VestrelFaultMode*> fm_map;    // by fault-mode name
  std::unordered_map<string_ptr, string_ptr> history_map;      // history variable -> fault-mode name
  std::vector<VestrelObservable*> observables;                 // in file order
  std::unordered_map<string_ptr, VestrelCommonCause*> cc_map;  // by fault-mode name
  std::vector<VestrelCommonCause*> common_causes;              // in file order
  std::uint32_t cc_event_counter;
  VestrelLatentInfo latent;
  bool history_entered;  // the history map holds the fault modes' history variables
};
typedef VestrelTask* VestrelTask_ptr;

// The task read in this environment, or null while none is.
VestrelTask_ptr VESTREL_get_task_info(MarvoEnv_ptr env);
// The name of the file it came from, or null.
const char* VESTREL_get_current_task_file(MarvoEnv_ptr env);

// Reads the file named by sa_vestrel_task_file unless it is the one already
// read: 0 on success, non-zero on failure (every problem of the file is
// reported, and no task counts as read).
int VESTREL_read_task_file(MarvoEnv_ptr env);
// Forgets the task read in this environment; 0, or what the release gives.
int VESTREL_reset_task_file(MarvoEnv_ptr env);

VestrelTask_ptr VESTREL_task_create(MarvoEnv_ptr env);
// 0 when the whole file was accepted, 1 otherwise.
int VESTREL_task_load(VestrelTask_ptr task, const char* file);
// Loads a text held in memory, as VESTREL_task_load loads a file.
int VESTREL_task_load_text(VestrelTask_ptr task, const char* text, std::size_t length);
int VESTREL_task_free(VestrelTask_ptr task);

// The handlers of the push parser; context is the load's parser context.
void VESTREL_task_startElement(void* context, const xmlChar* tag, const xmlChar** attributes);
void VESTREL_task_endElement(void* context, const xmlChar* tag);
void VESTREL_task_charHandler(void* context, const xmlChar* text, int length);

// Latent variables of a fault tree: replaces the expression of every latent
// basic event of the tree by the printed name of a fresh boolean state
// variable (events with one expression share one), declared in the layer
// VESTREL_LATENT_LAYER and committed to the encoding. A state still active
// is first given up. The deinit removes the layer from the encodings and
// the symbol table. A task released while the state is active forgets the
// maps only: the layer stays with its table.
void VESTREL_init_ft_latent_info(VestrelTask_ptr task, BddEnc_ptr enc, FaultTree_ptr tree);
void VESTREL_deinit_ft_latent_info(VestrelTask_ptr task);
// The walk of the init; new_vars receives the variables made.
void VESTREL_ft_set_latent_leaves_recur(FaultTree_ptr tree, VestrelTask_ptr task, std::vector<node_ptr>* new_vars);

// The monitors, for engine 0 (BDD), 1 (SAT BMC) or 2 (SMT), each composed
// once into the environment's machines and kept per environment. History:
// each fault mode whose first history entry names a boolean state variable
// of the model is entered under that name; for one without, a variable
// that rises with the fault and stays up is made. Every problem is
// reported, then the whole call is a fatal report of the error manager.
// Future: per fault mode a variable that can only fall, and falls where
// the fault holds. Guess: per observable a frozen boolean.
void VESTREL_add_history_vars(MarvoEnv_ptr env, int engine);
void VESTREL_add_future_vars(MarvoEnv_ptr env, int engine);
void VESTREL_add_guess_vars(MarvoEnv_ptr env, int engine);
bool VESTREL_future_vars_added(MarvoEnv_ptr env, int engine);
bool VESTREL_guess_vars_added(MarvoEnv_ptr env, int engine);
// The next name "_hist_var_N_<fault mode>_<suffix>" the table does not
// declare (dots made "_").
node_ptr generate_fresh_history_name(SymbTable_ptr st, const char* fm_name, const char* suffix);
// Forgets every monitor of the environment: progress, counters, machines.
void VESTREL_monitors_quit(MarvoEnv_ptr env);
bool VESTREL_history_vars_added(MarvoEnv_ptr env, int engine);

// Queries. Names are unique strings of the environment's manager; a name
// that no fault mode holds gives null, false, -1.0 or 0, never a stop.
VestrelFaultMode* VESTREL_get_fm_struct_from_fm(VestrelTask_ptr task, string_ptr fm);
VestrelFaultMode* VESTREL_get_fm_struct_from_history(VestrelTask_ptr task, string_ptr history);
bool VESTREL_is_internal_latent_var(VestrelTask_ptr task, string_ptr name);
const char* VESTREL_get_nominal_value_from_fm(VestrelTask_ptr task, string_ptr fm);
const char* VESTREL_get_nominal_value_from_history(VestrelTask_ptr task, string_ptr history);
string_ptr VESTREL_get_name_from_history(VestrelTask_ptr task, string_ptr history);
const char* VESTREL_get_value_from_history(VestrelTask_ptr task, string_ptr history);
double VESTREL_get_probability_from_history(VestrelTask_ptr task, string_ptr history);
bool VESTREL_is_fault_latent(VestrelTask_ptr task, string_ptr history);
double VESTREL_get_latent_probability(VestrelTask_ptr task, string_ptr history);
// 1-based, across the fault modes in file order; 0 for an unknown name.
int VESTREL_get_number_from_history(VestrelTask_ptr task, string_ptr history);
bool VESTREL_some_latent_faults(VestrelTask_ptr task);
VestrelCommonCause* VESTREL_get_ccinfo_from_fm(VestrelTask_ptr task, string_ptr fm);
// The counter's value, which is then increased.
std::uint32_t VESTREL_increment_cc_event_counter(VestrelTask_ptr task);

#endif
