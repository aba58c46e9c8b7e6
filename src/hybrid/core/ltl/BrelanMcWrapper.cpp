// The model-checking wrappers: the common check of one property on the end
// of a translation chain, the monolithic base that needs the SMT model,
// and the K-Zeno (with its factor checker), SMT BMC and BDD LTL wrappers.
#include "hybrid/core/ltl/BrelanMcWrapper.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/parser.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcBmcInc.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "hybrid/core/ltl/BrelanLtlBounds.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/ltl/BrelanMcWrapper_private.h"
#include "hybrid/core/ltl/brelan_mc_result.h"
#include "hybrid/core/translate/BrelanTranslate_private.h"
#include "hybrid/core/translate/brelan_trace_utils.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

struct BrelanKZeno_TAG {
  EnvObject_TAG parent;  // in the environment of the encoder
  ZoltEnc_ptr encoder;   // the destination's SMT encoder (borrowed)
  node_ptr time_var;     // the global clock
  SymbLayer_ptr layer;   // "kzeno_layer", holding the factor
  node_ptr factor;       // the real state variable the K-Zeno bound is read from
  Olist_ptr candidates;  // the possible values of the factor (own list)
};

namespace {

const char* const kKZenoLayer = "kzeno_layer";
const char* const kArtifactsClass = "Artifacts Class";

// ---- The silenced destination --------------------------------------------------------------

// While the engine runs in the destination, its output stream is the
// default one and its traces go to the empty plugin; both come back on
// every way out.
class SilencedDestination {
 public:
  explicit SilencedDestination(MarvoEnv_ptr dst)
      : streams_(MarvoEnv_get_stream_mgr(dst)),
        traces_(MarvoEnv_get_trace_mgr(dst)),
        held_out_(StreamMgr_reset_output_stream(streams_)),
        held_plugin_(TraceMgr_get_default_plugin(traces_)) {
    if (MarvoEnv_has_value(dst, "etraceemptyindex")) {
      const int empty = static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(dst, "etraceemptyindex")));
      if (empty > 0) TraceMgr_set_default_plugin(traces_, empty - 1);
    }
  }
  ~SilencedDestination() {
    TraceMgr_set_default_plugin(traces_, held_plugin_);
    StreamMgr_set_output_stream(streams_, held_out_);
  }
  SilencedDestination(const SilencedDestination&) = delete;
  SilencedDestination& operator=(const SilencedDestination&) = delete;

 private:
  StreamMgr_ptr streams_;
  TraceMgr_ptr traces_;
  std::FILE* held_out_;
  int held_plugin_;
};

// The core's parse tree replaced while the destination's flattener
// starts, so that it hashes an empty "main" and not the user's modules.
class ParsedTreeScope {
 public:
  explicit ParsedTreeScope(node_ptr tree) : held_(Parser_get_parsed_tree()) { Parser_set_parsed_tree(tree); }
  ~ParsedTreeScope() { Parser_set_parsed_tree(held_); }
  ParsedTreeScope(const ParsedTreeScope&) = delete;
  ParsedTreeScope& operator=(const ParsedTreeScope&) = delete;

 private:
  node_ptr held_;
};

MarvoEnv_ptr src_env_of(BrelanMcWrapper_ptr self) { return BrelanTranslateBase_get_src_env(self->translation); }
MarvoEnv_ptr dst_env_of(BrelanMcWrapper_ptr self) { return BrelanTranslateBase_get_dst_env(self->translation); }

// The steps of a composite, in chain order.
std::vector<BrelanTranslateBase_ptr> steps_of(BrelanTranslateComp_ptr chain) {
  std::vector<BrelanTranslateBase_ptr> steps;
  for (BrelanTranslateBase_ptr e :
       Olist_range<BrelanTranslateBase_ptr>(BrelanTranslateComp_get_trans_list_iter(chain))) {
    steps.push_back(e);
  }
  return steps;
}

// ---- Runs that let time pass for ever ---------------------------------------------------------

// The states of the discretised model from which time may pass for ever
// without a discrete step, as a condition over the model's variables: in
// each process, the mode's invariant and urgency cannot stop the elapse,
// and its flow defines each rate at most once. A finite prefix that ends
// in such a state goes on along a run of diverging time, so the prefix
// alone shows a violation that it witnesses. The condition is built from
// the shapes the reader accepts and is FALSE wherever one is not
// understood: it may miss such states, never take one in.
class ElapseForEver {
 public:
  ElapseForEver(MarvoEnv_ptr src, BrelanNetworkProcHybrid_ptr proc)
      : src_(src),
        em_(MarvoEnv_get_expr_mgr(src)),
        cont_(BrelanNetworkProcHybrid_get_cont_vars(proc)),
        required_(ExprMgr_true(em_)) {}
  ~ElapseForEver() { Set_ReleaseSet(cont_); }
  ElapseForEver(const ElapseForEver&) = delete;
  ElapseForEver& operator=(const ElapseForEver&) = delete;

  node_ptr condition(BrelanSymbolicHA_ptr ha) {
    SymbTable_ptr st = MarvoEnv_get_symb_table(src_);
    // Invariant assignments and explicit flows bind the elapse in ways
    // this reading does not follow.
    if (!BrelanSymbolicHAAssignIter_is_end(BrelanSymbolicHAAssignIter_get_first(ha, BRELAN_SHA_INVAR_ASSIGN)) ||
        !ExprMgr_is_true(em_, BrelanSymbolicHA_get_explicit_flow_expr(ha))) {
      return ExprMgr_false(em_);
    }
    flow(Compile_FlattenSexpExpandDefine(st, BrelanSymbolicHA_get_flow_expr(ha), Nil), ExprMgr_true(em_));
    node_ptr result = required_;
    // Two rates of one variable in force at once would contradict each
    // other unless they are the same expression.
    for (const auto& [var, defs] : rates_) {
      for (std::size_t i = 0; i < defs.size(); ++i) {
        for (std::size_t j = i + 1; j < defs.size(); ++j) {
          if (defs[i].second == defs[j].second) continue;
          node_ptr both = ExprMgr_and(em_, defs[i].first, defs[j].first);
          result = ExprMgr_and(em_, result, ExprMgr_not(em_, both));
        }
      }
    }
    node_ptr invar = Compile_FlattenSexpExpandDefine(st, BrelanSymbolicHA_get_invar_expr(ha), Nil);
    result = ExprMgr_and(em_, result, invariant(invar, ExprMgr_true(em_)));
    // Time may not pass while the urgency holds: it must be false, and
    // stay so over the elapse.
    node_ptr urgent = Compile_FlattenSexpExpandDefine(st, BrelanSymbolicHA_get_urgent_expr(ha), Nil);
    if (!ExprMgr_is_false(em_, urgent)) {
      node_ptr not_urgent = ExprMgr_not(em_, urgent);
      result = ExprMgr_and(em_, result, ExprMgr_and(em_, not_urgent, still_all(urgent)));
    }
    return result;
  }

