// Mapping traces between models and environments, and copying steps.
#include "hybrid/core/translate/brelan_trace_utils.h"

#include <algorithm>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "hybrid/core/compile/brelan_compile_utils.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// The symbol itself, or the dotted name's last part.
node_ptr last_part(node_ptr symbol) { return symbol != Nil && node_get_type(symbol) == DOT ? cdr(symbol) : symbol; }

// The lookup runs against the direction of the copy: s belongs to the trace being built, and the
// wanted symbol is in the trace being read. Going from source to destination, s is therefore a
// destination symbol and its source is looked up. Without a map both sides use the same name; Nil
// means that s has no counterpart.
node_ptr counterpart(BrelanTranslateMap_ptr map, node_ptr s, bool source_to_destination) {
  if (map == nullptr) return s;
  return source_to_destination ? BrelanTranslateMap_get_src_symbol(map, s) : BrelanTranslateMap_get_dst_symbol(map, s);
}

// Nodes belong to the node manager of their environment, so a value that crosses environments is
// rebuilt in the target. Within one environment the node itself serves.
node_ptr moved(MarvoEnv_ptr from, MarvoEnv_ptr to, node_ptr value) {
  return from == to ? value : E2E_port_node(from, to, value);
}

// The rigid-function values of source, moved into to_env, whose function
// destination's table declares. They come back as equalities, which the
// expression manager may have simplified to the application or its
// negation when the function is boolean.
void copy_rigid_values(MarvoEnv_ptr from, MarvoEnv_ptr to, Trace_ptr source, Trace_ptr destination) {
  SymbTable_ptr table = Trace_get_symb_table(destination);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(to);
  NodeList_ptr values = Trace_rigidfunctions_get_values(source);
  for (ListIter li = NodeList_get_first_iter(values); !ListIter_is_end(li); li = ListIter_get_next(li)) {
    // Moved before it is split, so that the application and value are nodes of to_env and can be
    // looked up in the destination's table.
    node_ptr eq = moved(from, to, static_cast<node_ptr>(NodeList_get_elem_at(values, li)));
    node_ptr application = Nil, value = Nil;
    // An entry that cannot be split into an application and a value is left out.
    if (!Trace_rigidfunction_split_value(nodes, eq, &application, &value)) continue;
    // The head of the application is the function's name; a function unknown to the destination
    // has no place in its trace.
    if (SymbTable_is_symbol_declared(table, car(application))) {
      Trace_rigidfunctions_put_value(destination, application, value);
    }
  }
  NodeList_destroy(values);
}

}  // namespace

// True means the symbol is kept. Anything that is not a define passes; a define passes only when
// no derivative operator is found in it.
bool brelan_trace_utils_filter_der(SymbTable_ptr table, node_ptr symbol) {
  if (!SymbTable_is_symbol_define(table, symbol)) return true;
  return !brelan_compile_utils_has_der_operator(table, symbol, Nil);
}

