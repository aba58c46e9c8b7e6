// The dispatch of abstraction requests to the engines, the configuration
// interface (types, outputs, requests and the printer of the current
// configuration), and the helpers on layers, machines, fresh symbols and
// expressions that the manager and the engines share.
#include <cstdio>
#include <cstring>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/AbstractionMgr.h"
#include "extension/core/abstraction/abstraction.h"
#include "extension/core/abstraction/AbstractionHybrid.h"
#include "extension/core/abstraction/AbstractionStructural.h"
#include "extension/core/abstraction/abstractionInt.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/abstraction/zolt/AbstractionZolt.h"
#include "extension/core/qe/utils/qeUtils.h"

namespace {

// The walks over expressions below stop at two sorts of leaf: constants, which they leave alone,
// and names, which they take as a whole.
bool is_constant_leaf(int kind) { return abstraction_is_constant_kind(kind); }

// Names such as a.b or a[i] count as one leaf, so their parts are never mistaken for symbols of
// their own.
bool is_name_leaf(int kind) { return kind == ARRAY || kind == ATOM || kind == DOT || kind == BIT; }

const char* on_off(bool b) { return b ? "on" : "off"; }

// Calls fn for the layers of a class in the order the table lists them. The callback is a plain
// function pointer, so the lambdas passed in capture nothing and receive their argument through
// data.
void for_each_layer(SymbTable_ptr st, const char* class_name, void (*fn)(SymbTable_ptr, const char*, void*),
                    void* data) {
  const std::vector<std::string>* names = SymbTable_get_class_layer_names(st, class_name);
  // No list of names is treated like an empty class: the callers then do nothing and report
  // nothing.
  if (names == nullptr) return;
  // A copy: the callback may change the class.
  const std::vector<std::string> layers = *names;
  for (const std::string& name : layers) fn(st, name.c_str(), data);
}

}  // namespace

// ---- Dispatch ----------------------------------------------------------------------

BddFsm_ptr Abstraction_overapprox_bddfsm_from_sexpfsm(MarvoEnv_ptr concrete, MarvoEnv_ptr abstract, BiMap_ptr preds,
                                                      NodeList_ptr mirrors, SexpFsm_ptr fsm, AbstractionOpts opts) {
  // The scope object stops the timer on every return in the switch, after the engine has delivered
  // its result.
  AbstractionTimerScope timer(concrete, ABSTRACTION_TIMER_MAKE);
  switch (opts.engine) {
    case ABSTRACTION_ENGINE_ZOLT:
      return Abstraction_Zolt_overapprox_bddfsm_from_sexpfsm(opts.zolt, concrete, abstract, preds, mirrors, fsm);
    case ABSTRACTION_ENGINE_HYBRID:
      return Abstraction_Hybrid_overapprox_bddfsm_from_sexpfsm(opts.hybrid, concrete, abstract, preds, mirrors, fsm);
    case ABSTRACTION_ENGINE_STRUCTURAL:
      return Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(concrete, abstract, preds, mirrors, fsm,
                                                                   opts.structural);
    // The BDD engine ends here as well, because it starts from a BDD machine and is reached
    // through Abstraction_overapprox_bddfsm_from_bddfsm.
    default:
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(concrete),
                      "The abstraction engine %u does not abstract a scalar machine\n", opts.engine);
  }
}

BddFsm_ptr Abstraction_overapprox_bddfsm_from_bddfsm(MarvoEnv_ptr concrete, MarvoEnv_ptr abstract, BiMap_ptr preds,
                                                     NodeList_ptr mirrors, BddFsm_ptr fsm, AbstractionOpts opts) {
  AbstractionTimerScope timer(concrete, ABSTRACTION_TIMER_MAKE);
  // Only the BDD engine can start from a machine that is already encoded; another choice is
  // refused before the machine is touched.
  if (opts.engine != ABSTRACTION_ENGINE_BDD) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(concrete), "The abstraction engine %u does not abstract a BDD machine\n",
                    opts.engine);
  }
  return Abstraction_Bdd_bddfsm_from_bddfsm(opts.bdd, concrete, abstract, preds, mirrors, fsm);
}

