// Checks of timed properties and requirements on the untiming of their
// model: each property is untimed into a monitor layer of the untimed
// model, checked there by IC3, SMT BMC or K-Zeno, and its counterexample
// comes back as a timed trace of the timed model.
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/reqan/reqan.h"
#include "extension/core/time/ClockFree.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/time/infinite_trace/InfiniteTrace.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "extension/core/time/trace/TimedTraceExecutor.h"
#include "extension/core/time/untime/DivergingVars.h"
#include "extension/core/time/untime/TranslateUntime.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "kit/Owned.h"

namespace {

constexpr const char* kMonitorLayer = "Untime_monitors";
constexpr const char* kArtifactsClass = "Artifacts Class";

// A diverging-variable map: variable -> NodeList of conditions, both owned
// here.
class DivergingMap {
 public:
  explicit DivergingMap(hash_ptr source) : map_(new_assoc()) {
    if (source == nullptr) return;
    assoc_foreach(
        source,
        [](void* key, void* value, void* arg) -> assoc_retval {
          auto* self = static_cast<DivergingMap*>(arg);
          NodeList_ptr copy = value != nullptr ? NodeList_copy(static_cast<NodeList_ptr>(value)) : NodeList_create();
          insert_assoc(self->map_, key, copy);
          return ASSOC_CONTINUE;
        },
        this);
  }
  ~DivergingMap() {
    assoc_foreach(
        map_,
        [](void*, void* value, void*) -> assoc_retval {
          if (value != nullptr) NodeList_destroy(static_cast<NodeList_ptr>(value));
          return ASSOC_CONTINUE;
        },
        nullptr);
    free_assoc(map_);
  }
  DivergingMap(const DivergingMap&) = delete;
  DivergingMap& operator=(const DivergingMap&) = delete;
  hash_ptr get() const { return map_; }
  void add_empty(node_ptr var) {
    if (find_assoc(map_, var) == nullptr) insert_assoc(map_, var, NodeList_create());
  }
  // A variable without a condition diverges unconditionally.
  void fill_empty(node_ptr truth) {
    assoc_foreach(
        map_,
        [](void*, void* value, void* arg) -> assoc_retval {
          auto* list = static_cast<NodeList_ptr>(value);
          if (list != nullptr && NodeList_get_length(list) == 0) NodeList_append(list, arg);
          return ASSOC_CONTINUE;
        },
        truth);
  }