// Works from the target side: the language is collected from to_env's table, and each of its
// symbols then pulls its value from the old trace. Symbols known only to the old trace are thereby
// dropped. The result is not registered, so the caller must take care of it.
Trace_ptr brelan_trace_utils_map(MarvoEnv_ptr from_env, MarvoEnv_ptr to_env, Trace_ptr trace,
                                 BrelanTranslateMap_ptr map, bool source_to_destination) {
  SymbTable_ptr to_table = MarvoEnv_get_symb_table(to_env);
  // Taken from to_env because they are compared with symbols of its table. Only the last part of a
  // dotted name counts, so p.x and q.x both match x.
  node_ptr time = brelan_utils_get_time_symbol(to_env);
  node_ptr delta = brelan_utils_get_delta_symbol(to_env);
  NodeList_ptr language = NodeList_create();
  std::vector<node_ptr> deltas;
  SymbTableIter it;
  for (SymbTable_gen_iter(to_table, &it, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR | STT_DEFINE);
       !SymbTable_iter_is_end(to_table, &it); SymbTable_iter_next(to_table, &it)) {
    node_ptr s = SymbTable_iter_get_symbol(to_table, &it);
    // A process's local time is an artefact of the discretisation; its
    // delta is kept, and evaluated below when it is a define.
    if (last_part(s) == time || !brelan_trace_utils_filter_der(to_table, s)) continue;
    if (last_part(s) == delta) deltas.push_back(s);
    NodeList_append(language, s);
  }
  Trace_ptr result = Trace_create(to_table, Trace_get_desc(trace), Trace_get_type(trace), language, false);
  NodeList_destroy(language);

  if (opt_show_defines_in_traces(MarvoEnv_get_opts_handler(to_env))) {
    // The defines are evaluated in the trace being read, since the copy below takes only values
    // that are assigned there. This adds values to the caller's trace.
    Trace_Eval_evaluate_defines(trace);
  } else {
    NodeList_ptr defines = NodeList_create();
    SymbTable_ptr from_table = Trace_get_symb_table(trace);
    for (node_ptr d : deltas) {
      // The deltas were collected as symbols of to_env, while the evaluation needs their names in
      // the old trace. One that is a plain variable there already has its values and is not
      // listed.
      node_ptr g = counterpart(map, d, source_to_destination);
      if (g != Nil && SymbTable_is_symbol_define(from_table, g)) NodeList_append(defines, g);
    }
    Trace_Eval_evaluate_define_list(trace, defines);
    NodeList_destroy(defines);
  }

  NodeList_ptr symbols = Trace_get_symbols(result);
  TraceIter to_step = TraceIter{};
  bool first = true;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    // The step made with the trace is used first, and later ones are appended when the iterator
    // runs off the end. If the result starts with one step, a source of three steps reuses it and
    // appends two. The flag is needed because to_step is not a real position before the first
    // pass.
    to_step = first ? Trace_first_iter(result) : TraceIter_get_next(to_step);
    if (TraceIter_is_end(to_step)) to_step = Trace_append_step(result);
    first = false;
    for (ListIter li = NodeList_get_first_iter(symbols); !ListIter_is_end(li); li = ListIter_get_next(li)) {
      node_ptr s = static_cast<node_ptr>(NodeList_get_elem_at(symbols, li));
      node_ptr g = counterpart(map, s, source_to_destination);
      // Without a counterpart or an assigned value, s stays unassigned in this step rather than
      // receiving Nil.
      if (g == Nil || !Trace_symbol_in_language(trace, g) || !Trace_symbol_is_assigned(trace, step, g)) continue;
      Trace_step_put_value(result, to_step, s, moved(from_env, to_env, Trace_step_get_value(trace, step, g)));
    }
  }
  // These values belong to the trace as a whole, so they are copied once, outside the loop over
  // the steps.
  copy_rigid_values(from_env, to_env, trace, result);
  // A frozen counterexample names the loop its property fails on; equal
  // values over the smaller language of the copy would mark many more.
  if (Trace_is_frozen(trace)) {
    // Frozen only after the steps and rigid values are complete. The marks are then copied by
    // position, which works because the loop above gave both traces the same steps in the same
    // order.
    Trace_freeze(result);
    TraceIter to = Trace_first_iter(result);
    for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step) && !TraceIter_is_end(to);
         step = TraceIter_get_next(step), to = TraceIter_get_next(to)) {
      if (Trace_step_is_loopback(trace, step)) Trace_step_copy_loopback(result, to);
    }
  }
  return result;
}

