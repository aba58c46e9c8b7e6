// The HRELTL-to-LTL translations: the negated property is compiled into a
// problem over the model's symbols in a temporary environment, discretised
// there, and its automaton carried into the destination, where the LTL
// part of the discretised negation becomes the property to check.
#include "hybrid/core/hreltl/BrelanHreltl2Ltl.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "hybrid/core/hreltl/HreltlDiscretizer.h"
#include "hybrid/core/hreltl/HreltlPreltl.h"
#include "hybrid/core/hreltl/HreltlSat.h"
#include "hybrid/core/hreltl/Hreltl_private.h"
#include "hybrid/core/hrc/BrelanHrcFlattener.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/translate/BrelanTranslate_private.h"
#include "hybrid/core/translate/brelan_translate_utils.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

struct BrelanHreltl2Ltl_TAG {
  BrelanTranslateBase_TAG parent;      // source: the chain's source model; destination: a copy of its end
  BrelanTranslateComp_ptr trans_comp;  // the chain whose destination model is extended (borrowed)
  bool used;                           // a property has been translated
};

struct BrelanHreltlNoContinuous2Ltl_TAG {
  BrelanTranslateBase_TAG parent;  // source: a hybrid hierarchy; destination: the property problem
  // The relation variables of the destination with their relations over
  // the destination's integer and real variables, once each, in the order
  // the properties met them.
  std::vector<std::pair<node_ptr, node_ptr>> relations;
  NodeSlotMap<bool> related;  // the variables of relations
};

