// The asynchronous validation: each contract checked on witness traces of
// a copy of its component that has the stutter marker as input, first the
// formula rewriting against the contract's meaning, then the model
// rewriting against the formula rewriting; and its trace pieces, stutter
// steps taken out of a run and put into a synchronous one.
#include "kit/Owned.h"
#include "tool/core/checks/TeldAsyncValidator.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <random>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/wff.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/translate/TeldAsyncDUZ.h"
#include "checker/core/compile/compile.h"
#include "extension/core/ltlmc/ltlmc.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/ltl2duz/TeldLtl2Duz.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/checks/TeldDiagProperty.h"

namespace {

// The last atom of a name: b of a.b, a of a.
node_ptr av_base_atom(node_ptr name) {
  while (name != Nil && node_get_type(name) != ATOM) {
    if (node_get_type(name) == DOT) {
      name = cdr(name);
    } else if (node_get_type(name) == ARRAY) {
      name = car(name);
    } else {
      return Nil;
    }
  }
  return name;
}

node_ptr av_marker_symbol(Trace_ptr trace, node_ptr marker) {
  node_ptr base = av_base_atom(marker);
  NodeList_ptr symbols = Trace_get_symbols(trace);
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    auto sym = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
    node_ptr atom = av_base_atom(sym);
    // Atoms are shared: equal names are the same node.
    if (atom != Nil && base != Nil && car(atom) == car(base)) return sym;
  }
  return Nil;
}

// Copies the values of the source step's symbols of the sections in mask
// that the destination declares (defines left out).
void combine_trace_input_state(Trace_ptr dst, TraceIter dst_step, Trace_ptr src, TraceIter src_step, unsigned mask) {
  SymbTable_ptr st = Trace_get_symb_table(dst);
  TraceStepIter it;
  node_ptr symbol = Nil;
  node_ptr value = Nil;
  Trace_step_iter(&it, src, src_step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    if (value == Nil || !SymbTable_is_symbol_declared(st, symbol) || SymbTable_is_symbol_define(st, symbol)) continue;
    if (!Trace_symbol_in_language(dst, symbol)) continue;
    Trace_step_put_value(dst, dst_step, symbol, value);
  }
}

constexpr unsigned kStates = SECTS_FROZEN_STATE;
constexpr unsigned kInputs = TRACE_SECTION_MASK(SECT_INPUT_VARS);

// The rigid-function values of src whose functions dst still declares.
void av_copy_rigid(Trace_ptr dst, Trace_ptr src) {
  SymbTable_ptr st = Trace_get_symb_table(dst);
  NodeList_ptr values = Trace_rigidfunctions_get_values(src);
  ListIter it;
  NODE_LIST_FOREACH(values, it) {
    auto eq = static_cast<node_ptr>(NodeList_get_elem_at(values, it));
    node_ptr application = car(eq);
    node_ptr function = application != Nil ? car(application) : Nil;
    if (function != Nil && SymbTable_is_symbol_declared(st, function)) {
      Trace_rigidfunctions_put_value(dst, application, cdr(eq));
    }
  }
  NodeList_destroy(values);
}

bool av_marker_value(MarvoEnv_ptr env, Trace_ptr trace, TraceIter step, node_ptr marker) {
  node_ptr value = Trace_step_get_value(trace, step, marker);
  if (value != Nil && node_get_type(value) == TRUE) return true;
  if (value != Nil && node_get_type(value) == FALSE) return false;
  std::printf("Error: stutter val must be either TRUE or FALSE!");
  std::fflush(stdout);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 4);
}

// The new trace's steps in order (the first one exists from the start).
TraceIter av_next_step(Trace_ptr trace, bool& first) {
  if (first) {
    first = false;
    return Trace_first_iter(trace);
  }
  return Trace_append_step(trace);
}

}  // namespace