 private:
  // Leaves, whose children are no nodes (an atom holds its text).
  static bool is_leaf(node_ptr e) { return node_is_leaf(e) || node_get_type(e) == ATOM; }
  bool mentions(node_ptr e, bool (ElapseForEver::*test)(node_ptr) const) const {
    if (e == Nil) return false;
    if ((this->*test)(e)) return true;
    if (is_leaf(e)) return false;
    return mentions(car(e), test) || mentions(cdr(e), test);
  }
  bool is_continuous(node_ptr e) const { return Set_IsMember(cont_, e); }
  bool is_rate(node_ptr e) const { return node_get_type(e) == BRELAN_DERIVATIVE; }
  bool continuous_free(node_ptr e) const { return !mentions(e, &ElapseForEver::is_continuous); }
  // The guarded rates of var, made empty at its first rate.
  std::vector<std::pair<node_ptr, node_ptr>>& rates_of(node_ptr var) {
    for (auto& [v, defs] : rates_) {
      if (v == var) return defs;
    }
    return rates_.emplace_back(var, std::vector<std::pair<node_ptr, node_ptr>>{}).second;
  }

  // A part of the flow this reading does not know holds nowhere it is in
  // force.
  void unknown(node_ptr guard) { required_ = ExprMgr_and(em_, required_, ExprMgr_not(em_, guard)); }

  void flow(node_ptr e, node_ptr guard) {
    const int kind = node_get_type(e);
    if (kind == TRUE) return;
    if (kind == AND) {
      flow(car(e), guard);
      flow(cdr(e), guard);
      return;
    }
    if (kind == IMPLIES && continuous_free(car(e))) {
      flow(cdr(e), ExprMgr_and(em_, guard, car(e)));
      return;
    }
    if (kind == EQUAL) {
      for (auto [lhs, rhs] : {std::pair{car(e), cdr(e)}, std::pair{cdr(e), car(e)}}) {
        if (is_rate(lhs) && is_continuous(car(lhs)) && !mentions(rhs, &ElapseForEver::is_rate)) {
          rates_of(car(lhs)).emplace_back(guard, rhs);
          return;
        }
      }
    }
    unknown(guard);
  }

  // The variable keeps its value over an elapse: each rate of it that is
  // in force is 0 (none in force lets it take any value, its own
  // included).
  node_ptr still(node_ptr var) {
    node_ptr result = ExprMgr_true(em_);
    for (const auto& [v, defs] : rates_) {
      if (v != var) continue;
      for (const auto& [guard, rate] : defs) {
        const bool zero = node_get_type(rate) == NUMBER && node_get_int(rate) == 0;
        if (!zero) result = ExprMgr_and(em_, result, ExprMgr_not(em_, guard));
      }
    }
    return result;
  }
  node_ptr still_all(node_ptr e) {
    if (e == Nil) return ExprMgr_true(em_);
    if (is_continuous(e)) return still(e);
    if (is_leaf(e)) return ExprMgr_true(em_);
    node_ptr left = still_all(car(e));
    node_ptr right = still_all(cdr(e));
    return ExprMgr_and(em_, left, right);
  }

  // An invariant holds in the state the elapse starts from; a part of it
  // over continuous variables binds the elapse unless they stand still.
  node_ptr invariant(node_ptr e, node_ptr guard) {
    const int kind = node_get_type(e);
    if (kind == TRUE) return ExprMgr_true(em_);
    if (kind == AND) {
      node_ptr left = invariant(car(e), guard);
      node_ptr right = invariant(cdr(e), guard);
      return ExprMgr_and(em_, left, right);
    }
    if (kind == IMPLIES && continuous_free(car(e))) return invariant(cdr(e), ExprMgr_and(em_, guard, car(e)));
    if (continuous_free(e)) return ExprMgr_true(em_);
    node_ptr unguarded = ExprMgr_not(em_, guard);
    return ExprMgr_or(em_, unguarded, still_all(e));
  }

  MarvoEnv_ptr src_;
  ExprMgr_ptr em_;
  Set_t cont_;         // the process's continuous variables
  node_ptr required_;  // what the flow's unknown parts ask
  // Each variable's guarded rates, the variables in the order the flow
  // names them (an order by address would differ from build to build).
  std::vector<std::pair<node_ptr, std::vector<std::pair<node_ptr, node_ptr>>>> rates_;
};

// The condition over the model of dst (the end of the chain whose first
// step is hyb2disc), FALSE when the network is not read.
node_ptr elapse_for_ever(BrelanHyb2Disc_ptr hyb2disc, MarvoEnv_ptr src, MarvoEnv_ptr dst) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(src);
  if (hyb2disc == nullptr) return ExprMgr_false(MarvoEnv_get_expr_mgr(dst));
  node_ptr result = ExprMgr_true(em);
  BrelanNetwork_ptr net = BRELAN_NETWORK(BrelanHyb2Disc_get_src_net(hyb2disc));
  for (BrelanNetworkIter it = BrelanNetworkIter_get_first(net, BRELAN_NETWORK_ITER_ALL); !BrelanNetworkIter_is_end(it);
       it = BrelanNetworkIter_get_next(it)) {
    BrelanNetworkProcHybrid_ptr proc = BrelanNetworkHybridAsyncIter_get_proc(it);
    ElapseForEver reading(src, proc);
    result = ExprMgr_and(em, result, reading.condition(BrelanNetworkProcHybrid_get_symbolic_ha(proc)));
  }
  return E2E_port_node(src, dst, result);
}

