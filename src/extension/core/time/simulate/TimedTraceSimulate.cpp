// The timed trace simulator: steps of the untimed model chosen by the SMT
// solver, read back as steps of a timed trace (time, delta and iota).
#include "extension/core/time/simulate/TimedTraceSimulate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "extension/core/zoltrix/simulate/zoltSimulate.h"
#include "kit/Owned.h"

struct TimedTraceSimulate_TAG {
  EnvObject_TAG parent;
  SexpFsm_ptr fsm;     // the untimed model's scalar machine: INIT, INVAR, TRANS, symbol table
  Trace_ptr trace;     // the working timed trace; null until picked or set; the caller's
  node_ptr time_var;   // the untiming's time variable (untimed model)
  node_ptr iota_var;   // its iota variable
  node_ptr delta_var;  // its elapse input
};

namespace {

MarvoEnv_ptr src_env(TimedTraceSimulate_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }
SymbTable_ptr dst_table(TimedTraceSimulate_ptr self) { return SexpFsm_get_symb_table(self->fsm); }
MarvoEnv_ptr dst_env(TimedTraceSimulate_ptr self) { return SymbTable_get_environment(dst_table(self)); }
ZoltEnc_ptr encoder(TimedTraceSimulate_ptr self) { return Zolt_get_zolt_encoding(dst_env(self)); }

// The solver's answer; anything but a model or none stops the operation
// with the solver's message instead of ending the process.
bool solve(TimedTraceSimulate_ptr self) {
  zolt_result answer = ZOLT_UNKNOWN;
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(dst_env(self));
  if (!ErrorMgr_protect(errmgr, [&] { answer = ZoltEnc_solve(encoder(self)); }) || answer == ZOLT_UNKNOWN) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(src_env(self)), "The SMT solver gave no answer for the simulation\n");
  }
  return answer == ZOLT_SAT;
}

// Frozen and state variables of the step (and the elapse when inputs is
// set) as a conjunction over the untimed model.
node_ptr fetch_step(TimedTraceSimulate_ptr self, Trace_ptr trace, TraceIter step, bool inputs) {
  MarvoEnv_ptr src = src_env(self);
  MarvoEnv_ptr dst = dst_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  SymbTable_ptr st = dst_table(self);
  node_ptr r = Nil;
  TraceStepIter it;
  node_ptr symbol;
  node_ptr value;
  Trace_step_iter(&it, trace, step,
                  inputs ? SECTS_FROZEN_STATE | TRACE_SECTION_MASK(SECT_INPUT_VARS) : SECTS_FROZEN_STATE);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    r = ExprMgr_and_nil(em, r, ExprMgr_equal(em, E2E_port_node(src, dst, symbol), E2E_port_node(src, dst, value), st));
  }
  auto with = [&](node_ptr var, node_ptr v) {
    if (v != Nil) r = ExprMgr_and_nil(em, r, ExprMgr_equal(em, var, E2E_port_node(src, dst, v), st));
  };
  with(self->time_var, TimedTrace_get_time(trace, step));
  with(self->iota_var, TimedTrace_get_iota(trace, step));
  if (inputs) with(self->delta_var, TimedTrace_get_delta(trace, step));
  return r == Nil ? ExprMgr_true(em) : r;
}

// The step relation: the constraint and a transition between states that
// satisfy iota and INVAR.
node_ptr step_relation(TimedTraceSimulate_ptr self, node_ptr constraint, bool next_state) {
  MarvoEnv_ptr dst = dst_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  SymbTable_ptr st = dst_table(self);
  node_ptr c = ExprMgr_true(em);
  if (constraint != Nil) {
    c = Compile_FlattenSexpExpandDefine(st, constraint, Nil);
    if (next_state) c = zolt_simulate_shift_state_to_next(encoder(self), c);
  }
  node_ptr invar = SexpFsm_get_invar(self->fsm);
  node_ptr p = ExprMgr_and(em, self->iota_var, invar != Nil ? invar : ExprMgr_true(em));
  node_ptr trans = SexpFsm_get_trans(self->fsm);
  return ExprMgr_and(
      em, c, ExprMgr_and(em, ExprMgr_and(em, p, trans != Nil ? trans : ExprMgr_true(em)), ExprMgr_next(em, p, st)));
}

