// The asynchronous-to-synchronous and stutter translations of discrete
// networks, their options, the synchronisation constraint and the
// completion of disjunctive vectors with stutters.
#include "hybrid/core/translate/BrelanAsync2Sync.h"

#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/object_private.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "hybrid/core/network/BrelanNetworkMatrix.h"
#include "hybrid/core/translate/BrelanTranslate_private.h"
#include "hybrid/core/translate/brelan_translate_utils.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "kit/Assert.h"

// Builds, for an asynchronous network of discrete processes, a destination network in which
// stuttering is an ordinary value of the event variables. Both translations share one record, one
// way of copying symbols and processes, and one property hook; they differ in the translate
// function that a2s_new installs. The order is fixed: events are mapped and declared, the other
// symbols copied, and only then are expressions and hierarchies built over them. The synchronous
// translation turns the source's synchronisations into a single formula through
// BrelanAsync2Sync_encode_sync, while the stutter translation copies them as synchronisations. The
// vector completion uses the same stutter value, so its pairs match the translated event
// variables.
struct BrelanAsync2SyncOpt_TAG {
  // Must stay the first member: the cast macros reinterpret a pointer to this record as a pointer
  // to its base, and back.
  BrelanTranslateOpt_TAG parent;
  bool step_semantics;    // several processes may move together on unshared events
  bool avoid_stuttering;  // some named process moves in every step
};

// One record serves both translations, since BrelanAsync2Stutter_ptr is a typedef of the same
// pointer type. The base comes first for the same casting reason as in the options.
struct BrelanAsync2Sync_TAG {
  BrelanTranslateBase_TAG parent;  // the source model is the BrelanNetworkDiscAsync
};

// ---- Options ----------------------------------------------------------------------------

namespace {

// Installed as the object's finalize hook. The base part is released first, while the record still
// exists, and the delete uses the concrete type that BrelanAsync2SyncOpt_create allocated.
void a2s_opt_finalize(Object_ptr object, void*) {
  BrelanAsync2SyncOpt_ptr self = BRELAN_ASYNC2SYNC_OPT(object);
  brelan_translate_opt_deinit(BRELAN_TRANSLATE_OPT(self));
  delete self;
}

// Builds a fresh object from the two flags instead of duplicating memory, so an option added to
// the record must also be passed on here or copies will lose it.
Object_ptr a2s_opt_copy(const Object_ptr object) {
  BrelanAsync2SyncOpt_ptr self = BRELAN_ASYNC2SYNC_OPT(object);
  return OBJECT(BrelanAsync2SyncOpt_create(self->step_semantics, self->avoid_stuttering));
}

}  // namespace

// The base is initialised before the hooks are set, so that its initialisation cannot overwrite
// them.
BrelanAsync2SyncOpt_ptr BrelanAsync2SyncOpt_create(bool step_semantics, bool avoid_stuttering) {
  BrelanAsync2SyncOpt_ptr self = new BrelanAsync2SyncOpt_TAG();
  brelan_translate_opt_init(BRELAN_TRANSLATE_OPT(self));
  OBJECT(self)->finalize = a2s_opt_finalize;
  OBJECT(self)->copy = a2s_opt_copy;
  self->step_semantics = step_semantics;
  self->avoid_stuttering = avoid_stuttering;
  return self;
}
void BrelanAsync2SyncOpt_destroy(BrelanAsync2SyncOpt_ptr self) { Object_destroy(OBJECT(self), nullptr); }
bool BrelanAsync2SyncOpt_is_step_semantics(BrelanAsync2SyncOpt_ptr self) { return self->step_semantics; }
void BrelanAsync2SyncOpt_set_step_semantics(BrelanAsync2SyncOpt_ptr self, bool value) { self->step_semantics = value; }
bool BrelanAsync2SyncOpt_is_avoid_stuttering(BrelanAsync2SyncOpt_ptr self) { return self->avoid_stuttering; }
void BrelanAsync2SyncOpt_set_avoid_stuttering(BrelanAsync2SyncOpt_ptr self, bool value) {
  self->avoid_stuttering = value;
}

// ---- Translations ------------------------------------------------------------------------