 private:
  hash_ptr map_;
};

// The encodings of the discretised environment a monitor layer is
// committed to, in commit order (the first two may be missing).
std::vector<BaseEnc_ptr> monitor_encodings(MarvoEnv_ptr disc) {
  std::vector<BaseEnc_ptr> encs;
  if (MarvoEnv_has_value(disc, ENV_BOOL_ENCODER)) encs.push_back(BASE_ENC(MarvoEnv_get_value(disc, ENV_BOOL_ENCODER)));
  if (MarvoEnv_has_value(disc, ENV_BDD_ENCODER)) encs.push_back(BASE_ENC(MarvoEnv_get_bdd_enc(disc)));
  encs.push_back(BASE_ENC(Zolt_get_zolt_encoding(disc)));
  return encs;
}

// ---- Step constraints ----
//
// The untimed LTL property reads "assumptions -> body", where most
// assumptions are G c with c about one step: the monitors' clocks, the
// alternation of elapses and discrete steps. On the infinite runs of a
// model, G c -> body holds exactly when body holds on the runs of the
// model constrained by c at every step; so such a c is moved into the
// model's trans, and the tableau, the fairness and the lasso
// search of the engine no longer carry it.

// What an expression reads, as bits.
constexpr unsigned kReadsInput = 1;  // an input at the step itself
constexpr unsigned kReadsNext = 2;   // the next state (X, next)
constexpr unsigned kReadsPrev = 4;   // the previous state (Y)
constexpr unsigned kNotStep = 8;     // anything else: stays in the formula

unsigned step_shape(SymbTable_ptr st, node_ptr e, std::unordered_map<node_ptr, unsigned>& memo) {
  if (e == Nil) return 0;
  auto found = memo.find(e);
  if (found != memo.end()) return found->second;
  unsigned shape = 0;
  const int kind = node_get_type(e);
  switch (kind) {
    case TRUE:
    case FALSE:
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
      break;
    case ATOM:
    case DOT:
    case ARRAY:
      if (SymbTable_is_symbol_define(st, e)) {
        // A define is read where it stands: its body decides.
        memo[e] = kNotStep;  // a cycle never moves
        shape = step_shape(st, SymbTable_get_define_flatten_body(st, e), memo);
      } else if (SymbTable_is_symbol_input_var(st, e)) {
        shape = kReadsInput;
      } else if (!SymbTable_is_symbol_state_frozen_var(st, e) && !SymbTable_is_symbol_constant(st, e)) {
        shape = kNotStep;
      }
      break;
    case OP_NEXT:
    case NEXT: {
      // The next state has no inputs in the engine's step.
      const unsigned inner = step_shape(st, car(e), memo);
      shape = inner != 0 ? kNotStep : kReadsNext;
      break;
    }
    case OP_PREC: {
      const unsigned inner = step_shape(st, car(e), memo);
      shape = (inner & ~kReadsInput) != 0 ? kNotStep : kReadsPrev;
      break;
    }
    case NOT:
    case UMINUS:
      shape = step_shape(st, car(e), memo);
      break;
    case AND:
    case OR:
    case IMPLIES:
    case IFF:
    case XOR:
    case XNOR:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case LE:
    case GT:
    case GE:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
      shape = step_shape(st, car(e), memo) | step_shape(st, cdr(e), memo);
      break;
    default:
      shape = kNotStep;
  }
  // A step spans two states: one constraint reads the next or the
  // previous one, not both.
  if ((shape & kReadsNext) != 0 && (shape & kReadsPrev) != 0) shape = kNotStep;
  memo[e] = shape;
  return shape;
}

// e with every X f replaced by next(f).
node_ptr step_rewrite(NodeMgr_ptr nodes, node_ptr e) {
  if (e == Nil) return Nil;
  switch (node_get_type(e)) {
    case TRUE:
    case FALSE:
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
    case ATOM:
    case DOT:
    case ARRAY:
    case NEXT:
      return e;
    case OP_NEXT:
      return NodeMgr_find_node(nodes, NEXT, car(e), Nil);
    default:
      return NodeMgr_find_node(nodes, node_get_type(e), step_rewrite(nodes, car(e)), step_rewrite(nodes, cdr(e)));
  }
}

struct StepSplit {
  node_ptr formula = Nil;  // the property without the moved assumptions
  node_ptr trans = Nil;    // at times 0 and 1, Nil when none
};

node_ptr conjoin(ExprMgr_ptr em, node_ptr a, node_ptr b) { return a == Nil ? b : ExprMgr_and(em, a, b); }

void collect_conjuncts(node_ptr e, std::vector<node_ptr>& out) {
  if (e != Nil && node_get_type(e) == AND) {
    collect_conjuncts(car(e), out);
    collect_conjuncts(cdr(e), out);
  } else if (e != Nil) {
    out.push_back(e);
  }
}

StepSplit split_step_constraints(MarvoEnv_ptr disc, node_ptr formula) {
  StepSplit split;
  split.formula = formula;
  // The cone of influence would build the model from the formula alone,
  // without the variables of the moved constraints.
  if (formula == Nil || node_get_type(formula) != IMPLIES || opt_cone_of_influence(MarvoEnv_get_opts_handler(disc))) {
    return split;
  }
  SymbTable_ptr st = MarvoEnv_get_symb_table(disc);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(disc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(disc);
  std::vector<node_ptr> assumptions;
  collect_conjuncts(car(formula), assumptions);
  std::unordered_map<node_ptr, unsigned> memo;
  node_ptr kept = Nil;
  for (node_ptr a : assumptions) {
    const unsigned shape = node_get_type(a) == OP_GLOBAL ? step_shape(st, car(a), memo) : kNotStep;
    // A constraint that reads the previous state stays: it would be read on
    // the next state of a step, and Y is false on the first one.
    if ((shape & (kNotStep | kReadsPrev)) != 0) {
      kept = conjoin(em, kept, a);
      continue;
    }
    split.trans = conjoin(em, split.trans, ExprMgr_attime(em, step_rewrite(nodes, car(a)), 0, nullptr));
  }
  if (split.trans == Nil) return split;
  split.formula = kept == Nil ? cdr(formula) : NodeMgr_find_node(nodes, IMPLIES, kept, cdr(formula));
  return split;
}

// The monitor layer of one property and the untimed property declared in
// it; everything goes again, in the reverse order, whatever ends the check.
class MonitorScope {
 public:
  // With move_steps the step constraints of an LTL property go into the
  // model (the unbounded engines gain by it; the bounded lasso search of SMT
  // BMC was measured slower with them and keeps them in its formula, and
  // takes the untiming's lemmas into the model instead).
  MonitorScope(TranslateUntime_ptr translation, Prop_ptr property, bool move_steps)
      : disc_(translate_untime_get_disc_env(translation)) {
    st_ = MarvoEnv_get_symb_table(disc_);
    layer_ = SymbTable_create_layer(st_, kMonitorLayer, SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(st_, kMonitorLayer, kArtifactsClass);
    untimed_ = tavox_translate_untime_property(translation, property, layer_);
    for (BaseEnc_ptr enc : monitor_encodings(disc_)) {
      BaseEnc_commit_layer(enc, kMonitorLayer);
      committed_.push_back(enc);
    }
    if (Prop_get_type(untimed_) == Prop_Ltl) {
      // The engine checks the property with the lemmas of its bounded
      // responses; the divergence of the clocks is read from the untimed
      // property itself.
      node_ptr strengthened = tavox_translate_untime_get_strengthened(translation);
      split_.formula = strengthened != Nil ? strengthened : Prop_get_expr(untimed_);
      if (move_steps) split_ = split_step_constraints(disc_, split_.formula);
      if (split_.formula != Prop_get_expr(untimed_)) {
        checked_ = Prop_create_partial(disc_, split_.formula, Prop_Ltl);
        Prop_set_name(checked_, Prop_get_name(untimed_));
      }
    }
    if (!move_steps && Prop_get_type(untimed_) == Prop_Ltl) add_step_lemmas(translation);
  }
  ~MonitorScope() {
    if (checked_ != nullptr) Prop_destroy(checked_);
    if (untimed_ != nullptr) Prop_destroy(untimed_);
    for (auto it = committed_.rbegin(); it != committed_.rend(); ++it) {
      if (BaseEnc_layer_occurs(*it, kMonitorLayer)) BaseEnc_remove_layer(*it, kMonitorLayer);
    }
    SymbTable_remove_layer(st_, layer_);
  }
  MonitorScope(const MonitorScope&) = delete;
  MonitorScope& operator=(const MonitorScope&) = delete;
  // The untimed property with all its assumptions.
  Prop_ptr untimed() const { return untimed_; }
  // The property the engine checks, with the step constraints below
  // moved out of it.
  Prop_ptr checked() const { return checked_ != nullptr ? checked_ : untimed_; }
  // The step constraints the engine adds to the model's transitions.
  node_ptr step_trans() const { return split_.trans; }
  SymbLayer_ptr layer() const { return layer_; }
  MarvoEnv_ptr disc() const { return disc_; }
  SymbTable_ptr symb_table() const { return st_; }

 private:
  // The lemmas of the untiming join the model's transitions of the lasso
  // search (the unbounded engines, which take the step constraints into the
  // model, were measured slower with them): they hold on each step that
  // meets the assumptions, so they cut no counterexample, and spare the
  // search the case splits that find them. One that reads an input at the
  // next state has no place in a transition and is left out, as is
  // everything under the cone of influence, which builds the model from the
  // formula alone.
  void add_step_lemmas(TranslateUntime_ptr translation) {
    node_ptr lemmas = tavox_translate_untime_get_step_lemmas(translation);
    if (lemmas == Nil || opt_cone_of_influence(MarvoEnv_get_opts_handler(disc_))) return;
    std::vector<node_ptr> parts;
    collect_conjuncts(lemmas, parts);
    std::unordered_map<node_ptr, unsigned> memo;
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(disc_);
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(disc_);
    for (node_ptr c : parts) {
      if ((step_shape(st_, c, memo) & (kNotStep | kReadsPrev)) != 0) continue;
      split_.trans = conjoin(em, split_.trans, ExprMgr_attime(em, step_rewrite(nodes, c), 0, nullptr));
    }
  }

  MarvoEnv_ptr disc_;
  SymbTable_ptr st_;
  SymbLayer_ptr layer_ = nullptr;
  Prop_ptr untimed_ = nullptr;
  Prop_ptr checked_ = nullptr;
  StepSplit split_;
  std::vector<BaseEnc_ptr> committed_;
};

// The bool option the SMT BMC reads to keep its counterexample unprinted,
// registered for the span of one check.
class BmcQuietOption {
 public:
  explicit BmcQuietOption(MarvoEnv_ptr env) : opts_(MarvoEnv_get_opts_handler(env)) {
    registered_ = OptsHandler_register_bool_option(opts_, ZOLT_BMC_SHOW_TRACE_OPTION, false, false);
  }
  ~BmcQuietOption() {
    if (registered_) OptsHandler_unregister_option(opts_, ZOLT_BMC_SHOW_TRACE_OPTION);
  }
  BmcQuietOption(const BmcQuietOption&) = delete;
  BmcQuietOption& operator=(const BmcQuietOption&) = delete;

 private:
  OptsHandler_ptr opts_;
  bool registered_ = false;
};

int verbosity(MarvoEnv_ptr env) { return get_verbose_level(MarvoEnv_get_opts_handler(env)); }

// The discretised environment prints where the timed one does while its
// engine runs: a caller that silenced its output (a contract check between
// a check's name and its verdict) hears nothing from the engine either.
class OutputFollows {
 public:
  OutputFollows(MarvoEnv_ptr src, MarvoEnv_ptr disc)
      : streams_(MarvoEnv_get_stream_mgr(disc)), held_(StreamMgr_reset_output_stream(streams_)) {
    std::FILE* target = StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(src));
    if (target != nullptr) StreamMgr_set_output_stream(streams_, target);
  }
  ~OutputFollows() {
    // The borrowed file is taken back before the own one returns: setting
    // over it would close it.
    StreamMgr_reset_output_stream(streams_);
    if (held_ != nullptr) StreamMgr_set_output_stream(streams_, held_);
  }
  OutputFollows(const OutputFollows&) = delete;
  OutputFollows& operator=(const OutputFollows&) = delete;

 private:
  StreamMgr_ptr streams_;
  std::FILE* held_;
};

// Runs the engine of one untimed property; diverging gets the variables
// that grow along a counterexample's loop (LTL), *left_out whether the
// analysis of the loops took a clock out of them (LTL).
int run_engine(TranslateUntime_ptr translation, const MonitorScope& scope, bool ltl, int bound, bool abstraction,
               bool bmc, NodeList_ptr diverging, bool* left_out) {
  MarvoEnv_ptr disc = scope.disc();
  Prop_ptr untimed = scope.checked();
  if (!ltl && bmc) {
    BmcQuietOption quiet(disc);
    return Zoltrix_bmc_check_invar(disc, untimed, bound, 1, ZOLT_BMC_INVAR_FALSIFICATION, true, false, false, 0,
                                   nullptr);
  }
  if (!ltl) {
    Ic3ZoltIc3Opts options;
    Ic3_zoltic3_opts_init_invar(&options, disc);
    options.max_frames = bound;
    // Mode 1 is IC3 with implicit abstraction.
    options.mode = abstraction ? 1 : 0;
    return Ic3_smt_check_invar_property(disc, untimed, &options, nullptr, nullptr);
  }
  KervilZenoOpts options;
  KervilZenoOpts_init(&options);
  options.compute_cex = true;
  options.bmc_max_k = bound;
  options.use_bmc = bmc;
  options.param.time_var = tavox_translate_untime_get_time_var(translation);
  options.param.bmc_lockstep = true;
  options.param.k_zeno_max_k = bound;
  options.param.step_trans = scope.step_trans();
  DivergingMap map(translate_untime_get_diverging(translation));
  // The monitors of infinite precision may grow along a loop as well.
  SymbLayerIter iter;
  SymbLayer_gen_iter(scope.layer(), &iter, STT_VAR);
  for (; !SymbLayer_iter_is_end(scope.layer(), &iter); SymbLayer_iter_next(scope.layer(), &iter)) {
    node_ptr var = SymbLayer_iter_get_symbol(scope.layer(), &iter);
    if (SymbType_is_infinite_precision(SymbTable_get_var_type(scope.symb_table(), var))) map.add_empty(var);
  }
  DivergingVarsWalker walker;
  diverging_vars_walker_init(&walker, disc);
  // The property's own moves stay with its walk.
  teld::Owned<NodeList_destroy> moved(translate_untime_get_moved_clocks(translation) != nullptr
                                          ? NodeList_copy(translate_untime_get_moved_clocks(translation))
                                          : NodeList_create());
  walker.moved = moved.get();
  walker.elapse = tavox_translate_untime_get_delta_var(translation);
  // The property reads the model's defines by their names: flattened, the
  // walker finds their bodies.
  // The clocks' growth is read from all the assumptions, the moved ones
  // included.
  collect_diverging_vars(&walker, map.get(),
                         Compile_FlattenSexp(scope.symb_table(), Prop_get_expr_core(scope.untimed()), Nil));
  *left_out = walker.left_out || translate_untime_left_out_clock(translation);
  // With a clock left out of the loops no proof can stand, and only a
  // counterexample can answer: the proof search would go on without end
  // where the bounded one ends. It looks as deep as K-Zeno's own search
  // for counterexamples does.
  if (*left_out && !bmc) {
    options.use_bmc = true;
    options.bmc_max_k = kervil_kzeno_search_depth(bound);
  }
  diverging_vars_walker_deinit(&walker);
  map.fill_empty(ExprMgr_true(MarvoEnv_get_expr_mgr(disc)));
  log_diverging_vars_map(disc, map.get(), 4);
  const int rc = kervil_check_ltl_property_kzeno_diverging_vars(disc, untimed, nullptr, map.get(), diverging, options);
  if (verbosity(disc) > 4) {
    Logger_ptr logger = MarvoEnv_get_logger(disc);
    Logger_log(logger, "trace diverging variables:\n");
    ListIter it;
    NODE_LIST_FOREACH(diverging, it) {
      Logger_nlog(logger, MarvoEnv_get_wff_printer(disc), "\t%N\n",
                  static_cast<node_ptr>(NodeList_get_elem_at(diverging, it)));
    }
  }
  return rc;
}

// The plain trace as an infinite one without diverging symbols, the form
// the untimed model's executors read.
Trace_ptr as_infinite(Trace_ptr plain) {
  teld::Owned<NodeList_destroy> none(NodeList_create());
  Trace_ptr result = InfiniteTrace_create(Trace_get_symb_table(plain), Trace_get_desc(plain), Trace_get_type(plain),
                                          Trace_get_symbols(plain), none.get(), true, false);
  TraceIter to = Trace_first_iter(result);
  for (TraceIter s = Trace_first_iter(plain); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    if (s != Trace_first_iter(plain)) to = Trace_append_step(result);
    TraceStepIter it;
    node_ptr symbol;
    node_ptr value;
    Trace_step_iter(&it, plain, s, (1u << SECT_END) - 2u);
    while (Trace_step_iter_fetch(&it, &symbol, &value)) Trace_step_put_value(result, to, symbol, value);
    if (Trace_step_is_loopback(plain, s)) Trace_step_force_loopback(result, to);
  }
  return result;
}

// The counterexample of the untimed property as a timed trace of the
// source model, registered there; its id, or 0 when none could be made.
// A bounded search titles it as the other time models' SMT BMC does.
int register_timed_counterexample(TranslateUntime_ptr translation, Prop_ptr untimed, NodeList_ptr diverging, bool bmc) {
  MarvoEnv_ptr src = EnvObject_get_environment(ENV_OBJECT(translation));
  MarvoEnv_ptr disc = translate_untime_get_disc_env(translation);
  const int number = Prop_get_trace(untimed);
  if (number <= 0) return 0;
  Trace_ptr plain = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(disc), number - 1);
  if (plain == nullptr) return 0;
  // An engine may leave out what its property does not read (the elapse,
  // the time): the untimed model's own executor completes the trace over
  // all of its variables first.
  teld::Owned<Trace_destroy> completed(nullptr);
  NodeList_ptr all = SexpFsm_get_symbols_list(MarvoEnv_get_sexp_fsm(disc));
  if (!Trace_covers_language(plain, all)) {
    PartialTraceExecutor_ptr exec = TraceMgr_get_partial_trace_executor(MarvoEnv_get_trace_mgr(disc), "smt");
    int steps = 0;
    teld::Owned<Trace_destroy> partial(as_infinite(plain));
    if (exec != nullptr) completed.reset(PartialTraceExecutor_execute(exec, partial.get(), all, &steps));
    if (completed.get() == nullptr) return 0;
    plain = completed.get();
  }
  Trace_ptr infinite = tavox_translate_untime_build_infinite_trace(translation, plain, diverging);
  if (infinite == nullptr) return 0;
  teld::Owned<Trace_destroy> infinite_guard(infinite);
  Trace_ptr timed = TranslateBase_trans_trace(TRANSLATE_BASE(translation), infinite);
  if (timed == nullptr) return 0;
  // The trace outlives the model it was checked on (a requirements check
  // destroys its table): the registered one has its own copy of the table.
  teld::Owned<Trace_destroy> volatile_trace(timed);
  Trace_ptr kept = TimedTrace_copy(timed, TRACE_END_ITER, false);
  if (bmc) Trace_set_desc(kept, "ZOLT BMC counterexample");
  return TraceMgr_register_trace(MarvoEnv_get_trace_mgr(src), kept) + 1;
}

int check_each_property(TranslateUntime_ptr translation, bool ltl, const std::vector<Prop_ptr>& properties, int bound,
                        bool abstraction, bool bmc, MarvoEnv_ptr src);

// Why a check whose analysis of the loops took a clock out answers
// unknown.
const char* const kLeftOutReason =
    "the model or the property reads a clock in a way the loop analysis does not decide (a comparison of two "
    "clocks that the loop analysis does not decide, or a clock moved other than by an elapse or a reset), and "
    "a run along which that clock grows is neither shown nor excluded";

int check_same_fsm(TranslateUntime_ptr translation, bool ltl, const std::vector<Prop_ptr>& properties, int bound,
                   bool abstraction, bool bmc) {
  MarvoEnv_ptr src = EnvObject_get_environment(ENV_OBJECT(translation));
  // A report of the untimed environment (a term its solver refuses) has
  // no region of that environment to go back to and would end the
  // process: it ends this check instead.
  int rc = 0;
  const bool ran = ErrorMgr_protect(MarvoEnv_get_error_mgr(translate_untime_get_disc_env(translation)), [&] {
    rc = check_each_property(translation, ltl, properties, bound, abstraction, bmc, src);
  });
  return ran ? rc : 1;
}

int check_each_property(TranslateUntime_ptr translation, bool ltl, const std::vector<Prop_ptr>& properties, int bound,
                        bool abstraction, bool bmc, MarvoEnv_ptr src) {
  for (Prop_ptr property : properties) {
    MonitorScope scope(translation, property, !bmc);
    const OutputFollows output(src, scope.disc());
    // A clock-free problem is finite-state: its BDD check may show at once
    // that it holds. A run it finds, and every bounded question, goes to the
    // engines below, which make the counterexample, its trace and any
    // unknown verdict as for any timed problem. Only a caller that asks for
    // the placed order gets it (the parametric refinement, a product of
    // stages the BDDs take well): on a nesting of untils and sinces, each
    // named by a monitor, its fixpoints grow exponentially (16 deep: 40 s
    // where the engines take 1 s).
    if (ltl && !bmc && MarvoEnv_get_flag(src, LTL_PLACED_ORDER_FLAG) &&
        TimedClockFree_holds(translation, scope.untimed(), true)) {
      Prop_set_status(property, Prop_True);
      continue;
    }
    teld::Owned<NodeList_destroy> diverging(NodeList_create());
    bool left_out = false;
    const int rc = run_engine(translation, scope, ltl, bound, abstraction, bmc, diverging.get(), &left_out);
    if (rc != 0) {
      SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(scope.disc(), scope.checked());
      Ic3ZoltIc3Opts fits;
      Ic3_zoltic3_opts_init_invar(&fits, scope.disc());
      fits.mode = 0;
      if (!abstraction && !bmc && fsm != nullptr &&
          !Ic3_smt_check_theory_fsm_constraints(scope.disc(), fsm, &fits, false)) {
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(src), "Try with abstraction enabled `-a 1`\n");
      }
      return rc;
    }
    Prop_set_status(property, Prop_get_status(scope.checked()));
    Prop_set_number(property, Prop_get_number(scope.checked()));
    // A loop along which a clock left out of the analysis grows was never
    // looked for: neither a proof nor a bound reached covers it, and only
    // a counterexample found stands.
    if (left_out && Prop_get_status(property) != Prop_False) {
      Prop_set_status(property, Prop_Unchecked);
      Ic3_smt_mark_undecided(src, kLeftOutReason);
    }
    if (Prop_get_status(property) == Prop_False) {
      const int id = register_timed_counterexample(translation, scope.checked(), diverging.get(), bmc);
      if (id > 0) Prop_set_trace(property, id);
    }
  }
  return 0;
}