int brelan_trace_utils_map_and_register(MarvoEnv_ptr from_env, MarvoEnv_ptr to_env, int index,
                                        BrelanTranslateMap_ptr map, bool source_to_destination) {
  TraceMgr_ptr from = MarvoEnv_get_trace_mgr(from_env);
  // Valid indices run from 0 to the size less one; anything else gives -1 without touching to_env.
  if (index < 0 || index >= TraceMgr_get_size(from)) return -1;
  Trace_ptr trace = TraceMgr_get_trace_at_index(from, index);
  if (trace == nullptr) return -1;
  Trace_ptr mapped = brelan_trace_utils_map(from_env, to_env, trace, map, source_to_destination);
  // The index returned counts in to_env's manager and need not equal the one passed in.
  return TraceMgr_register_trace(MarvoEnv_get_trace_mgr(to_env), mapped);
}

void brelan_trace_utils_env_copy_trace(MarvoEnv_ptr src_env, MarvoEnv_ptr dst_env, BrelanTranslateMap_ptr map,
                                       Prop_ptr src_prop, Prop_ptr dst_prop, bool abstract) {
  Prop_Status status = Prop_get_status(dst_prop);
  // An abstraction may fail where the model holds: its False says nothing.
  if (abstract && status == Prop_False) status = Prop_Unchecked;
  // The status is carried over even when there is no trace to bring back.
  Prop_set_status(src_prop, status);
  // Properties number traces from 1 and managers index them from 0. Number 3 is read at index 2;
  // if the copy is registered at index 5, the source property gets number 6. A number below 1
  // leaves the source property's trace number as it was.
  const int number = Prop_get_trace(dst_prop);
  if (number < 1) return;
  // The trace travels backwards, from the destination environment to the source one, hence the
  // swapped environments and the false direction.
  const int index = brelan_trace_utils_map_and_register(dst_env, src_env, number - 1, map, false);
  // No trace at that index is no trace: number 0, never index -1 as 0.
  Prop_set_trace(src_prop, index >= 0 ? index + 1 : 0);
}

// Copies one step without advancing either iterator. No map is used, so the symbols must have the
// same names in both traces, and source_iter must stand on a real step.
void brelan_trace_utils_copy_trace_single_step(MarvoEnv_ptr from_env, MarvoEnv_ptr to_env, Trace_ptr source,
                                               Trace_ptr destination, TraceIter* source_iter,
                                               TraceIter* destination_iter, NodeList_ptr symbols) {
  // The caller's iterator is updated too, so a following copy into the same step does not append
  // another one.
  if (TraceIter_is_end(*destination_iter)) *destination_iter = Trace_append_step(destination);
  for (ListIter li = NodeList_get_first_iter(symbols); !ListIter_is_end(li); li = ListIter_get_next(li)) {
    node_ptr s = static_cast<node_ptr>(NodeList_get_elem_at(symbols, li));
    if (!Trace_symbol_in_language(source, s) || !Trace_symbol_in_language(destination, s)) continue;
    // Skipping leaves alone a value already put there. This lets several process traces be merged
    // into one global step, each supplying its own variables.
    if (!Trace_symbol_is_assigned(source, *source_iter, s)) continue;
    Trace_step_put_value(destination, *destination_iter, s,
                         moved(from_env, to_env, Trace_step_get_value(source, *source_iter, s)));
  }
}

void brelan_trace_utils_copy_trace(MarvoEnv_ptr env, Trace_ptr source, Trace_ptr destination, TraceIter* source_iter,
                                   TraceIter* destination_iter, int count, NodeList_ptr symbols) {
  // The source must have at least count steps from its iterator on. Both iterators end one past
  // the last step copied, ready for a further call; with a count of 0 only the rigid values are
  // copied.
  for (int i = 0; i < count; ++i) {
    brelan_trace_utils_copy_trace_single_step(env, env, source, destination, source_iter, destination_iter, symbols);
    *source_iter = TraceIter_get_next(*source_iter);
    *destination_iter = TraceIter_get_next(*destination_iter);
  }
  copy_rigid_values(env, env, source, destination);
}

