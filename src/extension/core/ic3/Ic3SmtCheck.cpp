// The IC3 drivers over the SMT IC3 engine: the IC3 problem of a property
// built over a private encoder and loaded into an engine handle, the
// engine's options, the proof and its answer as a status and a trace; the
// LTL road through the tableau of the negated formula and its live signal;
// the list drivers, the VMT dumps, the theory checks and the verdict
// printer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/ltl/ltlSafety.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter_private.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "extension/core/ic3/Ic3SmtInt.h"
#include "extension/core/zoltrix/TavoxTheory.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/bmc/zoltStepTotal.h"
#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"
#include "kit/Assert.h"
#include "kit/CpuTime.h"
#include "kit/Owned.h"

namespace {

const char* const kArtifactsClass = "Artifacts Class";
const char* const kEngineKey = "ic3_smt_engine";
// While a prove runs: where the search-bound callback leaves a failure.
const char* const kBoundFailureKey = "ic3_smt_bound_failure";
// While a prove runs: set once the notice on lassos has been printed.
const char* const kLassoNoticeKey = "ic3_smt_lasso_notice";
// The environment a check runs on for another one (a translation of its
// model): an undecided answer there is one of the other's check too, and
// its work counts in the other's effort.
const char* const kUndecidedParentKey = "ic3smtundecidedparent";

const Ic3SmtEngine kLibraryEngine = {
    zolt_create_ic3,
    zolt_destroy_ic3,
    zolt_ic3_add_state_var,
    zolt_ic3_set_init,
    zolt_ic3_set_trans,
    zolt_ic3_add_property,
    zolt_ic3_set_search_bound_callback,
    zolt_ic3_set_verbosity,
    zolt_ic3_setopt,
    zolt_ic3_init,
    zolt_ic3_prove,
    zolt_ic3_last_error_message,
    zolt_ic3_witness,
    zolt_ic3_witness_loopback,
    zolt_ic3_witness_diverging_vars,
    zolt_ic3_stats,
    zolt_ic3_to_vmtlib_file,
};

BoolEnc_ptr enc_bool_enc(ZoltEnc_ptr enc) { return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)); }

// An engine handle destroyed with the engine that made it, on every way
// out.
class Handle {
 public:
  Handle(const Ic3SmtEngine* engine, zolt_ic3 h) : engine_(engine), h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  zolt_ic3 get() const { return h_; }
  zolt_ic3 release() {
    zolt_ic3 h = h_;
    h_ = zolt_ic3{nullptr};
    return h;
  }
  void reset() {
    if (h_ != nullptr) engine_->destroy(h_);
    h_ = zolt_ic3{nullptr};
  }
  void adopt(zolt_ic3 h) {
    reset();
    h_ = h;
  }

 private:
  const Ic3SmtEngine* engine_;
  zolt_ic3 h_;
};

// Whether the layer of that name is one of the engines' bookkeeping.
void add_to_artifacts(SymbTable_ptr st, const char* layer) {
  if (!SymbTable_layer_class_exists(st, kArtifactsClass)) SymbTable_create_layer_class(st, kArtifactsClass);
  SymbTable_layer_add_to_class(st, layer, kArtifactsClass);
}

void commit_once(BaseEnc_ptr enc, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!BaseEnc_layer_occurs(enc, name.c_str())) BaseEnc_commit_layer(enc, name.c_str());
  }
}

// ---- The search-bound callback and the prove ----------------------------------------------

// A bound passed without an answer; for a live property, one without a
// lasso, and then the user learns once why the check may go on for ever:
// a run that never returns to a state it passed (a counter that only
// grows) is no lasso, so no bound refutes through it, and k-liveness
// proves nothing while such runs exist.
int search_bound_reached(int bound, MarvoEnv_ptr env, bool live) {
  // A fatal report must not unwind through the engine: it waits until
  // the prove has returned, and meanwhile stops the prove.
  auto* failure = MarvoEnv_has_value(env, kBoundFailureKey)
                      ? static_cast<std::exception_ptr*>(MarvoEnv_get_value(env, kBoundFailureKey))
                      : nullptr;
  try {
    if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 1)) {
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "-- no proof or counterexample found with bound %d\n",
                             bound);
      StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
    }
    if (live && opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0) && !MarvoEnv_has_value(env, kLassoNoticeKey)) {
      MarvoEnv_set_value(env, kLassoNoticeKey, env);
      // On the error stream, which the checks leave the user during a run.
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "-- no lasso-shaped run found so far: the check looks for runs that return to a state "
                            "they passed, and may not end on specifications whose runs all diverge (Ctrl-C ends "
                            "it)\n");
      StreamMgr_flush_streams(MarvoEnv_get_stream_mgr(env));
    }
  } catch (...) {
    if (failure != nullptr && *failure == nullptr) *failure = std::current_exception();
  }
  return 0;
}

int zoltic3_search_bound_cb(int bound, void* data) {
  return search_bound_reached(bound, static_cast<MarvoEnv_ptr>(data), false);
}
int zoltic3_live_search_bound_cb(int bound, void* data) {
  return search_bound_reached(bound, static_cast<MarvoEnv_ptr>(data), true);
}

// The count of a check's work, kept in the environment of the check.
struct Ic3Effort {
  long long spent = 0;     // polls of the termination test since the start
  long long limit = 0;     // the polls after which a prove stops; 0 for none
  double started = 0;      // the processor time at the start, in seconds
  bool exhausted = false;  // a prove was stopped at the limit
};
const char* const kEffortKey = "ic3_smt_effort";

// The limit of processor time on the proves of a chain of environments
// (one and those it inherits for), kept in the first of the chain.
struct Ic3Deadline {
  double at = 0;        // the processor time at which a prove stops, in seconds
  long long stops = 0;  // the proves it stopped
};
const char* const kDeadlineKey = "ic3_smt_deadline";

// Polls between two readings of the processor time: a reading costs far
// more than a poll, and a poll far less than this many of them take.
constexpr long long kPollsPerClockReading = 64;

// The count of env or of the environment it inherits for, or null.
Ic3Effort* find_effort(MarvoEnv_ptr env) {
  for (MarvoEnv_ptr e = env; e != nullptr; e = static_cast<MarvoEnv_ptr>(MarvoEnv_get_value(e, kUndecidedParentKey))) {
    if (MarvoEnv_has_value(e, kEffortKey)) return static_cast<Ic3Effort*>(MarvoEnv_get_value(e, kEffortKey));
  }
  return nullptr;
}

// The first environment of the chain env inherits for.
MarvoEnv_ptr chain_root(MarvoEnv_ptr env) {
  MarvoEnv_ptr root = env;
  while (MarvoEnv_has_value(root, kUndecidedParentKey)) {
    root = static_cast<MarvoEnv_ptr>(MarvoEnv_get_value(root, kUndecidedParentKey));
  }
  return root;
}

// The deadline of the chain of env, or null.
Ic3Deadline* find_deadline(MarvoEnv_ptr env) {
  MarvoEnv_ptr root = chain_root(env);
  return MarvoEnv_has_value(root, kDeadlineKey) ? static_cast<Ic3Deadline*>(MarvoEnv_get_value(root, kDeadlineKey))
                                                : nullptr;
}

struct StopTestData {
  std::exception_ptr* failure;
  Ic3Effort* effort;      // null when no count was started
  Ic3Deadline* deadline;  // null when none is set
  long long polls = 0;    // the polls of this prove, which pace the readings of the clock
  bool stopped = false;   // a limit stopped this prove (counted once)
};

int ic3_stop_test(void* data) {
  auto* stop = static_cast<StopTestData*>(data);
  if (ErrorMgr_interrupt_pending() || *stop->failure != nullptr || stop->stopped) return 1;
  ++stop->polls;
  Ic3Effort* effort = stop->effort;
  if (effort != nullptr) {
    ++effort->spent;
    if (effort->limit > 0 && effort->spent > effort->limit) {
      effort->exhausted = true;
      stop->stopped = true;
      return 1;
    }
  }
  Ic3Deadline* deadline = stop->deadline;
  if (deadline != nullptr && stop->polls % kPollsPerClockReading == 0 && teld::cpu_seconds() > deadline->at) {
    ++deadline->stops;
    stop->stopped = true;
    return 1;
  }
  return 0;
}

