// The feasibility of a scenario on a translated hybrid model: monitor
// processes that follow the first chart and synchronise with the processes
// they watch, the invariant that they never complete, and its bounded
// falsification over the SMT solver (a counterexample is a run through the
// whole chart), or the monitored model written with its property.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/kinds.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/scenario/BrelanScenarioCompile.h"
#include "hybrid/core/scenario/BrelanScenarioMonitor.h"
#include "hybrid/core/scenario/BrelanScenarioParser.h"
#include "hybrid/core/translate/BrelanAsync2Sync.h"
#include "hybrid/core/translate/BrelanHyb2Disc.h"
#include "hybrid/core/translate/BrelanHyb2DiscOpt.h"
#include "hybrid/core/translate/BrelanNet2Mono.h"
#include "hybrid/core/translate/BrelanTranslatePkg.h"
#include "hybrid/core/compile/brelan_cmd_utils.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/translate/brelan_trace_utils.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "hybrid/core/translate/brelan_translate_utils.h"
#include "kit/OutputFile.h"
#include "kit/Owned.h"

namespace {

// Adds counting processes to a discrete asynchronous network, so that reaching the end of a chart
// becomes a condition on their states, and states as an invariant that this condition is not met.
// Either each process gets its own counter, or one counter follows the merged order of steps from
// the helper. Each process, synchronisation and symbol added is recorded, so the network can be
// restored afterwards. The feasibility check reads the scenario, builds the monitors, translates
// network and property to a synchronous and then a single model, solves or writes that, and
// finally removes everything it added.
constexpr const char* kMonitorSuffix = "brelan_scenario_monitor";

// The text is copied into the string before its buffer is freed; a null text gives an empty
// string.
std::string printed(MarvoEnv_ptr env, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string s = text != nullptr ? text : "";
  MMfree(text);
  return s;
}

// The atom of a name: the last part of a dotted one.
node_ptr last_atom(node_ptr name) { return name != Nil && node_get_type(name) == DOT ? cdr(name) : name; }

// Callers set the first three fields and the others follow from env, in declaration order: layer
// is read from st. Whatever is added to the network or the layer is noted in added straight
// afterwards, so even a build that stops halfway can be undone.
struct Builder {
  MarvoEnv_ptr env;
  BrelanNetworkDiscAsync_ptr network;
  BrelanScenarioMonitors* added;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);

  node_ptr n(int kind, node_ptr a, node_ptr b = Nil) const { return NodeMgr_find_node(nodes, kind, a, b); }
  node_ptr num(int i) const { return ExprMgr_number(exprs, i); }
  node_ptr eq(node_ptr a, node_ptr b) const { return ExprMgr_equal(exprs, a, b, st); }
  node_ptr conj(node_ptr a, node_ptr b) const { return ExprMgr_and(exprs, a, b); }
  node_ptr implies(node_ptr a, node_ptr b) const { return ExprMgr_implies(exprs, a, b); }