// After a search that left prop undecided: a finite prefix that violates
// it and ends where time passes for ever, searched within bound steps.
// Such a run breaks a safety obligation within one elapse although no
// lasso shows it (a variable that follows a polynomial for ever). A search
// that fails adds nothing; one the solver could not settle marks the
// check undecided, since such a run may exist within the bound.
void find_violating_prefix(BrelanMcWrapper_ptr wrapper, BrelanHyb2Disc_ptr hyb2disc, Prop_ptr prop, int bound,
                           bool counterexample) {
  if (Prop_get_status(prop) != Prop_Unchecked) return;
  MarvoEnv_ptr dst = dst_env_of(wrapper);
  node_ptr goes_on = Nil;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(src_env_of(wrapper)),
                        [&] { goes_on = elapse_for_ever(hyb2disc, src_env_of(wrapper), dst); })) {
    return;
  }
  Ic3ZoltIc3Opts opts;
  Ic3_zoltic3_opts_init_ltl(&opts, dst);
  opts.cex = counterexample;
  // The property is only set when a prefix is found.
  bool found = false;
  bool undecided = false;
  if (Ic3_smt_find_ltl_prefix_to(dst, prop, &opts, goes_on, bound, &found, &undecided) == 0 && undecided) {
    Ic3_smt_mark_undecided(dst, BrelanLtl_unsettled_prefix_reason);
  }
}

// ---- Base -------------------------------------------------------------------------------------

int base_call_mc_dst(BrelanMcWrapper_ptr self, Prop_ptr, void*, int*) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self)),
                          "BrelanMcWrapper_call_mc_dst: Pure virtual method not implemented\n");
  return 1;
}

int base_call_mc(BrelanMcWrapper_ptr self, Prop_ptr prop) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  MarvoEnv_ptr src = src_env_of(self);
  if (!self->initialized) {
    // The engine would answer for options it cannot handle: refused, with
    // the reason the wrapper was left uninitialised.
    StreamMgr_print_error(
        MarvoEnv_get_stream_mgr(src), "%s",
        self->refusal != nullptr ? self->refusal->c_str() : "The model-checking wrapper is not initialized.\n");
    return 1;
  }
  Prop_ptr translated = BrelanTranslateBase_trans_prop(self->translation, prop);
  if (translated == nullptr) return 1;
  MarvoEnv_ptr dst = dst_env_of(self);
  int bound = 0;
  int result = 1;
  {
    SilencedDestination silenced(dst);
    void* model = BrelanTranslateBase_get_dst_model(self->translation);
    // A report of the engine is a failure of this check; the source
    // property keeps its status.
    if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(dst),
                          [&] { result = self->call_mc_dst(self, translated, model, &bound); })) {
      result = 1;
    }
  }
  if (result != 0) return 1;
  brelan_trace_utils_env_copy_trace(src, dst, BrelanTranslateBase_get_map(self->translation), prop, translated,
                                    BrelanTranslateBase_is_dst_abstract(self->translation));
  brelan_utils_print_mc_result(src, prop, bound);
  return 0;
}

int base_call_mc_list(BrelanMcWrapper_ptr self, Olist_ptr props) {
  for (Prop_ptr prop : Olist_range<Prop_ptr>(props)) {
    const int r = self->call_mc(self, prop);
    if (r != 0) return r;
  }
  return 0;
}

void wrapper_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanMcWrapper_ptr>(object);
  brelan_mc_wrapper_deinit(self);
  delete self;
}

void mono_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanMcWrapMono_ptr>(object);
  brelan_mc_wrap_mono_deinit(self);
  delete self;
}

// ---- K-Zeno ------------------------------------------------------------------------------------

// What the IC3 set-up callback needs.
struct KZenoSetup {
  node_ptr time_var;  // the clock whose divergence the engine counts
  node_ptr factor;    // the K-Zeno bound variable
  node_ptr bound;     // the constraint fixing the factor
  int klive_max_k;    // negative: the engine's own
};

int kzeno_setup(zolt_ic3* engine, ZoltEnc_ptr enc, int prop_idx, void* data) {
  auto* setup = static_cast<KZenoSetup*>(data);
  const int rc = kervil_kzeno_constrain_engine(*engine, enc, prop_idx, setup->time_var, setup->factor, setup->bound);
  if (rc != 0) return rc;
  if (setup->klive_max_k >= 0) {
    Ic3_smt_get_engine(ENV_OBJ_GET_ENV(enc))
        ->setopt(*engine, "live.klive_max_k", std::to_string(setup->klive_max_k).c_str());
  }
  return 0;
}

void kzeno_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanKZeno_ptr>(object);
  BaseEnc_ptr encodings[] = {BASE_ENC(self->encoder), BASE_ENC(ZoltEnc_get_bdd_enc(self->encoder)),
                             BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->encoder)))};
  for (BaseEnc_ptr e : encodings) {
    if (e != nullptr && BaseEnc_layer_occurs(e, kKZenoLayer)) BaseEnc_remove_layer(e, kKZenoLayer);
  }
  SymbTable_remove_layer(BaseEnc_get_symb_table(BASE_ENC(self->encoder)), self->layer);
  Olist_destroy(self->candidates);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

void kzeno_wrap_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanKZenoWrap_ptr>(object);
  MarvoEnv_ptr dst = dst_env_of(BRELAN_MC_WRAPPER(self));
  if (self->flattener_started) CompileFlatten_quit_flattener(dst);
  if (self->checker != nullptr) BrelanKZeno_destroy(self->checker);
  brelan_mc_wrap_mono_deinit(reinterpret_cast<BrelanMcWrapMono_ptr>(self));
  delete self;
}

// The numbers of e, read through the defines it names (the predicates of a
// discretised property are defines of its comparisons), each node once.
void kzeno_collect_numbers(SymbTable_ptr st, node_ptr e, std::unordered_set<node_ptr>* seen,
                           std::vector<node_ptr>* numbers) {
  if (e == Nil || !seen->insert(e).second) return;
  switch (node_get_type(e)) {
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
      numbers->push_back(e);
      return;
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      if (SymbTable_is_symbol_define(st, e)) {
        kzeno_collect_numbers(st, SymbTable_get_define_flatten_body(st, e), seen, numbers);
      }
      return;
    case FAILURE:
    case TRUE:
    case FALSE:
    case NUMBER_SIGNED_WORD:
    case NUMBER_UNSIGNED_WORD:
    case UWCONST:
    case SWCONST:
      return;
    default:
      kzeno_collect_numbers(st, car(e), seen, numbers);
      kzeno_collect_numbers(st, cdr(e), seen, numbers);
  }
}