TranslateUntime_ptr installed_translation(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_TRANSLATE_UNTIME)) return nullptr;
  return static_cast<TranslateUntime_ptr>(MarvoEnv_get_value(env, ENV_TRANSLATE_UNTIME));
}

int time_pkg_check_properties(MarvoEnv_ptr env, bool ltl, NodeList_ptr properties, int bound, bool abstraction,
                              bool bmc) {
  TranslateUntime_ptr translation = installed_translation(env);
  if (translation == nullptr) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "The timed model is not set up\n");
    return 1;
  }
  // Properties with a machine of their own are checked on its untiming,
  // grouped by its hierarchy, after those of the environment's model.
  std::vector<Prop_ptr> same;
  std::vector<FlatHierarchy_ptr> order;
  std::unordered_map<FlatHierarchy_ptr, std::vector<Prop_ptr>> groups;
  int count = 0;
  ListIter it;
  NODE_LIST_FOREACH(properties, it) {
    auto* property = static_cast<Prop_ptr>(NodeList_get_elem_at(properties, it));
    ++count;
    SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(property);
    if (fsm == nullptr) {
      same.push_back(property);
      continue;
    }
    FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);
    if (groups.find(fh) == groups.end()) order.push_back(fh);
    groups[fh].push_back(property);
  }
  int result = same.empty() ? 0 : check_same_fsm(translation, ltl, same, bound, abstraction, bmc);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  for (size_t i = 0; result == 0 && i < order.size(); ++i) {
    TranslateUntime_ptr own = TranslateUntime_create(env, order[i]);
    void* untimed = nullptr;
    if (!ErrorMgr_protect(errmgr, [&] { untimed = TranslateBase_get_dst_model(TRANSLATE_BASE(own)); }) ||
        untimed == nullptr) {
      TranslateUntime_destroy(own);
      result = 1;
      break;
    }
    TimedTraceExecutor_register(TRANSLATE_BASE(own));
    bool ran =
        ErrorMgr_protect(errmgr, [&] { result = check_same_fsm(own, ltl, groups[order[i]], bound, abstraction, bmc); });
    // The executors over this translation go with it.
    TimedTraceExecutor_unregister(TRANSLATE_BASE(own));
    TranslateUntime_destroy(own);
    if (!ran) result = 1;
  }
  // The installed translation's executors stand again.
  if (static_cast<int>(same.size()) < count && TimePkg_setup_time(env) != 0 && result == 0) result = 1;
  return result;
}