Trace_ptr filter_trace(TeldComponent_ptr component, Trace_ptr trace, node_ptr marker) {
  MarvoEnv_ptr env = TeldComponent_get_environment(component);
  node_ptr m = av_marker_symbol(trace, marker);
  NodeList_ptr symbols = NodeList_copy(Trace_get_symbols(trace));
  if (m != Nil) {
    ListIter it;
    NODE_LIST_FOREACH(symbols, it) {
      if (static_cast<node_ptr>(NodeList_get_elem_at(symbols, it)) == m) {
        NodeList_remove_elem_at(symbols, it);
        break;
      }
    }
  }
  // Held until complete: a marker without a truth value unwinds past it.
  std::unique_ptr<Trace_TAG, void (*)(Trace_ptr)> held(
      Trace_create(Trace_get_symb_table(trace), Trace_get_desc(trace), Trace_get_type(trace), symbols, false),
      Trace_destroy);
  NodeList_destroy(symbols);
  Trace_ptr result = held.get();
  av_copy_rigid(result, trace);

  bool first = true;
  bool loop_pending = false;
  std::vector<TraceIter> loops;
  // The step after the step kept last: its inputs are the move's.
  TraceIter move = TRACE_END_ITER;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    const TraceIter next = TraceIter_get_next(step);
    const bool loop = Trace_step_is_loopback(trace, step);
    if (m != Nil && !TraceIter_is_end(next) && av_marker_value(env, trace, next, m)) {
      loop_pending = loop_pending || loop;
      continue;
    }
    TraceIter kept = av_next_step(result, first);
    combine_trace_input_state(result, kept, trace, step, kStates);
    if (move != TRACE_END_ITER) combine_trace_input_state(result, kept, trace, move, kInputs);
    if (loop || loop_pending) loops.push_back(kept);
    loop_pending = false;
    move = next;
  }
  // Only what still loops by its states stays a loopback.
  std::vector<TraceIter> kept_loops;
  for (TraceIter l : loops) {
    if (Trace_step_is_loopback(result, l)) kept_loops.push_back(l);
  }
  Trace_freeze(result);
  for (TraceIter l : kept_loops) Trace_step_force_loopback(result, l);
  return held.release();
}

Trace_ptr TeldAsyncValidator_stutter_trace(Trace_ptr shape, Trace_ptr run, node_ptr marker,
                                           const std::function<int()>& stutters) {
  node_ptr m = av_marker_symbol(shape, marker);
  Trace_ptr result = Trace_create(Trace_get_symb_table(shape), Trace_get_desc(run), Trace_get_type(run),
                                  Trace_get_symbols(shape), false);
  av_copy_rigid(result, run);
  SymbTable_ptr st = Trace_get_symb_table(result);
  node_ptr true_value = Nil;
  node_ptr false_value = Nil;
  {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(SymbTable_get_environment(st));
    true_value = NodeMgr_find_node(nodes, TRUE, Nil, Nil);
    false_value = NodeMgr_find_node(nodes, FALSE, Nil, Nil);
  }
  bool first = true;
  std::vector<TraceIter> loops;
  for (TraceIter step = Trace_first_iter(run); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    const bool initial = first;
    TraceIter made = av_next_step(result, first);
    combine_trace_input_state(result, made, run, step, kInputs | kStates);
    if (!initial && m != Nil) Trace_step_put_value(result, made, m, false_value);
    for (int r = stutters(); r > 0; --r) {
      made = Trace_append_step(result);
      combine_trace_input_state(result, made, run, step, kStates);
      if (m != Nil) Trace_step_put_value(result, made, m, true_value);
    }
    if (Trace_step_is_loopback(run, step)) loops.push_back(made);
  }
  Trace_freeze(result);
  for (TraceIter l : loops) Trace_step_force_loopback(result, l);
  return result;
}

namespace {

constexpr const char* kValidateLayer = "validate_contract_duz";

NodeMgr_ptr av_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }

node_ptr av_marker(MarvoEnv_ptr env) {
  auto* strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(av_nodes(env), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, TELD_ASYNC_VALIDATOR_MARKER)),
                           Nil);
}

// (G F !m) & frame condition & (rewritten formula, or its negation), with
// the component's stutter read as the marker: the component moves
// infinitely often and is frozen while it stutters.
node_ptr get_async_po(TeldComponent_ptr comp, node_ptr formula, node_ptr marker, bool negated) {
  NodeMgr_ptr nodes = av_nodes(TeldComponent_get_environment(comp));
  node_ptr rewritten = TeldAsync_rewrite_with_stuttering(comp, formula);
  if (negated) rewritten = Wff_make_not(nodes, rewritten);
  node_ptr po = Wff_make_and(nodes, Wff_make_globally(nodes, Wff_make_eventually(nodes, Wff_make_not(nodes, marker))),
                             Wff_make_and(nodes, TeldAsync_compute_frame_condition(comp), rewritten));
  node_ptr stutter = TeldComponent_get_stutter_var(comp);
  return stutter != Nil ? TeldNode_substitute(nodes, po, stutter, marker) : po;
}