int kzeno_wrap_call_mc_dst(BrelanMcWrapper_ptr wrapper, Prop_ptr prop, void* model, int* bound) {
  auto* self = reinterpret_cast<BrelanKZenoWrap_ptr>(wrapper);
  Prop_set_scalar_sexp_fsm(prop, SEXP_FSM(model));
  *bound = 0;
  // A factor of the model's time scale also takes the numbers of the
  // property: over a model that only declares the ports (the obligation of
  // a contract check), they are all the time scale there is, and a clock
  // bounded by one of them lets K grow by a few counts instead of one per
  // time unit. 1 keeps the factor positive; the list is the checker's
  // again afterwards.
  struct Extended {
    BrelanKZeno_ptr checker;
    Olist_ptr held = nullptr;
    ~Extended() {
      if (held == nullptr) return;
      Olist_destroy(checker->candidates);
      checker->candidates = held;
    }
  } extended{self->checker};
  if (self->scaled) {
    MarvoEnv_ptr dst = dst_env_of(wrapper);
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self->checker->encoder));
    SexpFsm_ptr fsm = SEXP_FSM(model);
    std::vector<node_ptr> numbers;
    std::unordered_set<node_ptr> seen;
    for (node_ptr e :
         {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm), Prop_get_expr_core(prop)}) {
      kzeno_collect_numbers(st, e, &seen, &numbers);
    }
    // Of the integers only the largest can be the factor; the others stay
    // out of the factor's constraint, which compares every two candidates.
    Olist_ptr candidates = Olist_copy(self->checker->candidates);
    node_ptr largest = ExprMgr_number(MarvoEnv_get_expr_mgr(dst), 1);
    for (node_ptr n : numbers) {
      if (node_get_type(n) != NUMBER) {
        Olist_append(candidates, n);
      } else if (node_get_int(n) > node_get_int(largest)) {
        largest = n;
      }
    }
    Olist_append(candidates, largest);
    extended.held = self->checker->candidates;
    self->checker->candidates = candidates;
  }
  // Over polynomial flows a search for a lasso may refine runs whose
  // products never settle, each check of the solver longer than the one
  // before: each search has a limit of processor time, and a check that a
  // limit cut short and that found no violation is undecided.
  const bool polynomial = self->hyb2disc != nullptr && BrelanHyb2Disc_has_polynomial_flows(self->hyb2disc);
  bool cut = false;
  auto limited = [&](auto search) {
    std::optional<Ic3SmtDeadline> deadline;
    if (polynomial) deadline.emplace(dst_env_of(wrapper), BrelanKZeno_polynomial_seconds);
    search();
    cut = cut || (deadline && deadline->stopped());
  };
  int rc = 0;
  limited([&] {
    rc = BrelanKZeno_verify(self->checker, prop, self->counterexample, self->klive_use_bmc, self->max_frames,
                            self->klive_max_k, self->verbosity, self->engine);
  });
  if (rc != 0 || Ic3_smt_limits_reached(dst_env_of(wrapper))) return rc;
  limited([&] {
    find_violating_prefix(wrapper, self->hyb2disc, prop, std::max(self->max_frames, self->klive_max_k),
                          self->counterexample);
  });
  if (cut && Prop_get_status(prop) == Prop_Unchecked) {
    Ic3_smt_mark_undecided(dst_env_of(wrapper), BrelanKZeno_polynomial_limit_reason);
  }
  return 0;
}

// ---- SMT BMC -----------------------------------------------------------------------------------

void ltl_bmc_finalize(Object_ptr object, void*) {
  auto* self = reinterpret_cast<BrelanLtlBmcWrap_ptr>(object);
  if (self->product != nullptr) SexpFsm_destroy(self->product);
  brelan_mc_wrap_mono_deinit(reinterpret_cast<BrelanMcWrapMono_ptr>(self));
  delete self;
}

// Whether prop reads TRUE over the table of fsm (an environment obligation
// that assumes nothing): no run violates it.
bool reads_true(MarvoEnv_ptr env, Prop_ptr prop, SexpFsm_ptr fsm) {
  node_ptr phi = Nil;
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                        [&] { phi = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), Nil); })) {
    return false;
  }
  return phi != Nil && ExprMgr_is_true(MarvoEnv_get_expr_mgr(env), phi);
}

int ltl_bmc_call_mc_dst(BrelanMcWrapper_ptr wrapper, Prop_ptr prop, void* model, int* bound) {
  auto* self = reinterpret_cast<BrelanLtlBmcWrap_ptr>(wrapper);
  MarvoEnv_ptr dst = dst_env_of(wrapper);
  Prop_set_scalar_sexp_fsm(prop, SEXP_FSM(model));
  // A property no run violates has no counterexample within the bound:
  // nothing is unrolled to look for one.
  if (reads_true(dst, prop, SEXP_FSM(model))) {
    *bound = self->bound;
    return 0;
  }
  // The engine checks the runs where time progresses: a partial property
  // over the product, its verdict copied back.
  teld::Owned<Prop_destroy> partial(Prop_create_partial(dst, Prop_get_expr(prop), Prop_get_type(prop)));
  Prop_set_scalar_sexp_fsm(partial.get(), self->product);
  // A bound the solver cannot decide (products along a polynomial flow)
  // ends the search undecided, which the verdict says, instead of failing
  // the check.
  struct StopUndecided {
    MarvoEnv_ptr env;
    explicit StopUndecided(MarvoEnv_ptr e) : env(e) { ZoltBmc_stop_when_undecided(env, true); }
    ~StopUndecided() { ZoltBmc_stop_when_undecided(env, false); }
  } stop(dst);
  const int result =
      self->algorithm == BRELAN_LTL_BMC_SBMC_ZIGZAG
          ? Zoltrix_sbmc_check_zigzag_inc(dst, partial.get(), self->bound, true, false)
          : Zoltrix_bmc_check_ltl(dst, partial.get(), self->bound, Bmc_Utils_GetAllLoopbacks(), -1, false, 0, nullptr);
  Prop_set_trace(prop, Prop_get_trace(partial.get()));
  Prop_set_status(prop, Prop_get_status(partial.get()));
  *bound = self->bound;
  if (result != 0) return result;
  find_violating_prefix(wrapper, self->hyb2disc, prop, self->bound, true);
  if (Prop_get_status(prop) == Prop_Unchecked && ZoltBmc_stopped_undecided(dst)) {
    Ic3_smt_mark_undecided(dst, BrelanLtlBmc_unsettled_products_reason);
  }
  return 0;
}

