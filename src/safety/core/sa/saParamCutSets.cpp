// Cut sets by parameter synthesis: a frozen parameter per failure says
// the fault is disabled; the region of parameters under which the event
// cannot happen, complemented with disabled read as not failed, is the set
// of failure combinations that make it possible, and its prime implicants
// are the minimal cut sets.
#include <functional>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/node/kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/utils/saPrimes.h"

namespace {

const char* const kModelClass = "Model Class";
constexpr unsigned kRegionGrowthBeforeReordering = 4;

// What one analysis makes besides the proxy's set-up: the parameters, their
// map and their layer, gone however the analysis ends. The layer goes
// last, after the proxy's encodings that committed it.
struct ParamLayer {
  SymbTable_ptr st;
  Olist_ptr params = nullptr;
  hash_ptr map = nullptr;
  ~ParamLayer() {
    if (params != nullptr) Olist_destroy(params);
    if (map != nullptr) free_assoc(map);
    SymbLayer_ptr layer =
        SymbTable_has_layer(st, SA_PARAM_LAYER_NAME) ? SymbTable_get_layer(st, SA_PARAM_LAYER_NAME) : nullptr;
    if (layer != nullptr) SymbTable_remove_layer(st, layer);
  }
};

struct SetHeld {
  Set_t set;
  ~SetHeld() { Set_ReleaseSet(set); }
};

}  // namespace

SymbLayer_ptr create_param_list(MarvoEnv_ptr env, SymbTable_ptr st, Olist_ptr vars, bool happened, Olist_ptr* params,
                                hash_ptr* map) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  SymbLayer_ptr layer = SymbTable_create_layer(st, SA_PARAM_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, SA_PARAM_LAYER_NAME, kModelClass);
  *params = Olist_create();
  *map = new_assoc();
  SymbType_ptr boolean = SymbTablePkg_boolean_type(env);
  for (node_ptr v : Olist_range<node_ptr>(vars)) {
    node_ptr disabled = SymbTable_get_fresh_symbol_name(st, "sa_param_fault_disabled");
    SymbLayer_declare_frozen_var(layer, disabled, boolean);
    Olist_append(*params, disabled);
    insert_assoc(*map, disabled, ExprMgr_not(exprs, v));
    if (!happened) continue;
    node_ptr occurred = SymbTable_get_fresh_symbol_name(st, "sa_param_fault_happened");
    SymbLayer_declare_frozen_var(layer, occurred, boolean);
    Olist_append(*params, occurred);
    insert_assoc(*map, occurred, v);
  }
  return layer;
}

Prop_ptr create_tle_property(MarvoEnv_ptr env, Prop_ptr prop, bool globally, bool happened, Olist_ptr vars,
                             Olist_ptr params) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const bool invariant = Prop_get_type(prop) == Prop_Invar;
  node_ptr constraints = ExprMgr_true(exprs);
  // The parameters run beside the variables: d, and h after it with happened.
  const Olist_range<node_ptr> all_params(params);
  auto p = all_params.begin();
  for (node_ptr v : Olist_range<node_ptr>(vars)) {
    node_ptr disabled = *p;
    ++p;
    // A disabled fault does not occur.
    node_ptr c = ExprMgr_implies(exprs, v, ExprMgr_not(exprs, disabled));
    if (globally && !invariant) c = NodeMgr_find_node(nodes, OP_GLOBAL, c, Nil);
    constraints = ExprMgr_and(exprs, constraints, c);
    if (!happened) continue;
    node_ptr occurred = *p;
    ++p;
    constraints = ExprMgr_and(exprs, constraints, ExprMgr_implies(exprs, occurred, v));
    constraints = ExprMgr_and(exprs, constraints, ExprMgr_xor(exprs, disabled, occurred));
  }
  node_ptr formula = ExprMgr_implies(exprs, constraints, ExprMgr_not(exprs, Prop_get_expr(prop)));
  Prop_ptr made = Prop_create_partial(env, formula, Prop_get_type(prop));
  Prop_set_scalar_sexp_fsm(made, Prop_get_scalar_sexp_fsm(prop));
  Prop_set_bool_sexp_fsm(made, Prop_get_bool_sexp_fsm(prop));
  return made;
}