  // Declares the constants of the layer that are not declared yet.
  void constants(node_ptr values) {
    // Constants that were already declared are skipped and not recorded, so the removal cannot
    // take away a symbol the model had before.
    for (node_ptr l = values; l != Nil; l = cdr(l)) {
      if (SymbTable_is_symbol_declared(st, car(l)) || !SymbLayer_can_declare_constant(layer, car(l))) continue;
      SymbLayer_declare_constant(layer, car(l));
      added->symbols.push_back(car(l));
    }
  }
  // A state or input variable of the monitor over the values.
  void declare(node_ptr name, node_ptr values, bool input) {
    // A variable that already exists is an error, while an existing constant is simply shared. A
    // second build on the same model therefore needs the first one removed.
    if (SymbTable_is_symbol_declared(st, name) || !SymbLayer_can_declare_var(layer, name)) {
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Cannot declare the state variable in the monitor!");
    }
    SymbType_ptr type = SymbType_create(env, TAG_ENUM, values);
    if (input) {
      SymbLayer_declare_input_var(layer, name, type);
    } else {
      SymbLayer_declare_state_var(layer, name, type);
    }
    added->symbols.push_back(name);
  }
  // The monitor process over the sections, with its synchronisations.
  void finish(node_ptr name, node_ptr init, node_ptr invar, node_ptr trans, Set_t vars,
              const std::vector<node_ptr>& syncs) {
    // The set vars stays with the caller, and both callers release it after this returns.
    FlatHierarchy_ptr fh = FlatHierarchy_create(st);
    teld::Owned<FlatHierarchy_destroy> held(fh);
    FlatHierarchy_set_init(fh, init);
    if (invar != Nil) FlatHierarchy_set_invar(fh, invar);
    FlatHierarchy_set_trans(fh, trans);
    brelan_utils_declare_hierarchy_vars(env, fh, vars);
    brelan_translate_utils_calc_var_cons(fh);
    BrelanNetworkProcDisc_ptr proc = BrelanNetworkProcDisc_create(env, name, vars);
    BrelanNetworkProcDisc_create_fsm(proc, fh, FlatHierarchy_get_vars(fh));
    BrelanNetwork_add_process(BRELAN_NETWORK(network), BRELAN_NETWORK_PROCESS(proc));
    added->processes.push_back(BRELAN_NETWORK_PROCESS(proc));
    // The synchronisations name the new process, so it joins the network before them.
    for (node_ptr s : syncs) {
      BrelanNetworkAsync_add_sync(BRELAN_NETWORK_ASYNC(network), s, false);
      added->syncs.push_back(s);
    }
  }
};

// Every named process of the network must have a sequence in the chart.
void check_sequences(MarvoEnv_ptr env, BrelanNetworkDiscAsync_ptr network, BrelanMSC_ptr msc) {
  // Runs before the builder changes anything, so a chart with a gap leaves the network as it was,
  // and local_monitors can use each sequence without a null test.
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(BRELAN_NETWORK(network), BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    node_ptr p = BrelanNetworkProcess_get_name(BrelanNetworkIter_get_proc(it));
    if (BrelanMSC_get_ms(msc, p) != nullptr) continue;
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "The process %s has no message sequence in the chart %s\n",
                          printed(env, p).c_str(), printed(env, BrelanMSC_get_name(msc)).c_str());
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
}