// The prove of the property, stopped by an interrupt or a failure of the
// search-bound callback, which are raised once the engine is out of it, or
// by a limit of the effort or the deadline.
int ic3_prove(MarvoEnv_ptr env, const Ic3SmtEngine* engine, ZoltEnc_ptr enc, zolt_ic3 h, int idx) {
  std::exception_ptr failure;
  struct Scope {
    MarvoEnv_ptr env;
    zolt_env e;
    ~Scope() {
      zolt_set_termination_test(e, nullptr, nullptr);
      MarvoEnv_remove_value(env, kBoundFailureKey);
      if (MarvoEnv_has_value(env, kLassoNoticeKey)) MarvoEnv_remove_value(env, kLassoNoticeKey);
    }
  } scope{env, ZoltEnc_get_environment(enc)};
  MarvoEnv_set_value(env, kBoundFailureKey, &failure);
  StopTestData stop{&failure, find_effort(env), find_deadline(env)};
  zolt_set_termination_test(scope.e, ic3_stop_test, &stop);
  const int answer = engine->prove(h, idx);
  if (failure != nullptr) std::rethrow_exception(failure);
  ErrorMgr_poll_interrupt();
  // A prove stopped at a limit of its work ends without an answer, as one
  // that reached its bound does, and no failure.
  if (stop.stopped && answer == ZOLT_IC3_ERROR) return ZOLT_IC3_UNKNOWN;
  return answer;
}

// ---- The IC3 problem ----------------------------------------------------------------------

// Variables of infinite precision and arrays have no domain to mask.
bool masked(BoolEnc_ptr bool_enc, SymbTable_ptr st, node_ptr var) {
  if (!BoolEnc_is_var_scalar(bool_enc, var)) return false;
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  return !SymbType_is_infinite_precision(type) && !SymbType_is_intarray(type) && !SymbType_is_wordarray(type);
}

// Init, trans and the property of the problem of fsm, untimed or at
// steps 0 and 1.
void ic3_smt_get_prop_fsm(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr property, node_ptr* init, node_ptr* trans,
                          node_ptr* prop_at_0) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BoolEnc_ptr bool_enc = enc_bool_enc(enc);
  *init = ZoltBmc_Model_GetInit0(enc, fsm);
  node_ptr t = ExprMgr_and(em, ZoltBmc_Model_GetInvarAtTime(enc, fsm, 0), ZoltBmc_Model_GetInvarAtTime(enc, fsm, 1));
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR); !SymbTable_iter_is_end(st, &it);
       SymbTable_iter_next(st, &it)) {
    node_ptr var = SymbTable_iter_get_symbol(st, &it);
    if (masked(bool_enc, st, var)) t = ExprMgr_and(em, t, BoolEnc_get_var_mask(bool_enc, var));
  }
  // A frozen variable keeps its value; the bits of a word the encoder
  // takes whole keep theirs with it.
  const bool native_words = ZoltEnc_get_native_word_support(enc);
  for (SymbTable_gen_iter(st, &it, STT_FROZEN_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    node_ptr var = SymbTable_iter_get_symbol(st, &it);
    if (native_words && BoolEnc_is_var_bit(bool_enc, var) &&
        SymbType_is_word(SymbTable_get_var_type(st, BoolEnc_get_scalar_var_from_bit(bool_enc, var)))) {
      continue;
    }
    node_ptr stable = ExprMgr_equal(em, var, NodeMgr_find_node(nodes, NEXT, var, Nil), st);
    t = ExprMgr_and(em, t, ZoltBmc_untimed_expr_to_time(em, stable, 0));
  }
  *trans = ExprMgr_and(em, t, ZoltBmc_Model_GetTransAtTime(enc, fsm, 0));
  *prop_at_0 = ZoltBmc_untimed_expr_to_time(em, property, 0);
}

// The property's formula flattened over the encoder's table.
node_ptr flat_core(ZoltEnc_ptr enc, Prop_ptr prop) {
  return Compile_FlattenSexp(BaseEnc_get_symb_table(BASE_ENC(enc)), Prop_get_expr_core(prop), Nil);
}

// ---- Options and verdicts -----------------------------------------------------------------

void set_numeric(const Ic3SmtEngine* engine, zolt_ic3 h, const char* key, int value, MarvoEnv_ptr env, bool report) {
  char text[256];
  std::snprintf(text, sizeof text, "%d", value);
  if (engine->setopt(h, key, text) != 0 && report) {
    const char* msg = engine->last_error_message(h);
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "%s\n", msg != nullptr ? msg : "");
  }
}
void set_flag(const Ic3SmtEngine* engine, zolt_ic3 h, const char* key, bool value) {
  engine->setopt(h, key, value ? "true" : "false");
}

void set_options(MarvoEnv_ptr env, const Ic3SmtEngine* engine, zolt_ic3 h, const Ic3ZoltIc3Opts* o, bool ltl) {
  if (o->verbosity > 0) engine->set_verbosity(h, o->verbosity - 1);
  set_numeric(engine, h, "ic3core.max_frames", o->max_frames, env, false);
  if (ltl) {
    set_numeric(engine, h, "live.klive_max_k", o->klive_max_k, env, false);
    set_numeric(engine, h, "bmc.max_k", o->bmc_max_k, env, true);
    engine->setopt(h, "live.mode", o->l2s ? "1" : "2");
    set_flag(engine, h, "live.klive_use_bmc", o->klive_use_bmc);
  }
  set_flag(engine, h, "varnic.abstract_bool_vars", o->abstract_bool_vars);
  set_flag(engine, h, "varnic.add_initial_reset", o->add_initial_reset);
  set_flag(engine, h, "varnic.make_simple_property", o->make_simple_property);
  if (ltl) engine->setopt(h, "ic3smt.preimage_use_vts", "false");
}

void print_stats(MarvoEnv_ptr env, const Ic3SmtEngine* engine, zolt_ic3 h) {
  char** stats = engine->stats(h);
  if (stats == nullptr) return;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_output(streams, "IC3 statistics:\n");
  bool printing = true;
  for (std::size_t i = 0; stats[i] != nullptr; i += 2) {
    char* value = stats[i + 1];
    if (printing && value != nullptr) {
      StreamMgr_print_output(streams, "%s = %s\n", stats[i], value);
    } else {
      printing = false;
    }
    zolt_free(stats[i]);
    if (value == nullptr) break;
    zolt_free(value);
  }
  zolt_free(stats);
  StreamMgr_flush_streams(streams);
}

// The witness of a violated property as a registered trace stored in the
// property; without one, the engine's reason.
void store_trace(MarvoEnv_ptr env, const Ic3SmtEngine* engine, zolt_ic3 h, ZoltEnc_ptr enc, Prop_ptr prop, bool ltl,
                 Handle* own_handle, teld::Owned<ZoltEnc_destroy>* own_enc) {
  zolt_term* witness = engine->witness(h);
  if (witness == nullptr) {
    const char* msg = engine->last_error_message(h);
    if (msg != nullptr && std::strcmp(msg, "error computing counterexample trace") == 0) {
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "-- counterexample trace not available\n");
      return;
    }
    if (own_handle != nullptr) own_handle->reset();
    if (own_enc != nullptr) own_enc->reset();
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env),
                            "ic3_smt: Property is unsafe.\nic3_smt: There was a failure in computing counterexample");
  }
  struct Free {
    zolt_term* w;
    ~Free() { zolt_free(w); }
  } free_witness{witness};
  const int loopback = ltl ? engine->witness_loopback(h) : -1;
  Trace_ptr trace = ic3_smt_create_trace(witness, enc, loopback, MarvoEnv_get_expr_mgr(env));
  if (loopback < 0) Trace_freeze_on_first_loopback(trace);
  Prop_set_trace(prop, TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace) + 1);
}

const char* const kUndecidedFlag = "ic3smtundecided";

// Why the last undecided answer was given (a static text), when a caller
// said so; absent for a refinement that found nothing.
const char* const kUndecidedReasonKey = "ic3smtundecidedreason";

void mark_undecided(MarvoEnv_ptr env, const char* reason = nullptr) {
  for (MarvoEnv_ptr e = env; e != nullptr; e = static_cast<MarvoEnv_ptr>(MarvoEnv_get_value(e, kUndecidedParentKey))) {
    MarvoEnv_set_flag(e, kUndecidedFlag, true);
    if (reason != nullptr) MarvoEnv_set_or_replace_value(e, kUndecidedReasonKey, const_cast<char*>(reason));
  }
}