// The values a define may read at step s of the timed trace (n the step
// after it, or the end): frozen and state values, next of them and the
// inputs from n, the rigid functions, and `time` (next(time) from n).
void define_context(Trace_ptr timed, TraceIter s, TraceIter n, hash_ptr values) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(EnvObject_get_environment(ENV_OBJECT(timed)));
  auto put = [&](node_ptr symbol, node_ptr value, bool as_next) {
    if (value != Nil) insert_assoc(values, as_next ? NodeMgr_find_node(nodes, NEXT, symbol, Nil) : symbol, value);
  };
  auto put_section = [&](TraceIter step, int section, bool as_next) {
    TraceStepIter it;
    node_ptr symbol;
    node_ptr value;
    Trace_step_iter(&it, timed, step, TRACE_SECTION_MASK(section));
    while (Trace_step_iter_fetch(&it, &symbol, &value)) put(symbol, value, as_next);
  };
  node_ptr time = NodeMgr_find_node(nodes, TIME, Nil, Nil);
  put_section(s, SECT_FROZEN_VARS, false);
  put_section(s, SECT_FROZEN_VARS, true);
  put_section(s, SECT_STATE_VARS, false);
  put(time, TimedTrace_get_time(timed, s), false);
  if (!TraceIter_is_end(n)) {
    put_section(n, SECT_STATE_VARS, true);
    put_section(n, SECT_INPUT_VARS, false);
    put(time, TimedTrace_get_time(timed, n), true);
  }
  teld::Owned<NodeList_destroy> rigid(Trace_rigidfunctions_get_values(timed));
  ListIter li;
  NODE_LIST_FOREACH(rigid.get(), li) {
    node_ptr application = Nil;
    node_ptr value = Nil;
    if (Trace_rigidfunction_split_value(nodes, static_cast<node_ptr>(NodeList_get_elem_at(rigid.get(), li)),
                                        &application, &value)) {
      put(application, value, false);
    }
  }
}

// The defines of the timed trace, `time` included: state defines into
// their step, the others into the step after it. The trace manager's
// evaluator knows no time, so the context gives it the step's.
void evaluate_defines(Trace_ptr timed) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(timed));
  SymbTable_ptr st = Trace_get_symb_table(timed);
  std::vector<node_ptr> state_defines;
  std::vector<node_ptr> other_defines;
  auto collect = [&](unsigned mask, std::vector<node_ptr>* into) {
    TraceSymbolsIter it;
    node_ptr d;
    Trace_symbols_iter(&it, timed, mask);
    while (Trace_symbols_iter_fetch(&it, &d)) {
      // Constants share the section of state defines but have no body.
      if (SymbTable_is_symbol_define(st, d)) into->push_back(d);
    }
  };
  collect(TRACE_SECTION_MASK(SECT_STATE_DEFINES), &state_defines);
  collect(SECTS_TRANSITION, &other_defines);
  if (state_defines.empty() && other_defines.empty()) return;
  BaseEvaluator_ptr evaluator =
      MarvoEnv_has_value(env, ENV_TRACE_MGR) ? TraceMgr_get_evaluator(MarvoEnv_get_trace_mgr(env)) : nullptr;
  teld::Owned<BaseEvaluator_destroy> own;
  if (evaluator == nullptr) {
    own.reset(BaseEvaluator_create());
    evaluator = own.get();
  }
  auto fill = [&](TraceIter into, const std::vector<node_ptr>& defines) {
    for (node_ptr define : defines) {
      if (Trace_step_get_value(timed, into, define) != Nil) continue;
      node_ptr v = BaseEvaluator_evaluate(evaluator, SymbTable_get_define_flatten_body(st, define));
      if (v != Nil && node_get_type(v) != FAILURE) Trace_step_put_value(timed, into, define, v);
    }
  };
  for (TraceIter s = Trace_first_iter(timed); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    TraceIter n = TraceIter_get_next(s);
    hash_ptr values = new_assoc();
    define_context(timed, s, n, values);
    BaseEvaluator_set_context(evaluator, st, values);
    fill(s, state_defines);
    if (!TraceIter_is_end(n)) fill(n, other_defines);
    // The evaluator must not keep a context about to be freed.
    BaseEvaluator_set_context(evaluator, st, nullptr);
    free_assoc(values);
  }
}