namespace {

// The base holds the source model untyped. The cast holds because both public constructors accept
// only a BrelanNetworkDiscAsync_ptr.
BrelanNetworkDiscAsync_ptr source_net(BrelanTranslateBase_ptr self) {
  return static_cast<BrelanNetworkDiscAsync_ptr>(self->src_model);
}
// These are the translation's own options, copied at creation: changing the caller's object
// afterwards has no effect here.
BrelanAsync2SyncOpt_ptr a2s_opt(BrelanTranslateBase_ptr self) { return BRELAN_ASYNC2SYNC_OPT(self->options); }

// Carries an expression from the source environment into the destination. Nil passes through
// because it has a meaning of its own here: the name of the main process, or an absent guard.
node_ptr port(BrelanTranslateBase_ptr self, node_ptr n) {
  return n == Nil ? Nil : E2E_port_node(self->src_env, self->dst_env, n);
}

// Collects the processes in network order, so that callers can walk them several times and nest
// the walks. The pointers still belong to the network; the filter decides whether the main process
// is included.
std::vector<BrelanNetworkProcess_ptr> processes(BrelanNetworkAsync_ptr network, int filter) {
  std::vector<BrelanNetworkProcess_ptr> result;
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(BRELAN_NETWORK(network), filter);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    result.push_back(BrelanNetworkIter_get_proc(it));
  }
  return result;
}

void a2s_finalize(Object_ptr object, void*) {
  BrelanAsync2Sync_ptr self = BRELAN_ASYNC2SYNC(object);
  brelan_translate_base_deinit(BRELAN_TRANSLATE_BASE(self));
  delete self;
}

// Constant, because neither option selects an abstraction; the hybrid translation, by contrast,
// answers from its relational abstraction option.
bool a2s_is_dst_abstract(BrelanTranslateBase_ptr) { return false; }

// Steps shared by both translations: the event variables mapped and
// declared with the stutter value, every other symbol copied.
void a2s_copy_symbols(BrelanTranslateBase_ptr self, node_ptr dst_event_symbol, bool create_model_layer) {
  BrelanNetworkDiscAsync_ptr net = source_net(self);
  // Comes first because the declaration below works from the same map.
  brelan_translate_utils_map_events(self->src_env, self->dst_env, net, self->map, dst_event_symbol);
  SymbTable_ptr from = MarvoEnv_get_symb_table(self->src_env);
  SymbTable_ptr to = MarvoEnv_get_symb_table(self->dst_env);
  // Creates the layer only if the destination lacks it, with the source layer's insertion policy
  // when there is one to follow and the default position otherwise.
  if (create_model_layer && SymbTable_get_layer(to, "model") == nullptr) {
    SymbLayer_ptr model = SymbTable_get_layer(from, "model");
    SymbTable_create_layer(to, "model", model != nullptr ? SymbLayer_get_insert_policy(model) : SYMB_LAYER_POS_DEFAULT);
  }
  Set_t events = BrelanNetworkAsync_get_event_vars(net);
  // A source event variable ranging over {a, b} ranges over {a, b, stutter} in the destination.
  brelan_translate_utils_declare_events(self->src_env, self->dst_env, self->map, events,
                                        brelan_utils_get_stutter_event_value(self->dst_env));
  // The event variables are passed again as the symbols to leave out: they were just declared with
  // their wider type, and a plain copy would declare them a second time.
  brelan_translate_utils_copy_symbols(self->src_env, self->dst_env, self->map, events);
  Set_ReleaseSet(events);
}