namespace {

#define MODEL_CLASS "Model Class"

// The temporary environment of one property and its record, destroyed
// with the guard on every path.
struct TempEnv {
  explicit TempEnv(MarvoEnv_ptr source) : env(brelan_env_utils_create(source, &record)) {}
  ~TempEnv() { brelan_env_utils_destroy(env, record); }
  TempEnv(const TempEnv&) = delete;
  TempEnv& operator=(const TempEnv&) = delete;
  cmp_struct_ptr record = nullptr;
  MarvoEnv_ptr env;
};

using MapGuard = teld::Owned<BrelanTranslateMap_destroy>;
using HrcGuard = teld::Owned<HrcNode_destroy>;

// The sources deregister the environment value before the base frees the
// destination environment.
void drop_env_fsm(BrelanTranslateBase_ptr base) {
  if (base->dst_env != nullptr && MarvoEnv_has_value(base->dst_env, ENV_SEXP_FSM) &&
      MarvoEnv_get_sexp_fsm(base->dst_env) == base->dst_model) {
    MarvoEnv_remove_value(base->dst_env, ENV_SEXP_FSM);
  }
}

// What the two variants do differently while translating one property.
struct Variant {
  bool flatten_negation;      // the property is flattened in the source table first
  bool variable_arrays;       // variable arrays are declared in the problem
  Set_t excluded;             // source symbols left out of the problem (the clocks), or null
  node_ptr time_point;        // the discretiser's time point in T (Nil: its default)
  node_ptr delta;             // the discretiser's delta in T (Nil: its default)
  bool progress_by_fragment;  // decide the fragment and rewrite D after it
};

node_ptr type_node(MarvoEnv_ptr src, E2EPorter& porter, SymbType_ptr type) {
  return porter.port(SymbType_to_node(type, MarvoEnv_get_node_mgr(src)));
}

// The problem: H over the negation, with the model's symbols declared
// (ported into T and recorded in S).
Hreltl_ptr build_problem(BrelanTranslateBase_ptr self, MarvoEnv_ptr tmp, BrelanTranslateMap_ptr s, node_ptr negation,
                         const Variant& v) {
  MarvoEnv_ptr src = self->src_env;
  SymbTable_ptr st = MarvoEnv_get_symb_table(src);
  NodeMgr_ptr tnodes = MarvoEnv_get_node_mgr(tmp);
  node_ptr ported = E2E_port_node(src, tmp, negation);
  Hreltl_ptr h = Hreltl_compile(tmp, NodeMgr_find_node(tnodes, HRELTL_CONSTRAINT, ported, Nil));
  teld::Owned<Hreltl_destroy> guard(h);
  const std::vector<std::string>* layers = SymbTable_get_class_layer_names(st, MODEL_CLASS);
  // One porter for the symbols: their names share prefixes.
  E2EPorter porter(src, tmp);
  if (layers != nullptr) {
    for (const std::string& name : *layers) {
      SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
      if (layer == nullptr) continue;
      SymbLayerIter it;
      unsigned int mask = STT_CONSTANT | STT_VAR | STT_DEFINE | STT_FUNCTION;
      if (v.variable_arrays) mask |= STT_VARIABLE_ARRAY;
      for (SymbLayer_gen_iter(layer, &it, mask); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
        node_ptr sym = SymbLayer_iter_get_symbol(layer, &it);
        if (v.excluded != nullptr && Set_IsMember(v.excluded, sym)) continue;
        node_ptr t = porter.port(sym);
        BrelanTranslateMap_add_symb_bijection(s, sym, t);
        HrcNode_ptr hn = HRC_NODE(h);
        if (SymbTable_is_symbol_state_var(st, sym)) {
          HrcNode_add_state_variable(hn,
                                     NodeMgr_cons(tnodes, t, type_node(src, porter, SymbTable_get_var_type(st, sym))));
        } else if (SymbTable_is_symbol_input_var(st, sym)) {
          HrcNode_add_input_variable(hn,
                                     NodeMgr_cons(tnodes, t, type_node(src, porter, SymbTable_get_var_type(st, sym))));
        } else if (SymbTable_is_symbol_frozen_var(st, sym)) {
          HrcNode_add_frozen_variable(hn,
                                      NodeMgr_cons(tnodes, t, type_node(src, porter, SymbTable_get_var_type(st, sym))));
        } else if (SymbTable_is_symbol_variable_array(st, sym)) {
          node_ptr type = type_node(src, porter, SymbTable_get_variable_array_type(st, sym));
          if (SymbTable_is_symbol_input_var_array(st, sym)) {
            HrcNode_add_input_variable(hn, NodeMgr_cons(tnodes, t, type));
          } else if (SymbTable_is_symbol_state_var_array(st, sym)) {
            HrcNode_add_state_variable(hn, NodeMgr_cons(tnodes, t, type));
          } else {
            HrcNode_add_frozen_variable(hn, NodeMgr_cons(tnodes, t, type));
          }
        } else if (SymbTable_is_symbol_function(st, sym)) {
          HrcNode_add_frozen_function(
              hn, NodeMgr_cons(tnodes, t, type_node(src, porter, SymbTable_get_function_type(st, sym))));
        } else if (SymbTable_is_symbol_define(st, sym)) {
          node_ptr body = SymbTable_get_define_flatten_body(st, sym);
          HrcNode_add_define(hn, NodeMgr_cons(tnodes, t, porter.port(body)));
        } else if (!SymbTable_is_symbol_constant(st, sym)) {
          error_unreachable_code();
        }
      }
    }
  }
  return HRELTL(guard.release());
}

// Declares the symbols of D in T's problem layer.
void populate(MarvoEnv_ptr tmp, HrcNode_ptr node) {
  SymbTable_ptr tst = MarvoEnv_get_symb_table(tmp);
  SymbLayer_ptr layer = SymbTable_get_layer(tst, HRELTL_LAYER_PROBLEM);
  if (layer == nullptr) layer = SymbTable_create_layer(tst, HRELTL_LAYER_PROBLEM, SYMB_LAYER_POS_DEFAULT);
  hreltl_populate_layer(tmp, node, layer);
}

// G: T's symbols to the destination; the model's through S and the own
// map, those the discretisation made declared in the destination under
// their own layer (and class).
BrelanTranslateMap_ptr map_to_destination(BrelanTranslateBase_ptr self, MarvoEnv_ptr tmp, BrelanTranslateMap_ptr s) {
  SymbTable_ptr tst = MarvoEnv_get_symb_table(tmp);
  SymbTable_ptr dst = MarvoEnv_get_symb_table(self->dst_env);
  MapGuard g(BrelanTranslateMap_create());
  SymbTableIter it;
  for (SymbTable_gen_iter(tst, &it, STT_VAR | STT_DEFINE | STT_FUNCTION); !SymbTable_iter_is_end(tst, &it);
       SymbTable_iter_next(tst, &it)) {
    node_ptr sym = SymbTable_iter_get_symbol(tst, &it);
    node_ptr source = BrelanTranslateMap_get_src_symbol(s, sym);
    if (source != nullptr) {
      node_ptr target = BrelanTranslateMap_get_dst_symbol(self->map, source);
      if (target != nullptr) BrelanTranslateMap_add_symb_bijection(g.get(), sym, target);
      continue;
    }
    SymbLayer_ptr from = SymbTable_symbol_get_layer(tst, sym);
    TELD_ASSERT(from != nullptr);
    const char* name = SymbLayer_get_name(from);
    SymbLayer_ptr to = SymbTable_get_layer(dst, name);
    if (to == nullptr) {
      to = SymbTable_create_layer(dst, name, SymbLayer_get_insert_policy(from));
      const char* cls = SymbTable_get_class_of_layer(tst, name);
      if (cls != nullptr) {
        if (!SymbTable_layer_class_exists(dst, cls)) SymbTable_create_layer_class(dst, cls);
        SymbTable_layer_add_to_class(dst, name, cls);
      }
    }
    node_ptr target = E2E_port_node(tmp, self->dst_env, sym);
    if (!SymbTable_is_symbol_declared(dst, target)) E2E_declare_from_symbol(tst, sym, dst, to);
    BrelanTranslateMap_add_symb_bijection(g.get(), sym, target);
  }
  return g.release();
}

// The scalar machine of D (flattened in T's problem layer), copied into
// the destination.
SexpFsm_ptr destination_fsm(BrelanTranslateBase_ptr self, MarvoEnv_ptr tmp, HrcNode_ptr d) {
  SymbTable_ptr tst = MarvoEnv_get_symb_table(tmp);
  SymbLayer_ptr layer = SymbTable_get_layer(tst, HRELTL_LAYER_PROBLEM);
  teld::Owned<HrcFlattener_destroy> flattener(HrcFlattener_create(tmp, d, tst, layer));
  HrcFlattener_allow_symb_table_update(flattener.get());
  HrcFlattener_flatten_hierarchy(flattener.get());
  teld::Owned<FlatHierarchy_destroy> fh(HrcFlattener_get_flat_hierarchy(flattener.get()));
  teld::Owned<SexpFsm_destroy> fsm(
      FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(tmp), fh.get(), FlatHierarchy_get_vars(fh.get())));
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(self->dst_env);
  // Every variable of D is one of the machine's, so that its traces show
  // it, also where only the LTL part reads it.
  return brelan_translate_utils_copy_fsm(tmp, self->dst_env, fsm.get(), Nil, SexpFsm_get_vars(fsm.get()), Nil,
                                         ExprMgr_true(em));
}