// The verdict table: the status of prop and the driver's result.
int apply_answer(MarvoEnv_ptr env, const Ic3SmtEngine* engine, zolt_ic3 h, ZoltEnc_ptr enc, Prop_ptr prop,
                 const Ic3ZoltIc3Opts* o, int answer, bool ltl, Handle* own_handle,
                 teld::Owned<ZoltEnc_destroy>* own_enc) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  switch (answer) {
    case ZOLT_IC3_HOLDS:
      Prop_set_status(prop, Prop_True);
      return 0;
    case ZOLT_IC3_VIOLATED:
      Prop_set_status(prop, Prop_False);
      if (o->cex) store_trace(env, engine, h, enc, prop, ltl, own_handle, own_enc);
      return 0;
    case ZOLT_IC3_ERROR: {
      const char* msg = engine->last_error_message(h);
      StreamMgr_print_output(streams, "The algorithm replied issuing a generic error\n");
      StreamMgr_print_output(streams, "The algorithm message is: \"%s\"\n", msg != nullptr ? msg : "");
      return 1;
    }
    case ZOLT_IC3_INVALID_PROPERTY:
      StreamMgr_print_output(streams, "Invalid property index\n");
      return 1;
    case ZOLT_IC3_NOT_INITIALISED:
      StreamMgr_print_output(streams, "Invalid ic3 state (solver not initialized)\n");
      return 1;
    case ZOLT_IC3_UNKNOWN:
      Prop_set_status(prop, Prop_Unchecked);
      StreamMgr_print_output(streams, "Maximum bound reached\n");
      return 0;
    case ZOLT_IC3_REFINEMENT_FAILED:
      Prop_set_status(prop, Prop_Unchecked);
      mark_undecided(env);
      StreamMgr_print_output(streams, "Failure in abstraction refinement\n");
      return 0;
    default:
      // An answer no engine gives: nothing is known of the property.
      Prop_set_status(prop, Prop_Unchecked);
      StreamMgr_print_output(streams, "The algorithm replied %d: the verdict is unknown\n", answer);
      return 0;
  }
}

// ---- The LTL road -------------------------------------------------------------------------

// The live property of the tableau hierarchy over fsm: the negation of the
// tableau's justice, on the product of the model and the tableau.
// The product of the hierarchy's machine (over the model's variables too)
// and fsm, as the machine of the property formula of the kind.
Prop_ptr product_prop(MarvoEnv_ptr env, SexpFsm_ptr fsm, FlatHierarchy_ptr hierarchy, node_ptr formula, PropType kind) {
  // The hierarchy's constraints speak of the model's variables too: its
  // machine is made over both, or the per-variable split would drop them.
  Set_t model_vars = SexpFsm_get_vars(fsm);
  for (Set_Iterator_t it = Set_GetFirstIter(model_vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(hierarchy, static_cast<node_ptr>(Set_GetMember(model_vars, it)));
  }
  teld::Owned<SexpFsm_destroy> product(SexpFsm_create(hierarchy, FlatHierarchy_get_vars(hierarchy)));
  SexpFsm_apply_synchronous_product(product.get(), fsm);
  Prop_ptr prop = Prop_create_partial(env, formula, kind);
  Prop_set_scalar_sexp_fsm(prop, product.get());
  return prop;
}

Prop_ptr livesignal2prop(ZoltEnc_ptr enc, SexpFsm_ptr fsm, FlatHierarchy_ptr hierarchy) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr justice = FlatHierarchy_get_justice(hierarchy);
  node_ptr signal = ExprMgr_not(em, justice != Nil ? car(justice) : ExprMgr_true(em));
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0) &&
      StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)) != nullptr) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "The live signal is:\n%N\n",
                           signal);
  }
  return product_prop(env, fsm, hierarchy, signal, Prop_Invar);
}

void ic3_smt_remove_ltl_layer(ZoltEnc_ptr enc, SymbTable_ptr st, SymbLayer_ptr layer) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  const std::string name = SymbLayer_get_name(layer);
  const bool verbose = opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 4);
  if (verbose) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "[ic3_smt_remove_ltl_layer] removing %s from 3 layers.\n",
                          name.c_str());
  }
  for (BaseEnc_ptr e : {BASE_ENC(enc), BASE_ENC(ZoltEnc_get_bdd_enc(enc)), BASE_ENC(enc_bool_enc(enc))}) {
    if (e != nullptr && BaseEnc_layer_occurs(e, name.c_str())) BaseEnc_remove_layer(e, name.c_str());
  }
  if (verbose) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "[ic3_smt_remove_ltl_layer] removed %s from 3 layers.\n",
                          name.c_str());
  }
  SymbTable_remove_layer(st, layer);
}

// A tableau layer removed on every way out unless handed on.
struct LayerHolder {
  ZoltEnc_ptr enc = nullptr;
  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  ~LayerHolder() {
    if (layer != nullptr) ic3_smt_remove_ltl_layer(enc, st, layer);
  }
  SymbLayer_ptr release() {
    SymbLayer_ptr l = layer;
    layer = nullptr;
    return l;
  }
};

// A search over the model with a monitor of its own: the encoder, the
// monitor's layer committed to it, the product's hierarchy, the property
// searched and the engine's handle. Members go in the reverse order: the
// handle, the problem, the layer, then the encoder.
struct MonitorProblem {
  teld::Owned<ZoltEnc_destroy> enc;
  LayerHolder layer;
  teld::Owned<FlatHierarchy_destroy> h;
  teld::Owned<Prop_destroy> target;
  Handle held;
  MonitorProblem(MarvoEnv_ptr env, const Ic3SmtEngine* engine, SymbTable_ptr st)
      : enc(Ic3_smt_create_mencoder_extended(env, nullptr)),
        layer{enc.get(), st, SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_BOTTOM)},
        h(FlatHierarchy_create(st)),
        target(nullptr),
        held(engine, zolt_ic3{nullptr}) {
    add_to_artifacts(st, SymbLayer_get_name(layer.layer));
  }
};

SexpFsm_ptr ground_fsm(MarvoEnv_ptr env, Prop_ptr prop) {
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  if (fsm == nullptr) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "the property to check has no scalar FSM");
  return fsm;
}

}  // namespace

Prop_ptr ic3_smt_livesignal2prop(ZoltEnc_ptr enc, SexpFsm_ptr fsm, FlatHierarchy_ptr hierarchy) {
  return livesignal2prop(enc, fsm, hierarchy);
}

void ic3_smt_remove_tableau_layer(ZoltEnc_ptr enc, SymbTable_ptr st, SymbLayer_ptr layer) {
  ic3_smt_remove_ltl_layer(enc, st, layer);
}

// ---- Options ------------------------------------------------------------------------------

void Ic3_zoltic3_opts_init_invar(Ic3ZoltIc3Opts* self, MarvoEnv_ptr env) {
  *self = Ic3ZoltIc3Opts{};
  self->cex = opt_counter_examples(MarvoEnv_get_opts_handler(env));
  self->verbosity = 0;
  self->max_frames = 0;
  self->klive_max_k = 0;
  self->bmc_max_k = 0;
  self->use_bmc = false;
  self->mode = 1;
  self->live = false;
  self->klive_use_bmc = false;
  self->portfolio = false;
  self->abstract_bool_vars = false;
  self->add_initial_reset = false;
  self->make_simple_property = true;
  self->l2s = false;
  self->finite_prefixes = false;
}

void Ic3_zoltic3_opts_init_ltl(Ic3ZoltIc3Opts* self, MarvoEnv_ptr env) {
  Ic3_zoltic3_opts_init_invar(self, env);
  self->live = true;
  self->klive_use_bmc = true;
}

void Ic3_smt_set_engine(MarvoEnv_ptr env, const Ic3SmtEngine* engine) {
  if (MarvoEnv_has_value(env, kEngineKey)) MarvoEnv_remove_value(env, kEngineKey);
  if (engine != nullptr) MarvoEnv_set_value(env, kEngineKey, const_cast<Ic3SmtEngine*>(engine));
}

const Ic3SmtEngine* Ic3_smt_get_engine(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, kEngineKey) ? static_cast<const Ic3SmtEngine*>(MarvoEnv_get_value(env, kEngineKey))
                                             : &kLibraryEngine;
}

// ---- Theory checks and the encoder --------------------------------------------------------

bool Ic3_smt_check_theory_language(MarvoEnv_ptr, SymbTable_ptr table, bool force) {
  if (force) return true;
  if (SymbTable_contains_functions(table)) return false;
  SymbTableIter iter;
  for (SymbTable_gen_iter(table, &iter, STT_VAR); !SymbTable_iter_is_end(table, &iter);
       SymbTable_iter_next(table, &iter)) {
    SymbType_ptr type = SymbTable_get_var_type(table, SymbTable_iter_get_symbol(table, &iter));
    if (SymbType_is_integer(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type)) return false;
  }
  return true;
}

bool Ic3_smt_check_theory_fsm_constraints(MarvoEnv_ptr env, SexpFsm_ptr fsm, const Ic3ZoltIc3Opts* opts, bool report) {
  if (opts->mode != 0) return true;
  const int mask = TAVOX_THEORY_BOOLEAN | TAVOX_THEORY_LRA;
  return (report ? Tavox_compile_check_theory_fsm_constraints_report(env, fsm, mask)
                 : Tavox_compile_check_theory_fsm_constraints(env, fsm, mask)) == 0;
}