// Builds one counter for each named process: state i means that events 0 to i-1 of its sequence
// have been taken. The result is the conjunction of all counters standing at their sequence
// length.
node_ptr local_monitors(Builder& b, BrelanMSC_ptr msc, node_ptr event_symbol) {
  MarvoEnv_ptr env = b.env;
  node_ptr accept = ExprMgr_true(b.exprs);
  std::vector<std::pair<BrelanNetworkProcess_ptr, node_ptr>> procs;
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(BRELAN_NETWORK(b.network), BRELAN_NETWORK_ITER_NAMED);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    // The processes are listed first because finish adds the monitors to this same network, and a
    // monitor must not be given a monitor of its own.
    procs.emplace_back(BrelanNetworkIter_get_proc(it), BrelanNetworkProcess_get_name(BrelanNetworkIter_get_proc(it)));
  }
  struct Pending {
    node_ptr name, init, invar, trans;
    Set_t vars;
    std::vector<node_ptr> syncs;
  };
  // The finished parts wait here until every process has been read. Adding a monitor at once would
  // change the network while the alphabets of later processes are still being taken from it.
  std::vector<Pending> made;
  for (const auto& [proc, p] : procs) {
    BrelanMessageSequence_ptr k = BrelanMSC_get_ms(msc, p);
    const int len = BrelanMessageSequence_get_length(k);
    // A process printed as p gives the monitor pbrelan_scenario_monitor, which keeps the monitors
    // of different processes apart.
    node_ptr m = b.n(DOT, Nil, sym_intern(env, (printed(env, p) + kMonitorSuffix).c_str()));
    node_ptr s = b.n(DOT, m, sym_intern(env, "monitor_state"));
    node_ptr v = b.n(DOT, m, last_atom(event_symbol));
    // A sequence of 2 events gives the states 0, 1 and 2: one before each event and one for the
    // end.
    node_ptr states = CompileFlatten_expand_range(env, 0, len);
    b.constants(states);
    b.declare(s, states, false);
    Set_t vars = Set_MakeSingleton(s);
    node_ptr events = Nil;
    // An enumeration needs each value once, so repeats are dropped. For the events a, b, a the
    // walk from the back gives the list (b, a).
    for (int i = len - 1; i >= 0; --i) {
      node_ptr e = BrelanMessageSequence_get_event_i(k, i);
      bool seen = false;
      for (node_ptr l = events; l != Nil; l = cdr(l)) seen = seen || car(l) == e;
      if (!seen) events = NodeMgr_cons(b.nodes, e, events);
    }
    // Without events there is no value for the input to range over. It stays undeclared, and the
    // transition loop, which would use it, does not run.
    if (events != Nil) {
      b.declare(v, events, true);
      vars = Set_AddMember(vars, v);
    }
    node_ptr init = b.eq(s, b.num(0));
    node_ptr invar = ExprMgr_true(b.exprs);
    // A disjunction with one branch for each event, so it starts false. No branch starts from
    // state len, so the counter has no transition out of its final state.
    node_ptr trans = ExprMgr_false(b.exprs);
    for (int i = 0; i < len; ++i) {
      node_ptr at = b.eq(s, b.num(i));
      // Invariant i applies while the counter waits in state i for event i. There is one more
      // invariant than events, and the last is added after the loop.
      invar = b.conj(invar, b.implies(at, BrelanMessageSequence_get_invariant_i(k, i)));
      // For i = 0 this reads: the state is 0, the input is event 0, its condition holds now, its
      // next condition holds over the step, and the next state is 1.
      node_ptr step =
          b.conj(b.conj(at, b.conj(b.eq(BrelanMessageSequence_get_event_i(k, i), v),
                                   BrelanMessageSequence_get_event_condition_i(k, i))),
                 b.conj(BrelanMessageSequence_get_event_next_condition_i(k, i), b.eq(b.n(NEXT, s), b.num(i + 1))));
      trans = ExprMgr_or(b.exprs, trans, step);
    }
    invar = b.conj(invar, b.implies(b.eq(s, b.num(len)), BrelanMessageSequence_get_invariant_i(k, len)));
    accept = b.conj(accept, b.eq(s, b.num(len)));
    // The monitor takes each shared event of its process with it.
    std::vector<node_ptr> syncs;
    Set_t alphabet = BrelanNetworkAsync_get_proc_alphabet(BRELAN_NETWORK_ASYNC(b.network), proc);
    Set_t local = BrelanNetworkAsync_get_local_alphabet(BRELAN_NETWORK_ASYNC(b.network), proc);
    Set_Iterator_t it;
    SET_FOREACH(alphabet, it) {
      node_ptr x = static_cast<node_ptr>(Set_GetMember(alphabet, it));
      if (Set_IsMember(local, x)) continue;
      // The event stands under the same name on both sides, since the input ranges over the events
      // themselves. Shared events that the sequence does not contain are synchronised too, though
      // the monitor has no transition for them.
      syncs.push_back(brelan_expr_sync(env, p, m, x, x, ExprMgr_true(b.exprs)));
    }
    Set_ReleaseSet(alphabet);
    Set_ReleaseSet(local);
    made.push_back({m, init, invar, trans, vars, syncs});
  }
  // All alphabets have been read by now, so the network may change.
  for (Pending& pending : made) {
    b.finish(pending.name, pending.init, pending.invar, pending.trans, pending.vars, pending.syncs);
    Set_ReleaseSet(pending.vars);
  }
  return accept;
}