node_ptr Abstraction_overapprox_expr_from_expr(MarvoEnv_ptr concrete, MarvoEnv_ptr abstract, BiMap_ptr preds,
                                               NodeList_ptr mirrors, node_ptr expr, AbstractionOpts opts) {
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(concrete);
  // Unlike the two machine dispatchers, this one starts no timer. The structural engine has no
  // case and is refused by the default branch.
  switch (opts.engine) {
    case ABSTRACTION_ENGINE_ZOLT:
      return Abstraction_Zolt_expr_from_expr(opts.zolt, concrete, abstract, preds, mirrors, expr);
    case ABSTRACTION_ENGINE_BDD: {
      BddEnc_ptr enc = MarvoEnv_get_bdd_enc(concrete);
      // The expression is encoded in the concrete environment, while the diagram computed from its
      // clusters belongs to the abstract one. That is why b is held by the abstract manager and
      // read back through the abstract encoding.
      ClusterList_ptr clusters = FsmBuilder_clusterize_expr(MarvoEnv_get_fsm_builder(concrete), enc, expr);
      // Releases the clusters on every way out of the block. It is declared before b, so b is
      // given up first and the clusters after it.
      struct Drop {
        ClusterList_ptr l;
        ~Drop() { ClusterList_destroy(l); }
      } drop{clusters};
      BddHeld b(MarvoEnv_get_dd_mgr(abstract),
                Abstraction_Bdd_bdd_from_clusterlist(opts.bdd, concrete, abstract, preds, mirrors, clusters));
      return BddEnc_bdd_to_expr(MarvoEnv_get_bdd_enc(abstract), b.get());
    }
    case ABSTRACTION_ENGINE_HYBRID: {
      // The engine has no abstraction of single expressions: refused, so
      // that no caller reads the missing answer as one.
      BddHeld b(MarvoEnv_get_dd_mgr(abstract),
                Abstraction_Hybrid_bdd_from_expr(opts.hybrid, concrete, abstract, preds, mirrors, expr));
      if (b.get() == nullptr) ErrorMgr_rpterr(errors, "The hybrid abstraction engine does not abstract expressions\n");
      return BddEnc_bdd_to_expr(MarvoEnv_get_bdd_enc(abstract), b.get());
    }
    default:
      ErrorMgr_rpterr(errors, "The abstraction engine %u does not abstract expressions\n", opts.engine);
  }
}

void Abstraction_print_benchmark(MarvoEnv_ptr env, std::FILE* file) {
  Qe_utils_print_timer(env, ABSTRACTION_TIMER_MAKE, file);
}

// ---- Configuration ---------------------------------------------------------------

namespace {
// The position in this array is the type number itself. kEngines in Abstraction_configure is
// indexed by the same number, so a new type needs the same place in both, and the bounds 5 and 4
// must follow.
const char* const kTypeNames[] = {"zolt", "bool", "bdd", "bddarray", "structural"};
const char* const kOutputNames[] = {"sexp", "boolsexp", "bdd"};
}  // namespace

// Returns -1 for null or an unknown text, since 0 is a valid type: "zolt" gives 0 and "bddarray"
// gives 3.
int AbsType_str_to_enum(const char* text) {
  for (int i = 0; i < 5; ++i) {
    if (text != nullptr && std::strcmp(text, kTypeNames[i]) == 0) return i;
  }
  return -1;
}

const char* AbsType_enum_to_str(int type) { return type >= 0 && type < 5 ? kTypeNames[type] : nullptr; }