ZoltEnc_ptr Ic3_smt_create_mencoder_extended(MarvoEnv_ptr env, BddEnc_ptr bdd_enc) {
  ZoltEnc_ptr global = Zolt_get_zolt_encoding(env);
  if (global == nullptr) ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "the SMT encoding of the model is not built");
  teld::Owned<ZoltEnc_destroy> enc(ZoltEnc_create(bdd_enc != nullptr ? bdd_enc : ZoltEnc_get_bdd_enc(global), false));
  commit_once(BASE_ENC(enc.get()), *BaseEnc_get_committed_layer_names(BASE_ENC(global)));
  if (bdd_enc != nullptr) commit_once(BASE_ENC(enc.get()), *BaseEnc_get_committed_layer_names(BASE_ENC(bdd_enc)));
  return enc.release();
}

// ---- Loading a handle ---------------------------------------------------------------------

zolt_ic3 ic3_smt_setup_solver(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int kind, int* prop_idx) {
  const Ic3SmtEngine* engine = Ic3_smt_get_engine(env);
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "the property to check has no scalar FSM");
  Handle h(engine, engine->create(ZoltEnc_get_environment(enc)));
  if (h.get() == nullptr) ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "the IC3 engine could not be created");
  node_ptr init = Nil;
  node_ptr trans = Nil;
  node_ptr property = Nil;
  ic3_smt_get_prop_fsm(enc, fsm, flat_core(enc, prop), &init, &trans, &property);
  zolt_term init_t = ZoltEnc_expr_to_term(enc, init);
  zolt_term trans_t = ZoltEnc_expr_to_term(enc, trans);
  zolt_term prop_t = ZoltEnc_expr_to_term(enc, property);
  ZoltEnc_allocates_vars_upto_time(enc, 1);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  SymbTableIter it;
  SymbTable_gen_iter(st, &it, STT_STATE_VAR | STT_FROZEN_VAR);
  teld::Owned<NodeList_destroy> vars(ZoltEnc_get_encodable_vars_st_iter(enc, it));
  ListIter li;
  NODE_LIST_FOREACH(vars.get(), li) {
    auto var = static_cast<node_ptr>(NodeList_get_elem_at(vars.get(), li));
    zolt_term cur = ZoltEnc_term_from_timed_var(enc, var, 0);
    zolt_term next = ZoltEnc_term_from_timed_var(enc, var, 1);
    if (ZOLT_ERROR_TERM(cur) || ZOLT_ERROR_TERM(next)) continue;
    engine->add_state_var(h.get(), cur, next);
  }
  engine->set_init(h.get(), init_t);
  engine->set_trans(h.get(), trans_t);
  *prop_idx = engine->add_property(h.get(), prop_t, kind);
  engine->set_search_bound_callback(h.get(), kind == 2 ? zoltic3_live_search_bound_cb : zoltic3_search_bound_cb, env);
  return h.release();
}

// ---- Invariants ---------------------------------------------------------------------------

int Ic3_smt_check_invar_property_extended(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts,
                                          Ic3SmtSetupCallback setup, void* setup_data, Ic3SmtResultCallback result,
                                          void* result_data) {
  const Ic3SmtEngine* engine = Ic3_smt_get_engine(env);
  SexpFsm_ptr fsm = ground_fsm(env, prop);
  if (!Ic3_smt_check_theory_fsm_constraints(env, fsm, opts, true)) return 1;
  teld::Owned<ZoltEnc_destroy> enc(Ic3_smt_create_mencoder_extended(env, nullptr));
  ZoltPropRewriterGuard rewriter(
      ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, false, enc.get(), nullptr));
  Prop_ptr checked = Prop_Rewriter_rewrite(PROP_REWRITER(rewriter.get()));
  int idx = -1;
  zolt_ic3 handle = ic3_smt_setup_solver(env, enc.get(), checked, 1, &idx);
  Handle held(engine, handle);
  set_options(env, engine, handle, opts, false);
  int rc = 0;
  if (setup == nullptr || setup(&handle, enc.get(), idx, setup_data) != IC3_SMT_SETUP_INITIALISED) {
    engine->init(handle, opts->mode);
  }
  int answer = 0;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                        [&] { answer = ic3_prove(env, engine, enc.get(), handle, idx); })) {
    rc = 1;
  } else {
    if (opts->verbosity > 0) print_stats(env, engine, handle);
    if (result != nullptr) {
      rc = result(&handle, enc.get(), answer, result_data);
    } else {
      rc = apply_answer(env, engine, handle, enc.get(), checked, opts, answer, false, &held, &enc);
    }
  }
  Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter.get()));
  rewriter.reset();
  held.reset();
  enc.reset();
  return rc;
}

int Ic3_smt_check_invar_property(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, Ic3SmtSetupCallback setup,
                                 void* setup_data) {
  return Ic3_smt_check_invar_property_extended(env, prop, opts, setup, setup_data, nullptr, nullptr);
}

// ---- LTL ----------------------------------------------------------------------------------

namespace {

// The formula a counterexample of the property satisfies, over the table
// of fsm: the negated formula, with the model's fairness as premises of
// the property, its inputs and next() read through monitors declared in
// layer (their constraints go to h). *context gets the context the
// formula is read in, Nil for none.
node_ptr counterexample_formula(MarvoEnv_ptr env, Prop_ptr prop, SexpFsm_ptr fsm, SymbLayer_ptr layer,
                                FlatHierarchy_ptr h, node_ptr* context) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr phi = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), Nil);
  *context = Nil;
  if (phi != Nil && node_get_type(phi) == CONTEXT) {
    *context = car(phi);
    phi = cdr(phi);
  }
  // Only fair paths count: each justice constraint j becomes the premise
  // G F j, the first one innermost. A compassion constraint (p, q) is the
  // premise G F p -> G F q in the same way, else paths it excludes would
  // refute the formula.
  auto gf = [&](node_ptr f) {
    return NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, OP_FUTURE, f, Nil), Nil);
  };
  for (node_ptr j = SexpFsm_get_justice(fsm); j != Nil; j = cdr(j)) phi = ExprMgr_implies(em, gf(car(j)), phi);
  for (node_ptr c = SexpFsm_get_compassion(fsm); c != Nil; c = cdr(c)) {
    phi = ExprMgr_implies(em, ExprMgr_implies(em, gf(car(car(c))), gf(cdr(car(c)))), phi);
  }
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0) &&
      StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)) != nullptr) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "The new LTL formula is:\n%N\n",
                           phi);
  }
  if (*context != Nil) phi = NodeMgr_find_node(nodes, CONTEXT, *context, phi);
  teld::Owned<MasterWffRewriter_destroy> wff(MasterWffRewriter_create(env));
  Pair_ptr pair = MasterWffRewriter_rewrite_formula(
      wff.get(), WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT, layer, h, phi, LTLSPEC, true, false);
  phi = static_cast<node_ptr>(Pair_get_first(pair));
  Pair_destroy(pair);
  return ExprMgr_not(em, phi);
}

void commit_layer(ZoltEnc_ptr enc, SymbLayer_ptr layer) {
  const char* name = SymbLayer_get_name(layer);
  BaseEnc_commit_layer(BASE_ENC(enc_bool_enc(enc)), name);
  BaseEnc_commit_layer(BASE_ENC(ZoltEnc_get_bdd_enc(enc)), name);
  BaseEnc_commit_layer(BASE_ENC(enc), name);
}

// The witness of the engine without its last state, as a trace of the
// check's encoder stored in prop: the state after a witnessed prefix only
// shows that the prefix goes on.
void store_prefix_trace(MarvoEnv_ptr env, const Ic3SmtEngine* engine, zolt_ic3 h, ZoltEnc_ptr enc, Prop_ptr prop) {
  zolt_term* witness = engine->witness(h);
  if (witness == nullptr) {
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "-- counterexample trace not available\n");
    return;
  }
  struct Free {
    zolt_term* w;
    ~Free() { zolt_free(w); }
  } free_witness{witness};
  // States end at a null term; the witness ends with a second one.
  std::vector<zolt_term> prefix;
  std::size_t state_start = 0;
  for (std::size_t i = 0;; ++i) {
    prefix.push_back(witness[i]);
    if (!ZOLT_ERROR_TERM(witness[i])) continue;
    if (ZOLT_ERROR_TERM(witness[i + 1])) break;
    state_start = i + 1;
  }
  TELD_ASSERT(state_start > 0);
  prefix.resize(state_start);
  prefix.push_back(zolt_error_term);
  Trace_ptr trace = ic3_smt_create_trace(prefix.data(), enc, -1, MarvoEnv_get_expr_mgr(env));
  Trace_freeze_on_first_loopback(trace);
  Prop_set_trace(prop, TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace) + 1);
}