// Builds a single counter over the merged steps: state c means that c steps of the whole chart are
// done. Its input carries one value for a step, however many processes move in it.
node_ptr global_monitor(Builder& b, BrelanMSC_ptr msc, node_ptr event_symbol) {
  MarvoEnv_ptr env = b.env;
  node_ptr m = b.n(DOT, Nil, sym_intern(env, kMonitorSuffix));
  node_ptr s = b.n(DOT, m, sym_intern(env, "monitor_state"));
  node_ptr v = b.n(DOT, m, last_atom(event_symbol));
  // A conjunction of implications, one for each step, so it starts true, where the local monitors
  // start their disjunction from false.
  node_ptr trans = ExprMgr_true(b.exprs);
  std::map<node_ptr, std::map<node_ptr, node_ptr>> values_of;  // process -> event -> monitor value
  std::vector<node_ptr> values;
  std::vector<node_ptr> syncs;
  int c = 0;
  teld::Owned<BrelanScenarioMSCHelper_destroy> helper(BrelanScenarioMSCHelper_create(b.network, msc));
  teld::Owned<BrelanScenarioMSCIter_destroy> it(BrelanScenarioMSCHelper_get_iter(helper.get()));
  for (; !BrelanScenarioMSCIter_is_end_group(it.get()); BrelanScenarioMSCIter_next_group(it.get())) {
    for (; !BrelanScenarioMSCIter_is_end_sync(it.get()); BrelanScenarioMSCIter_next_sync(it.get())) {
      // The end markers are not steps. Their index is the sequence length, where no event stands,
      // so they are skipped before a tuple is read and do not raise c.
      if (BrelanScenarioMSCIter_is_last_local_path(it.get())) continue;
      bool first = true;
      node_ptr value = Nil;
      for (; !BrelanScenarioMSCIter_is_end_event(it.get()); BrelanScenarioMSCIter_next_event(it.get())) {
        BrelanScenarioMSTuple_ptr t = BrelanScenarioMSCIter_get_event(it.get());
        BrelanMessageSequence_ptr k = BrelanScenarioMSTuple_get_ms(t);
        node_ptr e = BrelanMessageSequence_get_event_i(k, BrelanScenarioMSTuple_get_event(t));
        node_ptr p = BrelanMSC_get_proc_name_for_ms(msc, k);
        auto& map = values_of[p];
        if (first) {
          // When the leading process has taken this event before, its earlier value is used again,
          // so an event that occurs twice still adds one value to the enumeration.
          auto found = map.find(e);
          if (found != map.end()) {
            value = found->second;
          } else {
            // The process is part of the name because two processes may have events that print
            // alike: go in p1 becomes gop1, and go in p2 becomes gop2.
            value = sym_intern(env, (printed(env, e) + printed(env, p)).c_str());
            values.push_back(value);
            map[e] = value;
          }
          // For the first step this says: in state 0 the input is that step's value and the next
          // state is 1.
          trans = b.conj(trans, b.implies(b.eq(s, b.num(c)), b.conj(b.eq(v, value), b.eq(b.n(NEXT, s), b.num(c + 1)))));
          // The events stand as the network's synchronisations hold them.
          syncs.push_back(brelan_expr_sync(env, m, p, value, e, Nil));
          first = false;
        } else {
          // The other participants get no synchronisation with the monitor here. They note the
          // value, so a later step led by one of them with the same event finds it.
          map[e] = value;
        }
      }
      // Raised once for a synchronisation, not for each tuple: a step of two processes takes the
      // counter from 0 to 1.
      if (!first) ++c;
      BrelanScenarioMSCIter_reset_event(it.get());
    }
    BrelanScenarioMSCIter_reset_sync(it.get());
  }
  // c now equals the number of steps, so two steps give the states 0, 1 and 2, and c itself is the
  // final one.
  node_ptr states = CompileFlatten_expand_range(env, 0, c);
  b.constants(states);
  b.declare(s, states, false);
  Set_t vars = Set_MakeSingleton(s);
  node_ptr value_list = Nil;
  // Each cons puts its value at the front, so going backwards keeps the order in which the values
  // were found.
  for (auto i = values.rbegin(); i != values.rend(); ++i) value_list = NodeMgr_cons(b.nodes, *i, value_list);
  b.constants(value_list);
  if (value_list != Nil) {
    b.declare(v, value_list, true);
    vars = Set_AddMember(vars, v);
  }
  // Passing Nil makes finish leave the invariant section unset.
  b.finish(m, b.eq(s, b.num(0)), Nil, trans, vars, syncs);
  Set_ReleaseSet(vars);
  return b.eq(s, b.num(c));
}

}  // namespace