// Outputs count from 1, which leaves 0 for null or an unknown text: "sexp" gives 1 and "bdd" gives
// 3. These numbers are not the bits of the output mask, where bdd is 1, sexp is 2 and boolsexp is
// 4.
int AbsOutput_str_to_enum(const char* text) {
  for (int i = 0; i < 3; ++i) {
    if (text != nullptr && std::strcmp(text, kOutputNames[i]) == 0) return i + 1;
  }
  return 0;
}

const char* AbsOutput_enum_to_str(int output) {
  return output >= 1 && output <= 3 ? kOutputNames[output - 1] : nullptr;
}

// A field of -1 means "not requested". Abstraction_configure leaves the matching setting alone, so
// a caller invalidates the request first and then fills in just what should change.
void AbsConfigOpts_invalidate(AbsConfigOpts* opts) { *opts = AbsConfigOpts{-1, -1, -1, -1, -1, -1, -1}; }

namespace {
// Fetches the manager that Abstraction_init stored; a null one is reported here, so that the
// configuration functions need no check of their own.
AbstractionMgr_ptr utils_manager_of(MarvoEnv_ptr env) {
  auto mgr = static_cast<AbstractionMgr_ptr>(MarvoEnv_get_value(env, ABSTRACTION_MGR));
  if (mgr == nullptr) ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "The abstraction package is not initialized\n");
  return mgr;
}
}  // namespace

// Applies the fields of the request that are not negative and keeps the current value for the
// others. Engine and optimizations go to the options handler, the input and output masks to the
// manager.
int Abstraction_configure(MarvoEnv_ptr env, AbsConfigOpts* request) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  AbstractionMgr_ptr mgr = utils_manager_of(env);
  // Both BDD types map to the hybrid engine; the partitioning option set below tells them apart,
  // and Abstraction_print_config reads it back to name the type.
  static const char* const kEngines[] = {"zolt", "bdd", "hybrid", "hybrid", "structural"};
  if (request->type >= 0 && request->type <= 4) {
    OptsHandler_set_enum_option_value(opts, ABSTRACTION_ENGINE, kEngines[request->type]);
    if (request->type == ABS_TYPE_BDD || request->type == ABS_TYPE_BDDARRAY) {
      OptsHandler_set_bool_option_value(opts, "qe.hybrid.partitioning_enabled", request->type == ABS_TYPE_BDDARRAY);
    }
    // The bool type runs the BDD engine, which accepts only a BDD machine, so its input is bdd
    // (1); the other types start from the scalar machine, sexp (2).
    AbstractionMgr_set_input_mask(mgr, request->type == ABS_TYPE_BOOL ? 1 : 2);
  }
  if (request->dagostino >= 0) {
    OptsHandler_set_bool_option_value(opts, "qe.hybrid.dagostino_enabled", request->dagostino == 1);
  }
  // One number carries both switch and limit: -1 changes nothing, 0 turns the threshold off and
  // keeps the stored limit, and 500 turns it on with limit 500.
  if (request->threshold >= 0) {
    OptsHandler_set_bool_option_value(opts, "qe.hybrid.threshold_enabled", request->threshold > 0);
    if (request->threshold > 0) OptsHandler_set_int_option_value(opts, "qe.hybrid.threshold_value", request->threshold);
  }
  if (request->backjumping >= 0) {
    OptsHandler_set_bool_option_value(opts, "qe.hybrid.backjumping_enabled", request->backjumping == 1);
  }
  // Starting from the current mask keeps the outputs the request does not mention.
  int mask = AbstractionMgr_get_output_mask(mgr);
  const struct {
    int32_t value;
    int bit;
  } outputs[] = {{request->bdd_output, 1}, {request->sexp_output, 2}, {request->bool_output, 4}};
  for (const auto& o : outputs) {
    if (o.value < 0) continue;
    // With mask 3 (bdd and sexp), bdd_output 0 and bool_output 1, the first step gives 3 & ~1 = 2
    // and the last gives 2 | 4 = 6: sexp and boolsexp. A value above 1 clears the bit, as 0 does.
    mask = o.value == 1 ? (mask | o.bit) : (mask & ~o.bit);
  }
  AbstractionMgr_set_output_mask(mgr, mask);
  return 0;
}

