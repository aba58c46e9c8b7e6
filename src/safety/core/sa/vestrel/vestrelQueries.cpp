// Queries over a Vestrel task: from fault-mode and history-variable names to
// fault modes, their values, probabilities and latent marks, common causes
// and the numbering of history variables.
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "safety/core/sa/vestrel/vestrel.h"

namespace {

// Looks a key up without inserting it, which the const map requires. The mapped type must be a
// pointer, so an absent key and a key mapped to null give the same answer.
template <typename Map>
typename Map::mapped_type find_in(const Map& map, typename Map::key_type key) {
  auto it = map.find(key);
  return it != map.end() ? it->second : nullptr;
}

}  // namespace

// A null task and an unknown name both give null, so the queries built on this one need a single
// check.
VestrelFaultMode* VESTREL_get_fm_struct_from_fm(VestrelTask_ptr task, string_ptr fm) {
  return task != nullptr ? find_in(task->fm_map, fm) : nullptr;
}

namespace {

// The expression text a latent variable of that printed name stands for,
// or null.
string_ptr latent_expression(VestrelTask_ptr task, string_ptr name) {
  // Without an encoder there is no symbol table to turn the printed name into the node that keys
  // var_map.
  if (!task->latent.active || task->latent.enc == nullptr || name == nullptr) return nullptr;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(task->latent.enc));
  node_ptr symbol = SymbTable_get_symbol_from_str(st, UStringMgr_get_string_text(name));
  return find_in(task->latent.var_map, symbol);
}

}  // namespace

// Tries the name in history_map first and follows the latent map only on a miss. With two latent
// names chained a to b to h, steps 0, 1 and 2 look up a, b and h, which is why the bound includes
// the map's size.
VestrelFaultMode* VESTREL_get_fm_struct_from_history(VestrelTask_ptr task, string_ptr history) {
  if (task == nullptr) return nullptr;
  // A latent variable leads to the expression it stands for; the bound
  // keeps a chain of latent names that loops from looping here.
  for (std::size_t step = 0; step <= task->latent.var_map.size() && history != nullptr; ++step) {
    string_ptr fm = find_in(task->history_map, history);
    if (fm != nullptr) return VESTREL_get_fm_struct_from_fm(task, fm);
    // Null, for a name that is not latent, ends the loop and the search.
    history = latent_expression(task, history);
  }
  return nullptr;
}

// A name in history_map counts as a history variable even if it is latent too. One latent step is
// enough here; the expression need not lead to a fault mode.
bool VESTREL_is_internal_latent_var(VestrelTask_ptr task, string_ptr name) {
  if (task == nullptr || task->history_map.count(name) != 0) return false;
  return latent_expression(task, name) != nullptr;
}

// The text belongs to the fault mode's own string, so the pointer holds only while that string
// lives unchanged.
const char* VESTREL_get_nominal_value_from_fm(VestrelTask_ptr task, string_ptr fm) {
  VestrelFaultMode* f = VESTREL_get_fm_struct_from_fm(task, fm);
  return f != nullptr ? f->nominal_value.c_str() : nullptr;
}

const char* VESTREL_get_nominal_value_from_history(VestrelTask_ptr task, string_ptr history) {
  VestrelFaultMode* f = VESTREL_get_fm_struct_from_history(task, history);
  return f != nullptr ? f->nominal_value.c_str() : nullptr;
}

string_ptr VESTREL_get_name_from_history(VestrelTask_ptr task, string_ptr history) {
  VestrelFaultMode* f = VESTREL_get_fm_struct_from_history(task, history);
  return f != nullptr ? f->name : nullptr;
}

const char* VESTREL_get_value_from_history(VestrelTask_ptr task, string_ptr history) {
  VestrelFaultMode* f = VESTREL_get_fm_struct_from_history(task, history);
  if (f == nullptr) return nullptr;
  for (const VestrelHistoryEntry& e : f->history) {
    // Entries are compared by pointer, not by text, and with the name as passed in.
    if (e.name == history) return e.value.c_str();
  }
  return nullptr;
}

double VESTREL_get_probability_from_history(VestrelTask_ptr task, string_ptr history) {
  VestrelFaultMode* f = VESTREL_get_fm_struct_from_history(task, history);
  // -1.0 lies outside the range of probabilities and so marks a name without a fault mode.
  return f != nullptr ? f->probability : -1.0;
}

bool VESTREL_is_fault_latent(VestrelTask_ptr task, string_ptr history) {
  VestrelFaultMode* f = VESTREL_get_fm_struct_from_history(task, history);
  // False stands both for a fault that is not latent and for a name that leads to no fault mode.
  return f != nullptr && f->latent;
}

double VESTREL_get_latent_probability(VestrelTask_ptr task, string_ptr history) {
  VestrelFaultMode* f = VESTREL_get_fm_struct_from_history(task, history);
  return f != nullptr ? f->latent_probability : -1.0;
}

// Numbers run from 1 through the histories of all fault modes in list order, and 0 means not
// found. With histories of 2 and 3 entries, the second entry of the second mode gets 2 + 1 + 1 =
// 4. Reordering either list renumbers the variables.
int VESTREL_get_number_from_history(VestrelTask_ptr task, string_ptr history) {
  VestrelFaultMode* f = VESTREL_get_fm_struct_from_history(task, history);
  if (f == nullptr) return 0;
  int before = 0;
  for (VestrelFaultMode* g : task->fault_modes) {
    if (g == f) break;
    before += static_cast<int>(g->history.size());
  }
  for (size_t i = 0; i < f->history.size(); ++i) {
    if (f->history[i].name == history) return before + static_cast<int>(i) + 1;
  }
  return 0;
}

bool VESTREL_some_latent_faults(VestrelTask_ptr task) {
  if (task == nullptr) return false;
  for (VestrelFaultMode* f : task->fault_modes) {
    if (f->latent) return true;
  }
  return false;
}

VestrelCommonCause* VESTREL_get_ccinfo_from_fm(VestrelTask_ptr task, string_ptr fm) {
  return task != nullptr ? find_in(task->cc_map, fm) : nullptr;
}

// Returns the count before the increment, so successive calls give successive numbers. Unlike the
// queries above, it needs a non-null task.
std::uint32_t VESTREL_increment_cc_event_counter(VestrelTask_ptr task) { return task->cc_event_counter++; }