Prop_ptr timed_reqan_check(MarvoEnv_ptr env, Prop_ptr built, bool empty_fsm, bool abstraction, bool bmc, int bound) {
  // The property is the caller's only once the check has run.
  teld::Owned<Prop_destroy> holder(built);
  if (empty_fsm) reqan_prop_set_empty_fsm_zolt(built, env, nullptr);
  teld::Owned<NodeList_destroy> list(NodeList_create());
  NodeList_append(list.get(), built);
  int rc = 0;
  switch (Prop_get_type(built)) {
    case Prop_Ltl:
      rc = TimePkg_check_ltl_properties(env, list.get(), bound, bmc);
      break;
    case Prop_Invar:
      rc = TimePkg_check_invar_properties(env, list.get(), bound, abstraction, bmc);
      break;
    case Prop_Ctl:
      // The requirements of the user's specification decide the kind.
      ErrorMgr_error_msg(MarvoEnv_get_error_mgr(env), "Error: Ctl property not supported in timed verification\n");
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid property type");
  }
  // An engine that failed leaves the property unchecked, which reads as a
  // bound reached: the caller hears of the failure instead.
  if (rc != 0) {
    ErrorMgr_error_msg(MarvoEnv_get_error_mgr(env), "Error: the timed engine could not check the property\n");
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  if (Prop_get_status(built) == Prop_False) Ic3_print_verification_result(env, built);
  return holder.release();
}

}  // namespace

