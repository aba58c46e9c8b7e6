// The fault tree of a property as a region: one frozen parameter per
// failure variable says the fault is disabled, the region search over the
// environment's own encodings gives where the property cannot be
// violated, and the region is rewritten into the failure combinations
// under which it can.
#include <unordered_map>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/psynth/PSynthProblem.h"
#include "extension/core/psynth/PSynthResolver.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Owned.h"
#include "safety/core/sa/saCutSets.h"

namespace {

const char* const kZoltKey = ENV_ZOLT_ENCODER;
const char* const kBeKey = ENV_BE_ENCODER;

BaseEnc_ptr env_encoding(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? static_cast<BaseEnc_ptr>(MarvoEnv_get_value(env, key)) : nullptr;
}

// The parameters, their map, the top-level-event property and the layer,
// gone however the search ends; the layer leaves the encodings that took
// it (the SMT or BE one, then the BDD one, then the boolean one) before the
// table.
struct RegionLayer {
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  Olist_ptr params = nullptr;
  hash_ptr map = nullptr;
  Prop_ptr tle = nullptr;
  ~RegionLayer() {
    if (params != nullptr) Olist_destroy(params);
    if (map != nullptr) free_assoc(map);
    if (tle != nullptr) Prop_destroy(tle);
    if (!SymbTable_has_layer(st, SA_PARAM_LAYER_NAME)) return;
    for (const char* key : {kZoltKey, kBeKey, ENV_BDD_ENCODER, ENV_BOOL_ENCODER}) {
      BaseEnc_ptr enc = env_encoding(env, key);
      if (enc != nullptr && BaseEnc_layer_occurs(enc, SA_PARAM_LAYER_NAME)) {
        BaseEnc_remove_layer(enc, SA_PARAM_LAYER_NAME);
      }
    }
    SymbTable_remove_layer(st, SymbTable_get_layer(st, SA_PARAM_LAYER_NAME));
  }
};

// The layer callback as the engine sees it: notes that it was called and
// hands the call on.
bool note_layer(int layer, void* data) {
  SaRegionCallbacks* ctx = static_cast<SaRegionCallbacks*>(data);
  ctx->layer_called = true;
  return ctx->layer_cb == nullptr || ctx->layer_cb(layer, ctx->user_data);
}
bool pass_region(Olist_ptr cube, void* data) {
  SaRegionCallbacks* ctx = static_cast<SaRegionCallbacks*>(data);
  return ctx->region_cb == nullptr || ctx->region_cb(cube, ctx->user_data);
}

using Memo = std::unordered_map<node_ptr, node_ptr>;

// The expression over AND, OR and NOT only: a region from an SMT witness
// may hold implications, equivalences, exclusive ors and if-then-else.
node_ptr to_and_or_not(MarvoEnv_ptr env, node_ptr e, Memo& memo) {
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  auto found = memo.find(e);
  if (found != memo.end()) return found->second;
  node_ptr out = e;
  auto both = [&](node_ptr a, node_ptr b) { return NodeMgr_find_node(nm, AND, a, b); };
  auto either = [&](node_ptr a, node_ptr b) { return NodeMgr_find_node(nm, OR, a, b); };
  auto neg = [&](node_ptr a) { return NodeMgr_find_node(nm, NOT, a, Nil); };
  switch (node_get_type(e)) {
    case AND:
    case OR:
      out = NodeMgr_find_node(nm, node_get_type(e), to_and_or_not(env, car(e), memo), to_and_or_not(env, cdr(e), memo));
      break;
    case NOT:
      out = neg(to_and_or_not(env, car(e), memo));
      break;
    case IMPLIES:
      out = either(neg(to_and_or_not(env, car(e), memo)), to_and_or_not(env, cdr(e), memo));
      break;
    case IFF:
    case XNOR:
    case XOR: {
      node_ptr a = to_and_or_not(env, car(e), memo);
      node_ptr b = to_and_or_not(env, cdr(e), memo);
      node_ptr same = either(both(a, b), both(neg(a), neg(b)));
      out = node_get_type(e) == XOR ? neg(same) : same;
      break;
    }
    case IFTHENELSE:
    case CASE: {
      // (c : t) else e, the last branch of a case being its default.
      node_ptr c = to_and_or_not(env, car(car(e)), memo);
      node_ptr t = to_and_or_not(env, cdr(car(e)), memo);
      node_ptr f = to_and_or_not(env, cdr(e), memo);
      out = either(both(c, t), both(neg(c), f));
      break;
    }
    default:
      break;
  }
  memo.emplace(e, out);
  return out;
}

}  // namespace