// ---- BDD ----------------------------------------------------------------------------------------

int ltl_bdd_call_mc_dst(BrelanMcWrapper_ptr wrapper, Prop_ptr prop, void* model, int* bound) {
  MarvoEnv_ptr dst = dst_env_of(wrapper);
  Prop_set_scalar_sexp_fsm(prop, SEXP_FSM(model));
  // With its BDD machine given, the checker does not swap the scalar
  // machine just set for the environment's while it holds parts of it.
  if (MarvoEnv_has_value(dst, ENV_BDD_FSM)) Prop_set_bdd_fsm(prop, MarvoEnv_get_bdd_fsm(dst));
  Ltl_CheckLtlSpec(dst, prop);
  *bound = 0;
  return 0;
}

}  // namespace

// ---- Base ----------------------------------------------------------------------------------------

const double BrelanKZeno_polynomial_seconds = 10;

const char* const BrelanKZeno_polynomial_limit_reason =
    "its search over products of variables (a polynomial flow) reached its limit of 10 seconds of processor time, "
    "and no finite run that violates it and ends where time passes for ever was found";

const char* const BrelanLtl_unsettled_prefix_reason =
    "the SMT solver could not settle the products of variables (a polynomial flow) in its search for a finite run "
    "that violates it and ends where time passes for ever";

const char* const BrelanLtlBmc_unsettled_products_reason =
    "the SMT solver could not decide a bounded search over products of variables (a polynomial flow), and no "
    "finite run that ends where time passes for ever was found";

void brelan_mc_wrapper_init(BrelanMcWrapper_ptr self, BrelanTranslateBase_ptr translation, int model_kind) {
  env_object_init(ENV_OBJECT(self), BrelanTranslateBase_get_src_env(translation));
  OBJECT(self)->finalize = wrapper_finalize;
  self->initialized = false;
  self->translation = translation;
  self->model_kind = model_kind;
  self->refusal = nullptr;
  self->call_mc_list = base_call_mc_list;
  self->call_mc = base_call_mc;
  self->call_mc_dst = base_call_mc_dst;
}

void brelan_mc_wrapper_deinit(BrelanMcWrapper_ptr self) {
  delete self->refusal;
  self->refusal = nullptr;
  self->translation = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

void brelan_mc_wrapper_refuse(BrelanMcWrapper_ptr self, const char* message) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(ENV_OBJ_GET_ENV(self)), "%s", message);
  self->initialized = false;
  delete self->refusal;
  self->refusal = new std::string(message);
}

int BrelanMcWrapper_call_mc(BrelanMcWrapper_ptr self, Prop_ptr prop) { return self->call_mc(self, prop); }

int BrelanMcWrapper_call_mc_list(BrelanMcWrapper_ptr self, Olist_ptr props) { return self->call_mc_list(self, props); }

bool BrelanMcWrapper_is_initialized(BrelanMcWrapper_ptr self) { return self->initialized; }

BrelanMcWrapper_ptr BrelanMcWrapper_create(BrelanTranslateBase_ptr translation, int model_kind) {
  auto* self = new BrelanMcWrapper_TAG();
  brelan_mc_wrapper_init(self, translation, model_kind);
  return self;
}

void BrelanMcWrapper_destroy(BrelanMcWrapper_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---- Mono ----------------------------------------------------------------------------------------

void brelan_mc_wrap_mono_init(BrelanMcWrapMono_ptr self, BrelanTranslateBase_ptr translation, int model_kind) {
  BrelanMcWrapper_ptr base = BRELAN_MC_WRAPPER(self);
  brelan_mc_wrapper_init(base, translation, model_kind);
  OBJECT(self)->finalize = mono_finalize;
  if (Zoltrix_check_if_model_was_built(BrelanTranslateBase_get_dst_env(translation), nullptr) != 0) {
    brelan_mc_wrapper_refuse(base, "Internal zoltrix encoder was not built!\n");
    return;
  }
  base->initialized = true;
}

void brelan_mc_wrap_mono_deinit(BrelanMcWrapMono_ptr self) { brelan_mc_wrapper_deinit(BRELAN_MC_WRAPPER(self)); }

BrelanMcWrapMono_ptr BrelanMcWrapMono_create(BrelanTranslateBase_ptr translation, int model_kind) {
  auto* self = new BrelanMcWrapMono_TAG();
  brelan_mc_wrap_mono_init(self, translation, model_kind);
  return self;
}

void BrelanMcWrapMono_destroy(BrelanMcWrapMono_ptr self) { BrelanMcWrapper_destroy(BRELAN_MC_WRAPPER(self)); }

// ---- K-Zeno checker ----------------------------------------------------------------------------

BrelanKZeno_ptr BrelanKZeno_create(ZoltEnc_ptr encoder, node_ptr time_var, Olist_ptr candidates) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(encoder);
  auto* self = new BrelanKZeno_TAG();
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = kzeno_finalize;
  self->encoder = encoder;
  self->time_var = time_var;
  self->candidates = Olist_copy(candidates);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(encoder));
  self->factor = SymbTable_get_fresh_symbol_name(st, "factor");
  self->layer = brelan_utils_get_or_create_layer(st, kKZenoLayer, SYMB_LAYER_POS_BOTTOM, kArtifactsClass);
  SymbLayer_declare_state_var(self->layer, self->factor, SymbType_create(env, TAG_REAL, Nil));
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(encoder))), kKZenoLayer);
  BaseEnc_commit_layer(BASE_ENC(ZoltEnc_get_bdd_enc(encoder)), kKZenoLayer);
  BaseEnc_commit_layer(BASE_ENC(encoder), kKZenoLayer);
  return self;
}