// The monitor of a finitely witnessed formula, declared in layer and added
// to h: inputs and next() of the formula are read through monitors first.
// Returns what holds once a prefix has witnessed it (flattened over st);
// TRUE, which any state witnesses, needs no monitor.
node_ptr witness_monitor(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, FlatHierarchy_ptr h,
                         node_ptr formula) {
  {
    teld::Owned<MasterWffRewriter_destroy> wff(MasterWffRewriter_create(env));
    Pair_ptr pair =
        MasterWffRewriter_rewrite_formula(wff.get(), WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT, layer,
                                          h, formula, LTLSPEC, true, false);
    formula = static_cast<node_ptr>(Pair_get_first(pair));
    Pair_destroy(pair);
  }
  node_ptr done = ExprMgr_true(MarvoEnv_get_expr_mgr(env));
  Ltl_spec_to_hierarchy_safety(env, formula, Nil, LtlSafety_monitor, layer, h, &done);
  return Compile_FlattenSexp(st, done, Nil);
}

// Whether every step of the machine fsm moves var forward by at least 1
// (solved in a solver of its own over the encoder's terms): then every run
// of it makes var diverge. The product of a model with a monitor restricts
// no step of the model: what a monitor's variables must be next is always
// some value.
bool steps_advance(MarvoEnv_ptr env, ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr var) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr slow =
      ExprMgr_lt(em, NodeMgr_find_node(nodes, NEXT, var, Nil), ExprMgr_plus(em, var, ExprMgr_number(em, 1)));
  node_ptr step = ExprMgr_and(em, ZoltBmc_Model_GetInvarAtTime(enc, fsm, 0), ZoltBmc_Model_GetInvarAtTime(enc, fsm, 1));
  step = ExprMgr_and(em, step, ZoltBmc_Model_GetTransAtTime(enc, fsm, 0));
  step = ExprMgr_and(em, step, ZoltBmc_untimed_expr_to_time(em, slow, 0));
  return ZoltBmc_unsatisfiable_alone(enc, step);
}

// Why a prefix found under step constraints not shown to go on decides
// nothing.
const char* const kPrefixMayEnd =
    "a finite prefix violates it under constraints over a step (G with next()) that were not shown to leave every "
    "state a successor, and the search for runs that return to a state they passed found none, nor a proof, "
    "within its bounds";

// Why a prefix found where not every step was shown to move the diverging
// variable on decides nothing.
const char* const kPrefixMayNotDiverge =
    "a finite prefix violates it, but not every step was shown to move time on, so no run along which time "
    "diverges was shown to go on from that prefix, and the search for such runs that return to a state they "
    "passed found none, nor a proof, within its bounds";

}  // namespace

void Ic3_smt_ltl2livesignal(ZoltEnc_ptr enc, Prop_ptr prop, FlatHierarchy_ptr* hierarchy, SymbLayer_ptr* layer,
                            int* window) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  LayerHolder held{enc, st, SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_BOTTOM)};
  add_to_artifacts(st, SymbLayer_get_name(held.layer));
  teld::Owned<FlatHierarchy_destroy> h(FlatHierarchy_create(st));
  node_ptr context = Nil;
  node_ptr formula = counterexample_formula(env, prop, fsm, held.layer, h.get(), &context);
  node_ptr invar = ExprMgr_true(em);
  node_ptr trans = ExprMgr_true(em);
  if (window != nullptr) *window = 0;
  if (context == Nil) formula = LtlSafety_take_step_constraints(st, formula, &invar, &trans, true, window);
  Ltl_spec_to_hierarchy(env, formula, context, ltl2duz_single_justice, held.layer, h.get());
  FlatHierarchy_set_invar(h.get(), ExprMgr_and(em, FlatHierarchy_get_invar(h.get()), invar));
  FlatHierarchy_set_trans(h.get(), ExprMgr_and(em, FlatHierarchy_get_trans(h.get()), trans));
  commit_layer(enc, held.layer);
  *hierarchy = h.release();
  *layer = held.release();
}

namespace {

// The finite-prefix road of Ic3_smt_check_ltl_safety; *may_end tells that
// the prefix it found runs under step constraints not shown total (the
// property is then left unchecked and undecided).
int ltl_safety_prefix(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, node_ptr diverging, bool* decided,
                      bool* may_end_found) {
  *decided = false;
  *may_end_found = false;
  if (Prop_get_type(prop) != Prop_Ltl) return 0;
  const Ic3SmtEngine* engine = Ic3_smt_get_engine(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SexpFsm_ptr fsm = ground_fsm(env, prop);
  // A violation counts when it goes on along a fair run, which no finite
  // prefix shows: fair models keep to the lasso road.
  if (SexpFsm_get_justice(fsm) != Nil || SexpFsm_get_compassion(fsm) != Nil) return 0;
  if (!Ic3_smt_check_theory_fsm_constraints(env, fsm, opts, true)) return 1;
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr phi = Nil;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                        [&] { phi = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), Nil); })) {
    return 2;
  }
  if (phi == Nil || node_get_type(phi) == CONTEXT) return 0;
  // A property that reads TRUE (an environment obligation that assumes
  // nothing) holds on every run: no machine is built to show it.
  if (diverging == Nil && ExprMgr_is_true(em, phi)) {
    Prop_set_status(prop, Prop_True);
    *decided = true;
    return 0;
  }
  MonitorProblem p(env, engine, st);
  int idx = -1;
  bool reachability = false;
  bool exact = true;
  // Whether the constraints taken may leave a prefix without a run that
  // goes on from it.
  bool may_end = false;
  // Whether a prefix found may have no run along which diverging diverges
  // going on from it.
  bool unconfirmed = false;
  const bool built = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    // Only the step constraints that keep the machine total leave the
    // formula: a prefix of the restricted machine must go on as the
    // model's do.
    node_ptr invar = ExprMgr_true(em);
    node_ptr trans = ExprMgr_true(em);
    node_ptr formula = LtlSafety_take_total_step_constraints(st, ExprMgr_not(em, phi), SexpFsm_get_invar(fsm),
                                                             SexpFsm_get_trans(fsm), &invar, &trans);
    exact = LtlSafety_is_finitely_witnessed(formula);
    if (!exact) {
      // Step constraints whose syntax does not show them total, taken all,
      // may leave a formula that a finite prefix witnesses: a prefix is
      // then searched under them. Its unreachability proves the property;
      // its reachability refutes it where a few next values show the
      // constraints total, and decides nothing otherwise.
      node_ptr all_invar = ExprMgr_true(em);
      node_ptr all_trans = ExprMgr_true(em);
      node_ptr all = LtlSafety_take_step_constraints(st, ExprMgr_not(em, phi), &all_invar, &all_trans);
      if (LtlSafety_is_finitely_witnessed(all)) {
        may_end = !ZoltBmc_step_constraints_go_on(env, p.enc.get(), fsm, all_invar, all_trans);
        formula = all;
        invar = all_invar;
        trans = all_trans;
        exact = true;
      }
    }
    // Where some of it needs an infinite run, the part that a finite
    // prefix witnesses is searched: its reachability refutes the property,
    // its unreachability decides nothing.
    if (!exact) formula = LtlSafety_finitely_witnessed_part(env, formula);
    if (ExprMgr_is_false(em, formula)) return;
    node_ptr done = witness_monitor(env, st, p.layer.layer, p.h.get(), formula);
    // The target is one step past a witnessed prefix: that step shows the
    // prefix is no dead end of the machine.
    node_ptr stepped = SymbTable_get_fresh_symbol_name(st, "LTL_witnessed_");
    SymbLayer_declare_state_var(p.layer.layer, stepped, SymbType_create(env, TAG_BOOLEAN, Nil));
    FlatHierarchy_add_var(p.h.get(), stepped);
    FlatHierarchy_set_init(p.h.get(), ExprMgr_and(em, FlatHierarchy_get_init(p.h.get()), ExprMgr_not(em, stepped)));
    node_ptr step = ExprMgr_iff(em, NodeMgr_find_node(nodes, NEXT, stepped, Nil), done);
    FlatHierarchy_set_invar(p.h.get(), ExprMgr_and(em, FlatHierarchy_get_invar(p.h.get()), invar));
    FlatHierarchy_set_trans(p.h.get(),
                            ExprMgr_and(em, FlatHierarchy_get_trans(p.h.get()), ExprMgr_and(em, trans, step)));
    commit_layer(p.enc.get(), p.layer.layer);
    p.target.reset(product_prop(env, fsm, p.h.get(), ExprMgr_not(em, stepped), Prop_Invar));
    // Where only runs along which a variable diverges count, a prefix
    // counts when every run of the machine goes on so; otherwise one found
    // refutes nothing, but none found still proves the property.
    unconfirmed =
        diverging != Nil && !steps_advance(env, p.enc.get(), Prop_get_scalar_sexp_fsm(p.target.get()), diverging);
    reachability = true;
    p.held.adopt(ic3_smt_setup_solver(env, p.enc.get(), p.target.get(), 1, &idx));
  });
  if (!built) return 2;
  if (!reachability) return 0;
  zolt_ic3 handle = p.held.get();
  // The target lies one step past the witnessed prefix: a bound on the
  // prefix's steps is one frame more.
  Ic3ZoltIc3Opts reach = *opts;
  if (reach.max_frames > 0) ++reach.max_frames;
  set_options(env, engine, handle, &reach, false);
  engine->init(handle, opts->mode);
  int answer = 0;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                        [&] { answer = ic3_prove(env, engine, p.enc.get(), handle, idx); }))
    return 1;
  if (opts->verbosity > 0) print_stats(env, engine, handle);
  // A prefix that no diverging run was shown to follow leaves the verdict
  // to the caller's search of such runs, which says why it could not
  // decide if it cannot either.
  if (unconfirmed) {
    if (answer == ZOLT_IC3_VIOLATED) mark_undecided(env, kPrefixMayNotDiverge);
    if (answer != ZOLT_IC3_HOLDS || !exact) return 0;
  }
  // A part of the counterexamples that no prefix reaches leaves the rest
  // to the lasso road.
  if (!exact && answer != ZOLT_IC3_VIOLATED) return 0;
  *decided = true;
  if (may_end && answer == ZOLT_IC3_VIOLATED) {
    *may_end_found = true;
    return 0;
  }
  // The verdict is the property's; its trace is made here, from the
  // witness of the target.
  Ic3ZoltIc3Opts no_trace = *opts;
  no_trace.cex = false;
  const int rc = apply_answer(env, engine, handle, p.enc.get(), prop, &no_trace, answer, false, nullptr, nullptr);
  if (rc == 0 && opts->cex && Prop_get_status(prop) == Prop_False) {
    store_prefix_trace(env, engine, handle, p.enc.get(), prop);
  }
  return rc;
}