int Abstraction_print_config(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  AbstractionMgr_ptr mgr = utils_manager_of(env);
  const AbstractionOpts o = Abstraction_get_opts(MarvoEnv_get_opts_handler(env));
  const char* type = nullptr;
  switch (o.engine) {
    case ABSTRACTION_ENGINE_ZOLT:
      type = "zolt";
      break;
    case ABSTRACTION_ENGINE_BDD:
      type = "bool";
      break;
    case ABSTRACTION_ENGINE_HYBRID:
      // The engine alone does not determine the type here, so the partitioning option decides, as
      // the inverse of what Abstraction_configure writes.
      type = o.hybrid.partitioning ? "bddarray" : "bdd";
      break;
    case ABSTRACTION_ENGINE_STRUCTURAL:
      type = "structural";
      break;
    default:
      error_unreachable_code_msg("Unknown abstraction engine %u\n", o.engine);
  }
  const int input = AbstractionMgr_get_input_mask(mgr);
  // The input is a single choice although it is kept as a mask: exactly one bit must be set, and a
  // combination such as 3 ends in the error below.
  const char* input_name = input == 2 ? "sexp" : input == 4 ? "boolsexp" : input == 1 ? "bdd" : nullptr;
  if (input_name == nullptr) error_unreachable_code_msg("Unknown abstraction input mask %d\n", input);
  const int mask = AbstractionMgr_get_output_mask(mgr);
  StreamMgr_print_output(streams, "Type: %s\n", type);
  StreamMgr_print_output(streams, "Input: %s\n", input_name);
  StreamMgr_print_output(streams, "Output:\n");
  StreamMgr_print_output(streams, "  %s : %s \n", "bdd", on_off((mask & 1) != 0));
  StreamMgr_print_output(streams, "  %s : %s\n", "sexp", on_off((mask & 2) != 0));
  StreamMgr_print_output(streams, "  %s : %s\n", "boolsexp", on_off((mask & 4) != 0));
  // The optimizations belong to the hybrid engine but are printed whichever engine is selected, so
  // the layout of the report stays the same.
  StreamMgr_print_output(streams, "D'Agostino optimization: %s\n", on_off(o.hybrid.dagostino));
  if (o.hybrid.threshold) {
    StreamMgr_print_output(streams, "Threshold: %s (limit = %d)\n", "on", o.hybrid.threshold_value);
  } else {
    StreamMgr_print_output(streams, "Threshold: %s\n", "off");
  }
  StreamMgr_print_output(streams, "Backjumping: %s\n", on_off(o.hybrid.backjumping));
  return 0;
}

// ---- Layers ----------------------------------------------------------------------

void abstraction_commit_layer_class(SymbTable_ptr st, const char* class_name, BaseEnc_ptr enc) {
  // The encoding passes through void* as a BaseEnc_ptr, and the callback must turn it back into
  // that same type.
  for_each_layer(
      st, class_name, [](SymbTable_ptr, const char* name, void* e) { BaseEnc_commit_layer(BASE_ENC(e), name); }, enc);
}

void abstraction_remove_layer_class(SymbTable_ptr st, const char* class_name, BaseEnc_ptr enc) {
  for_each_layer(
      st, class_name, [](SymbTable_ptr, const char* name, void* e) { BaseEnc_remove_layer(BASE_ENC(e), name); }, enc);
}

void abstraction_add_layers_of_class_to_class(SymbTable_ptr st, const char* class_name, const char* target) {
  // The cast drops const only to fit the void* parameter. Since for_each_layer walks a copy of the
  // names, target may even be the class being walked.
  for_each_layer(
      st, class_name,
      [](SymbTable_ptr t, const char* name, void* c) { SymbTable_layer_add_to_class(t, name, static_cast<char*>(c)); },
      const_cast<char*>(target));
}