void BrelanKZeno_destroy(BrelanKZeno_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr BrelanKZeno_get_factor(BrelanKZeno_ptr self) { return self->factor; }

node_ptr BrelanKZeno_get_bound_constraint(BrelanKZeno_ptr self) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self->encoder));
  std::vector<node_ptr> cs;
  for (node_ptr c : Olist_range<node_ptr>(self->candidates)) cs.push_back(c);
  if (cs.empty()) return ExprMgr_equal(em, self->factor, ExprMgr_number(em, 1), st);
  if (cs.size() == 1) return ExprMgr_equal(em, self->factor, cs[0], st);
  // The factor is the candidate that is at least every other one; ties
  // name the same value.
  node_ptr bound = ExprMgr_true(em);
  for (std::size_t i = 0; i < cs.size(); ++i) {
    node_ptr largest = ExprMgr_true(em);
    for (std::size_t j = 0; j < cs.size(); ++j) {
      if (j != i) largest = ExprMgr_and(em, largest, ExprMgr_ge(em, cs[i], cs[j], st));
    }
    bound = ExprMgr_and(em, bound, ExprMgr_implies(em, largest, ExprMgr_equal(em, self->factor, cs[i], st)));
  }
  // Through the solver and back: the comparisons of numbers fold away.
  zolt_term term = ZoltEnc_expr_to_term(self->encoder, ZoltBmc_untimed_expr_to_time(em, bound, 0));
  if (ZOLT_ERROR_TERM(term)) return bound;
  return ZoltEnc_term_to_untimed_expr(self->encoder, term);
}

int BrelanKZeno_verify(BrelanKZeno_ptr self, Prop_ptr prop, bool counterexample, bool klive_use_bmc, int max_frames,
                       int klive_max_k, int verbosity, int engine) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  Ic3ZoltIc3Opts opts;
  Ic3_zoltic3_opts_init_ltl(&opts, env);
  opts.cex = counterexample;
  opts.verbosity = verbosity;
  opts.max_frames = max_frames;
  opts.mode = static_cast<uint8_t>(engine);
  opts.klive_use_bmc = klive_use_bmc;
  KZenoSetup setup{self->time_var, self->factor, BrelanKZeno_get_bound_constraint(self), klive_max_k};
  if (verbosity >= 6) {
    brelan_utils_print_sexpfsm(Prop_get_scalar_sexp_fsm(prop),
                               StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)));
  }
  node_ptr constant = kervil_kzeno_bound_constant(setup.bound, self->factor);
  // The discretised model's defines (its predicates over the flows) are
  // not what the trace shows once mapped back to the hybrid model: each
  // lasso kept is shown as the search found it (false below).
  // A check of FALSE asks only whether some run lets time diverge (the
  // question an implementation check asks after a verdict that is no
  // violation). A lasso of the lockstep search answers it, mostly within
  // a few steps, where IC3 works through frames that cannot prove it: the
  // search goes first, and the full check runs only when it finds no lasso
  // that replays as a time-divergent run.
  if (klive_use_bmc && ExprMgr_is_false(MarvoEnv_get_expr_mgr(env), Prop_get_expr_core(prop))) {
    Ic3ZoltIc3Opts search = opts;
    search.use_bmc = true;
    search.bmc_max_k = kervil_kzeno_search_depth(std::max(max_frames, klive_max_k));
    const int searched = Ic3_smt_check_ltl_property(env, prop, &search, kzeno_setup, &setup);
    const bool kept = Prop_get_status(prop) == Prop_False &&
                      !kervil_kzeno_drop_zeno_counterexample(env, prop, self->time_var, constant, false);
    if (kept && searched == 0) return 0;
    // A search that failed answers nothing, whatever it left.
    if (kept && Prop_get_trace(prop) > 0) {
      TraceMgr_withdraw_last_trace(MarvoEnv_get_trace_mgr(env), Prop_get_trace(prop) - 1);
    }
    Prop_set_status(prop, Prop_Unchecked);
    Prop_set_trace(prop, 0);
  }
  // A search whose limit of work is reached is not started: it would stop
  // at once, after building what it searches.
  if (Ic3_smt_limits_reached(env)) return 0;
  int rc = Ic3_smt_check_ltl_property(env, prop, &opts, kzeno_setup, &setup);
  // A lasso of the bounded lockstep that is no time-divergent run is no
  // answer.
  if (rc != 0 || !opts.klive_use_bmc || Ic3_smt_limits_reached(env)) return rc;
  const bool dropped = kervil_kzeno_drop_zeno_counterexample(env, prop, self->time_var, constant, false);
  if (!dropped && Prop_get_status(prop) != Prop_Unchecked) return rc;
  // A second lockstep search with time and the clocks past every constant
  // in the loop: a clock that runs while time passes moves on over it.
  Ic3ZoltIc3Opts search = opts;
  search.use_bmc = true;
  search.bmc_max_k = kervil_kzeno_search_depth(std::max(max_frames, klive_max_k));
  rc = kervil_kzeno_check_past_constants(env, prop, &search, Prop_get_scalar_sexp_fsm(prop), self->time_var,
                                         kzeno_setup, &setup);
  if (rc != 0 || Prop_get_status(prop) == Prop_True) return rc;
  if (Prop_get_status(prop) == Prop_False &&
      !kervil_kzeno_drop_zeno_counterexample(env, prop, self->time_var, constant, false))
    return rc;
  // Without the lockstep the engine may still prove the property (the
  // dropped lasso may have cut its proof short).
  if (!dropped || Ic3_smt_limits_reached(env)) return rc;
  opts.klive_use_bmc = false;
  return Ic3_smt_check_ltl_property(env, prop, &opts, kzeno_setup, &setup);
}

int BrelanKZeno_write_vmt(BrelanKZeno_ptr self, Prop_ptr prop, OStream_ptr stream) {
  KZenoSetup setup{self->time_var, self->factor, BrelanKZeno_get_bound_constraint(self), 0};
  return Ic3_smt_dump_model(ENV_OBJ_GET_ENV(self), prop, stream, kzeno_setup, &setup);
}

// ---- K-Zeno wrapper ----------------------------------------------------------------------------

