// The back ends of the time package's commands: setting the timed model
// up from the input file, writing its untiming as one module, and the
// timed simulation's state picking and steps.
#include <cstdio>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/simulate/simulate.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/time/simulate/TimedTraceSimulate.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/time/untime/TranslateUntime.h"
#include "kit/Owned.h"

namespace {

// The layer under this name lives only for one call of TimePkg_write_untimed_model, which creates
// it for the monitors and removes it again before returning, so the fixed name is free for the
// next call.
constexpr const char* kCommandsMonitorLayer = "Untime_monitors";

// Null means that the timed model has not been set up. The presence test comes before the read,
// and callers turn the null into return code 1 or into "not ready".
TranslateUntime_ptr installed(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_TRANSLATE_UNTIME)) return nullptr;
  return static_cast<TranslateUntime_ptr>(MarvoEnv_get_value(env, ENV_TRANSLATE_UNTIME));
}

// The text compiled as a simple (or next-state) expression of the model;
// null after a parse or flattening failure.
node_ptr compile_constraint(MarvoEnv_ptr env, const char* text, bool simple) {
  // Nil for a null text looks the same as Nil for a failure, so callers that allow a missing
  // constraint test the text themselves before they treat Nil as an error.
  if (text == nullptr) return Nil;
  node_ptr parsed = Nil;
  node_ptr result = Nil;
  // Errors raised by the parser or the flattener end here. A raised error makes ok false, while a
  // parse that merely returns a non-zero code leaves ok true with result still Nil, so both ways
  // end in Nil.
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    const int rc =
        simple ? Parser_ReadSimpExprFromString(env, text, &parsed) : Parser_ReadNextExprFromString(env, text, &parsed);
    if (rc != 0 || parsed == Nil) return;
    // The parser returns the expression wrapped in a node, hence the car. It is flattened with Nil
    // as context, so names are read from the top level of the model.
    result = Compile_FlattenSexp(MarvoEnv_get_symb_table(env), car(parsed), Nil);
  });
  return ok ? result : Nil;
}

// Prints whichever trace the manager holds as current, so a caller that has just made a trace must
// register it and set the current number first. The result is the plugin's own code, and
// TimePkg_pick_state takes non-zero as failure.
int print_current_trace(MarvoEnv_ptr env) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  teld::Owned<TraceOpt_destroy> opts(TraceOpt_create_from_env(env));
  const int current = TraceMgr_get_current_trace_number(traces);
  return TraceMgr_execute_plugin(traces, opts.get(), TraceMgr_get_default_plugin(traces), current);
}

// One specification list of the model copy, with its fresh cells: the
// source's elements first, then the translated properties.
struct SpecList {
  // The type picks the properties out of the database, while the kind tags the node built around
  // each untimed expression. Each row has to pair the two with the getter and setter of the same
  // list, or specifications would be written under the wrong keyword.
  PropType type;
  int kind;
  node_ptr (*get)(FlatHierarchy_ptr);
  void (*set)(FlatHierarchy_ptr, node_ptr);
};

constexpr SpecList kSpecLists[] = {
    {Prop_Ctl, SPEC, FlatHierarchy_get_spec, FlatHierarchy_set_spec},
    {Prop_Ltl, LTLSPEC, FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec},
    {Prop_Psl, PSLSPEC, FlatHierarchy_get_pslspec, FlatHierarchy_set_pslspec},
    {Prop_Invar, INVARSPEC, FlatHierarchy_get_invarspec, FlatHierarchy_set_invarspec},
    {Prop_Compute, COMPUTE, FlatHierarchy_get_compute, FlatHierarchy_set_compute},
};

// The KLTL and parameter-synthesis problems of a model, each with the
// untiming of one problem.
struct ProblemList {
  node_ptr (*get)(FlatHierarchy_ptr);
  void (*set)(FlatHierarchy_ptr, node_ptr);
  // The layer passed here is the monitor layer, the same one that the property translation gets,
  // so it must exist before the first problem is translated.
  node_ptr (*trans)(TranslateUntime_ptr, node_ptr, SymbLayer_ptr);
};