void abstraction_remove_layers_of_class_from_class(SymbTable_ptr st, const char* class_name, const char* target) {
  // The copy of the names matters most here: with target equal to class_name, each step shrinks
  // the class whose layers are being visited.
  for_each_layer(
      st, class_name,
      [](SymbTable_ptr t, const char* name, void* c) {
        SymbTable_layer_remove_from_class(t, name, static_cast<char*>(c));
      },
      const_cast<char*>(target));
}

namespace {
const char* bool_layer_of(SymbTable_ptr st, const char* name) {
  // The boolean encoding comes from the table's own environment, so scalar and boolean names refer
  // to the same set of layers.
  return BoolEnc_scalar_layer_to_bool_layer(MarvoEnv_get_bool_enc(SymbTable_get_environment(st)), name);
}
}  // namespace

void abstraction_add_bool_layers_of_class_to_class(SymbTable_ptr st, const char* class_name, const char* target) {
  // The class walked lists scalar layers; what enters the target is the boolean layer belonging to
  // each. The scalar layers are not added.
  for_each_layer(
      st, class_name,
      [](SymbTable_ptr t, const char* name, void* c) {
        SymbTable_layer_add_to_class(t, bool_layer_of(t, name), static_cast<char*>(c));
      },
      const_cast<char*>(target));
}

void abstraction_remove_bool_layers_of_class_from_class(SymbTable_ptr st, const char* class_name, const char* target) {
  // Undoes abstraction_add_bool_layers_of_class_to_class, translating the names in the same way.
  // The boolean encoding must therefore still know these layers when this runs.
  for_each_layer(
      st, class_name,
      [](SymbTable_ptr t, const char* name, void* c) {
        SymbTable_layer_remove_from_class(t, bool_layer_of(t, name), static_cast<char*>(c));
      },
      const_cast<char*>(target));
}

// ---- Machines ----------------------------------------------------------------------

BddFsm_ptr abstraction_bddfsm_from_bdd(MarvoEnv_ptr env, bdd_handle init, bdd_handle trans, JusticeList_ptr justice,
                                       CompassionList_ptr compassion) {
  DDMgr_ptr dd = MarvoEnv_get_dd_mgr(env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // The whole relation goes in as one cluster; how it is partitioned is left to BddTrans_create,
  // which gets the method from the options.
  ClusterList_ptr clusters = ClusterList_create(dd);
  Cluster_ptr cluster = Cluster_create(dd);
  Cluster_set_trans(cluster, dd, trans);
  ClusterList_append_cluster(clusters, cluster);
  bdd_handle state = BddEnc_get_state_vars_cube(enc);
  bdd_handle input = BddEnc_get_input_vars_cube(enc);
  bdd_handle next = BddEnc_get_next_state_vars_cube(enc);
  ClusterOptions_ptr cluster_opts = ClusterOptions_create(opts);
  BddTrans_ptr relation = BddTrans_create(dd, clusters, state, input, next,
                                          static_cast<TransType>(get_partition_method(opts)), cluster_opts);
  // These objects served only to build the relation. The cluster is not freed by itself, since it
  // now belongs to the list. init and trans are not freed here either.
  ClusterOptions_destroy(cluster_opts);
  ClusterList_destroy(clusters);
  bdd_free(dd, next);
  bdd_free(dd, input);
  bdd_free(dd, state);
  bdd_handle yes = bdd_true(dd);
  // The constant true fills both places between init and relation, so neither restricts the
  // machine; every restriction has to be part of init or trans already.
  BddFsm_ptr fsm = BddFsm_create(enc, init, yes, yes, relation, justice, compassion);
  bdd_free(dd, yes);
  return fsm;
}

// Returns a new list that the caller must destroy, with the input variables first, then the state
// variables, then the frozen ones.
NodeList_ptr abstraction_get_vars_of_bddenc(BddEnc_ptr enc) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeList_ptr names = NodeList_create();
  for (bdd_handle cube :
       {BddEnc_get_input_vars_cube(enc), BddEnc_get_state_vars_cube(enc), BddEnc_get_frozen_vars_cube(enc)}) {
    // A cube is a conjunction of plain variables, so following the then-branch meets each of them
    // once: for a & b & c the walk visits a, b and c and stops at true. A cube without variables
    // is true at once and adds no name.
    for (bdd_handle at = cube; bdd_isnot_true(dd, at) && bdd_isnot_false(dd, at); at = bdd_then(dd, at)) {
      NodeList_append(names, BddEnc_get_var_name_from_index(enc, bdd_index(dd, at)));
    }
    bdd_free(dd, cube);
  }
  return names;
}

