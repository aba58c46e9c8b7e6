// Two-level fault trees from the results of a safety analysis: the
// top-level event over one gate per failure configuration, each over basic
// events named after the task's fault modes; from prime-implicant sets and
// from arrays of failure states.
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ustring.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saFmea.h"
#include "safety/core/sa/saFmea_private.h"
#include "safety/core/sa/utils/saExprUtils.h"

namespace {

// The gates of one call: the counter of "fault_cfg_%d" counts only the
// configurations that made a gate, and a configuration with no event
// means the top-level event holds without any failure.
struct ConfigGates {
  MarvoEnv_ptr env;
  ft_list_ptr gates = ft_list_init();
  int counter = 0;
  bool always = false;

  // The gate of one configuration's events (the list is handed over).
  void add(ft_list_ptr events) {
    const int size = ft_list_get_size(events);
    if (size == 0) {
      ft_list_destroy(events);
      always = true;
      return;
    }
    const std::string name = "fault_cfg_" + std::to_string(++counter);
    gates = ft_list_cons(
        size >= 2 ? ft_make_and(env, name.c_str(), "", events) : ft_make_ng(env, name.c_str(), "", events), gates);
  }

  FaultTree_ptr top(node_ptr tle) {
    const std::string desc = sa_printed(env, tle);
    if (always) {
      gates = ft_list_cons(ft_make_true_leaf(env), gates);
      return ft_make_ng(env, "Top_Level_Event", desc.c_str(), gates);
    }
    if (!ft_list_is_empty(gates)) return ft_make_or(env, "Top_Level_Event", desc.c_str(), gates);
    ft_list_destroy(gates);
    return ft_make_ng(env, "Top_Level_Event", desc.c_str(), ft_list_cons(ft_make_false_leaf(env), ft_list_init()));
  }
};

string_ptr unique(MarvoEnv_ptr env, const std::string& text) {
  return UStringMgr_find_string(MarvoEnv_get_string_mgr(env), text.c_str());
}

std::string text_of(string_ptr s) {
  const char* t = s != nullptr ? UStringMgr_get_string_text(s) : nullptr;
  return t != nullptr ? t : "";
}

}  // namespace

void PrimesSet2FaultTree(VestrelTask_ptr task, BddEnc_ptr enc, Set_t primes, node_ptr vars, FaultTree_ptr* out,
                         node_ptr tle) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ConfigGates config{env};
  Set_Iterator_t it;
  SET_FOREACH(primes, it) {
    node_ptr implicant = static_cast<node_ptr>(Set_GetMember(primes, it));
    ft_list_ptr events = ft_list_init();
    for (node_ptr l = vars; l != Nil; l = cdr(l)) {
      node_ptr value = Nil;
      if (retrieve_var_value(car(l), implicant, &value) == 0) continue;
      const std::string var_text = sa_printed(env, car(l));
      const std::string value_text = sa_printed(env, value);
      string_ptr history = unique(env, var_text);
      // A literal of a fault that did not happen is the event's negation.
      const std::string negation = node_get_type(value) == FALSE ? "NOT " : "";
      const std::string name = negation + "E" + std::to_string(VESTREL_get_number_from_history(task, history));
      const std::string desc = negation + text_of(VESTREL_get_name_from_history(task, history));
      events =
          ft_list_cons(ft_make_leaf(env, name.c_str(), desc.c_str(), var_text.c_str(), value_text.c_str()), events);
    }
    config.add(events);
  }
  *out = config.top(tle);
}

void ArrayOfStates2FaultTree(VestrelTask_ptr task, BddEnc_ptr enc, bdd_handle* states, int n, node_ptr vars,
                             FaultTree_ptr* out, node_ptr tle) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  ConfigGates config{env};
  for (int i = 0; i < n; ++i) {
    bdd_handle state = states[i];
    ft_list_ptr events = ft_list_init();
    for (node_ptr l = vars; l != Nil; l = cdr(l)) {
      node_ptr v = car(l);
      const std::string var_text = sa_printed(env, v);
      if (!is_failure_var(env, var_text.c_str()) || SymbTable_is_symbol_define(st, v)) continue;
      std::string value_text;
      if (!sa_fmea_value_in_state(enc, state, v, &value_text) || value_text == "FALSE") continue;
      string_ptr history = unique(env, var_text);
      string_ptr fm = VESTREL_get_name_from_history(task, history);
      const int number = VESTREL_get_number_from_history(task, history);
      const std::string event = std::string("E").append(std::to_string(number));
      VestrelCommonCause* cc = VESTREL_get_ccinfo_from_fm(task, fm);
      FaultTree_ptr node = nullptr;
      if (cc != nullptr) {
        // A failure of a common cause is the cause's event seen through a
        // gate of its own: one per occurrence, numbered by the task.
        std::string members;
        for (const VestrelCcMode& m : cc->modes) {
          if (!members.empty()) members += ", ";
          members += text_of(m.name);
        }
        FaultTree_ptr leaf = ft_make_leaf(env, event.c_str(), members.c_str(), var_text.c_str(), value_text.c_str());
        const std::string gate = event + "_" + std::to_string(VESTREL_increment_cc_event_counter(task));
        const std::string desc = "Fail due to CC: " + text_of(cc->name);
        node = ft_make_ng(env, gate.c_str(), desc.c_str(), ft_list_cons(leaf, ft_list_init()));
      } else {
        node = ft_make_leaf(env, event.c_str(), text_of(fm).c_str(), var_text.c_str(), value_text.c_str());
        if (VESTREL_is_fault_latent(task, history))
          ft_set_latent_prob(node, VESTREL_get_latent_probability(task, history));
      }
      events = ft_list_cons(node, events);
    }
    config.add(events);
  }
  *out = config.top(tle);
}