int TimePkg_check_invar_properties(MarvoEnv_ptr env, NodeList_ptr properties, int bound, bool abstraction, bool bmc) {
  return time_pkg_check_properties(env, false, properties, bound, abstraction, bmc);
}

int TimePkg_check_ltl_properties(MarvoEnv_ptr env, NodeList_ptr properties, int bound, bool bmc) {
  return time_pkg_check_properties(env, true, properties, bound, true, bmc);
}

Prop_ptr TimedReqan_check_consistency(MarvoEnv_ptr env, Set_t requirements, bool empty_fsm, bool abstraction, bool bmc,
                                      int bound) {
  return timed_reqan_check(env, Reqan_get_conjunction(env, requirements), empty_fsm, abstraction, bmc, bound);
}

Prop_ptr TimedReqan_check_assertion(MarvoEnv_ptr env, Set_t requirements, Prop_ptr assertion, bool empty_fsm,
                                    bool abstraction, bool bmc, int bound) {
  return timed_reqan_check(env, Reqan_get_assertion(env, requirements, assertion), empty_fsm, abstraction, bmc, bound);
}

Prop_ptr TimedReqan_check_possibility(MarvoEnv_ptr env, Set_t requirements, Prop_ptr scenario, bool empty_fsm,
                                      bool abstraction, bool bmc, int bound) {
  return timed_reqan_check(env, Reqan_get_possibility(env, requirements, scenario), empty_fsm, abstraction, bmc, bound);
}