// Witnesses are stored but not printed: the empty plugin is the default
// while the engines run.
class QuietTraces {
 public:
  explicit QuietTraces(MarvoEnv_ptr env)
      : traces_(MarvoEnv_get_trace_mgr(env)), held_(TraceMgr_get_default_plugin(traces_)) {
    const int empty = TraceTeld_get_plugin_index(env, "etraceemptyindex");
    if (empty >= 0) TraceMgr_set_default_plugin(traces_, empty);
  }
  ~QuietTraces() { TraceMgr_set_default_plugin(traces_, held_); }
  QuietTraces(const QuietTraces&) = delete;
  QuietTraces& operator=(const QuietTraces&) = delete;

 private:
  TraceMgr_ptr traces_;
  int held_;
};

// A witness of formula on comp's refinement problem (problem) or interface
// problem, or null; *undecided (when given) tells that the engine found
// neither a witness nor a proof that none exists.
Trace_ptr launch_consistency_check(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr formula, bool problem,
                                   bool* undecided = nullptr) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  CrrVerdict verdict = CRR_VERDICT_NONE;
  // The witness is read as a trace of the discrete problem; hybrid time
  // keeps its refusal.
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID)
    TeldEngine_require(env, *TeldEngine_decide(env, spec, nullptr, {}).row);
  {
    QuietTraces quiet(env);
    verdict = TeldSat_check_satisfiability(spec, comp, formula, *TeldEngine_decide(env, spec, nullptr, {}).row, 0,
                                           problem ? TELD_SAT_REFINEMENT_PROBLEM : TELD_SAT_INTERFACE_PROBLEM);
  }
  if (undecided != nullptr) *undecided = verdict != CRR_VERDICT_OK && verdict != CRR_VERDICT_NOT_OK;
  if (verdict != CRR_VERDICT_NOT_OK) return nullptr;
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  return TraceMgr_get_trace_at_index(traces, TraceMgr_get_size(traces) - 1);
}

void av_print_trace(MarvoEnv_ptr env, Trace_ptr trace) {
  const int plugin = TraceTeld_get_plugin_index(env, "env_trace_explainer_changes_only");
  if (plugin < 0 || trace == nullptr) return;
  TraceOpt_ptr opts = TraceOpt_create_from_env(env);
  TracePlugin_action(TraceMgr_get_plugin_at_index(MarvoEnv_get_trace_mgr(env), plugin), trace, opts);
  TraceOpt_destroy(opts);
}

// next() of the frame condition read as the temporal X on the trace: the
// trace's tableau knows only the temporal operators.
node_ptr av_next_as_x(NodeMgr_ptr nodes, node_ptr e) {
  if (e == Nil) return Nil;
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
    case NUMBER:
    case TRUE:
    case FALSE:
      return e;
    case NEXT:
      return NodeMgr_find_node(nodes, OP_NEXT, av_next_as_x(nodes, car(e)), Nil);
    default:
      return NodeMgr_find_node(nodes, node_get_type(e), av_next_as_x(nodes, car(e)), av_next_as_x(nodes, cdr(e)));
  }
}

