// Defines of trace steps: computed from the values of a step and of the
// step after it with the manager's evaluator, and checked against what a
// trace stores.
#include <string>
#include <unordered_set>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/Trace_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "kit/Owned.h"

namespace {

MarvoEnv_ptr eval_trace_env(Trace_ptr trace) { return ENV_OBJ_GET_ENV(trace); }

// The evaluator of the environment's trace manager; while there is none, a
// base evaluator of the caller's (destroyed by the guard).
struct EvaluatorHold {
  BaseEvaluator_ptr evaluator = nullptr;
  teld::Owned<BaseEvaluator_destroy> owned;
  explicit EvaluatorHold(MarvoEnv_ptr env) {
    if (MarvoEnv_has_value(env, ENV_TRACE_MGR)) {
      evaluator = TraceMgr_get_evaluator(MarvoEnv_get_trace_mgr(env));
    }
    if (evaluator == nullptr) {
      owned.reset(BaseEvaluator_create());
      evaluator = owned.get();
    }
  }
};

struct AssocHold {
  hash_ptr table = new_assoc();
  ~AssocHold() { free_assoc(table); }
  AssocHold() = default;
  AssocHold(const AssocHold&) = delete;
  AssocHold& operator=(const AssocHold&) = delete;
};

void put_var_values(Trace_ptr trace, hash_ptr env, int section, TraceIter step, bool as_next) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(eval_trace_env(trace));
  node_ptr* values = trace_step_section_array(trace, step, section);
  for (int i = 0; i < trace->n_sect[section]; ++i) {
    node_ptr var = trace->sect_symbols[section][i];
    node_ptr key = as_next ? NodeMgr_find_node(nodes, NEXT, var, Nil) : var;
    insert_assoc(env, key, values[i]);
  }
}

// The values an evaluation at the step may read: frozen and state values
// (and next of them from the step after), the inputs of the transition
// leaving the step and the rigid functions.
void trace_eval_make_environment(Trace_ptr trace, TraceIter step, hash_ptr env) {
  put_var_values(trace, env, SECT_FROZEN_VARS, step, false);
  put_var_values(trace, env, SECT_FROZEN_VARS, step, true);
  put_var_values(trace, env, SECT_STATE_VARS, step, false);
  TraceIter next = step->next;
  if (next != nullptr) {
    put_var_values(trace, env, SECT_STATE_VARS, next, true);
    put_var_values(trace, env, SECT_INPUT_VARS, next, false);
  }
  for (auto& entry : *trace->rigid_map) insert_assoc(env, entry.first, entry.second);
}

bool is_value(node_ptr v) { return v != Nil && node_get_type(v) != FAILURE; }

// The sections whose defines are evaluated at the step, each with the step
// that stores them.
template <typename Fn>
void for_each_define(Trace_ptr trace, TraceIter step, Fn fn) {
  for (int s = SECT_STATE_DEFINES; s <= SECT_STATE_INPUT_NEXT_DEFINES; ++s) {
    TraceIter holder = s == SECT_STATE_DEFINES ? step : step->next;
    if (holder == nullptr) break;
    for (int i = 0; i < trace->n_sect[s]; ++i) {
      node_ptr sym = trace->sect_symbols[s][i];
      // Constants share the section of state defines but have no body.
      if (!SymbTable_is_symbol_define(trace->st, sym)) continue;
      fn(s, sym, holder);
    }
  }
}

}  // namespace

void trace_step_evaluate_define_list(Trace_ptr trace, TraceIter step, NodeList_ptr defines) {
  EvaluatorHold hold(eval_trace_env(trace));
  AssocHold env;
  trace_eval_make_environment(trace, step, env.table);
  BaseEvaluator_set_context(hold.evaluator, trace->st, env.table);
  std::unordered_set<node_ptr> wanted;
  if (defines != nullptr) {
    ListIter it;
    NODE_LIST_FOREACH(defines, it) wanted.insert(static_cast<node_ptr>(NodeList_get_elem_at(defines, it)));
  }
  for_each_define(trace, step, [&](int, node_ptr define, TraceIter holder) {
    if (defines != nullptr && wanted.count(define) == 0) return;
    if (trace_step_get_value(trace, holder, define) != Nil) return;
    node_ptr value = BaseEvaluator_evaluate(hold.evaluator, SymbTable_get_define_flatten_body(trace->st, define));
    if (is_value(value)) Trace_step_put_value(trace, holder, define, value);
  });
  // The evaluator must not keep a context that is about to be freed.
  BaseEvaluator_set_context(hold.evaluator, trace->st, nullptr);
}

void trace_step_evaluate_defines(Trace_ptr trace, TraceIter step) {
  trace_step_evaluate_define_list(trace, step, nullptr);
}

void Trace_Eval_evaluate_defines(Trace_ptr trace) {
  for (TraceIter it = Trace_first_iter(trace); it != nullptr; it = TraceIter_get_next(it)) {
    trace_step_evaluate_defines(trace, it);
  }
}

void Trace_Eval_evaluate_define_list(Trace_ptr trace, NodeList_ptr defines) {
  for (TraceIter it = Trace_first_iter(trace); it != nullptr; it = TraceIter_get_next(it)) {
    trace_step_evaluate_define_list(trace, it, defines);
  }
}

node_ptr Trace_Eval_evaluate_at(Trace_ptr trace, TraceIter step, node_ptr expr) {
  EvaluatorHold hold(eval_trace_env(trace));
  AssocHold env;
  trace_eval_make_environment(trace, step, env.table);
  BaseEvaluator_set_context(hold.evaluator, trace->st, env.table);
  node_ptr value = BaseEvaluator_evaluate(hold.evaluator, expr);
  BaseEvaluator_set_context(hold.evaluator, trace->st, nullptr);
  return value;
}

bool trace_step_check_defines(Trace_ptr trace, TraceIter step, NodeList_ptr failures) {
  MarvoEnv_ptr menv = eval_trace_env(trace);
  auto printer = MarvoEnv_get_wff_printer(menv);
  auto errors = MarvoEnv_get_error_mgr(menv);
  EvaluatorHold hold(menv);
  AssocHold env;
  trace_eval_make_environment(trace, step, env.table);
  BaseEvaluator_set_context(hold.evaluator, trace->st, env.table);
  bool ok = true;
  auto text = [&](node_ptr n) {
    char* s = sprint_node(printer, n);
    std::string out = s != nullptr ? s : "";
    MMfree(s);
    return out;
  };
  for_each_define(trace, step, [&](int section, node_ptr define, TraceIter holder) {
    node_ptr stored = trace_step_get_value(trace, holder, define);
    if (stored == Nil) return;
    node_ptr value = BaseEvaluator_evaluate(hold.evaluator, SymbTable_get_define_flatten_body(trace->st, define));
    if (!is_value(value) || value == stored) return;
    const std::string msg =
        "Value mismatch for symbol " + text(define) + " (" +
        trace_symb_category_to_string(trace_section_to_category(static_cast<TraceSection>(section))) +
        ") calculated: " + text(value) + ", expected: " + text(stored);
    NodeList_append(failures, ErrorMgr_failure_make(errors, msg.c_str(), FAILURE_UNSPECIFIED, -1));
    ok = false;
  });
  BaseEvaluator_set_context(hold.evaluator, trace->st, nullptr);
  return ok;
}