// Returns just the names registered by this call, so that passing them to the unregistering
// function leaves the layers that were there before. A name given twice is found registered the
// second time and recorded once.
std::vector<std::string> brelan_trace_utils_register_missing_layers(TraceMgr_ptr traces,
                                                                    const std::vector<std::string>& names) {
  std::vector<std::string> registered;
  for (const std::string& name : names) {
    if (TraceMgr_is_layer_registered(traces, name.c_str())) continue;
    TraceMgr_register_layer(traces, name.c_str());
    registered.push_back(name);
  }
  return registered;
}

void brelan_trace_utils_unregister_layers(TraceMgr_ptr traces, const std::vector<std::string>& registered) {
  for (const std::string& name : registered) {
    // A layer that has been taken away in the meantime is passed over.
    if (TraceMgr_is_layer_registered(traces, name.c_str())) TraceMgr_unregister_layer(traces, name.c_str());
  }
}

namespace {

// The state, frozen and input variables of the named layers.
NodeList_ptr layer_vars(SymbTable_ptr table, const std::vector<std::string>& names) {
  NodeList_ptr vars = NodeList_create();
  for (const std::string& name : names) {
    SymbLayer_ptr layer = SymbTable_get_layer(table, name.c_str());
    // A name with no layer in this table adds nothing. The variables come in the order of the
    // names, and the caller destroys the list.
    if (layer == nullptr) continue;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      NodeList_append(vars, SymbLayer_iter_get_symbol(layer, &it));
    }
  }
  return vars;
}

// Returns a copy, so callers do not hold on to the encoder's own list; a null list becomes an
// empty one.
std::vector<std::string> committed_layers(ZoltEnc_ptr enc) {
  const std::vector<std::string>* names = BaseEnc_get_committed_layer_names(BASE_ENC(enc));
  return names != nullptr ? *names : std::vector<std::string>{};
}

}  // namespace

namespace {

// A named process while its trace is merged into the network's.
struct ProcessRun {
  BrelanNetworkProcess_ptr process;  // the process of the network
  Trace_ptr trace;                   // its own trace; null when it has none
  TraceIter at;                      // its next step not yet merged
  Set_t local;                       // the events it takes alone
  node_ptr event_var;                // its event variable
  bool moved;                        // it has moved in the current global step
  // The null test comes first because the iterator is meaningless without a trace. A process with
  // no trace never moves by itself and stutters throughout.
  bool exhausted() const { return trace == nullptr || TraceIter_is_end(at); }
};

}  // namespace