// W: TRUE and, in order, the LTL properties of D, over the destination.
node_ptr ltl_part(BrelanTranslateBase_ptr self, MarvoEnv_ptr tmp, BrelanTranslateMap_ptr g, HrcNode_ptr d) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(tmp);
  node_ptr w = ExprMgr_true(em);
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_ltl_properties_iter(d))) {
    w = ExprMgr_and(em, w, car(e));
  }
  // The map knows the flattened names of T's table.
  w = Compile_FlattenSexp(MarvoEnv_get_symb_table(tmp), w, Nil);
  return BrelanTranslateMap_trans_expr(g, tmp, self->dst_env, w);
}

// The expression of prop, negated (flattened first when asked), as a hybrid
// property's expression with contexts flattened away.
node_ptr negated_expr(BrelanTranslateBase_ptr self, Prop_ptr prop, bool flatten) {
  MarvoEnv_ptr src = self->src_env;
  SymbTable_ptr st = MarvoEnv_get_symb_table(src);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(src);
  node_ptr e = Prop_get_expr(prop);
  if (flatten) e = Compile_FlattenSexp(st, e, Nil);
  teld::Owned<BrelanProp_destroy> hybrid(BrelanProp_create_partial(src, ExprMgr_not(em, e), Prop_get_type(prop)));
  node_ptr n = Prop_get_expr(PROP(hybrid.get()));
  if (n != Nil && node_get_type(n) == CONTEXT) n = Compile_FlattenSexp(st, cdr(n), car(n));
  return n;
}

// R: NOT W as an LTL property of the destination, recorded for prop.
Prop_ptr record_result(BrelanTranslateBase_ptr self, Prop_ptr prop, node_ptr w) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(self->dst_env);
  Prop_ptr r = PROP(BrelanProp_create_partial(self->dst_env, ExprMgr_not(em, w), Prop_Ltl));
  BrelanTranslateMap_add_prop_bijection(self->map, prop, r);
  return r;
}

// ---- BrelanHreltl2Ltl -------------------------------------------------------------------

// The clocks of every process of the source network.
Set_t network_time_vars(MarvoEnv_ptr env, BrelanNetwork_ptr network) {
  Set_t out = Set_MakeEmpty();
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(network, BRELAN_NETWORK_ITER_ALL);
       !BrelanNetworkIter_is_end(it); it = BrelanNetworkIter_get_next(it)) {
    out = Set_AddMember(out,
                        brelan_utils_get_time_var(env, BrelanNetworkProcess_get_name(BrelanNetworkIter_get_proc(it))));
  }
  return out;
}