// The deepest single lasso search before IC3's k-liveness grows: the
// unrolling costs the model's size per step, and the model grows with the
// window too.
constexpr int kFirstLassoDepthMax = 512;

// The bounds of the lasso search after a prefix that may end: IC3 frames
// and the k-liveness counter, where the caller's options set none lower.
constexpr int kMayEndFrames = 50;
constexpr int kMayEndLiveness = 10;

}  // namespace

int Ic3_smt_check_ltl_safety(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, node_ptr diverging,
                             bool* decided) {
  bool may_end = false;
  const int rc = ltl_safety_prefix(env, prop, opts, diverging, decided, &may_end);
  if (rc != 0 || !may_end) return rc;
  // A prefix that may have no run going on from it refutes nothing: the
  // lasso search decides, within bounds of its own so that it ends where
  // runs never return to a state (a counter that grows), and what it
  // leaves open is told as undecided. Where only runs along which a
  // variable diverges count, the caller's own search of them decides.
  if (diverging != Nil) {
    *decided = false;
    return 0;
  }
  Ic3ZoltIc3Opts lasso = *opts;
  if (lasso.max_frames <= 0 || lasso.max_frames > kMayEndFrames) lasso.max_frames = kMayEndFrames;
  if (lasso.klive_max_k <= 0 || lasso.klive_max_k > kMayEndLiveness) lasso.klive_max_k = kMayEndLiveness;
  const int lasso_rc = Ic3_smt_check_ltl_property(env, prop, &lasso, nullptr, nullptr);
  if (lasso_rc == 0 && Prop_get_status(prop) == Prop_Unchecked) mark_undecided(env, kPrefixMayEnd);
  return lasso_rc;
}

int Ic3_smt_find_ltl_prefix_to(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, node_ptr goes_on, int bound,
                               bool* found, bool* undecided) {
  *found = false;
  if (undecided != nullptr) *undecided = false;
  if (Prop_get_type(prop) != Prop_Ltl || bound <= 0) return 0;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  if (goes_on == Nil || ExprMgr_is_false(em, goes_on)) return 0;
  const Ic3SmtEngine* engine = Ic3_smt_get_engine(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SexpFsm_ptr fsm = ground_fsm(env, prop);
  if (!Ic3_smt_check_theory_fsm_constraints(env, fsm, opts, true)) return 1;
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr formula = Nil;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
        node_ptr phi = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), Nil);
        if (phi == Nil || node_get_type(phi) == CONTEXT) return;
        // The whole negation must be witnessed by the prefix: a step
        // constraint taken into the machine would bind the run after it
        // too, which goes_on does not speak of.
        node_ptr negation = ExprMgr_not(em, phi);
        if (LtlSafety_is_finitely_witnessed(negation)) formula = negation;
      })) {
    return 2;
  }
  // A negation that no run meets (a check whose obligation is TRUE) has no
  // prefix to search, and needs no encoder of its own.
  if (formula == Nil || ExprMgr_is_false(em, formula)) return 0;
  MonitorProblem p(env, engine, st);
  int idx = -1;
  bool searched = false;
  const bool built = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    node_ptr done = witness_monitor(env, st, p.layer.layer, p.h.get(), formula);
    // Latched one step after the monitor has witnessed the negation: the
    // prefix may go on until it reaches a state that goes on for ever.
    node_ptr witnessed = SymbTable_get_fresh_symbol_name(st, "LTL_witnessed_");
    SymbLayer_declare_state_var(p.layer.layer, witnessed, SymbType_create(env, TAG_BOOLEAN, Nil));
    FlatHierarchy_add_var(p.h.get(), witnessed);
    FlatHierarchy_set_init(p.h.get(), ExprMgr_and(em, FlatHierarchy_get_init(p.h.get()), ExprMgr_not(em, witnessed)));
    // Each term in a statement of its own: the two compilers make a call's
    // arguments in other orders, and the terms' order reaches the solver.
    node_ptr next_witnessed = NodeMgr_find_node(nodes, NEXT, witnessed, Nil);
    node_ptr stays = ExprMgr_or(em, witnessed, done);
    node_ptr latch = ExprMgr_iff(em, next_witnessed, stays);
    FlatHierarchy_set_trans(p.h.get(), ExprMgr_and(em, FlatHierarchy_get_trans(p.h.get()), latch));
    commit_layer(p.enc.get(), p.layer.layer);
    // One step past the witness at least: that step is what confirms the
    // monitor's reading of the state that witnessed it.
    node_ptr reached = ExprMgr_and(em, witnessed, goes_on);
    p.target.reset(product_prop(env, fsm, p.h.get(), ExprMgr_not(em, reached), Prop_Invar));
    searched = true;
    p.held.adopt(ic3_smt_setup_solver(env, p.enc.get(), p.target.get(), 1, &idx));
  });
  if (!built) return 2;
  if (!searched) return 0;
  zolt_ic3 handle = p.held.get();
  set_options(env, engine, handle, opts, false);
  // Bounded model checking: only a prefix found answers, and within the
  // check's bound.
  engine->setopt(handle, "bmc.max_k", std::to_string(bound).c_str());
  engine->init(handle, 4);
  int answer = 0;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                        [&] { answer = ic3_prove(env, engine, p.enc.get(), handle, idx); }))
    return 1;
  if (opts->verbosity > 0) print_stats(env, engine, handle);
  // No prefix up to the bound is an answer; a search the solver could not
  // settle (products of variables) is none.
  if (answer != ZOLT_IC3_VIOLATED) {
    if (undecided != nullptr) *undecided = answer != ZOLT_IC3_UNKNOWN && answer != ZOLT_IC3_HOLDS;
    return 0;
  }
  zolt_term* witness = engine->witness(handle);
  if (witness == nullptr) return 0;
  struct Free {
    zolt_term* w;
    ~Free() { zolt_free(w); }
  } free_witness{witness};
  *found = true;
  Prop_set_status(prop, Prop_False);
  if (opts->cex) {
    // Frozen without a loopback: a finite run, whose last states may
    // repeat (a stutter after the witness) without forming a loop.
    Trace_ptr trace = ic3_smt_create_trace(witness, p.enc.get(), -1, em);
    Trace_freeze(trace);
    Prop_set_trace(prop, TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace) + 1);
  }
  return 0;
}