// ---- Symbols and expressions -------------------------------------------------------

node_ptr abstraction_make_fresh_symbol(SymbTable_ptr st, const char* name) {
  // The table is not asked whether the name is taken: freshness rests on the caller's choice of
  // name. The same text gives the same symbol again.
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  node_ptr atom =
      NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                        reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), name)), Nil);
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, atom, Nil);
  // The resolved name is normalized so that equal names are one node and can be compared and
  // looked up by pointer.
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), ResolveSymbol_get_resolved_name(rs));
}

node_ptr abstraction_make_fresh_indexed_symbol(SymbTable_ptr st, const char* prefix, int index) {
  // The number follows the prefix directly: "p" with 12 gives "p12", and so does "p1" with 2.
  // Prefixes used side by side should therefore not end in digits.
  const std::string text = std::string(prefix) + std::to_string(index);
  return abstraction_make_fresh_symbol(st, text.c_str());
}

namespace {

// Applies fn to the children that exist and looks up a node of the same kind over the results. The
// recursion runs through fn, which decides where to stop.
node_ptr rebuild(MarvoEnv_ptr env, node_ptr expr, node_ptr (*fn)(MarvoEnv_ptr, node_ptr)) {
  node_ptr l = car(expr) != Nil ? fn(env, car(expr)) : Nil;
  node_ptr r = cdr(expr) != Nil ? fn(env, cdr(expr)) : Nil;
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), node_get_type(expr), l, r);
}

}  // namespace

// Moves an expression to the next state by wrapping its variables: for a variable x, x + 1 becomes
// next(x) + 1. Other names, such as defines, stay as they are and are not expanded. The argument
// must be free of next, because the walk would enter it and wrap the variable again.
node_ptr abstraction_make_next(MarvoEnv_ptr env, node_ptr expr) {
  if (expr == Nil) return Nil;
  const int kind = node_get_type(expr);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  if (is_name_leaf(kind)) {
    return SymbTable_is_symbol_var(st, expr) ? ExprMgr_next(MarvoEnv_get_expr_mgr(env), expr, st) : expr;
  }
  if (is_constant_leaf(kind)) return expr;
  return rebuild(env, expr, abstraction_make_next);
}

node_ptr abstraction_remove_smallinit(MarvoEnv_ptr env, node_ptr expr) {
  if (expr == Nil) return Nil;
  const int kind = node_get_type(expr);
  // The operand replaces the whole node and is not searched further; around it the expression is
  // rebuilt, so init(x) & y becomes x & y.
  if (kind == SMALLINIT) return car(expr);
  // A failure node carries its message, not children.
  if (is_name_leaf(kind) || is_constant_leaf(kind) || kind == FAILURE) return expr;
  return rebuild(env, expr, abstraction_remove_smallinit);
}