// INIT tp; TRANS (!E <-> (tp & next(tp))) & (!E -> next(tp)), E being the
// timed step of the first named process: a time point holds at the start,
// throughout the discrete steps and right after them.
void add_time_point_automaton(BrelanHreltl2Ltl_ptr self, node_ptr tp) {
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  auto* network = static_cast<BrelanNetwork_ptr>(base->src_model);
  BrelanNetworkIter it = BrelanNetworkIter_get_first(network, BRELAN_NETWORK_ITER_NAMED);
  if (BrelanNetworkIter_is_end(it)) {
    // No process tells timed steps apart: time points cannot be placed.
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(base->src_env),
                    "The hybrid model has no process: hybrid properties cannot be translated.\n");
  }
  MarvoEnv_ptr src = base->src_env;
  MarvoEnv_ptr dst = base->dst_env;
  node_ptr name = BrelanNetworkProcess_get_name(BrelanNetworkIter_get_proc(it));
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(src);
  node_ptr timed =
      ExprMgr_equal(em, brelan_utils_get_event_var(src, name), brelan_utils_get_time_event_value(src), nullptr);
  ExprMgr_ptr dem = MarvoEnv_get_expr_mgr(dst);
  node_ptr e = E2E_port_node(src, dst, timed);
  node_ptr not_e = ExprMgr_not(dem, e);
  node_ptr next_tp = ExprMgr_next(dem, tp, nullptr);
  node_ptr trans =
      ExprMgr_and(dem, ExprMgr_iff(dem, not_e, ExprMgr_and(dem, tp, next_tp)), ExprMgr_implies(dem, not_e, next_tp));
  SymbTable_ptr dst_st = MarvoEnv_get_symb_table(dst);
  teld::Owned<FlatHierarchy_destroy> fh(FlatHierarchy_create_from_members(dst_st, tp, Nil, trans, Nil, Nil, Nil));
  Set_t vars = Set_MakeSingleton(tp);
  teld::Owned<SexpFsm_destroy> fsm(SexpFsm_create(fh.get(), vars));
  Set_ReleaseSet(vars);
  SexpFsm_apply_synchronous_product(static_cast<SexpFsm_ptr>(base->dst_model), fsm.get());
}

// T and the destination have error managers of their own: a report there
// ends the translation at a region of that manager and goes on (it has
// been printed) to the source's, whose caller catches it; T is taken down
// on the way.
template <typename Body>
Prop_ptr carried(BrelanTranslateBase_ptr base, MarvoEnv_ptr tmp, Body&& body) {
  Prop_ptr r = nullptr;
  bool done = false;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(base->dst_env),
                   [&] { done = ErrorMgr_protect(MarvoEnv_get_error_mgr(tmp), [&] { r = body(); }); });
  if (!done) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(base->src_env), 1);
  return r;
}

Prop_ptr h2l_translate(BrelanHreltl2Ltl_ptr self, Prop_ptr prop, MarvoEnv_ptr tmp);

Prop_ptr h2l_trans_prop(BrelanTranslateBase_ptr base, Prop_ptr prop) {
  Prop_ptr known = BrelanTranslateMap_get_dst_prop(base->map, prop);
  if (known != nullptr) return known;
  BrelanHreltl2Ltl_ptr self = BRELAN_HRELTL2LTL(base);
  if (self->used) {
    ErrorMgr_internal_error(
        MarvoEnv_get_error_mgr(base->src_env),
        "A single instance of BrelanHreltl2Ltl cannot be used to translate more than one hreltl property!");
  }
  TempEnv tmp(base->src_env);
  return carried(base, tmp.env, [&] { return h2l_translate(self, prop, tmp.env); });
}