// Interleaves the process traces into one trace of the network. The initial states are merged into
// a single first step; after that, each round chooses the processes that can move, appends one
// step and copies their next states into it. Processes that share an event must move in the same
// round.
int brelan_trace_utils_construct_global_trace_over(MarvoEnv_ptr env, NodeList_ptr language,
                                                   BrelanNetworkAsync_ptr network, hash_ptr trace_numbers) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  std::vector<ProcessRun> runs;
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(BRELAN_NETWORK(network), BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    BrelanNetworkProcess_ptr p = BrelanNetworkIter_get_proc(it);
    // The table holds trace numbers counted from 1, under the process names. A number outside 1 to
    // the manager's size means that the process has no trace.
    const int number = NODE_TO_INT(find_assoc(trace_numbers, BrelanNetworkProcess_get_name(p)));
    Trace_ptr trace =
        number >= 1 && number <= TraceMgr_get_size(traces) ? TraceMgr_get_trace_at_index(traces, number - 1) : nullptr;
    runs.push_back(ProcessRun{p, trace, trace != nullptr ? Trace_first_iter(trace) : TraceIter{},
                              BrelanNetworkAsync_get_local_alphabet(network, p),
                              BrelanNetworkAsync_get_proc_event_var(network, p), false});
  }
  Trace_ptr global = Trace_create(MarvoEnv_get_symb_table(env), "SCENARIO FEASIBILITY Counterexample",
                                  TRACE_TYPE_CNTEXAMPLE, language, false);
  NodeList_ptr symbols = Trace_get_symbols(global);
  TraceIter step = Trace_first_iter(global);
  for (ProcessRun& r : runs) {
    if (r.trace == nullptr) continue;
    // Done before the test for steps, since rigid values do not depend on them.
    copy_rigid_values(env, env, r.trace, global);
    if (r.exhausted()) continue;
    // All processes write into the same first step, whatever their events, and each then stands at
    // its second state.
    brelan_trace_utils_copy_trace_single_step(env, env, r.trace, global, &r.at, &step, symbols);
    r.at = TraceIter_get_next(r.at);
  }
  // When no process supplied a step, the global trace still gets its initial one.
  if (TraceIter_is_end(step)) step = Trace_append_step(global);

  node_ptr stutter = brelan_utils_get_stutter_event_value(env);
  // Finds the run of a process by identity; null for a neighbour that is not among the named
  // processes.
  auto run_of = [&runs](BrelanNetworkProcess_ptr p) -> ProcessRun* {
    for (ProcessRun& r : runs) {
      if (r.process == p) return &r;
    }
    return nullptr;
  };
  // Ends because each round that goes on advances at least one process through its finite trace.
  for (;;) {
    // The moves of the next global step are decided first: a step in
    // which nobody could move would repeat for ever (traces that do not
    // fit the network's synchronisations), so the merge ends there.
    for (ProcessRun& r : runs) r.moved = false;
    std::vector<ProcessRun*> movers;
    for (ProcessRun& r : runs) {
      if (r.moved || r.exhausted()) continue;
      // The event is read from the step about to be merged. Nil stands for an event variable that
      // is not in the trace or has no value there.
      node_ptr e =
          Trace_symbol_in_language(r.trace, r.event_var) && Trace_symbol_is_assigned(r.trace, r.at, r.event_var)
              ? Trace_step_get_value(r.trace, r.at, r.event_var)
              : Nil;
      std::vector<ProcessRun*> party{&r};
      // A local event needs no partner. With no known event the neighbours are visited, but each
      // lookup is skipped as Nil, so the process also moves alone.
      if (e == Nil || !Set_IsMember(r.local, e)) {
        node_ptr name = BrelanNetworkProcess_get_name(r.process);
        Set_t neighbours = BrelanNetworkAsync_get_neighbor_processes(network, name);
        bool all = true;
        for (Set_Iterator_t it = Set_GetFirstIter(neighbours); all && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
          ProcessRun* q = run_of(static_cast<BrelanNetworkProcess_ptr>(Set_GetMember(neighbours, it)));
          if (q == nullptr) continue;
          // The partner's own name for the shared event; Nil means that this neighbour takes no
          // part in it.
          node_ptr s = e != Nil ? BrelanNetworkAsync_lookup_shared_event(network, name, e,
                                                                         BrelanNetworkProcess_get_name(q->process))
                                : Nil;
          if (s == Nil) continue;
          // The partner must be free in this round and have exactly this event next. If r waits on
          // q while q still has a local event pending, q moves alone now and r is tried again in
          // the next round.
          all = !q->moved && !q->exhausted() && Trace_symbol_in_language(q->trace, q->event_var) &&
                Trace_symbol_is_assigned(q->trace, q->at, q->event_var) &&
                Trace_step_get_value(q->trace, q->at, q->event_var) == s;
          party.push_back(q);
        }
        Set_ReleaseSet(neighbours);
        // The party is dropped whole, including partners already added, and nobody in it has been
        // marked yet.
        if (!all) continue;
      }
      for (ProcessRun* m : party) {
        // Marked only once the whole party is ready, so a process cannot join two moves in one
        // round.
        m->moved = true;
        movers.push_back(m);
      }
    }
    // Reached both when the traces are used up and when the remaining processes wait for each
    // other.
    if (movers.empty()) break;
    step = Trace_append_step(global);
    for (ProcessRun& r : runs) {
      // A process that stays put is given only its event value; its other variables are not
      // written in this step.
      if (!r.moved) Trace_step_put_value(global, step, r.event_var, stutter);
    }
    for (ProcessRun* m : movers) {
      brelan_trace_utils_copy_trace_single_step(env, env, m->trace, global, &m->at, &step, symbols);
      m->at = TraceIter_get_next(m->at);
    }
  }
  // The alphabets were obtained once per process above and are held until the merge is over.
  for (ProcessRun& r : runs) Set_ReleaseSet(r.local);
  return TraceMgr_register_trace(traces, global);
}