// The timed trace of times 0 to k of the solver's model over language.
Trace_ptr trace_from_model(TimedTraceSimulate_ptr self, NodeList_ptr language, NodeList_ptr diverging, TraceType type,
                           const char* desc, int k) {
  MarvoEnv_ptr src = src_env(self);
  MarvoEnv_ptr dst = dst_env(self);
  SymbTable_ptr sst = MarvoEnv_get_symb_table(src);
  ZoltEnc_ptr enc = encoder(self);
  if (ZoltEnc_get_max_time(enc) < k) ZoltEnc_allocates_vars_upto_time(enc, k);
  NodeList_ptr dst_language = NodeList_create();
  for (node_ptr v : {self->time_var, self->iota_var, self->delta_var}) NodeList_append(dst_language, v);
  ListIter it;
  NODE_LIST_FOREACH(language, it) {
    node_ptr s = static_cast<node_ptr>(NodeList_get_elem_at(language, it));
    if (!SymbTable_is_symbol_var(sst, s)) continue;
    node_ptr ported = E2E_port_node(src, dst, s);
    if (SymbTable_is_symbol_var(dst_table(self), ported) && !NodeList_belongs_to(dst_language, ported)) {
      NodeList_append(dst_language, ported);
    }
  }
  Trace_ptr plain = Zolt_create_trace_from_zolt_model(enc, dst_language, TRACE_TYPE_UNSPECIFIED, "", k);
  NodeList_destroy(dst_language);
  Trace_ptr timed = TimedTrace_create(sst, desc, type, language, diverging, true, false);
  Trace_freeze(timed);
  TraceIter step = Trace_first_iter(timed);
  for (TraceIter s = Trace_first_iter(plain); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
    if (s != Trace_first_iter(plain)) step = Trace_append_step(timed);
    TraceStepIter sit;
    node_ptr symbol;
    node_ptr value;
    Trace_step_iter(&sit, plain, s, SECTS_FROZEN_STATE | TRACE_SECTION_MASK(SECT_INPUT_VARS));
    while (Trace_step_iter_fetch(&sit, &symbol, &value)) {
      if (symbol == self->time_var) {
        TimedTrace_set_time(timed, step, E2E_port_node(dst, src, value));
      } else if (symbol == self->iota_var) {
        TimedTrace_set_iota(timed, step, E2E_port_node(dst, src, value));
      } else if (symbol != self->delta_var) {
        node_ptr ported = E2E_port_node(dst, src, symbol);
        if (Trace_symbol_in_language(timed, ported)) {
          Trace_step_put_value(timed, step, ported, E2E_port_node(dst, src, value));
        }
      }
    }
    TraceIter next = TraceIter_get_next(s);
    if (!TraceIter_is_end(next)) {
      node_ptr d = Trace_step_get_value(plain, next, self->delta_var);
      if (d != Nil) TimedTrace_set_delta(timed, step, E2E_port_node(dst, src, d));
    }
  }
  Trace_destroy(plain);
  evaluate_defines(timed);
  return timed;
}

// The working trace extended by the first step of next (consumed).
void append(TimedTraceSimulate_ptr self, Trace_ptr next) {
  TraceIter last = Trace_last_iter(self->trace);
  TraceIter first = Trace_first_iter(next);
  TimedTrace_set_delta(self->trace, last, TimedTrace_get_delta(next, first));
  TimedTrace_set_iota(self->trace, last, TimedTrace_get_iota(next, first));
  self->trace = TimedTrace_concat(self->trace, &next);
}

constexpr int kInteractive = 2;

// One answer line of the user (without its newline); false at the end of
// the input.
bool read_answer(TimedTraceSimulate_ptr self, std::string* line) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(src_env(self));
  std::FILE* in = StreamMgr_get_input_stream(streams);
  if (in == nullptr) in = stdin;
  std::fflush(StreamMgr_get_output_stream(streams));
  line->clear();
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
  return !line->empty();
}