Prop_ptr h2l_translate(BrelanHreltl2Ltl_ptr self, Prop_ptr prop, MarvoEnv_ptr tmp) {
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  MapGuard s(BrelanTranslateMap_create());
  node_ptr negation = negated_expr(base, prop, true);

  auto* network = static_cast<BrelanNetwork_ptr>(base->src_model);
  struct SetGuard {
    Set_t set;
    ~SetGuard() { Set_ReleaseSet(set); }
  } clocks{network_time_vars(base->src_env, network)};
  Variant v{true, true, clocks.set, Nil, Nil, false};
  teld::Owned<Hreltl_destroy> h(build_problem(base, tmp, s.get(), negation, v));

  SymbTable_ptr tst = MarvoEnv_get_symb_table(tmp);
  HrcNode_set_symbol_table(HRC_NODE(h.get()), tst);
  populate(tmp, HRC_NODE(h.get()));
  node_ptr delta = brelan_utils_get_delta_var(tmp, Nil);
  node_ptr time_point = NodeMgr_find_node(
      MarvoEnv_get_node_mgr(tmp), ATOM,
      reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(tmp), "time_point")), Nil);
  hreltl_rewrite_event_clock_operators(h.get(), true);
  HrcGuard d(nullptr);
  {
    HreltlDiscretizerGuard discretizer(HreltlDiscretizer_create(h.get()));
    HreltlDiscretizer_set_time_point(discretizer.get(), time_point);
    HreltlDiscretizer_set_delta_time(discretizer.get(), delta);
    // A rate over a variable that changes while time passes (der(x) = v
    // with der(v) = 1) has no exact reading in the discrete model: the runs
    // searched are those in which such variables keep their values while
    // time passes, each a run of the problem, and a search that finds none
    // shows nothing.
    HreltlDiscretizer_keep_read_rates(discretizer.get());
    d.reset(HreltlDiscretizer_discretize(discretizer.get()));
    if (HreltlDiscretizer_kept_read_rates(discretizer.get())) {
      Ic3_smt_mark_undecided(base->src_env, HreltlDiscretizer_kept_rates_reason);
    }
  }
  populate(tmp, d.get());

  MapGuard g(map_to_destination(base, tmp, s.get()));
  node_ptr w = ltl_part(base, tmp, g.get(), d.get());
  {
    teld::Owned<SexpFsm_destroy> copy(destination_fsm(base, tmp, d.get()));
    SexpFsm_apply_synchronous_product(static_cast<SexpFsm_ptr>(base->dst_model), copy.get());
  }
  node_ptr tp = BrelanTranslateMap_get_dst_symbol(g.get(), Compile_FlattenSexp(tst, time_point, Nil));
  TELD_ASSERT(tp != nullptr);
  add_time_point_automaton(self, tp);
  HrcNode_set_symbol_table(d.get(), nullptr);
  HrcNode_set_symbol_table(HRC_NODE(h.get()), nullptr);
  Prop_ptr r = record_result(base, prop, w);
  self->used = true;
  return r;
}

bool h2l_is_dst_abstract(BrelanTranslateBase_ptr base) {
  return BrelanTranslateBase_is_dst_abstract(BRELAN_TRANSLATE_BASE(BRELAN_HRELTL2LTL(base)->trans_comp));
}

void h2l_finalize(Object_ptr object, void*) {
  BrelanHreltl2Ltl_ptr self = BRELAN_HRELTL2LTL(object);
  drop_env_fsm(BRELAN_TRANSLATE_BASE(self));
  brelan_translate_base_deinit(BRELAN_TRANSLATE_BASE(self));
  delete self;
}

// ---- BrelanHreltlNoContinuous2Ltl ---------------------------------------------------------

// Whether e ties two instants together where the boolean abstraction of
// the integer and real relations cannot follow: X, Y and next() (the
// abstraction keeps no value from one instant to the next, and this
// reading has no discrete steps to place them on), or a relation between
// a frozen integer or real variable and a changing one (each instant
// could pick another value for the frozen one).
bool ties_instants(SymbTable_ptr st, node_ptr e) {
  if (e == Nil || node_is_leaf(e)) return false;
  const int kind = node_get_type(e);
  if (kind == OP_NEXT || kind == OP_PREC || kind == OP_NOTPRECNOT || kind == NEXT) return true;
  if (kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT) return false;
  if (kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE || kind == GE) {
    Set_t vars = hreltl_collect_possible_vars_from_expr_rec(e, Set_MakeEmpty());
    bool frozen_number = false;
    bool changing = false;
    for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
      if (!SymbTable_is_symbol_var(st, v)) continue;
      if (!SymbTable_is_symbol_frozen_var(st, v)) {
        changing = true;
      } else if (!SymbType_is_boolean(SymbTable_get_var_type(st, v))) {
        frozen_number = true;
      }
    }
    Set_ReleaseSet(vars);
    if (frozen_number && changing) return true;
  }
  return ties_instants(st, car(e)) || ties_instants(st, cdr(e));
}

// The relations over integer or real terms become boolean variables that
// may take, at each instant, any combination their relations can take
// together: exact only when no formula of D ties two instants, so any
// other problem is refused rather than answered on an over-approximation.
void require_instantwise(MarvoEnv_ptr src, MarvoEnv_ptr tmp, HrcNode_ptr d) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(tmp);
  auto tied = [&](Oiter it, bool wrapped) {
    for (node_ptr e : Olist_range<node_ptr>(it)) {
      if (wrapped) e = car(e);
      if (ties_instants(st, Compile_FlattenSexpExpandDefine(st, e, Nil))) return true;
    }
    return false;
  };
  if (tied(HrcNode_get_ltl_properties_iter(d), true) || tied(HrcNode_get_trans_exprs_iter(d), false) ||
      tied(HrcNode_get_init_exprs_iter(d), false) || tied(HrcNode_get_invar_exprs_iter(d), false) ||
      tied(HrcNode_get_justice_exprs_iter(d), false)) {
    ErrorMgr_not_available(MarvoEnv_get_error_mgr(src),
                           "checking by BDD hybrid properties over integer or real variables that relate two "
                           "instants (X, Y, next() or a frozen variable)");
  }
}