constexpr ProblemList kProblemLists[] = {
    {FlatHierarchy_get_kltl_problems, FlatHierarchy_set_kltl_problems, TranslateUntime_trans_kltlproblem},
    {FlatHierarchy_get_psynth_problems, FlatHierarchy_set_psynth_problems, TranslateUntime_trans_psynth},
};

}  // namespace

// Each stage runs only if its flag in cmps is not yet set, so a second call goes straight to the
// time setup, and a model that was read but not flattened resumes at flattening. The order is
// fixed, as each stage works on the result of the one before. The first non-zero code ends the
// call and is returned.
int TimePkg_go(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (!cmp_struct_get_read_model(cmps)) {
    const int rc = Parser_read_model(env, get_input_file(opts));
    if (rc != 0) return rc;
  }
  if (!cmp_struct_get_flatten_hrc(cmps)) {
    const int rc = CompileFlatten_flatten_duz(env, true);
    if (rc != 0) return rc;
  }
  if (!cmp_struct_get_build_flat_model(cmps)) {
    const int rc = Compile_create_flat_model(env);
    if (rc != 0) return rc;
  }
  return TimePkg_setup_time(env);
}

// Besides the three finished stages and an installed translation, this requires that the variables
// are not yet encoded. Once encoding has been done, the answer is false even though the
// translation is still there.
bool TimePkg_is_ready(MarvoEnv_ptr env) {
  return cmp_struct_get_read_model(cmps) && cmp_struct_get_flatten_hrc(cmps) && cmp_struct_get_build_flat_model(cmps) &&
         !cmp_struct_get_encode_variables(cmps) && installed(env) != nullptr;
}