// A process of the destination over the copy of p's hierarchy.
BrelanNetworkProcDisc_ptr a2s_copy_process(BrelanTranslateBase_ptr self, BrelanNetworkProcess_ptr p,
                                           node_ptr event_symbol, node_ptr extra_trans) {
  // The process must already have its state machine, since the hierarchy to copy is taken from it.
  SexpFsm_ptr fsm = BrelanNetworkProcDisc_get_fsm(BRELAN_NETWORK_PROC_DISC(p));
  TELD_ASSERT(fsm != nullptr);
  node_ptr name = BrelanNetworkProcess_get_name(p);
  Set_t vars = BrelanNetworkProcess_get_proc_vars(p);
  // The extra transition constraint is the whole synchronisation formula in the synchronous
  // translation and TRUE in the stutter one.
  FlatHierarchy_ptr copy = brelan_translate_utils_copy_hierarchy(
      self->src_env, self->dst_env, SexpFsm_get_hierarchy(fsm), name, vars, event_symbol, extra_trans);
  Set_t ported = E2E_port_node_set(self->src_env, self->dst_env, vars);
  BrelanNetworkProcDisc_ptr result = BrelanNetworkProcDisc_create(self->dst_env, port(self, name), ported);
  Set_ReleaseSet(ported);
  // The state machine is built from the copied hierarchy and from the variable set that hierarchy
  // holds, so the copy can be destroyed only after this call.
  BrelanNetworkProcDisc_create_fsm(result, copy, FlatHierarchy_get_vars(copy));
  FlatHierarchy_destroy(copy);
  return result;
}

void a2s_translate(BrelanTranslateBase_ptr self) {
  // A translation runs once: a second run would declare the same symbols again in the same
  // destination.
  TELD_ASSERT(self->dst_model == nullptr);
  BrelanNetworkDiscAsync_ptr net = source_net(self);
  node_ptr event_symbol = port(self, BrelanNetworkAsync_get_event_symbol(net));
  a2s_copy_symbols(self, event_symbol, true);
  BrelanNetworkDiscSync_ptr dst = BrelanNetworkDiscSync_create(self->dst_env);
  // Held by the translation at once, so that a report below leaves
  // nothing half-built outside it.
  self->dst_model = dst;
  // Encoded after the symbols are copied, because the formula speaks of the destination's event
  // variables and of ported guards. It is built once and the same node is handed to the process
  // copies.
  node_ptr sync = BrelanAsync2Sync_encode_sync(BRELAN_ASYNC2SYNC(self), event_symbol);
  for (BrelanNetworkProcess_ptr p : processes(net, BRELAN_NETWORK_ITER_ALL)) {
    BrelanNetwork_add_process(dst, BRELAN_NETWORK_PROCESS(a2s_copy_process(self, p, event_symbol, sync)));
  }
  // The constraint lives on the main process; a network without one gets
  // a main process that carries only it.
  if (!BrelanNetwork_has_main(BRELAN_NETWORK(net))) {
    // The added main process owns no variables, so one empty set serves both its creation and its
    // state machine; Nil as the name makes it the main one.
    Set_t none = Set_MakeEmpty();
    BrelanNetworkProcDisc_ptr main = BrelanNetworkProcDisc_create(self->dst_env, Nil, none);
    FlatHierarchy_ptr fh = FlatHierarchy_create(MarvoEnv_get_symb_table(self->dst_env));
    FlatHierarchy_set_trans(fh, sync);
    BrelanNetworkProcDisc_create_fsm(main, fh, none);
    FlatHierarchy_destroy(fh);
    Set_ReleaseSet(none);
    BrelanNetwork_add_process(dst, BRELAN_NETWORK_PROCESS(main));
  }
}

// Follows the same path as a2s_translate but encodes no constraint, so neither the interleaving
// nor the avoid-stuttering option has an effect here. The processes stay asynchronous and keep
// their synchronisations.
void a2stutter_translate(BrelanTranslateBase_ptr self) {
  TELD_ASSERT(self->dst_model == nullptr);
  BrelanNetworkDiscAsync_ptr net = source_net(self);
  node_ptr event_symbol = port(self, BrelanNetworkAsync_get_event_symbol(net));
  a2s_copy_symbols(self, event_symbol, false);
  BrelanNetworkDiscAsync_ptr dst = BrelanNetworkDiscAsync_create(self->dst_env, event_symbol);
  self->dst_model = dst;
  node_ptr none = ExprMgr_true(MarvoEnv_get_expr_mgr(self->dst_env));
  for (BrelanNetworkProcess_ptr p : processes(net, BRELAN_NETWORK_ITER_ALL)) {
    BrelanNetwork_add_process(BRELAN_NETWORK(dst), BRELAN_NETWORK_PROCESS(a2s_copy_process(
                                                       self, p, BrelanNetworkAsync_get_event_symbol(dst), none)));
  }
  brelan_translate_utils_copy_sync(self->src_env, self->dst_env, net, dst, false);
  // Must come last: the matrix describes which processes share which events, so it needs the
  // processes and the synchronisations to be in place.
  BrelanNetworkAsync_update_matrix(dst);
}