Prop_ptr nc_translate(BrelanTranslateBase_ptr base, Prop_ptr prop, MarvoEnv_ptr tmp);

Prop_ptr nc_trans_prop(BrelanTranslateBase_ptr base, Prop_ptr prop) {
  Prop_ptr known = BrelanTranslateMap_get_dst_prop(base->map, prop);
  if (known != nullptr) return known;
  TempEnv tmp(base->src_env);
  return carried(base, tmp.env, [&] { return nc_translate(base, prop, tmp.env); });
}

Prop_ptr nc_translate(BrelanTranslateBase_ptr base, Prop_ptr prop, MarvoEnv_ptr tmp) {
  MapGuard s(BrelanTranslateMap_create());
  node_ptr negation = negated_expr(base, prop, false);
  Variant v{false, false, nullptr, Nil, Nil, true};
  teld::Owned<Hreltl_destroy> h(build_problem(base, tmp, s.get(), negation, v));
  populate(tmp, HRC_NODE(h.get()));
  const int fragment = hreltl_decide_fragment(h.get());
  HrcGuard d(nullptr);
  {
    HreltlDiscretizerGuard discretizer(HreltlDiscretizer_create(h.get()));
    d.reset(HreltlDiscretizer_discretize(discretizer.get()));
  }
  if (fragment == HRELTL_FRAGMENT_LTL_SMT) {
    require_instantwise(base->src_env, tmp, d.get());
    // The relations over integer or real terms become boolean variables;
    // finding which of their combinations are consistent needs the SMT
    // encoding of T's variables.
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(tmp);
    Enc_init_bool_encoding(tmp);
    // T has no flat hierarchy to order the variables by.
    set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
    Enc_init_bdd_encoding(tmp, get_input_order_file(opts));
    Zolt_init_zolt_encoding(tmp);
    std::vector<std::pair<node_ptr, node_ptr>> predicates;
    d.reset(Hreltl_Sat_translate_ltl_smt_to_bool_ltl(d.release(), &predicates));
    BrelanHreltlNoContinuous2Ltl_ptr self = BRELAN_HRELTL_NO_CONTINUOUS2LTL(base);
    for (const auto& [var, pred] : predicates) {
      node_ptr v = E2E_port_node(tmp, base->dst_env, var);
      bool& known = self->related[v];
      if (!known) {
        known = true;
        self->relations.emplace_back(v, E2E_port_node(tmp, base->dst_env, pred));
      }
    }
    // The boolean problem has declared its symbols in the problem layer.
  } else {
    hreltl_preltl_add_progress_constraint(d.get());
    populate(tmp, d.get());
  }
  MapGuard g(map_to_destination(base, tmp, s.get()));
  node_ptr w = ltl_part(base, tmp, g.get(), d.get());
  // The destination is the problem of the last property translated: the
  // machine of an earlier one goes (and leaves the environment first).
  SexpFsm_ptr fsm = destination_fsm(base, tmp, d.get());
  if (base->dst_model != nullptr) {
    drop_env_fsm(base);
    SexpFsm_destroy(static_cast<SexpFsm_ptr>(base->dst_model));
  }
  base->dst_model = fsm;
  HrcNode_set_symbol_table(d.get(), nullptr);
  HrcNode_set_symbol_table(HRC_NODE(h.get()), nullptr);
  return record_result(base, prop, w);
}

bool nc_is_dst_abstract(BrelanTranslateBase_ptr) { return false; }

void nc_finalize(Object_ptr object, void*) {
  BrelanHreltlNoContinuous2Ltl_ptr self = BRELAN_HRELTL_NO_CONTINUOUS2LTL(object);
  drop_env_fsm(BRELAN_TRANSLATE_BASE(self));
  brelan_translate_base_deinit(BRELAN_TRANSLATE_BASE(self));
  delete self;
}

}  // namespace