void brelan_kzeno_wrap_init(BrelanKZenoWrap_ptr self, BrelanTranslateBase_ptr wrapped, BrelanTranslateComp_ptr chain,
                            int model_kind, int bound_kind, bool counterexample, bool klive_use_bmc, int max_frames,
                            int klive_max_k, int verbosity, int engine) {
  BrelanMcWrapper_ptr base = BRELAN_MC_WRAPPER(self);
  brelan_mc_wrap_mono_init(reinterpret_cast<BrelanMcWrapMono_ptr>(self), wrapped, model_kind);
  OBJECT(self)->finalize = kzeno_wrap_finalize;
  base->call_mc_dst = kzeno_wrap_call_mc_dst;
  self->checker = nullptr;
  self->flattener_started = false;
  self->counterexample = counterexample;
  self->klive_use_bmc = klive_use_bmc;
  self->max_frames = max_frames;
  self->klive_max_k = klive_max_k;
  self->verbosity = verbosity;
  self->engine = engine;
  self->scaled = bound_kind > 0;
  const std::vector<BrelanTranslateBase_ptr> steps = steps_of(chain);
  self->hyb2disc = steps.size() > 0 ? BRELAN_HYB2DISC(steps[0]) : nullptr;
  self->hyb2disc_opt = steps.size() > 0 ? BRELAN_HYB2DISC_OPT(BrelanTranslateBase_get_opt(steps[0])) : nullptr;
  self->async2sync_opt = steps.size() > 1 ? BRELAN_ASYNC2SYNC_OPT(BrelanTranslateBase_get_opt(steps[1])) : nullptr;
  if (!base->initialized) return;
  if (model_kind != BRELAN_MC_MODEL_CONTINUOUS || self->hyb2disc_opt == nullptr) {
    brelan_mc_wrapper_refuse(base, "This algorithm only works if the input model is continuous.\n");
  } else if (BrelanHyb2DiscOpt_get_untime_mode(self->hyb2disc_opt) == 2) {
    brelan_mc_wrapper_refuse(base, "KZeno check cannot be applied when using local-time semantic.\n");
  } else if (self->async2sync_opt != nullptr && BrelanAsync2SyncOpt_is_step_semantics(self->async2sync_opt)) {
    brelan_mc_wrapper_refuse(base,
                             "KZeno check cannot be applied when using step semantic.\n(use the option \"-m timed\" "
                             "in brelan_untime_network).\n");
  } else if (!BrelanHyb2DiscOpt_is_add_time_var(self->hyb2disc_opt)) {
    brelan_mc_wrapper_refuse(base,
                             "KZeno check cannot be applied without a time variable!\n(do NOT use the option \"-n\" in "
                             "brelan_untime_network).\n");
  } else if (!BrelanHyb2DiscOpt_is_merge_time_vars(self->hyb2disc_opt)) {
    brelan_mc_wrapper_refuse(base,
                             "KZeno check cannot be applied without merging the time variables.\n(use the option "
                             "\"-d\" in brelan_untime_network).\n");
  }
  if (!base->initialized) return;
  MarvoEnv_ptr src = src_env_of(base);
  MarvoEnv_ptr dst = dst_env_of(base);
  if (!MarvoEnv_has_flag(dst, ENV_FLATTENER_INITIALIZED) || !MarvoEnv_get_flag(dst, ENV_FLATTENER_INITIALIZED)) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(dst);
    node_ptr main = NodeMgr_find_node(
        nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(dst), "main")), Nil);
    node_ptr module = NodeMgr_find_node(nodes, MODULE, NodeMgr_find_node(nodes, MODTYPE, main, Nil), Nil);
    ParsedTreeScope tree(NodeMgr_find_node(nodes, CONS, module, Nil));
    self->flattener_started = true;
    CompileFlatten_init_flattener(dst);
  }
  // The candidates come from the user's model: a rate the bounds cannot
  // read is reported there and leaves the wrapper without an engine.
  Olist_ptr candidates = nullptr;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(src), [&] {
        BrelanLtlBounds_ptr bounds = BrelanLtlBounds_create(self->hyb2disc);
        teld::Owned<BrelanLtlBounds_destroy> destroy(bounds);
        candidates = BrelanLtlBounds_compute_bound(bounds, bound_kind);
      })) {
    base->initialized = false;
    delete base->refusal;
    base->refusal = new std::string("Found non-constant division while extracting bounds.\n");
    return;
  }
  Olist_ptr ported = Olist_create();
  for (node_ptr candidate : Olist_range<node_ptr>(candidates)) {
    node_ptr c = E2E_port_node(src, dst, candidate);
    if (verbosity > 1) {
      StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(src), MarvoEnv_get_wff_printer(dst),
                              "Possible value for factor = %N\n", c);
    }
    Olist_append(ported, c);
  }
  Olist_destroy(candidates);
  // The chain was accepted with its time variables added and merged: the
  // discretised model has the one global clock whose divergence K-Zeno counts.
  ZoltEnc_ptr encoder = Zolt_get_zolt_encoding(dst);
  node_ptr clock = brelan_utils_get_time_var(dst, Nil);
  TELD_ASSERT(clock != Nil && SymbTable_is_symbol_var(BaseEnc_get_symb_table(BASE_ENC(encoder)), clock));
  self->checker = BrelanKZeno_create(encoder, clock, ported);
  Olist_destroy(ported);
}

BrelanKZenoWrap_ptr BrelanKZenoWrap_create(BrelanTranslateComp_ptr translation, int model_kind, int bound_kind,
                                           bool counterexample, bool klive_use_bmc, int max_frames, int klive_max_k,
                                           int verbosity, int engine) {
  auto* self = new BrelanKZenoWrap_TAG();
  brelan_kzeno_wrap_init(self, BRELAN_TRANSLATE_BASE(translation), translation, model_kind, bound_kind, counterexample,
                         klive_use_bmc, max_frames, klive_max_k, verbosity, engine);
  return self;
}

int BrelanKZenoWrap_write_vmt(BrelanKZenoWrap_ptr self, Prop_ptr prop, OStream_ptr stream) {
  BrelanMcWrapper_ptr base = BRELAN_MC_WRAPPER(self);
  if (!base->initialized) {
    StreamMgr_print_error(
        MarvoEnv_get_stream_mgr(src_env_of(base)), "%s",
        base->refusal != nullptr ? base->refusal->c_str() : "The model-checking wrapper is not initialized.\n");
    return 1;
  }
  Prop_ptr translated = BrelanTranslateBase_trans_prop(base->translation, prop);
  if (translated == nullptr) return 1;
  Prop_set_scalar_sexp_fsm(translated, SEXP_FSM(BrelanTranslateBase_get_dst_model(base->translation)));
  return BrelanKZeno_write_vmt(self->checker, translated, stream);
}