node_ptr translate_param_to_hvar_region(MarvoEnv_ptr env, node_ptr region, hash_ptr map) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  Memo normal;
  region = to_and_or_not(env, region, normal);

  // Negation normal form with an explicit stack of (node, polarity): deep
  // regions do not exhaust the call stack.
  using Key = std::pair<node_ptr, bool>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<node_ptr>()(k.first) * 2 + static_cast<std::size_t>(k.second);
    }
  };
  std::unordered_map<Key, node_ptr, KeyHash> nnf;
  std::vector<Key> stack{{region, true}};
  while (!stack.empty()) {
    const Key k = stack.back();
    if (nnf.count(k) != 0) {
      stack.pop_back();
      continue;
    }
    const int kind = node_get_type(k.first);
    if (kind == AND || kind == OR) {
      const Key l{car(k.first), k.second}, r{cdr(k.first), k.second};
      if (nnf.count(l) == 0 || nnf.count(r) == 0) {
        if (nnf.count(l) == 0) stack.push_back(l);
        if (nnf.count(r) == 0) stack.push_back(r);
        continue;
      }
      const int dual = kind == AND ? OR : AND;
      nnf[k] = NodeMgr_find_node(nm, k.second ? kind : dual, nnf[l], nnf[r]);
    } else if (kind == NOT) {
      const Key inner{car(k.first), !k.second};
      if (nnf.count(inner) == 0) {
        stack.push_back(inner);
        continue;
      }
      nnf[k] = nnf[inner];
    } else {
      nnf[k] = k.second ? k.first : NodeMgr_find_node(nm, NOT, k.first, Nil);
    }
    stack.pop_back();
  }

  // Dualisation with each parameter replaced by the negation of its image:
  // the result is the negation of the region with "fault disabled" read as
  // "fault not enabled".
  Memo dual;
  std::vector<node_ptr> work{nnf[{region, true}]};
  while (!work.empty()) {
    node_ptr e = work.back();
    if (dual.count(e) != 0) {
      work.pop_back();
      continue;
    }
    node_ptr image = map != nullptr ? static_cast<node_ptr>(find_assoc(map, e)) : Nil;
    const int kind = node_get_type(e);
    if (image != Nil) {
      dual[e] = ExprMgr_not(em, image);
    } else if (kind == TRUE) {
      dual[e] = ExprMgr_false(em);
    } else if (kind == FALSE) {
      dual[e] = ExprMgr_true(em);
    } else if (kind == AND || kind == OR) {
      if (dual.count(car(e)) == 0 || dual.count(cdr(e)) == 0) {
        if (dual.count(car(e)) == 0) work.push_back(car(e));
        if (dual.count(cdr(e)) == 0) work.push_back(cdr(e));
        continue;
      }
      dual[e] = kind == AND ? ExprMgr_or(em, dual[car(e)], dual[cdr(e)]) : ExprMgr_and(em, dual[car(e)], dual[cdr(e)]);
    } else if (kind == NOT) {
      if (dual.count(car(e)) == 0) {
        work.push_back(car(e));
        continue;
      }
      dual[e] = ExprMgr_not(em, dual[car(e)]);
    } else {
      error_unreachable_code();
    }
    work.pop_back();
  }
  return dual[nnf[{region, true}]];
}