// Translates a property at most once: a repeated request finds the earlier result in the map and
// returns the same object.
Prop_ptr a2s_trans_prop(BrelanTranslateBase_ptr self, Prop_ptr prop) {
  Prop_ptr known = BrelanTranslateMap_get_dst_prop(self->map, prop);
  if (known != nullptr) return known;
  const PropType type = Prop_get_type(prop);
  // The report at the end of this branch does not return, so the property has to be printed before
  // it, and only LTL and invariant properties reach the copy below.
  if (type != Prop_Ltl && type != Prop_Invar) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->src_env);
    StreamMgr_print_error(streams, "The following property is not currently supported by the async2sync process: \n");
    Prop_print(prop, StreamMgr_get_error_ostream(streams),
               get_prop_print_method(MarvoEnv_get_opts_handler(self->src_env)));
    StreamMgr_print_error(streams, "Recall that the tool currently handles INVARPSEC and LTLSPEC properties\n");
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(self->src_env), "Unhandled property type\n");
  }
  Prop_ptr translated = brelan_env_utils_copy_prop(self->src_env, self->dst_env, prop);
  BrelanTranslateMap_add_prop_bijection(self->map, prop, translated);
  return translated;
}

// Common constructor of both translations; the translate function is the only thing that tells
// them apart. The hooks are set after the base initialisation so that they stay in force.
BrelanAsync2Sync_ptr a2s_new(MarvoEnv_ptr src_env, BrelanNetworkDiscAsync_ptr network, BrelanAsync2SyncOpt_ptr options,
                             void (*translate)(BrelanTranslateBase_ptr)) {
  BrelanAsync2Sync_ptr self = new BrelanAsync2Sync_TAG();
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  brelan_translate_base_init(base, src_env, network, BRELAN_TRANSLATE_OPT(options), true);
  OBJECT(self)->finalize = a2s_finalize;
  base->translate = translate;
  base->trans_prop = a2s_trans_prop;
  base->is_dst_abstract = a2s_is_dst_abstract;
  return self;
}

}  // namespace

BrelanAsync2Sync_ptr BrelanAsync2Sync_create(MarvoEnv_ptr src_env, BrelanNetworkDiscAsync_ptr network,
                                             BrelanAsync2SyncOpt_ptr options) {
  return a2s_new(src_env, network, options, a2s_translate);
}
void BrelanAsync2Sync_destroy(BrelanAsync2Sync_ptr self) { Object_destroy(OBJECT(self), nullptr); }