// Works on a copy of the untimed model: the specification lists are extended for the time of the
// writing, then put back before the copy is destroyed. Without with_properties, the copy is
// written with just what the untimed model itself holds. Returns 0 on success, and 1 when no
// translation is installed or an error was raised on the way.
int TimePkg_write_untimed_model(MarvoEnv_ptr env, std::FILE* file, bool with_properties) {
  TranslateUntime_ptr translation = installed(env);
  if (translation == nullptr) return 1;
  MarvoEnv_ptr disc = translate_untime_get_disc_env(translation);
  NodeMgr_ptr dnodes = MarvoEnv_get_node_mgr(disc);
  FlatHierarchy_ptr copy = nullptr;
  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  // What the copy held before and the cells this call made, given back
  // whatever happens.
  std::vector<std::pair<const SpecList*, node_ptr>> held;
  std::vector<node_ptr> cells;
  std::vector<std::pair<const ProblemList*, node_ptr>> held_problems;
  node_ptr patterns = Nil;
  bool replaced_patterns = false;
  // Everything that can raise an error happens inside this call, so the restoring and freeing
  // after it also run on failure. The variables they need are declared outside for that reason and
  // start as null, Nil or empty, which tells the clean-up how far the work got.
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    copy = FlatHierarchy_copy(static_cast<FlatHierarchy_ptr>(TranslateBase_get_dst_model(TRANSLATE_BASE(translation))));
    st = FlatHierarchy_get_symb_table(copy);
    if (with_properties) {
      layer = SymbTable_create_layer(st, kCommandsMonitorLayer, SYMB_LAYER_POS_BOTTOM);
      SymbTable_layer_add_to_class(st, kCommandsMonitorLayer, nullptr);
      PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
      for (const SpecList& list : kSpecLists) {
        node_ptr original = list.get(copy);
        // Recorded before the list is replaced, so an error in a later translation still finds the
        // value to restore.
        held.emplace_back(&list, original);
        std::vector<node_ptr> elements;
        for (node_ptr l = original; l != Nil; l = cdr(l)) elements.push_back(car(l));
        teld::Owned<NodeList_destroy> props(PropDbAccessor_get_props_of_type(db, list.type));
        ListIter it;
        NODE_LIST_FOREACH(props.get(), it) {
          auto* prop = static_cast<Prop_ptr>(NodeList_get_elem_at(props.get(), it));
          Prop_ptr untimed = tavox_translate_untime_property(translation, prop, layer);
          // New nodes, not shared ones from NodeMgr_find_node, because this call frees each of
          // them at the end. A shared node might be in use elsewhere.
          node_ptr spec = NodeMgr_new_node(dnodes, list.kind, Prop_get_expr(untimed), Nil);
          cells.push_back(spec);
          elements.push_back(spec);
          // Only the expression is kept, in the node just made, so the temporary property can go
          // at once.
          Prop_destroy(untimed);
        }
        node_ptr fresh = Nil;
        // The list is built from the back, since each cell needs its tail first. With elements A,
        // B and one translated property P, the loop makes (P), then (B P), then (A B P), so the
        // order is kept. The vector cells then holds four nodes: the one around P and three list
        // cells.
        for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
          fresh = NodeMgr_new_node(dnodes, CONS, *e, fresh);
          cells.push_back(fresh);
        }
        list.set(copy, fresh);
      }
      // The problems of the timed model follow the copy's own, in their
      // order; its patterns give way to the untimed ones.
      auto src = static_cast<FlatHierarchy_ptr>(TranslateBase_get_src_model(TRANSLATE_BASE(translation)));
      for (const ProblemList& list : kProblemLists) {
        node_ptr original = list.get(copy);
        held_problems.emplace_back(&list, original);
        std::vector<node_ptr> elements;
        for (node_ptr l = original; l != Nil; l = cdr(l)) elements.push_back(car(l));
        // These problems are read from the source model, not from the property database as the
        // specifications above are.
        for (node_ptr l = list.get(src); l != Nil; l = cdr(l))
          elements.push_back(list.trans(translation, car(l), layer));
        node_ptr fresh = Nil;
        for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
          fresh = NodeMgr_new_node(dnodes, CONS, *e, fresh);
          cells.push_back(fresh);
        }
        list.set(copy, fresh);
      }
      patterns = FlatHierarchy_get_property_patterns(copy);
      node_ptr source_patterns = FlatHierarchy_get_property_patterns(src);
      node_ptr untimed = source_patterns == Nil ? Nil
                                                : TranslateUntime_trans_prop_pattern(
                                                      translation, source_patterns, layer,
                                                      StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)));
      // Nil arises when the timed model has no patterns or when their translation yields nothing.
      // The copy then keeps its own patterns, and there is nothing to restore later.
      if (untimed != Nil) {
        replaced_patterns = true;
        FlatHierarchy_set_property_patterns(copy, untimed);
      }
    }
    const char* cls = SymbTable_get_default_layers_class_name(st);
    const std::vector<std::string>* names = cls != nullptr ? SymbTable_get_class_layer_names(st, cls) : nullptr;
    std::vector<const char*> layers;
    if (names != nullptr) {
      // The pointers refer to the strings owned by the symbol table, so the layers of the class
      // must not change until the model is written. The list is read here, after the monitor layer
      // was created, and ends with a null entry.
      for (const std::string& n : *names) layers.push_back(n.c_str());
    }
    layers.push_back(nullptr);
    Compile_WriteFlattenModel(disc, file, st, layers.data(), "MODULE main", copy, false);
  });
  // The old lists go back before the cells are freed, so the copy does not point to freed nodes
  // when it is destroyed. The layer is removed while the symbol table obtained from the copy is
  // still at hand.
  for (const auto& [list, original] : held) list->set(copy, original);
  for (const auto& [list, original] : held_problems) list->set(copy, original);
  if (replaced_patterns) FlatHierarchy_set_property_patterns(copy, patterns);
  for (node_ptr cell : cells) NodeMgr_free_node(dnodes, cell);
  if (layer != nullptr) SymbTable_remove_layer(st, layer);
  if (copy != nullptr) FlatHierarchy_destroy(copy);
  return ok ? 0 : 1;
}