BrelanHreltl2Ltl_ptr BrelanHreltl2Ltl_create(BrelanTranslateComp_ptr trans_comp) {
  BrelanTranslateBase_ptr comp = BRELAN_TRANSLATE_BASE(trans_comp);
  std::unique_ptr<BrelanHreltl2Ltl_TAG> owner(new BrelanHreltl2Ltl_TAG());
  BrelanHreltl2Ltl_ptr self = owner.get();
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  brelan_translate_base_init(base, BrelanTranslateBase_get_src_env(comp), BrelanTranslateBase_get_src_model(comp),
                             nullptr, true);
  OBJECT(self)->finalize = h2l_finalize;
  base->trans_prop = h2l_trans_prop;
  base->is_dst_abstract = h2l_is_dst_abstract;
  self->trans_comp = trans_comp;
  self->used = false;
  owner.release();
  // From here a report leaves through the object's own destruction.
  teld::Owned<BrelanHreltl2Ltl_destroy> guard(self);

  MarvoEnv_ptr from = BrelanTranslateBase_get_dst_env(comp);
  SymbTable_ptr from_st = MarvoEnv_get_symb_table(from);
  SymbTable_set_default_layers_class_name(MarvoEnv_get_symb_table(base->dst_env),
                                          SymbTable_get_default_layers_class_name(from_st));
  MapGuard m1(BrelanTranslateMap_create());
  Set_t none = Set_MakeEmpty();
  brelan_translate_utils_copy_symbols(from, base->dst_env, m1.get(), none);
  Set_ReleaseSet(none);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(base->dst_env);
  // The machine's variables stay the copy's, also those no section reads
  // (a free input that only a property reads): a trace of the copy
  // carries their values.
  auto* end = static_cast<SexpFsm_ptr>(BrelanTranslateBase_get_dst_model(comp));
  base->dst_model =
      brelan_translate_utils_copy_fsm(from, base->dst_env, end, Nil, SexpFsm_get_vars(end), Nil, ExprMgr_true(em));

  BrelanTranslateMap_ptr chain = BrelanTranslateBase_get_map(comp);
  BrelanTranslateCompMap_update(reinterpret_cast<BrelanTranslateCompMap_ptr>(chain));
  Olist_ptr maps = Olist_create();
  Olist_append(maps, chain);
  Olist_append(maps, m1.get());
  teld::Owned<BrelanTranslateCompMap_destroy> composite(BrelanTranslateCompMap_create(maps));
  Olist_destroy(maps);
  BrelanTranslateCompMap_update(composite.get());
  BrelanTranslateMap_destroy(base->map);
  base->map = BrelanTranslateMap_copy_assoc(BRELAN_TRANSLATE_MAP(composite.get()));
  return guard.release();
}

void BrelanHreltl2Ltl_destroy(BrelanHreltl2Ltl_ptr self) { Object_destroy(OBJECT(self), nullptr); }

BrelanTranslateComp_ptr BrelanHreltl2Ltl_get_trans_comp(BrelanHreltl2Ltl_ptr self) { return self->trans_comp; }

BrelanHreltlNoContinuous2Ltl_ptr BrelanHreltlNoContinuous2Ltl_create(MarvoEnv_ptr env, BrelanHrcNode_ptr hierarchy) {
  auto* self = new BrelanHreltlNoContinuous2Ltl_TAG();
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  brelan_translate_base_init(base, env, hierarchy, nullptr, true);
  OBJECT(self)->finalize = nc_finalize;
  base->trans_prop = nc_trans_prop;
  base->is_dst_abstract = nc_is_dst_abstract;
  // From here a report leaves through the object's own destruction.
  teld::Owned<BrelanHreltlNoContinuous2Ltl_destroy> guard(self);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  SymbTable_set_default_layers_class_name(st, MODEL_CLASS);
  SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
  if (layer == nullptr) {
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    if (!SymbTable_layer_class_exists(st, MODEL_CLASS)) SymbTable_create_layer_class(st, MODEL_CLASS);
    SymbTable_layer_add_to_class(st, "model", MODEL_CLASS);
  }
  {
    teld::Owned<BrelanHrcFlattener_destroy> flattener(BrelanHrcFlattener_create(env, false, hierarchy, st, layer));
    BrelanHrcFlattener_populate_symbol_table(flattener.get());
  }
  SymbTable_set_default_layers_class_name(MarvoEnv_get_symb_table(base->dst_env), MODEL_CLASS);
  Set_t none = Set_MakeEmpty();
  brelan_translate_utils_copy_symbols(env, base->dst_env, base->map, none);
  Set_ReleaseSet(none);
  return guard.release();
}