BrelanAsync2Stutter_ptr BrelanAsync2Stutter_create(MarvoEnv_ptr src_env, BrelanNetworkDiscAsync_ptr network,
                                                   BrelanAsync2SyncOpt_ptr options) {
  return a2s_new(src_env, network, options, a2stutter_translate);
}
void BrelanAsync2Stutter_destroy(BrelanAsync2Stutter_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Builds the constraint as one conjunction: a clause group per synchronisation, then the optional
// rule that somebody moves, then the optional interleaving rule. The destination's event variables
// must already be declared. Nothing is stored in the translation; the caller places the formula.
node_ptr BrelanAsync2Sync_encode_sync(BrelanAsync2Sync_ptr translation, node_ptr event_symbol) {
  BrelanTranslateBase_ptr self = BRELAN_TRANSLATE_BASE(translation);
  MarvoEnv_ptr dst = self->dst_env;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  BrelanNetworkDiscAsync_ptr net = source_net(self);
  node_ptr stutter_value = brelan_utils_get_stutter_event_value(dst);
  // States that process p performs the given event in this step. Both arguments must already be
  // destination nodes.
  auto does = [&](node_ptr p, node_ptr value) {
    return ExprMgr_equal(em, brelan_utils_get_event_var_from_symbol(dst, p, event_symbol), value, nullptr);
  };
  auto stutters = [&](node_ptr p) { return does(p, stutter_value); };
  // The compiled constraints hold their guards and conditions flattened in
  // their processes already, and a pair (a, b) of full names stands for
  // a = b: they are ported as they stand.
  auto condition_of = [&](node_ptr s) {
    node_ptr c = brelan_expr_sync_get_condition(s);
    // An absent condition restricts nothing.
    if (c == Nil) return ExprMgr_true(em);
    if (node_get_type(c) == CONS) return ExprMgr_equal(em, port(self, car(c)), port(self, cdr(c)), nullptr);
    return port(self, c);
  };
  // TRUE is neutral for the conjunctions below: without synchronisations, with step semantics on
  // and avoid-stuttering off, it is also the final result.
  node_ptr result = ExprMgr_true(em);
  for (BrelanSyncIter it = BrelanSyncIter_get_first(net, 3); !BrelanSyncIter_is_end(it);
       it = BrelanSyncIter_get_next(it)) {
    node_ptr s = BrelanSyncIter_get_sync(it);
    node_ptr p1 = port(self, brelan_expr_sync_get_p1_name(s));
    node_ptr p2 = port(self, brelan_expr_sync_get_p2_name(s));
    node_ptr c = condition_of(s);
    switch (node_get_type(s)) {
      case BRELAN_SYNC: {
        node_ptr g = does(p1, port(self, brelan_expr_strong_sync_get_p1_event(s)));
        node_ptr h = does(p2, port(self, brelan_expr_strong_sync_get_p2_event(s)));
        // In a strong synchronisation of P's a with Q's b, P does a exactly when Q does b, so if Q
        // stutters P cannot do a. Requiring the condition on one side is enough, because the
        // equivalence carries it to the other.
        result = ExprMgr_and(em, result, ExprMgr_and(em, ExprMgr_iff(em, g, h), ExprMgr_implies(em, g, c)));
        break;
      }
      case BRELAN_WEAK: {
        node_ptr e = brelan_expr_weak_sync_get_can_do(s);
        node_ptr g = does(p1, port(self, brelan_expr_can_do_get_e1(e)));
        node_ptr h = does(p2, port(self, brelan_expr_can_do_get_e2(e)));
        node_ptr g1 = port(self, brelan_expr_can_do_get_guard1(e));
        node_ptr g2 = port(self, brelan_expr_can_do_get_guard2(e));
        // A missing guard counts as TRUE: that partner can always take part, and the clause that
        // would make it stutter becomes vacuous.
        if (g1 == Nil) g1 = ExprMgr_true(em);
        if (g2 == Nil) g2 = ExprMgr_true(em);
        // Whoever can take part must; whoever cannot stays where it is.
        const node_ptr parts[] = {
            ExprMgr_implies(em, ExprMgr_and(em, g, g2), h),
            ExprMgr_implies(em, ExprMgr_and(em, h, g1), g),
            ExprMgr_implies(em, ExprMgr_and(em, g, ExprMgr_not(em, g2)), stutters(p2)),
            ExprMgr_implies(em, ExprMgr_and(em, h, ExprMgr_not(em, g1)), stutters(p1)),
            ExprMgr_implies(em, g, c),
            ExprMgr_implies(em, h, c),
        };
        // If P does its event while Q's guard is false, the first clause is vacuous and the third
        // makes Q stutter, so P moves alone. If Q's guard is true, the first clause makes Q join.
        // The condition is required whichever side moves, since here one side can move without the
        // other.
        for (node_ptr part : parts) result = ExprMgr_and(em, result, part);
        break;
      }
      // A new kind of synchronisation needs a case of its own above.
      default:
        error_unreachable_code();
    }
  }
  const std::vector<BrelanNetworkProcess_ptr> named = processes(net, BRELAN_NETWORK_ITER_NAMED);
  if (BrelanAsync2SyncOpt_is_avoid_stuttering(a2s_opt(self))) {
    // FALSE is neutral for the disjunction. With no named process it stays FALSE, and so does the
    // whole constraint, since nobody is there to move.
    node_ptr someone = ExprMgr_false(em);
    for (BrelanNetworkProcess_ptr p : named) {
      someone = ExprMgr_or(em, someone, ExprMgr_not(em, stutters(port(self, BrelanNetworkProcess_get_name(p)))));
    }
    result = ExprMgr_and(em, result, someone);
  }
  if (!BrelanAsync2SyncOpt_is_step_semantics(a2s_opt(self))) {
    // Interleaving: an event of Q that P does not share lets P only
    // stutter.
    SymbTable_ptr from = MarvoEnv_get_symb_table(self->src_env);
    BrelanNetworkMatrix_ptr matrix = BrelanNetworkAsync_get_matrix(net);
    for (BrelanNetworkProcess_ptr p : named) {
      node_ptr pn = BrelanNetworkProcess_get_name(p);
      node_ptr others = ExprMgr_false(em);
      for (BrelanNetworkProcess_ptr q : named) {
        // Without this skip, a process's own unshared events would oblige it to stutter while
        // performing them.
        if (q == p) continue;
        node_ptr qn = BrelanNetworkProcess_get_name(q);
        node_ptr var = BrelanNetworkAsync_get_proc_event_var(net, q);
        node_ptr values = Nil;
        // The values come from the source type, which lacks the stutter value added in the
        // destination. A stuttering Q therefore never forces P to stutter. If the event symbol is
        // not a variable, Q contributes nothing.
        if (SymbTable_is_symbol_var(from, var))
          values = SymbType_get_enum_type_values(SymbTable_get_var_type(from, var));
        for (node_ptr v = values; v != Nil; v = cdr(v)) {
          // The matrix belongs to the source network, so the lookup uses source names and values,
          // which are ported only when the clause is written. Events that P shares are left to the
          // synchronisation clauses above.
          if (BrelanNetworkMatrix_lookup_shared_event(matrix, qn, car(v), pn) != Nil) continue;
          others = ExprMgr_or(em, others, does(port(self, qn), port(self, car(v))));
        }
      }
      // If Q has events a and b and P shares only a, the clause reads: Q doing b implies P
      // stutters. Two processes cannot both perform private events in one step, because each would
      // force the other to stutter. With nothing in the disjunction the clause is trivially true.
      result = ExprMgr_and(em, result, ExprMgr_implies(em, others, stutters(port(self, pn))));
    }
  }
  return result;
}

// Works on the list already carried into the destination and extends its vectors in place. The
// destination's symbols must exist, because the stutter expressions refer to its event variables.
Olist_ptr BrelanAsync2Sync_translate_sync_vec(BrelanAsync2Sync_ptr translation, Olist_ptr vectors) {
  BrelanTranslateBase_ptr self = BRELAN_TRANSLATE_BASE(translation);
  MarvoEnv_ptr dst = self->dst_env;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  node_ptr event_symbol = port(self, BrelanNetworkAsync_get_event_symbol(source_net(self)));
  node_ptr stutter_value = brelan_utils_get_stutter_event_value(dst);
  Olist_ptr result = brelan_env_utils_sync_vec_change_env(self->src_env, dst, vectors);
  const std::vector<BrelanNetworkProcess_ptr> named = processes(source_net(self), BRELAN_NETWORK_ITER_NAMED);
  for (Olist_ptr vector : Olist_range<Olist_ptr>(result)) {
    for (BrelanNetworkProcess_ptr p : named) {
      node_ptr name = port(self, BrelanNetworkProcess_get_name(p));
      bool mentioned = false;
      // Names are compared as node pointers. This works because equal nodes are shared within an
      // environment, and requires the process name to be ported first, as the pairs already hold
      // destination names.
      for (Pair_ptr pair : Olist_range<Pair_ptr>(vector)) mentioned = mentioned || Pair_get_first(pair) == name;
      if (mentioned) continue;
      node_ptr stutter =
          ExprMgr_equal(em, brelan_utils_get_event_var_from_symbol(dst, name, event_symbol), stutter_value, nullptr);
      // With processes P, Q and R, a vector holding only a pair for Q gains (P, P's event =
      // stutter) and then (R, R's event = stutter). Processes already mentioned keep their pair,
      // and the main process gets none.
      Olist_append(vector, Pair_create(name, stutter));
    }
  }
  return result;
}