// A label takes precedence: the simulator then continues from that existing trace and the
// constraint is not looked at. Otherwise a new trace is started from an initial state that meets
// the constraint, or from an initial state without further condition if the constraint is null.
int TimePkg_pick_state(MarvoEnv_ptr env, TraceMgr_ptr traces, const char* label, const char* constraint, int mode,
                       bool all_values, bool print) {
  TranslateUntime_ptr translation = installed(env);
  if (translation == nullptr) return 1;
  TimedTraceSimulate_ptr simulator = TranslateUntime_get_trace_simulator(translation);
  if (simulator == nullptr) return 1;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (label != nullptr) {
    // The value -1 stays in place when the label cannot be resolved, and is tested right after the
    // call.
    int number = -1;
    Simulate_get_new_trace_no_from_label(env, traces, label, &number);
    if (number == -1) return 1;
    TimedTraceSimulate_set_working_trace(simulator, TraceMgr_get_trace_at_index(traces, number));
  } else {
    node_ptr c = constraint != nullptr ? compile_constraint(env, constraint, true) : Nil;
    if (constraint != nullptr && c == Nil) return 1;
    TimedTraceSimulate_init_trace_from_constr(simulator, c, mode, all_values);
    Trace_ptr trace = TimedTraceSimulate_get_timed_trace(simulator);
    // A null trace means that no initial state was found. Since a constraint that failed to
    // compile has already returned above, Nil here can only mean that none was given, which is
    // what selects the message.
    if (trace == nullptr) {
      StreamMgr_print_error(streams, c == Nil ? "No trace: initial state is inconsistent\n"
                                              : "No trace: constraint and initial state are inconsistent\n");
      return 1;
    }
    // Registration gives the trace its index, and making that index current lets the printing
    // below show the new trace.
    const int index = TraceMgr_register_trace(traces, trace);
    TraceMgr_set_current_trace_number(traces, index);
  }
  if (print && print_current_trace(env) != 0) return 1;
  return 0;
}

bool TimePkg_can_simulate(MarvoEnv_ptr env) {
  if (!TimePkg_is_ready(env)) return false;
  // TimePkg_is_ready has already established that a translation is installed, so the pointer
  // passed on is not null. Keep that test first.
  TimedTraceSimulate_ptr simulator = TranslateUntime_get_trace_simulator(installed(env));
  return simulator != nullptr && TimedTraceSimulate_get_timed_trace(simulator) != nullptr;
}

// The constraint passes through two stages before the simulator sees it: it is compiled against
// the timed model, then translated to the untimed one. Either stage giving Nil returns 1 without a
// step being made. A null constraint skips both and reaches the simulator as Nil.
int TimePkg_simulate(MarvoEnv_ptr env, const char* constraint, int mode, int steps, bool look_ahead, bool simple,
                     bool all_values, bool print) {
  TranslateUntime_ptr translation = installed(env);
  if (translation == nullptr) return 1;
  node_ptr c = Nil;
  if (constraint != nullptr) {
    c = compile_constraint(env, constraint, simple);
    if (c == Nil) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parsing error: expected a simple expression.\n");
      return 1;
    }
    // The simulator steps the untimed model: the constraint goes there
    // (a comparison of times is refused on the way).
    c = TranslateUntime_trans_expression(translation, c, nullptr,
                                         StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)));
    if (c == Nil) return 1;
  }
  TimedTraceSimulate_ptr simulator = TranslateUntime_get_trace_simulator(translation);
  TimedTraceSimulate_simulate(simulator, c, simple, steps, look_ahead, mode, all_values);
  if (print) print_current_trace(env);
  return 0;
}