namespace {

// Collects names into out, which is passed by pointer because adding a member may yield a new set
// value. The left child is handled by recursion and the right one by the loop, so a long
// conjunction chained to the right does not deepen the stack.
void vars_of(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr expr, Set_t* out) {
  while (expr != Nil) {
    const int kind = node_get_type(expr);
    // These are taken whole, without asking the table whether they are variables: next(x) enters
    // the set as next(x), not as x.
    if (kind == ARRAY || kind == NEXT || kind == DOT || kind == BIT) {
      *out = Set_AddMember(*out, expr);
      return;
    }
    if (kind == ATOM) {
      // A plain atom may also name a constant or a define, so the table decides; a define is
      // neither added nor expanded.
      if (SymbTable_is_symbol_var(st, expr)) *out = Set_AddMember(*out, expr);
      return;
    }
    if (is_constant_leaf(kind)) return;
    // The left child of a case holds the condition and its value, the right child the remaining
    // branches. Both parts of the branch are searched, then the loop goes on with the rest.
    if (kind == CASE) {
      vars_of(env, st, car(car(expr)), out);
      vars_of(env, st, cdr(car(expr)), out);
      // A closing failure node carries a message instead of children and must not be walked.
      if (cdr(expr) == Nil || node_get_type(cdr(expr)) == FAILURE) return;
      expr = cdr(expr);
      continue;
    }
    vars_of(env, st, car(expr), out);
    expr = cdr(expr);
  }
}

}  // namespace

// The caller receives the set and has to release it. A null expression gives the empty set.
Set_t abstraction_get_vars_of_expr(MarvoEnv_ptr env, node_ptr expr) {
  Set_t out = Set_MakeEmpty();
  vars_of(env, MarvoEnv_get_symb_table(env), expr, &out);
  return out;
}

// ---- What the engines share ---------------------------------------------------------

AbstractionTimerScope::AbstractionTimerScope(MarvoEnv_ptr env, const char* name)
    : env_(env), name_(name), running_(MarvoEnv_has_value(env, name)) {
  // Whether the timer exists is settled once, at construction, so the destructor stops only a
  // timer that this object has started.
  if (running_) Qe_utils_start_timer(env_, name_);
}

AbstractionTimerScope::~AbstractionTimerScope() {
  if (running_) Qe_utils_stop_timer(env_, name_);
}

AbstractionTempLayer::AbstractionTempLayer(SymbTable_ptr st, const char* name, LayerInsertPolicy policy)
    : st_(st), layer_(SymbTable_create_layer(st, name, policy)) {}

AbstractionTempLayer::~AbstractionTempLayer() {
  for (auto it = committed_.rbegin(); it != committed_.rend(); ++it) BaseEnc_remove_layer(*it, name());
  // The table comes last: name() reads the text from the layer itself, so the layer must still
  // exist while the encodings are told to forget it.
  SymbTable_remove_layer(st_, layer_);
}

void AbstractionTempLayer::commit(BaseEnc_ptr enc) {
  // The encoding is recorded only after the commit has succeeded; if the commit is left by an
  // exception, the destructor does not try to remove a layer from it.
  BaseEnc_commit_layer(enc, name());
  committed_.push_back(enc);
}

const char* AbstractionTempLayer::name() const { return SymbLayer_get_name(layer_); }

// Nodes of these kinds hold their value, if they have one, where others hold children. A constant
// kind missing from this list would make the walks above treat that value as a node.
bool abstraction_is_constant_kind(int kind) {
  switch (kind) {
    case TRUE:
    case FALSE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST:
      return true;
    default:
      return false;
  }
}

void abstraction_declare_copy(SymbTable_ptr src_table, node_ptr symbol, SymbTable_ptr dst_table, SymbLayer_ptr layer) {
  // The source is checked before the destination is looked at, so an undeclared name is refused
  // even when the destination knows it.
  if (!SymbTable_is_symbol_declared(src_table, symbol)) {
    ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(SymbTable_get_environment(src_table)), symbol,
                         "The abstraction cannot copy an undeclared symbol: ");
  }
  E2E_declare_from_symbol(src_table, symbol, dst_table, layer);
}