// The caller owns the returned property and keeps the record in added, which
// brelan_scenario_monitor_remove needs to take the monitors out again.
Prop_ptr brelan_scenario_monitor_compile_recorded(MarvoEnv_ptr env, BrelanNetworkDiscAsync_ptr network,
                                                  BrelanExtendedMSC_ptr emsc, node_ptr sync_state, bool global,
                                                  BrelanScenarioMonitors* added) {
  BrelanMSC_ptr msc = BrelanExtendedMSC_get_msc_i(emsc, 0);
  check_sequences(env, network, msc);
  Builder b{env, network, added};
  node_ptr event_symbol = BrelanNetworkAsync_get_event_symbol(BRELAN_NETWORK_ASYNC(network));
  node_ptr accept = global ? global_monitor(b, msc, event_symbol) : local_monitors(b, msc, event_symbol);
  // Done once, after the last process and synchronisation are in; the removal does the same after
  // taking them out.
  BrelanNetworkAsync_update_matrix(BRELAN_NETWORK_ASYNC(network));
  // Where sync_state is false the property holds whatever the counters show. A violation therefore
  // needs a state with sync_state true and the chart completed.
  Prop_ptr prop = Prop_create_partial(env, b.implies(sync_state, ExprMgr_not(b.exprs, accept)), Prop_Invar);
  Prop_set_name(prop, BrelanExtendedMSC_get_name(emsc));
  return prop;
}

Prop_ptr brelan_scenario_monitor_compile(MarvoEnv_ptr env, BrelanNetworkDiscAsync_ptr network,
                                         BrelanExtendedMSC_ptr emsc, node_ptr sync_state, bool global) {
  // The record is dropped on return, so the monitors and their symbols stay in the model.
  BrelanScenarioMonitors added;
  return brelan_scenario_monitor_compile_recorded(env, network, emsc, sync_state, global, &added);
}

// Takes things out against the order in which finish put them in: the synchronisations go while
// the processes they name still exist, and the symbols go last. An empty record is allowed, as
// when a check stops before the first monitor.
void brelan_scenario_monitor_remove(MarvoEnv_ptr env, BrelanNetworkDiscAsync_ptr network,
                                    BrelanScenarioMonitors* added) {
  for (node_ptr s : added->syncs) BrelanNetworkAsync_remove_sync(BRELAN_NETWORK_ASYNC(network), s);
  for (BrelanNetworkProcess_ptr p : added->processes) BrelanNetwork_remove_process(BRELAN_NETWORK(network), p);
  SymbLayer_ptr layer = SymbTable_get_layer(MarvoEnv_get_symb_table(env), "model");
  // A variable is recorded after the constants of its type, so going backwards removes the
  // variable first.
  for (auto it = added->symbols.rbegin(); it != added->symbols.rend(); ++it) SymbLayer_remove_symbol(layer, *it);
  BrelanNetworkAsync_update_matrix(BRELAN_NETWORK_ASYNC(network));
  // With the record emptied, a second call does not try to remove the same items again.
  added->syncs.clear();
  added->processes.clear();
  added->symbols.clear();
}