node_ptr compute_param_region(MarvoEnv_ptr env, Prop_ptr prop, Olist_ptr vars, bool happened, int atmost, bool smt,
                              bool replay, bool layering, SaRegionCallbacks* ctx, bool* complete, int bound) {
  if (complete != nullptr) *complete = false;
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const std::int64_t start = util_cpu_time();
  if (get_verbose_level(opts) > 1) {
    StreamMgr_print_output(streams, "Computing parameter region...");
    StreamMgr_flush_streams(streams);
  }
  RegionLayer made{env, MarvoEnv_get_symb_table(env)};
  create_param_list(env, made.st, vars, happened, &made.params, &made.map);
  BaseEnc_commit_layer(env_encoding(env, ENV_BOOL_ENCODER), SA_PARAM_LAYER_NAME);
  BaseEnc_commit_layer(env_encoding(env, ENV_BDD_ENCODER), SA_PARAM_LAYER_NAME);
  BaseEnc_ptr zolt = env_encoding(env, kZoltKey);
  BaseEnc_ptr be = env_encoding(env, kBeKey);
  BaseEnc_ptr last = smt ? zolt : be;
  if (last != nullptr && !BaseEnc_layer_occurs(last, SA_PARAM_LAYER_NAME)) {
    BaseEnc_commit_layer(last, SA_PARAM_LAYER_NAME);
  }
  made.tle = create_tle_property(env, prop, true, happened, vars, made.params);

  PSynthOptions options;
  PSynth_init_options(&options);
  const bool temporal = replay || Prop_get_type(prop) == Prop_Ltl;
  options.engine = temporal ? (smt ? PSYNTH_ENGINE_BMC_SMT_KLIVE : PSYNTH_ENGINE_BMC_KLIVE)
                            : (smt ? PSYNTH_ENGINE_IC3_SMT : PSYNTH_ENGINE_IC3);
  options.complete = true;
  options.atmost = atmost;
  options.rewrite = false;
  options.layering = layering;
  options.bound = bound;
  // The problem only references the property: it goes first.
  teld::Owned<PSynthProblem_destroy> problem(PSynthProblem_create(env, Nil, Nil, made.params, PSYNTH_QUANT_UNIVERSAL,
                                                                  PSYNTH_MONO_NEG, made.tle, PSYNTH_OPT_NONE, Nil));
  if (ctx == nullptr) {
    PSynth_resolve_problem(problem.get(), &options);
  } else {
    ctx->param_map = made.map;
    ctx->layer_called = false;
    const PSynthCallbacks callbacks{pass_region, note_layer, ctx};
    PSynth_resolve_problem_w_callbacks(problem.get(), &options, &callbacks);
    if (replay && !ctx->layer_called && ctx->layer_count > 0) {
      // The engine went through no layer: each is handed on now, the last
      // one as final with the intermediate-tree choice it had.
      const bool intermediate = ctx->intermediate_tree;
      for (int i = 0; i < ctx->layer_count; ++i) {
        const bool last_layer = i == ctx->layer_count - 1;
        ctx->final_layer = last_layer;
        ctx->intermediate_tree = last_layer && intermediate;
        if (ctx->layer_cb != nullptr) ctx->layer_cb(i, ctx->user_data);
      }
    }
    ctx->param_map = nullptr;
  }
  node_ptr region = PSynthProblem_get_region(problem.get());
  if (complete != nullptr) *complete = region != Nil && PSynthProblem_is_region_complete(problem.get());
  const std::int64_t found = util_cpu_time();
  node_ptr result = region != Nil ? translate_param_to_hvar_region(env, region, made.map) : Nil;
  const std::int64_t done = util_cpu_time();
  if (get_verbose_level(opts) > 1) {
    StreamMgr_print_output(streams, "DONE (total: %.2f, param: %.2f, bdd: %.2f)\n", (done - start) / 1000.0,
                           (found - start) / 1000.0, (done - found) / 1000.0);
  }
  return result;
}

node_ptr ComputeFaultTreeAsRegion(MarvoEnv_ptr env, Prop_ptr prop, Olist_ptr vars, bool layering, bool happened,
                                  int atmost, int bound) {
  bool complete = false;
  node_ptr failures =
      compute_param_region(env, prop, vars, happened, atmost, true, false, layering, nullptr, &complete, bound);
  // A check inside the search that gave no answer leaves no region, or a
  // region its proof did not reach: either may lack cut sets, and the
  // answer is unknown, never the cut sets of a part of the search. A
  // layered or cut search is partial by request.
  const bool asked_all = !layering && atmost < 0;
  if (failures == Nil || (asked_all && !complete)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s",
                          failures == Nil ? "Warning: the region search gave no region: the cut sets are unknown\n"
                                          : "Warning: the region search could not prove its region for every path: "
                                            "the cut sets are unknown\n");
    return Nil;
  }
  return failures;
}