// A number from 0 to highest read from the user, asking again with retry
// after any other answer; 0 at the end of the input.
int read_choice(TimedTraceSimulate_ptr self, int highest, const std::string& retry) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(src_env(self));
  std::string line;
  while (read_answer(self, &line)) {
    char* end = nullptr;
    const long v = line.size() <= 7 ? std::strtol(line.c_str(), &end, 10) : -1;
    if (end != nullptr && end != line.c_str() && *end == '\0' && v >= 0 && v <= highest) return static_cast<int>(v);
    StreamMgr_print_output(streams, "%s", retry.c_str());
  }
  return 0;
}

using OwnedTrace = teld::Owned<Trace_destroy>;

// The backtrack point of the choice, popped on every way out.
struct BacktrackPoint {
  ZoltEnc_ptr enc;
  explicit BacktrackPoint(ZoltEnc_ptr e) : enc(e) { ZoltEnc_push_backtrack_point(enc); }
  ~BacktrackPoint() { ZoltEnc_pop_backtrack_point(enc); }
  BacktrackPoint(const BacktrackPoint&) = delete;
  BacktrackPoint& operator=(const BacktrackPoint&) = delete;
};

// Prints the assignments of the step in the sections; with shown, only
// the values that differ from those printed before.
void print_assignments(TimedTraceSimulate_ptr self, Trace_ptr trace, TraceIter step, unsigned sections,
                       std::unordered_map<node_ptr, node_ptr>* shown) {
  MarvoEnv_ptr src = src_env(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(src);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(src);
  TraceStepIter it;
  node_ptr symbol;
  node_ptr value;
  Trace_step_iter(&it, trace, step, sections);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    if (shown != nullptr) {
      auto found = shown->find(symbol);
      if (found != shown->end() && found->second == value) continue;
      (*shown)[symbol] = value;
    }
    StreamMgr_nprint_output(streams, printer, "   %N = %N\n", symbol, value);
  }
}

// The user's choice among the states the solver offers (the last step of
// two-step candidates, or the first of one-step ones); the candidates not
// chosen are destroyed.
Trace_ptr choose_state(TimedTraceSimulate_ptr self, NodeList_ptr language, NodeList_ptr diverging, bool from_last,
                       bool all_values) {
  MarvoEnv_ptr src = src_env(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(src);
  ZoltEnc_ptr enc = encoder(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst_env(self));
  const int k = from_last ? 1 : 0;
  const int most = std::max(1, opt_shown_states_level(MarvoEnv_get_opts_handler(src)));
  std::vector<OwnedTrace> candidates;
  candidates.emplace_back(trace_from_model(self, language, diverging, TRACE_TYPE_SIMULATION, "Timed Simulation", k));
  {
    BacktrackPoint point(enc);
    while (static_cast<int>(candidates.size()) < most) {
      Trace_ptr newest = candidates.back().get();
      TraceIter step = from_last ? Trace_last_iter(newest) : Trace_first_iter(newest);
      node_ptr other = ExprMgr_not(em, fetch_step(self, newest, step, false));
      ZoltEnc_assert_expr(enc, ZoltEnc_expr_to_timed_expr(enc, other, k));
      if (!solve(self)) break;
      candidates.emplace_back(
          trace_from_model(self, language, diverging, TRACE_TYPE_SIMULATION, "Timed Simulation", k));
    }
  }
  StreamMgr_print_output(streams, "\n***************  AVAILABLE STATES  *************\n");
  std::unordered_map<node_ptr, node_ptr> shown;
  for (size_t i = 0; i < candidates.size(); ++i) {
    Trace_ptr t = candidates[i].get();
    TraceIter step = from_last ? Trace_last_iter(t) : Trace_first_iter(t);
    StreamMgr_print_output(streams, "\n================= State =================\n");
    StreamMgr_print_output(streams, "%d) -------------------------\n", static_cast<int>(i));
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(src), "   time = %N\n", TimedTrace_get_time(t, step));
    print_assignments(self, t, step, SECTS_FROZEN_STATE, all_values ? nullptr : &shown);
    if (i != 0 && from_last && Trace_get_length(t) > 0) {
      StreamMgr_print_output(streams, "\nThis state is reachable through:\n");
      print_assignments(self, t, step, TRACE_SECTION_MASK(SECT_INPUT_VARS), nullptr);
    }
    StreamMgr_print_output(streams, "\n");
  }
  const int highest = static_cast<int>(candidates.size()) - 1;
  int choice = 0;
  if (highest == 0) {
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    std::string line;
    read_answer(self, &line);
  } else {
    StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", highest);
    char retry[64];
    std::snprintf(retry, sizeof retry, "Choose a state from the above (0-%d): ", highest);
    choice = read_choice(self, highest, retry);
  }
  StreamMgr_print_output(streams, "\nChosen state is: %d\n", choice);
  return candidates[choice].release();
}