int brelan_trace_utils_construct_global_trace(ZoltEnc_ptr enc, BrelanNetworkAsync_ptr network, hash_ptr trace_numbers) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  NodeList_ptr language = layer_vars(MarvoEnv_get_symb_table(env), committed_layers(enc));
  const int index = brelan_trace_utils_construct_global_trace_over(env, language, network, trace_numbers);
  NodeList_destroy(language);
  return index;
}

void brelan_trace_utils_print_trace_from_layers(ZoltEnc_ptr enc, int bound, const std::vector<std::string>& names) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // Only the layers registered here are taken away again, on every path.
  struct Registered {
    TraceMgr_ptr traces;
    std::vector<std::string> names;
    // Runs when the function returns, after the trace has been printed with these layers in place.
    ~Registered() { brelan_trace_utils_unregister_layers(traces, names); }
  } registered{traces, brelan_trace_utils_register_missing_layers(traces, names)};
  // The trace cannot reach past the times the encoder knows: a bound of 10 with a maximum time of
  // 7 gives 7.
  const int k = std::min(bound, ZoltEnc_get_max_time(enc));
  NodeList_ptr vars = layer_vars(MarvoEnv_get_symb_table(env), names);
  Trace_ptr trace = Zolt_create_trace_from_zolt_model(enc, vars, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC Counterexample", k);
  NodeList_destroy(vars);
  if (trace == nullptr) return;
  // The trace stays with the manager after printing, and only the layers are taken away.
  const int index = TraceMgr_register_trace(traces, trace);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_execute_plugin(traces, nullptr, -1, index);
}

void brelan_trace_utils_print_trace(ZoltEnc_ptr enc, int bound) {
  brelan_trace_utils_print_trace_from_layers(enc, bound, committed_layers(enc));
}

// The variables are looked up in the table given, which need not be the one of the encoder's
// environment. The trace is filled up to the encoder's maximum time and returned without being
// registered.
Trace_ptr brelan_trace_utils_extract_trace(MarvoEnv_ptr, ZoltEnc_ptr enc, SymbTable_ptr table,
                                           const char* description) {
  NodeList_ptr vars = layer_vars(table, committed_layers(enc));
  Trace_ptr trace = Trace_create(table, description, TRACE_TYPE_CNTEXAMPLE, vars, false);
  NodeList_destroy(vars);
  return Zolt_fill_trace_from_zolt_model(enc, ZoltEnc_get_max_time(enc), trace);
}

int brelan_trace_utils_print_unregistered_trace(MarvoEnv_ptr env, Trace_ptr trace, TraceOpt_ptr options, int plugin) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  if (plugin < 0) plugin = TraceMgr_get_default_plugin(traces);
  // Tested after the default is filled in, so an unusable default is caught as well.
  if (plugin < 0 || plugin >= TraceMgr_get_plugin_size(traces)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Warning: Requested plugin %d is not available.\n", plugin);
    return 1;
  }
  TracePlugin_ptr p = TraceMgr_get_plugin_at_index(traces, plugin);
  // Options passed in remain the caller's; only those made here from the environment are
  // destroyed.
  if (options != nullptr) return TracePlugin_action(p, trace, options);
  TraceOpt_ptr own = TraceOpt_create_from_env(env);
  const int result = TracePlugin_action(p, trace, own);
  TraceOpt_destroy(own);
  return result;
}