void BrelanHreltlNoContinuous2Ltl_destroy(BrelanHreltlNoContinuous2Ltl_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

namespace {
// Gives the numbers of the witness values under which the relations hold
// as the abstract witness (over relation variables, the same length) says.
void fill_numbers(BrelanTranslateBase_ptr translation, const std::vector<std::pair<node_ptr, node_ptr>>& relations,
                  Trace_ptr witness, Trace_ptr abstract);
}  // namespace

void BrelanHreltlNoContinuous2Ltl_fill_witness(BrelanTranslateBase_ptr translation, Prop_ptr prop) {
  if (OBJECT(translation)->finalize != nc_finalize) return;
  const auto& relations = BRELAN_HRELTL_NO_CONTINUOUS2LTL(translation)->relations;
  if (Prop_get_status(prop) != Prop_False || Prop_get_trace(prop) <= 0) return;
  Prop_ptr translated = BrelanTranslateMap_get_dst_prop(translation->map, prop);
  if (translated == nullptr || Prop_get_trace(translated) <= 0) return;
  Trace_ptr witness =
      TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(translation->src_env), Prop_get_trace(prop) - 1);
  Trace_ptr abstract =
      TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(translation->dst_env), Prop_get_trace(translated) - 1);
  if (witness == nullptr || abstract == nullptr || Trace_get_length(witness) != Trace_get_length(abstract)) return;
  fill_numbers(translation, relations, witness, abstract);
  // The loop is the engine's: a state that only shows the same values as
  // the last one need not start a loop along which the property holds.
  if (Trace_is_frozen(witness)) return;
  Trace_freeze(witness);
  TraceIter a = Trace_first_iter(abstract);
  for (TraceIter w = Trace_first_iter(witness); !TraceIter_is_end(w) && !TraceIter_is_end(a);
       w = TraceIter_get_next(w), a = TraceIter_get_next(a)) {
    if (Trace_step_is_loopback(abstract, a)) Trace_step_force_loopback(witness, w);
  }
}

namespace {

void fill_numbers(BrelanTranslateBase_ptr translation, const std::vector<std::pair<node_ptr, node_ptr>>& relations,
                  Trace_ptr witness, Trace_ptr abstract) {
  MarvoEnv_ptr src = translation->src_env;
  MarvoEnv_ptr dst = translation->dst_env;

  // The numbers the relations read that the witness shows, with their
  // names in the source; and the booleans they read, whose values the
  // numbers must agree with.
  SymbTable_ptr dst_st = MarvoEnv_get_symb_table(dst);
  std::vector<std::pair<node_ptr, node_ptr>> numbers;
  std::vector<node_ptr> booleans;
  NodeSlotMap<bool> met;  // the variables already in numbers or booleans
  for (const auto& [var, relation] : relations) {
    Set_t read = hreltl_collect_possible_vars_from_expr_rec(relation, Set_MakeEmpty());
    for (Set_Iterator_t it = Set_GetFirstIter(read); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(read, it));
      if (met.contains(v) || !SymbTable_is_symbol_var(dst_st, v)) continue;
      if (SymbType_is_boolean(SymbTable_get_var_type(dst_st, v))) {
        if (Trace_symbol_in_language(abstract, v)) {
          met[v] = true;
          booleans.push_back(v);
        }
        continue;
      }
      node_ptr twin = E2E_port_node(dst, src, v);
      if (!Trace_symbol_in_language(witness, twin)) continue;
      met[v] = true;
      numbers.emplace_back(v, twin);
    }
    Set_ReleaseSet(read);
  }
  if (numbers.empty()) return;

  // A witness without them is still one: a failure here leaves it so.
  ErrorMgr_protect(MarvoEnv_get_error_mgr(dst), [&] {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
    teld::Owned<ZoltEnc_destroy> enc(zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(dst)));
    // States with the same truth values get the same numbers, so that the
    // loop of the witness closes on equal states.
    std::map<node_ptr, std::vector<node_ptr>> solved;
    TraceIter a = Trace_first_iter(abstract);
    for (TraceIter w = Trace_first_iter(witness); !TraceIter_is_end(w) && !TraceIter_is_end(a);
         w = TraceIter_get_next(w), a = TraceIter_get_next(a)) {
      node_ptr valuation = ExprMgr_true(em);
      for (const auto& [var, relation] : relations) {
        if (!Trace_symbol_in_language(abstract, var)) continue;
        node_ptr value = Trace_step_get_value(abstract, a, var);
        if (value == Nil) continue;
        valuation = ExprMgr_and(em, valuation, ExprMgr_is_true(em, value) ? relation : ExprMgr_not(em, relation));
      }
      for (node_ptr b : booleans) {
        node_ptr value = Trace_step_get_value(abstract, a, b);
        if (value != Nil) valuation = ExprMgr_and(em, valuation, ExprMgr_is_true(em, value) ? b : ExprMgr_not(em, b));
      }
      auto found = solved.find(valuation);
      if (found == solved.end()) {
        std::vector<node_ptr> values;
        ZoltEnc_reset_assertions(enc.get());
        ZoltEnc_assert_expr(enc.get(), valuation);
        if (ZoltEnc_solve(enc.get()) == ZOLT_SAT) {
          for (const auto& n : numbers) values.push_back(Zolt_get_timed_var_value(enc.get(), n.first, 0));
        }
        found = solved.emplace(valuation, std::move(values)).first;
      }
      for (std::size_t i = 0; i < found->second.size(); ++i) {
        if (found->second[i] != Nil) {
          Trace_step_put_value(witness, w, numbers[i].second, E2E_port_node(dst, src, found->second[i]));
        }
      }
    }
  });
}

}  // namespace