// The kind of the next transition as the user chooses it: true for a time
// elapse; a discrete transition at the end of the input.
bool choose_time_elapse(TimedTraceSimulate_ptr self) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(src_env(self));
  StreamMgr_print_output(streams,
                         "\nChoose the kind of transition to perform: (0-1)\n\t0: discrete\n\t1: time elapse\n\t");
  const bool elapse = read_choice(self, 1, "Choose either 0 (discrete) or 1 (time elapse): ") == 1;
  StreamMgr_print_output(streams, "\nChosen transition type is: %s\n", elapse ? "time elapse" : "discrete");
  return elapse;
}

int step_by_step(TimedTraceSimulate_ptr self, node_ptr relation, int steps, int mode, bool all_values, bool* stopped) {
  ZoltEnc_ptr enc = encoder(self);
  ZoltEnc_reset_assertions(enc);
  ZoltEnc_assert_expr(enc, ZoltEnc_expr_to_timed_expr(enc, relation, 0));
  ZoltEnc_push_backtrack_point(enc);
  auto assert_last = [&] {
    ZoltEnc_assert_expr(
        enc, ZoltEnc_expr_to_timed_expr(enc, fetch_step(self, self->trace, Trace_last_iter(self->trace), false), 0));
  };
  assert_last();
  if (steps <= 0) return 0;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst_env(self));
  SymbTable_ptr st = dst_table(self);
  for (int j = 0;; ++j) {
    NodeList_ptr language = Trace_get_symbols(self->trace);
    NodeList_ptr diverging = InfiniteTrace_get_diverging_symbs(self->trace);
    Trace_ptr next = nullptr;
    if (mode == kInteractive) {
      // The kind of transition is the user's: time moves on a time elapse
      // and stands still on a discrete step.
      node_ptr now =
          E2E_port_node(src_env(self), dst_env(self), TimedTrace_get_time(self->trace, Trace_last_iter(self->trace)));
      node_ptr later = ExprMgr_next(em, self->time_var, st);
      node_ptr kind =
          choose_time_elapse(self) ? ExprMgr_notequal(em, later, now, st) : ExprMgr_equal(em, later, now, st);
      ZoltEnc_assert_expr(enc, ZoltEnc_expr_to_timed_expr(enc, kind, 0));
      if (solve(self)) next = choose_state(self, language, diverging, true, all_values);
    } else if (solve(self)) {
      next = trace_from_model(self, language, diverging, TRACE_TYPE_UNSPECIFIED, "", 1);
    }
    if (next == nullptr) {
      *stopped = true;
      return j + 1;
    }
    append(self, next);
    ZoltEnc_pop_backtrack_point(enc);
    ZoltEnc_push_backtrack_point(enc);
    assert_last();
    if (j + 1 == steps) return j + 1;
  }
}

int look_ahead(TimedTraceSimulate_ptr self, node_ptr relation, int steps, bool* stopped) {
  ZoltEnc_ptr enc = encoder(self);
  ZoltEnc_reset_assertions(enc);
  ZoltEnc_push_backtrack_point(enc);
  ZoltEnc_assert_expr(
      enc, ZoltEnc_expr_to_timed_expr(enc, fetch_step(self, self->trace, Trace_last_iter(self->trace), false), 0));
  if (steps <= 0) return 0;
  int reached = 0;
  for (int i = 0; i < steps; ++i) {
    ZoltEnc_assert_expr(enc, ZoltEnc_expr_to_timed_expr(enc, relation, i));
    if (!solve(self)) {
      *stopped = true;
      break;
    }
    ZoltEnc_push_backtrack_point(enc);
    if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(src_env(self)), 0)) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(src_env(self)), "-- Simulated step %d of %d\n", i + 1, steps);
    }
    reached = i + 1;
  }
  if (reached == 0) return 1;
  // The last assertion had no model: the path of the steps that had one is
  // read from the point before it.
  ZoltEnc_pop_backtrack_point(enc);
  solve(self);
  Trace_ptr path =
      trace_from_model(self, Trace_get_symbols(self->trace), InfiniteTrace_get_diverging_symbs(self->trace),
                       TRACE_TYPE_UNSPECIFIED, "", reached);
  ZoltEnc_reset_assertions(enc);
  append(self, path);
  return reached == steps ? steps : reached + 1;
}