void BrelanKZenoWrap_destroy(BrelanKZenoWrap_ptr self) { BrelanMcWrapper_destroy(BRELAN_MC_WRAPPER(self)); }

// ---- SMT BMC wrapper ---------------------------------------------------------------------------

void brelan_ltl_bmc_wrap_init(BrelanLtlBmcWrap_ptr self, BrelanTranslateBase_ptr wrapped, BrelanTranslateComp_ptr chain,
                              int model_kind, int bound, int algorithm) {
  BrelanMcWrapper_ptr base = BRELAN_MC_WRAPPER(self);
  brelan_mc_wrap_mono_init(reinterpret_cast<BrelanMcWrapMono_ptr>(self), wrapped, model_kind);
  OBJECT(self)->finalize = ltl_bmc_finalize;
  base->call_mc_dst = ltl_bmc_call_mc_dst;
  self->product = nullptr;
  self->bound = bound;
  self->algorithm = algorithm;
  const std::vector<BrelanTranslateBase_ptr> steps = steps_of(chain);
  self->hyb2disc = steps.empty() ? nullptr : BRELAN_HYB2DISC(steps[0]);
  if (!base->initialized) return;
  BrelanHyb2DiscOpt_ptr opt =
      steps.empty() ? nullptr : BRELAN_HYB2DISC_OPT(BrelanTranslateBase_get_opt(BRELAN_TRANSLATE_BASE(self->hyb2disc)));
  if (model_kind != BRELAN_MC_MODEL_CONTINUOUS || opt == nullptr) {
    brelan_mc_wrapper_refuse(base, "This algorithm only works if the input model is continuous.\n");
  } else if (BrelanHyb2DiscOpt_get_untime_mode(opt) != 1) {
    brelan_mc_wrapper_refuse(base, "This algorithm only works with global-time semantic!\n");
  } else if (BrelanHyb2DiscOpt_is_add_time_var(opt)) {
    brelan_mc_wrapper_refuse(base, "This algorithm only works without the additional time variable!\n");
  } else if (BrelanHyb2DiscOpt_is_use_rel_abs(opt)) {
    brelan_mc_wrapper_refuse(base, "This algorithm does not work with relational abstraction!\n");
  }
  if (!base->initialized) return;
  MarvoEnv_ptr src = BrelanTranslateBase_get_src_env(BRELAN_TRANSLATE_BASE(self->hyb2disc));
  MarvoEnv_ptr dst = dst_env_of(base);
  BrelanNetwork_ptr net = BRELAN_NETWORK(BrelanHyb2Disc_get_src_net(self->hyb2disc));
  BrelanNetworkIter first = BrelanNetworkIter_get_first(net, BRELAN_NETWORK_ITER_NAMED);
  if (BrelanNetworkIter_is_end(first)) {
    brelan_mc_wrapper_refuse(base, "This algorithm only works if the input model is continuous.\n");
    return;
  }
  node_ptr process = BrelanNetworkProcess_get_name(BrelanNetworkIter_get_proc(first));
  BrelanTranslateMap_ptr map = BrelanTranslateBase_get_map(BRELAN_TRANSLATE_BASE(chain));
  node_ptr delta = BrelanTranslateMap_trans_expr(map, src, dst, brelan_utils_get_delta_var(src, process));
  node_ptr event = BrelanTranslateMap_trans_expr(map, src, dst, brelan_utils_get_event_var(src, process));
  node_ptr timed = BrelanTranslateMap_trans_expr(map, src, dst, brelan_utils_get_time_event_value(src));
  SexpFsm_ptr fsm = SEXP_FSM(BrelanTranslateBase_get_dst_model(wrapped));
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  node_ptr zero = ExprMgr_number(em, 0);
  // Time progresses: infinitely often a timed step of positive length,
  // and no time passes in a discrete step.
  FlatHierarchy_ptr progress = FlatHierarchy_create(st);
  FlatHierarchy_set_justice(progress,
                            NodeMgr_find_node(MarvoEnv_get_node_mgr(dst), CONS, ExprMgr_gt(em, delta, zero), Nil));
  FlatHierarchy_set_trans(progress, ExprMgr_implies(em, ExprMgr_not(em, ExprMgr_equal(em, event, timed, st)),
                                                    ExprMgr_equal(em, delta, zero, st)));
  SexpFsm_ptr constraint = SexpFsm_create(progress, SexpFsm_get_vars(fsm));
  FlatHierarchy_destroy(progress);
  // The destination's own machine stays as it is: the product is a copy.
  self->product = SexpFsm_copy(fsm);
  SexpFsm_apply_synchronous_product(self->product, constraint);
  SexpFsm_destroy(constraint);
}

BrelanLtlBmcWrap_ptr BrelanLtlBmcWrap_create(BrelanTranslateComp_ptr translation, int model_kind, int bound,
                                             int algorithm) {
  auto* self = new BrelanLtlBmcWrap_TAG();
  brelan_ltl_bmc_wrap_init(self, BRELAN_TRANSLATE_BASE(translation), translation, model_kind, bound, algorithm);
  return self;
}

void BrelanLtlBmcWrap_destroy(BrelanLtlBmcWrap_ptr self) { BrelanMcWrapper_destroy(BRELAN_MC_WRAPPER(self)); }

// ---- BDD wrapper -------------------------------------------------------------------------------

void brelan_ltl_bdd_wrap_init(BrelanLtlBddWrap_ptr self, BrelanTranslateBase_ptr translation, int model_kind) {
  brelan_mc_wrap_mono_init(reinterpret_cast<BrelanMcWrapMono_ptr>(self), translation, model_kind);
  BRELAN_MC_WRAPPER(self)->call_mc_dst = ltl_bdd_call_mc_dst;
}

BrelanLtlBddWrap_ptr BrelanLtlBddWrap_create(BrelanTranslateBase_ptr translation, int model_kind) {
  auto* self = new BrelanLtlBddWrap_TAG();
  brelan_ltl_bdd_wrap_init(self, translation, model_kind);
  return self;
}

void BrelanLtlBddWrap_destroy(BrelanLtlBddWrap_ptr self) { BrelanMcWrapper_destroy(BRELAN_MC_WRAPPER(self)); }