node_ptr param_region_to_hvar(MarvoEnv_ptr env, node_ptr region, hash_ptr map) {
  if (region == Nil) return Nil;
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  // The whole region constant: everything safe is no cut set, nothing
  // safe the empty one.
  if (node_get_type(region) == TRUE) return ExprMgr_false(exprs);
  if (node_get_type(region) == FALSE) return ExprMgr_true(exprs);
  // The rewriting keeps the region's shape, constants included.
  std::function<node_ptr(node_ptr)> rewrite = [&](node_ptr e) -> node_ptr {
    if (e == Nil) return e;
    if (node_get_type(e) == DOT) {
      node_ptr image = static_cast<node_ptr>(find_assoc(map, e));
      return image != Nil ? image : e;
    }
    if (node_get_type(e) == NUMBER || node_get_type(e) == ATOM || node_is_leaf(e) || car(e) == Nil) return e;
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), node_get_type(e), rewrite(car(e)),
                             cdr(e) != Nil ? rewrite(cdr(e)) : Nil);
  };
  return rewrite(region);
}

node_ptr ComputeFaultsDeps_DPARAM(MarvoEnv_ptr env, node_ptr tle, int, SaNamePredicate pred, ReqanProxy_ptr proxy,
                                  ReqanProxyAlg engine) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  teld::Owned<Prop_destroy> event(Prop_create_partial(env, tle, Prop_Ltl));
  teld::Owned<Olist_destroy> vars(ComputeVariableListExpr(env, tle, pred, nullptr));
  ParamLayer made{ReqanProxy_get_symb_table(proxy)};
  create_param_list(env, made.st, vars.get(), false, &made.params, &made.map);
  ReqanProxySetUp set_up(proxy, ReqanProxyAlg_get_region_request(engine));
  // The constraints hold globally: a failure that is a state variable,
  // false at the start, would otherwise stay enabled under its parameter,
  // and the region would say the event happens with every fault disabled.
  teld::Owned<Prop_destroy> property(create_tle_property(env, event.get(), true, false, vars.get(), made.params));
  SetHeld requirements{Set_MakeSingleton(property.get())};
  SetHeld parameters{Set_MakeEmpty()};
  for (void* e : Olist_range<void*>(made.params)) {
    parameters.set = Set_AddMember(parameters.set, e);
  }
  // The search runs up to the bound of the proxy's problem. Its set-up
  // booleanises the event through diagrams that live only until they are
  // read back as an expression (a count of n failures builds partial sums
  // of up to n^2 / 2 nodes for a result of 3n): reorderings there, dozens
  // at n = 128 of a 2-of-n voter, each sifting every variable of the
  // model, wait as for the region's diagrams below until the nodes outgrow
  // those allocated now, so that a diagram that explodes in this order is
  // still rescued. Every answer stays the same: an order never changes
  // what a diagram means.
  node_ptr region = Nil;
  {
    DdReorderingDeferred later(BddEnc_get_dd_manager(MarvoEnv_get_bdd_enc(env)), kRegionGrowthBeforeReordering);
    region = ReqanProxy_get_param_region(proxy, requirements.set, parameters.set, engine, nullptr);
  }
  // No region (a check inside answered unknown, or the search refused the
  // problem) is no cut set found: the answer is unknown, never the cut
  // sets of a part of the search.
  if (region == Nil) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Warning: the parameter-region search gave no region: the cut sets are unknown\n");
    return Nil;
  }
  node_ptr cutsets = param_region_to_hvar(env, region, made.map);
  if (node_get_type(cutsets) == TRUE || node_get_type(cutsets) == FALSE) return cutsets;
  // The region rewritten is where the event cannot happen; its complement
  // is monotone in the failures, so its primes are the minimal cut sets.
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  Set_t primes = nullptr;
  {
    // The region's diagrams are over the failures only, small beside the
    // model's encoding that the manager holds: reorderings there (three
    // at 256 stages of a chain, each sifting every variable of the model)
    // wait until they outgrow it.
    DdReorderingDeferred later(dd, kRegionGrowthBeforeReordering);
    add_handle unsafe = BddEnc_expr_to_add(enc, ExprMgr_not(exprs, cutsets), Nil);
    // The primes are read off that diagram in the order its build left:
    // a reordering inside their walk (each largest cube and expansion
    // grows the unique table past the threshold) sifts every variable of
    // the model again for a diagram over the failures alone.
    DdReorderingOff still(dd);
    primes = compute_primes(enc, unsafe);
    add_free(dd, unsafe);
  }
  node_ptr result = ExprMgr_false(exprs);
  struct Primes {
    DDMgr_ptr dd;
    Set_t set;
    ~Primes() {
      for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        add_handle prime = static_cast<add_handle>(Set_GetMember(set, it));
        if (prime != nullptr) add_free(dd, prime);
      }
      Set_ReleaseSet(set);
    }
  } held{dd, primes};
  for (Set_Iterator_t it = Set_GetFirstIter(primes); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    add_handle prime = static_cast<add_handle>(Set_GetMember(primes, it));
    result = ExprMgr_or(exprs, result, Sa_prime_to_conjunction(env, enc, prime));
  }
  return result;
}
