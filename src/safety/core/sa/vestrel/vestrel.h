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
#include "checker/core/utils/ustring.h"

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
  bool latent_active;  // the latent variables of a fault tree are in use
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