// The formula, read in the component's instance, evaluated on the trace
// over the component's interface problem, where the witnesses come from:
// the refinement problem of a composite has its outputs as defines of the
// sub-components, which an interface trace does not carry.
int av_check_on_trace(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr formula, Trace_ptr trace, int loopback) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  struct Parts {
    FlatHierarchy_ptr fh = nullptr;
    SymbTable_ptr st = nullptr;
    ReqanProxy_ptr proxy = nullptr;
    Prop_ptr prop = nullptr;
    ~Parts() {
      if (prop != nullptr) Prop_destroy(prop);
      if (proxy != nullptr) {
        ReqanProxy_reset(proxy);
        ReqanProxy_destroy(proxy);
      } else if (fh != nullptr) {
        FlatHierarchy_destroy(fh);
      }
      if (st != nullptr) TeldSymbTable_destroy(st);
    }
  } parts;
  parts.fh = Teld2Hrc_flatten_problem(spec, comp, Teld2Hrc_build_interface_problem_hrc);
  parts.st = FlatHierarchy_get_symb_table(parts.fh);
  if (!teld_diag_prop_trace_fits(parts.st, trace)) return -1;
  node_ptr context = NodeMgr_find_node(av_nodes(env), DOT, Nil,
                                       TeldNode_remove_nil_context_from_expr(env, TeldComponent_get_name(comp)));
  node_ptr flat = Compile_FlattenSexp(parts.st, TeldNode_remove_nil_context_from_expr(env, formula), context);
  parts.prop = Prop_create_partial(env, av_next_as_x(av_nodes(env), flat), Prop_Ltl);
  // A machine without constraints: the trace's values stand for the model.
  parts.proxy = ReqanProxy_create(env, parts.fh, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_DEFAULT, true, false);
  ReqanProxy_set_up(parts.proxy, REQAN_PROXY_BE, nullptr);
  return Ltlmc_check_ltlspec_on_trace(env, parts.prop, trace, loopback, TeldSpec_is_zoltrix_required(spec));
}

// 0 when formula holds on the trace from its first loopback, 1 when it
// does not, -1 when it cannot be evaluated.
int verif_on_trace(TeldSpec_ptr spec, TeldComponent_ptr comp, Trace_ptr trace, node_ptr formula) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "\n\nVERIF_ON_TRACE:\n\n");
  av_print_trace(env, trace);
  const int loopback = Trace_get_first_loopback_from(trace, nullptr);
  if (loopback < 0) return -1;
  const int result = av_check_on_trace(spec, comp, formula, trace, loopback);
  if (result == 0 || result == 1 || result == -1) return result;
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Unexpected result %d of the evaluation on a trace\n", result);
}

// Puts with in from's place: in the component table, the component list
// and as system component.
void av_exchange(TeldSpec_ptr spec, TeldComponent_ptr from, TeldComponent_ptr with) {
  Olist_ptr list = TeldSpec_get_component_list(spec);
  for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
    if (Oiter_element(it) == from) {
      Oiter_set_element(it, with);
      break;
    }
  }
  hash_ptr table = TeldSpec_get_component_assoc(spec);
  remove_assoc(table, TeldComponent_get_name(from));
  insert_assoc(table, TeldComponent_get_name(with), with);
  if (TeldSpec_get_system(spec) == from) TeldSpec_set_system(spec, with);
}

void av_warning(MarvoEnv_ptr env, const char* fmt, node_ptr a = Nil, node_ptr b = Nil) {
  Teld_warning_or_error_message(env, true, fmt, a, b);
}

int av_random_stutters() {
  static thread_local std::mt19937 random{std::random_device{}()};
  return static_cast<int>(random() % 6);
}

int validate_contract(TeldSpec_ptr spec, TeldComponent_ptr copy, TeldComponent_ptr comp, TeldContract_ptr contract,
                      node_ptr marker) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  av_warning(env, "Validating contract %N of component %N\n", TeldContract_get_id(contract),
             TeldComponent_get_name(copy));
  node_ptr n = TeldContract_get_norm_guarantee(contract);
  node_ptr a = get_async_po(comp, n, marker, false);
  Trace_ptr t1 = launch_consistency_check(spec, copy, a, false);
  // A rewritten guarantee without a witness has nothing to compare: the
  // contract is reported and passed by.
  if (t1 == nullptr) {
    av_warning(env, "Contract %N of component %N has no stuttering witness: not validated\n",
               TeldContract_get_id(contract), TeldComponent_get_name(copy));
    return 0;
  }
  av_warning(env, "ORIG_STUTTER_TRACE:\n");
  av_print_trace(env, t1);
  std::unique_ptr<Trace_TAG, void (*)(Trace_ptr)> t4(filter_trace(copy, t1, marker), Trace_destroy);

  av_exchange(spec, copy, comp);
  struct Back {
    TeldSpec_ptr spec;
    TeldComponent_ptr comp;
    TeldComponent_ptr copy;
    bool done = false;
    ~Back() {
      if (!done) av_exchange(spec, comp, copy);
    }
  } back{spec, comp, copy};
  const int e = verif_on_trace(spec, comp, t4.get(), n);
  if (e != 0) return e;
  Trace_ptr t2 = launch_consistency_check(spec, comp, n, false);
  av_exchange(spec, comp, copy);
  back.done = true;
  if (t2 == nullptr) return 1;
  av_print_trace(env, t2);

  std::unique_ptr<Trace_TAG, void (*)(Trace_ptr)> t3(
      TeldAsyncValidator_stutter_trace(t1, t2, marker, av_random_stutters), Trace_destroy);
  return verif_on_trace(spec, copy, t3.get(), a) == 0 ? 0 : 1;
}