int Ic3_smt_check_ltl_property_setup(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, BddEnc_ptr bdd_enc,
                                     Ic3SmtSetupCallback setup, void* setup_data, Prop_ptr* live, ZoltEnc_ptr* enc,
                                     zolt_ic3* handle, int* prop_idx, bool reuse, FlatHierarchy_ptr hierarchy,
                                     SymbLayer_ptr* layer) {
  const Ic3SmtEngine* engine = Ic3_smt_get_engine(env);
  SexpFsm_ptr fsm = ground_fsm(env, prop);
  if (!Ic3_smt_check_theory_fsm_constraints(env, fsm, opts, true)) return 1;
  teld::Owned<ZoltEnc_destroy> own_enc(reuse ? nullptr : Ic3_smt_create_mencoder_extended(env, bdd_enc));
  ZoltEnc_ptr e = reuse ? *enc : own_enc.get();
  if (reuse) ZoltEnc_reset_assertions(e);
  LayerHolder held_layer;
  teld::Owned<Prop_destroy> held_live(nullptr);
  Handle held(engine, zolt_ic3{nullptr});
  int idx = -1;
  int window = 0;
  const bool built = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    if (reuse) {
      held_live.reset(livesignal2prop(e, fsm, hierarchy));
    } else {
      FlatHierarchy_ptr h = nullptr;
      SymbLayer_ptr l = nullptr;
      Ic3_smt_ltl2livesignal(e, prop, &h, &l, &window);
      held_layer.enc = e;
      held_layer.st = SexpFsm_get_symb_table(fsm);
      held_layer.layer = l;
      teld::Owned<FlatHierarchy_destroy> own_h(h);
      held_live.reset(livesignal2prop(e, fsm, h));
    }
    held.adopt(ic3_smt_setup_solver(env, e, held_live.get(), 2, &idx));
  });
  if (!built) return 2;
  zolt_ic3 h = held.get();
  set_options(env, engine, h, opts, true);
  // A window read behind at depth D makes every lasso run D steps before
  // it can repeat, and a violation needs a loop of D + 1 around it: its
  // lasso closes near 2 D + 1, which IC3 reaches a frame at a time and
  // one bounded search finds at once.
  if (window > 0 && opts->klive_use_bmc && 2 * window + 2 <= kFirstLassoDepthMax) {
    set_numeric(engine, h, "live.klive_bmc_first_k", 2 * window + 2, env, false);
  }
  if (setup == nullptr || setup(&h, e, idx, setup_data) != IC3_SMT_SETUP_INITIALISED) {
    engine->init(h, opts->use_bmc ? 4 : opts->mode);
  }
  held.release();
  *handle = h;
  *prop_idx = idx;
  *live = held_live.release();
  if (!reuse) *enc = own_enc.release();
  if (layer != nullptr) *layer = held_layer.release();
  return 0;
}

int Ic3_smt_check_ltl_property_do(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, NodeList_ptr diverging,
                                  ZoltEnc_ptr enc, zolt_ic3 handle, int prop_idx) {
  const Ic3SmtEngine* engine = Ic3_smt_get_engine(env);
  int answer = 0;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { answer = ic3_prove(env, engine, enc, handle, prop_idx); }))
    return 1;
  if (opts->verbosity > 0) print_stats(env, engine, handle);
  const int rc = apply_answer(env, engine, handle, enc, prop, opts, answer, true, nullptr, nullptr);
  if (diverging != nullptr && Prop_get_status(prop) == Prop_False && Prop_get_trace(prop) > 0) {
    zolt_term* terms = engine->witness_diverging_vars(handle);
    if (terms != nullptr) {
      struct Free {
        zolt_term* t;
        ~Free() { zolt_free(t); }
      } free_terms{terms};
      for (std::size_t i = 0; !ZOLT_ERROR_TERM(terms[i]); ++i) {
        node_ptr var = Nil;
        int time = -1;
        ZoltEnc_timed_var_from_term(enc, terms[i], &var, &time);
        if (var != Nil && !NodeList_belongs_to(diverging, var)) NodeList_append(diverging, var);
      }
    }
  }
  return rc;
}

void Ic3_smt_check_ltl_property_done(MarvoEnv_ptr env, Prop_ptr prop, Prop_ptr live, bool reuse, SymbLayer_ptr layer,
                                     ZoltEnc_ptr enc, zolt_ic3 handle) {
  const Ic3SmtEngine* engine = Ic3_smt_get_engine(env);
  if (live != nullptr) Prop_destroy(live);
  if (handle != nullptr) engine->destroy(handle);
  if (reuse) return;
  if (layer != nullptr) ic3_smt_remove_ltl_layer(enc, SexpFsm_get_symb_table(Prop_get_scalar_sexp_fsm(prop)), layer);
  if (enc != nullptr) ZoltEnc_destroy(enc);
}

int Ic3_smt_check_ltl_property_diverging_vars(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts,
                                              Ic3SmtSetupCallback setup, void* setup_data, NodeList_ptr diverging) {
  Prop_ptr live = nullptr;
  ZoltEnc_ptr enc = nullptr;
  zolt_ic3 handle{nullptr};
  int idx = -1;
  SymbLayer_ptr layer = nullptr;
  const int set_up = Ic3_smt_check_ltl_property_setup(env, prop, opts, nullptr, setup, setup_data, &live, &enc, &handle,
                                                      &idx, false, nullptr, &layer);
  if (set_up != 0) return set_up;
  // The clean-up runs on every way out of the run, the internal errors of
  // a missing witness included.
  struct Done {
    MarvoEnv_ptr env;
    Prop_ptr prop, live;
    SymbLayer_ptr layer;
    ZoltEnc_ptr enc;
    zolt_ic3 handle;
    ~Done() { Ic3_smt_check_ltl_property_done(env, prop, live, false, layer, enc, handle); }
  } done{env, prop, live, layer, enc, handle};
  return Ic3_smt_check_ltl_property_do(env, prop, opts, diverging, enc, handle, idx);
}

int Ic3_smt_check_ltl_property(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, Ic3SmtSetupCallback setup,
                               void* setup_data) {
  return Ic3_smt_check_ltl_property_diverging_vars(env, prop, opts, setup, setup_data, nullptr);
}

// ---- Lists --------------------------------------------------------------------------------

namespace {

int check_one(MarvoEnv_ptr env, Prop_ptr prop, const Ic3ZoltIc3Opts* opts, bool ltl) {
  if (opts->portfolio) return Ic3_smt_check_property_portfolio(env, prop, opts);
  return ltl ? Ic3_smt_check_ltl_property(env, prop, opts, nullptr, nullptr)
             : Ic3_smt_check_invar_property(env, prop, opts, nullptr, nullptr);
}

int check_list(MarvoEnv_ptr env, Olist_ptr props, const Ic3ZoltIc3Opts* opts, bool ltl) {
  for (Oiter it = Olist_first(props); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto prop = static_cast<Prop_ptr>(Oiter_element(it));
    if (Prop_get_status(prop) != Prop_Unchecked) continue;
    const int rc = check_one(env, prop, opts, ltl);
    if (rc != 0) return rc;
  }
  return 0;
}

void print_skipped(MarvoEnv_ptr env, Prop_ptr prop, const char* why) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "The property \"");
  Prop_print(prop, StreamMgr_get_error_ostream(streams), get_prop_print_method(MarvoEnv_get_opts_handler(env)));
  StreamMgr_print_error(streams, "\" %s. Skipping it.\n", why);
}

}  // namespace

int Ic3_smt_check_invar_properties(MarvoEnv_ptr env, Olist_ptr props, const Ic3ZoltIc3Opts* opts) {
  return check_list(env, props, opts, false);
}

int Ic3_smt_check_ltl_properties(MarvoEnv_ptr env, Olist_ptr props, const Ic3ZoltIc3Opts* opts) {
  return check_list(env, props, opts, true);
}

int Ic3_smt_check_properties_as_invar(MarvoEnv_ptr env, Olist_ptr props, const Ic3ZoltIc3Opts* opts) {
  for (Oiter it = Olist_first(props); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto prop = static_cast<Prop_ptr>(Oiter_element(it));
    if (Prop_get_status(prop) != Prop_Unchecked) continue;
    if (Prop_get_type(prop) == Prop_Invar) {
      const int rc = check_one(env, prop, opts, false);
      if (rc != 0) return rc;
      continue;
    }
    if (Prop_get_type(prop) != Prop_Ltl) {
      print_skipped(env, prop, "is neither LTL nor INVARSPEC");
      continue;
    }
    ground_fsm(env, prop);
    ZoltPropRewriterGuard rewriter(
        ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, true, Zolt_get_zolt_encoding(env), nullptr));
    PROP_REWRITER(rewriter.get())->kind = WFF_REWRITER_LTL_2_INVAR;
    Prop_ptr rewritten = Prop_Rewriter_rewrite(PROP_REWRITER(rewriter.get()));
    int rc = 0;
    if (Prop_get_type(rewritten) == Prop_Invar) {
      rc = check_one(env, rewritten, opts, false);
    } else {
      print_skipped(env, prop, "cannot be converted into INVARSPEC");
    }
    Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter.get()));
    if (rc != 0) return rc;
  }
  return 0;
}

// ---- Dumps --------------------------------------------------------------------------------