// Returns 0 when the check or the writing went through, 1 on an error and -1 when the scenario
// cannot be read. A 0 alone does not mean that a run was found; that is told by verdict.
int BrelanScenario_check_feasibility_monitor(MarvoEnv_ptr env, bool global, bool stutter, bool sync_encoding,
                                             const char* scenario_file, const char* output_file, Prop_Status* verdict) {
  // Changed only when a run is found. A search that ends without one, and a model that is only
  // written, both leave it unchecked.
  if (verdict != nullptr) *verdict = Prop_Unchecked;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if ((BrelanCompileStruct_get_status(BrelanCompile_get_status(env)) & BRELAN_STATUS_DISC_ASYNC_NETWORK) == 0 ||
      !BrelanTranslate_has_hyb2disc(env)) {
    brelan_cmd_utils_missing_step_error(env, BRELAN_STATUS_DISC_ASYNC_NETWORK);
    return 1;
  }
  BrelanTranslateBase_ptr h2d = BRELAN_TRANSLATE_BASE(BrelanTranslate_get_hyb2disc(env));
  if (BrelanHyb2DiscOpt_get_untime_mode(BRELAN_HYB2DISC_OPT(BrelanTranslateBase_get_opt(h2d))) != 2) {
    StreamMgr_print_error(streams, "The monitor construction works only when using local time semantic!\n");
    return 1;
  }
  // The network belongs to the earlier translation and outlives this call, so the monitors have to
  // be taken out of it afterwards.
  MarvoEnv_ptr disc = BrelanTranslateBase_get_dst_env(h2d);
  auto network = static_cast<BrelanNetworkDiscAsync_ptr>(BrelanTranslateBase_get_dst_model(h2d));
  node_ptr sync_state = NodeMgr_find_node(MarvoEnv_get_node_mgr(disc), DOT, Nil, sym_intern(disc, "_sync_state_"));
  // A scenario that does not read is the caller's -1, also when the reader
  // ends its report with a fatal one.
  node_ptr definitions = Nil;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(disc),
                        [&] { definitions = brelan_scenario_pkg_parse_scenario(disc, scenario_file); }) ||
      definitions == Nil) {
    return -1;
  }
  int result = 0;
  // These variables stand before cleanup, which captures them by reference, so they still exist
  // when it runs. A null pointer means that the object was not made.
  BrelanScenarioMonitors added;
  BrelanExtendedMSC_ptr emsc = nullptr;
  Prop_ptr monitor_prop = nullptr;
  BrelanAsync2SyncOpt_ptr a2s_opt = nullptr;
  BrelanNet2MonoOpt_ptr n2m_opt = nullptr;
  BrelanAsync2Sync_ptr a2s = nullptr;
  BrelanNet2Mono_ptr n2m = nullptr;
  // Everything the check made goes, the monitors too: a second check on
  // the same model starts from the model as it was.
  struct Cleanup {
    std::function<void()> run;
    ~Cleanup() { run(); }
  } cleanup{[&] {
    // Later results go first: n2m was built on the environment and model that a2s produced.
    if (n2m != nullptr) BrelanNet2Mono_destroy(n2m);
    if (a2s != nullptr) BrelanAsync2Sync_destroy(a2s);
    if (n2m_opt != nullptr) BrelanNet2MonoOpt_destroy(n2m_opt);
    if (a2s_opt != nullptr) BrelanAsync2SyncOpt_destroy(a2s_opt);
    // The property speaks of the monitor variables, so it goes before their symbols are removed.
    if (monitor_prop != nullptr) Prop_destroy(monitor_prop);
    brelan_scenario_monitor_remove(disc, network, &added);
    if (emsc != nullptr) BrelanExtendedMSC_destroy(emsc);
  }};
  // An error raised inside comes back as false, so the function still returns normally and cleanup
  // runs.
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(disc), [&] {
    EnvObject_ptr model = EnvObject_create(disc);
    teld::Owned<EnvObject_destroy> model_guard(model);
    emsc = brelan_scenario_compile(definitions, model, true);
    // The recording form is used because added is filled as the build proceeds. If the build fails
    // at the second monitor, the first is already noted and can be removed.
    monitor_prop = brelan_scenario_monitor_compile_recorded(disc, network, emsc, sync_state, global, &added);
    a2s_opt = BrelanAsync2SyncOpt_create(sync_encoding, stutter);
    a2s = BrelanAsync2Sync_create(disc, network, a2s_opt);
    // Each stage translates its model before its property, and the next stage starts from both
    // results: monitor_prop becomes sync_prop here and mono_prop below.
    BrelanTranslateBase_translate(BRELAN_TRANSLATE_BASE(a2s));
    Prop_ptr sync_prop = BrelanTranslateBase_trans_prop(BRELAN_TRANSLATE_BASE(a2s), monitor_prop);
    MarvoEnv_ptr sync_env = BrelanTranslateBase_get_dst_env(BRELAN_TRANSLATE_BASE(a2s));
    n2m_opt = BrelanNet2MonoOpt_create(false);
    n2m = BrelanNet2Mono_create(
        sync_env, static_cast<BrelanNetwork_ptr>(BrelanTranslateBase_get_dst_model(BRELAN_TRANSLATE_BASE(a2s))),
        n2m_opt, nullptr);
    BrelanTranslateBase_translate(BRELAN_TRANSLATE_BASE(n2m));
    Prop_ptr mono_prop = BrelanTranslateBase_trans_prop(BRELAN_TRANSLATE_BASE(n2m), sync_prop);
    MarvoEnv_ptr mono = BrelanTranslateBase_get_dst_env(BRELAN_TRANSLATE_BASE(n2m));
    auto fsm = static_cast<SexpFsm_ptr>(BrelanTranslateBase_get_dst_model(BRELAN_TRANSLATE_BASE(n2m)));
    // Ties the property to the single model that the translation produced, before it is printed or
    // solved.
    Prop_set_scalar_sexp_fsm(mono_prop, fsm);
    if (output_file != nullptr) {
      // The model is written to a new file: an existing one is kept.
      teld::OutputOpen why;
      std::FILE* out = teld::fopen_output_file(output_file, teld::OutputMode::kNew, {}, &why);
      if (out == nullptr) {
        StreamMgr_print_error(streams, "Unable to open file \"%s\".\n", output_file);
        result = 1;
        return;
      }
      PropDbAccessor_ptr db = MarvoEnv_get_prop_db(mono);
      // The printer is handed the database and not the property itself, so the property has to be
      // in it; the test avoids adding it twice.
      if (!PropDbAccessor_is_prop_registered(db, mono_prop)) PropDbAccessor_add(db, mono_prop);
      // The null pointer ends the list of layer names.
      const char* layers[] = {"model", "brelan_reserved_symbols_layer", nullptr};
      brelan_utils_print_sexpfsm_with_properties(mono, MarvoEnv_get_symb_table(mono), layers, fsm, out, db);
      std::fclose(out);
      // Writing replaces solving, so the encodings below are not set up on this path.
      return;
    }
    brelan_utils_init_encodings(mono);
    // Undoes the encodings however the block is left. It is declared before enc, so enc is
    // destroyed first, while the encodings still exist.
    struct Encodings {
      MarvoEnv_ptr env;
      ~Encodings() { brelan_utils_deinit_encodings(env); }
    } encodings{mono};
    teld::Owned<ZoltEnc_destroy> enc(brelan_utils_new_menc(MarvoEnv_get_bdd_enc(mono), false, false, false, nullptr));
    // Both tests are needed: the return value tells whether the call succeeded, and the status
    // whether it found a counterexample. Finding none does not prove the chart infeasible, as the
    // search is bounded.
    if (ZoltBmc_SolveInvar_falsification_incremental(mono, enc.get(), mono_prop, 50, 1) == 0 &&
        Prop_get_status(mono_prop) == Prop_False) {
      // The run through the chart, back in the discrete network.
      Olist_ptr maps = Olist_create();
      // The maps are appended in the order of the translations, first to the synchronous network
      // and then to the single model.
      Olist_append(maps, BrelanTranslateBase_get_map(BRELAN_TRANSLATE_BASE(a2s)));
      Olist_append(maps, BrelanTranslateBase_get_map(BRELAN_TRANSLATE_BASE(n2m)));
      BrelanTranslateCompMap_ptr comp = BrelanTranslateCompMap_create(maps);
      Olist_destroy(maps);
      teld::Owned<BrelanTranslateCompMap_destroy> comp_guard(comp);
      // The property holds the trace number one higher than the index used here: number 3 is
      // passed as 2, and a returned index 4 is stored as 5.
      const int index = brelan_trace_utils_map_and_register(mono, disc, Prop_get_trace(mono_prop) - 1,
                                                            BRELAN_TRANSLATE_MAP(comp), false);
      if (index >= 0) Prop_set_trace(monitor_prop, index + 1);
      Prop_set_status(monitor_prop, Prop_False);
      // Set even when the trace could not be mapped back, since the run itself was found.
      if (verdict != nullptr) *verdict = Prop_False;
    }
  });
  // Covers only errors caught by the protection. A file that could not be opened has set result to
  // 1 itself and left the block normally, so ok is true there.
  if (!ok) result = 1;
  return result;
}