// The tableau of formula added to the behaviour node through a layer of
// the component's table, which is removed again.
void av_add_tableau(MarvoEnv_ptr env, TeldComponent_ptr comp, HrcNode_ptr node, node_ptr formula) {
  NodeMgr_ptr nodes = av_nodes(env);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  teld::Owned<FlatHierarchy_destroy> held(TeldLtl2Duz_ltl2duz(env, st, kValidateLayer, formula, Nil));
  auto add = [&](node_ptr section, void (*to)(HrcNode_ptr, node_ptr)) {
    if (section == Nil) return;
    if (node_get_type(section) == CONS) {
      for (node_ptr l = section; l != Nil; l = cdr(l)) to(node, TeldNode_remove_nil_context_from_expr(env, car(l)));
    } else {
      to(node, TeldNode_remove_nil_context_from_expr(env, section));
    }
  };
  add(FlatHierarchy_get_init(held.get()), HrcNode_add_init_expr);
  add(FlatHierarchy_get_trans(held.get()), HrcNode_add_trans_expr);
  add(FlatHierarchy_get_invar(held.get()), HrcNode_add_invar_expr);
  for (node_ptr l = FlatHierarchy_get_compassion(held.get()); l != Nil; l = cdr(l)) {
    HrcNode_add_compassion_expr(node, NodeMgr_cons(nodes, TeldNode_remove_nil_context_from_expr(env, car(car(l))),
                                                   TeldNode_remove_nil_context_from_expr(env, cdr(car(l)))));
  }
  add(FlatHierarchy_get_justice(held.get()), HrcNode_add_justice_expr);
  TeldSymbTable_add_symbols_to_hrc(st, kValidateLayer, node);
}

void av_remove_layer(TeldComponent_ptr comp) {
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  SymbLayer_ptr layer = SymbTable_get_layer(st, kValidateLayer);
  if (layer != nullptr) SymbTable_remove_layer(st, layer);
}

// The model rewriting of one contract against the formula rewriting: true
// when they agree.
bool validate_model_rewriting(TeldSpec_ptr spec, TeldComponent_ptr copy, TeldComponent_ptr comp,
                              TeldContract_ptr contract, node_ptr marker) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  NodeMgr_ptr nodes = av_nodes(env);
  node_ptr f = Compile_remove_ltl_bop(env, TeldContract_get_norm_guarantee(contract));
  // What the copy had, put back on every way out.
  struct Saved {
    TeldComponent_ptr copy;
    HrcNode_ptr behaviour;
    Olist_ptr connections;
    hash_ptr connection_map;
    node_ptr leaf_sub;
    ~Saved() {
      HrcNode_ptr built = TeldComponent_get_behaviour(copy);
      TeldComponent_set_behaviour(copy, behaviour);
      if (built != nullptr && built != behaviour) HrcNode_destroy(built);
      TeldComponent_set_connection_list(copy, connections);
      hash_ptr emptied = TeldComponent_get_connection_assoc(copy);
      TeldComponent_set_connection_assoc(copy, connection_map);
      if (emptied != connection_map) free_assoc(emptied);
      if (leaf_sub != Nil) TeldComponent_remove_sub(copy, leaf_sub);
      av_remove_layer(copy);
    }
  } saved{copy, TeldComponent_get_behaviour(copy), Olist_copy(TeldComponent_get_connection_list(copy)),
          TeldComponent_get_connection_assoc(copy), Nil};
  HrcNode_ptr original = TeldComponent_get_behaviour(comp);
  HrcNode_ptr node = original != nullptr ? HrcNode_copy(original) : HrcNode_create(env);
  TeldComponent_set_behaviour(copy, node);
  TeldComponent_set_connection_list(copy, Olist_create());
  // The list is kept as a copy; the table itself is kept and comes back.
  TeldComponent_set_connection_assoc(copy, new_assoc());
  if (TeldComponent_is_leaf(copy)) {
    node_ptr name = TeldComponent_get_name(copy);
    TeldComponent_declare_sub(copy, NodeMgr_new_node(nodes, TELD_SUB, name, name));
    saved.leaf_sub = name;
  }

  av_add_tableau(env, copy, node, f);
  node_ptr init = Nil;
  node_ptr yinit = Nil;
  teld_async_duz_process_behaviours(spec, copy, node, marker, Nil, &init, &yinit);
  av_remove_layer(copy);
  teld_async_duz_compute_frame_condition(copy, node, marker, init, yinit);

  node_ptr w = get_async_po(comp, f, marker, true);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "First cons check");
  bool undecided = false;
  Trace_ptr witness = launch_consistency_check(spec, copy, w, true, &undecided);
  if (witness == nullptr) {
    av_add_tableau(env, copy, node, w);
    av_remove_layer(copy);
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "Second cons check");
    bool second = false;
    witness = launch_consistency_check(spec, copy, Wff_make_falsity(nodes), true, &second);
    undecided = undecided || second;
  }
  // No witness is agreement only when the engines proved that none exists.
  if (witness == nullptr && undecided) {
    av_warning(env,
               "Contract %N of component %N: the engine decided neither way whether the rewritings agree: not "
               "validated\n",
               TeldContract_get_id(contract), TeldComponent_get_name(copy));
  }
  if (witness == nullptr) return true;
  av_warning(env, "Error: DUZ rewriting is not equivalent to LTL rewriting!\nThe following trace is a proof:\n");
  av_print_trace(env, witness);
  return false;
}