int Ic3_smt_dump_model(MarvoEnv_ptr env, Prop_ptr prop, OStream_ptr out, Ic3SmtSetupCallback setup, void* setup_data) {
  const Ic3SmtEngine* engine = Ic3_smt_get_engine(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  teld::Owned<Prop_destroy> made(prop == nullptr ? Prop_create_partial(env, ExprMgr_true(em), Prop_Invar) : nullptr);
  Prop_ptr p = prop != nullptr ? prop : made.get();
  SexpFsm_ptr fsm = ground_fsm(env, p);
  teld::Owned<ZoltEnc_destroy> enc(Ic3_smt_create_mencoder_extended(env, nullptr));
  LayerHolder layer;
  teld::Owned<Prop_destroy> live(nullptr);
  ZoltPropRewriterGuard rewriter(nullptr);
  Prop_ptr dumped = nullptr;
  int kind = 1;
  switch (Prop_get_type(p)) {
    case Prop_Ltl: {
      FlatHierarchy_ptr h = nullptr;
      SymbLayer_ptr l = nullptr;
      Ic3_smt_ltl2livesignal(enc.get(), p, &h, &l);
      layer.enc = enc.get();
      layer.st = SexpFsm_get_symb_table(fsm);
      layer.layer = l;
      teld::Owned<FlatHierarchy_destroy> own_h(h);
      live.reset(livesignal2prop(enc.get(), fsm, h));
      dumped = live.get();
      kind = 2;
      break;
    }
    case Prop_Invar:
      rewriter.reset(ZoltPropRewriter_create(env, p, WFF_REWRITE_METHOD_DELAYED, false, enc.get(), nullptr));
      dumped = Prop_Rewriter_rewrite(PROP_REWRITER(rewriter.get()));
      break;
    default:
      error_unreachable_code();
  }
  int idx = -1;
  Handle h(engine, ic3_smt_setup_solver(env, enc.get(), dumped, kind, &idx));
  if (setup != nullptr) {
    zolt_ic3 handle = h.get();
    setup(&handle, enc.get(), idx, setup_data);
  }
  engine->to_vmtlib_file(h.get(), OStream_get_stream(out));
  if (rewriter != nullptr) Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter.get()));
  return 0;
}

int Ic3_smt_dump_model_deprecated(MarvoEnv_ptr env, Prop_ptr prop, OStream_ptr out) {
  ZoltEnc_ptr global = Zolt_get_zolt_encoding(env);
  if (global == nullptr) ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "the SMT encoding of the model is not built");
  teld::Owned<ZoltEnc_destroy> enc(ZoltEnc_create(ZoltEnc_get_bdd_enc(global), false));
  commit_once(BASE_ENC(enc.get()), *BaseEnc_get_committed_layer_names(BASE_ENC(global)));
  SexpFsm_ptr fsm = ground_fsm(env, prop);
  node_ptr init = Nil;
  node_ptr trans = Nil;
  node_ptr property = Nil;
  ic3_smt_get_prop_fsm(enc.get(), fsm, flat_core(enc.get(), prop), &init, &trans, &property);
  std::vector<node_ptr> exprs{init, trans, property};
  std::vector<std::string> names{"init", "trans", "property"};
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc.get()));
  SymbTableIter it;
  std::size_t n = 0;
  for (SymbTable_gen_iter(st, &it, STT_FROZEN_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    exprs.push_back(SymbTable_iter_get_symbol(st, &it));
    names.push_back("param" + std::to_string(++n));
  }
  std::vector<char*> name_ptrs;
  for (std::string& name : names) name_ptrs.push_back(name.data());
  ZoltEnc_write_smt_formulas(enc.get(), static_cast<int>(exprs.size()), exprs.data(), name_ptrs.data(),
                             OStream_get_stream(out));
  return 0;
}

// ---- The verdict --------------------------------------------------------------------------

int Ic3_print_verification_result(MarvoEnv_ptr env, Prop_ptr prop) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  const int method = get_prop_print_method(MarvoEnv_get_opts_handler(env));
  StreamMgr_print_output(streams, "-- ");
  switch (Prop_get_type(prop)) {
    case Prop_Ltl:
      print_ltlspec(out, prop, method);
      break;
    case Prop_Invar:
      print_invar(out, prop, method);
      break;
    default:
      StreamMgr_print_error(streams, "Unsupported property type in %s\n", "Ic3_print_verification_result");
      return 1;
  }
  switch (Prop_get_status(prop)) {
    case Prop_False:
      StreamMgr_print_output(streams, " is false\n");
      if (Prop_get_trace(prop) > 0) {
        StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
        TraceMgr_execute_plugin(MarvoEnv_get_trace_mgr(env), nullptr, -1, Prop_get_trace(prop) - 1);
      } else {
        StreamMgr_print_output(streams, "-- (trace generation was suppressed)\n");
      }
      break;
    case Prop_True:
      StreamMgr_print_output(streams, " is true\n");
      break;
    default:
      StreamMgr_print_output(streams, "  is unknown\n");
      break;
  }
  StreamMgr_flush_streams(streams);
  return 0;
}

// ---- Undecided answers ----

void Ic3_smt_clear_undecided(MarvoEnv_ptr env) {
  MarvoEnv_remove_flag(env, kUndecidedFlag);
  if (MarvoEnv_has_value(env, kUndecidedReasonKey)) MarvoEnv_remove_value(env, kUndecidedReasonKey);
}

bool Ic3_smt_was_undecided(MarvoEnv_ptr env) { return MarvoEnv_get_flag(env, kUndecidedFlag); }

void Ic3_smt_mark_undecided(MarvoEnv_ptr env, const char* reason) { mark_undecided(env, reason); }

const char* Ic3_smt_undecided_reason(MarvoEnv_ptr env) {
  if (!Ic3_smt_was_undecided(env) || !MarvoEnv_has_value(env, kUndecidedReasonKey)) return nullptr;
  return static_cast<const char*>(MarvoEnv_get_value(env, kUndecidedReasonKey));
}

void Ic3_smt_inherit_undecided(MarvoEnv_ptr from, MarvoEnv_ptr to) {
  MarvoEnv_set_or_replace_value(to, kUndecidedParentKey, from);
}

// ---- Effort ----

void Ic3_smt_effort_start(MarvoEnv_ptr env, long long limit) {
  Ic3Effort* effort =
      MarvoEnv_has_value(env, kEffortKey) ? static_cast<Ic3Effort*>(MarvoEnv_get_value(env, kEffortKey)) : nullptr;
  if (effort == nullptr) {
    effort = new Ic3Effort();
    MarvoEnv_set_value(env, kEffortKey, effort);
  }
  *effort = Ic3Effort{0, limit, teld::cpu_seconds(), false};
}

long long Ic3_smt_effort_spent(MarvoEnv_ptr env) {
  const Ic3Effort* effort = find_effort(env);
  return effort != nullptr ? effort->spent : 0;
}

double Ic3_smt_effort_seconds(MarvoEnv_ptr env) {
  const Ic3Effort* effort = find_effort(env);
  return effort != nullptr ? teld::cpu_seconds() - effort->started : 0;
}

bool Ic3_smt_effort_exhausted(MarvoEnv_ptr env) {
  const Ic3Effort* effort = find_effort(env);
  return effort != nullptr && effort->exhausted;
}

void Ic3_smt_effort_stop(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, kEffortKey)) return;
  delete static_cast<Ic3Effort*>(MarvoEnv_remove_value(env, kEffortKey));
}

// ---- Deadline ----

double Ic3_smt_deadline_start(MarvoEnv_ptr env, double seconds) {
  TELD_ASSERT(seconds > 0);
  MarvoEnv_ptr root = chain_root(env);
  Ic3Deadline* deadline = find_deadline(root);
  if (deadline == nullptr) {
    deadline = new Ic3Deadline();
    MarvoEnv_set_value(root, kDeadlineKey, deadline);
  }
  const double previous = deadline->at;
  const double at = teld::cpu_seconds() + seconds;
  deadline->at = previous > 0 ? std::min(previous, at) : at;
  return previous;
}

void Ic3_smt_deadline_restore(MarvoEnv_ptr env, double previous) {
  MarvoEnv_ptr root = chain_root(env);
  Ic3Deadline* deadline = find_deadline(root);
  if (deadline == nullptr) return;
  if (previous > 0) {
    deadline->at = previous;
  } else {
    delete static_cast<Ic3Deadline*>(MarvoEnv_remove_value(root, kDeadlineKey));
  }
}

long long Ic3_smt_deadline_stops(MarvoEnv_ptr env) {
  const Ic3Deadline* deadline = find_deadline(env);
  return deadline != nullptr ? deadline->stops : 0;
}

bool Ic3_smt_limits_reached(MarvoEnv_ptr env) {
  const Ic3Effort* effort = find_effort(env);
  if (effort != nullptr && effort->limit > 0 && effort->spent > effort->limit) return true;
  const Ic3Deadline* deadline = find_deadline(env);
  return deadline != nullptr && teld::cpu_seconds() > deadline->at;
}