void simulate_finalize(Object_ptr object, void*) {
  env_object_deinit(ENV_OBJECT(object));
  MMfree(object);
}

}  // namespace

TimedTraceSimulate_ptr TimedTraceSimulate_create(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr time_var,
                                                 node_ptr iota_var, node_ptr delta_var) {
  auto self = static_cast<TimedTraceSimulate_ptr>(MMalloc(sizeof(TimedTraceSimulate_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = simulate_finalize;
  self->fsm = fsm;
  self->trace = nullptr;
  self->time_var = time_var;
  self->iota_var = iota_var;
  self->delta_var = delta_var;
  return self;
}

void TimedTraceSimulate_destroy(TimedTraceSimulate_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void TimedTraceSimulate_set_working_trace(TimedTraceSimulate_ptr self, Trace_ptr trace) { self->trace = trace; }

Trace_ptr TimedTraceSimulate_get_timed_trace(TimedTraceSimulate_ptr self) { return self->trace; }

void TimedTraceSimulate_init_trace_from_constr(TimedTraceSimulate_ptr self, node_ptr constraint, int mode,
                                               bool all_values) {
  MarvoEnv_ptr dst = dst_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(dst);
  ZoltEnc_ptr enc = encoder(self);
  node_ptr c = constraint != Nil ? E2E_port_node(src_env(self), dst, constraint) : ExprMgr_true(em);
  node_ptr invar = SexpFsm_get_invar(self->fsm);
  node_ptr init = SexpFsm_get_init(self->fsm);
  node_ptr f =
      ExprMgr_and(em, init != Nil ? init : ExprMgr_true(em),
                  ExprMgr_and(em, ExprMgr_and(em, invar != Nil ? invar : ExprMgr_true(em), self->iota_var), c));
  ZoltEnc_reset_assertions(enc);
  ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, f, 0));
  if (!solve(self)) {
    self->trace = nullptr;
    return;
  }
  SymbTable_ptr sst = MarvoEnv_get_symb_table(src_env(self));
  NodeList_ptr language = NodeList_create();
  SymbLayer_ptr model = SymbTable_get_layer(sst, "model");
  for (unsigned mask : {static_cast<unsigned>(STT_VAR), static_cast<unsigned>(STT_DEFINE)}) {
    if (model == nullptr) break;
    SymbLayerIter li;
    for (SymbLayer_gen_iter(model, &li, mask); !SymbLayer_iter_is_end(model, &li); SymbLayer_iter_next(model, &li)) {
      NodeList_append(language, SymbLayer_iter_get_symbol(model, &li));
    }
  }
  NodeList_ptr diverging = NodeList_create();
  self->trace = mode == kInteractive
                    ? choose_state(self, language, diverging, false, all_values)
                    : trace_from_model(self, language, diverging, TRACE_TYPE_SIMULATION, "Timed Simulation", 0);
  NodeList_destroy(language);
  NodeList_destroy(diverging);
}

void TimedTraceSimulate_simulate(TimedTraceSimulate_ptr self, node_ptr constraint, bool next_state, int steps,
                                 bool look_ahead_flag, int mode, bool all_values) {
  if (self->trace == nullptr) return;
  node_ptr relation = step_relation(self, constraint, next_state);
  // A stop is a deadlock even where its step number equals the number of
  // steps asked for (a single step that has no model).
  bool stopped = false;
  const int reached = look_ahead_flag ? look_ahead(self, relation, steps, &stopped)
                                      : step_by_step(self, relation, steps, mode, all_values, &stopped);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(src_env(self));
  if (reached == steps && !stopped) {
    StreamMgr_print_error(streams, "Simulation is SAT (can be extended)\n");
  } else {
    StreamMgr_print_error(streams, "Simulation is UNSAT (deadlock found at step %d)\n", reached);
  }
}