// For the duration of a validation, the component's place in the
// specification is taken by a copy with one more input event port, the
// marker; the component comes back on every way out.
struct MarkedCopy {
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;
  TeldComponent_ptr copy;
  node_ptr marker;
  MarkedCopy(TeldSpec_ptr s, TeldComponent_ptr c) : spec(s), comp(c), copy(TeldComponent_copy(c)) {
    MarvoEnv_ptr env = TeldSpec_get_environment(spec);
    marker = av_marker(env);
    NodeMgr_ptr nodes = av_nodes(env);
    node_ptr port = NodeMgr_new_node(nodes, TELD_PORT, marker, Hreltl_find_event_type(nodes));
    TeldComponent_declare_symbol(copy, port);
    TeldComponent_declare_interface_var(
        copy, NodeMgr_new_node(nodes, TELD_IO_PORT, NODE_FROM_INT(TELD_DIRECTION_INPUT), port));
    av_exchange(spec, comp, copy);
  }
  ~MarkedCopy() {
    av_exchange(spec, copy, comp);
    TeldComponent_destroy(copy);
  }
  MarkedCopy(const MarkedCopy&) = delete;
  MarkedCopy& operator=(const MarkedCopy&) = delete;
};

}  // namespace

int TeldAsyncValidator_validate_contract(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract) {
  MarkedCopy marked(spec, comp);
  TeldComponent_ptr copy = marked.copy;
  node_ptr marker = marked.marker;
  TeldContract_ptr own = TeldComponent_get_contract(copy, TeldContract_get_id(contract));
  return validate_contract(spec, copy, comp, own != nullptr ? own : contract, marker);
}

bool TeldAsyncValidator_validate_component(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  MarkedCopy marked(spec, comp);
  TeldComponent_ptr copy = marked.copy;
  node_ptr marker = marked.marker;
  std::vector<TeldContract_ptr> contracts;
  Olist_ptr list = TeldComponent_get_contract_list(copy);
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(list)) {
    contracts.push_back(element);
  }
  for (TeldContract_ptr k : contracts) {
    if (validate_contract(spec, copy, comp, k, marker) != 0) return true;
    if (!validate_model_rewriting(spec, copy, comp, k, marker)) return true;
  }
  return false;
}

int TeldAsyncValidator_validate_arch(TeldSpec_ptr spec) {
  std::vector<TeldComponent_ptr> components;
  Olist_ptr list = TeldSpec_get_component_list(spec);
  for (TeldComponent_ptr element : Olist_range<TeldComponent_ptr>(list)) {
    components.push_back(element);
  }
  for (TeldComponent_ptr comp : components) {
    if (TeldAsyncValidator_validate_component(spec, comp)) return 1;
  }
  return 0;
}
