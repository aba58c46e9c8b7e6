// SMT-based simulation: the simulation state of an environment, the
// tableau of a constraint formula in a layer of its own, picking initial
// states, step-by-step and look-ahead extension of the current trace, the
// generation of distinct traces, the interactive choice and the
// feasibility of constraints.
#include "extension/core/zoltrix/simulate/zoltSimulate.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/utils/assoc.h"
#include "checker/core/bmc/bmcSimulate.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "kit/Owned.h"

namespace {

// The record hangs in the environment under this key. state_of creates it on first use, and
// zolt_simulate_quit deletes the record and removes the key.
constexpr const char* kStateKey = "zolt_simulate_state";
constexpr const char* kLayerPrefix = "ZoltSimLayer_";
constexpr const char* kDescription = "ZOLT Simulation";
// Inputs are left out on purpose: this mask picks the values that fix where a trace stands, both
// to restart from its last state and to tell two candidate states apart.
constexpr unsigned kStateMask = SECTS_FROZEN_STATE;
constexpr unsigned kInputMask = TRACE_SECTION_MASK(SECT_INPUT_VARS);

// What the simulation keeps between calls, one record per environment so
// that a second environment (a check's) leaves the first one's alone.
struct ZoltSimState {
  Trace_ptr trace = nullptr;      // registered with the trace manager
  SexpFsm_ptr fsm_psl = nullptr;  // owned
  // Set when the last installed formula was a SERE and Nil after any other formula, because the
  // rewriting clears it before it looks at the formula.
  node_ptr mon_var = Nil;
  SymbLayer_ptr layer = nullptr;
  // The counters grow for as long as the record lives. Removing a layer does not wind them back,
  // so a name tried once by a counter is not tried by it again.
  int simulate_count = 0;
  int look_ahead_count = 0;
  int generate_count = 0;
};

// Even a plain getter creates the record when it is missing, so callers never test for null. Code
// that must not create one, such as zolt_simulate_quit, asks for the key first.
ZoltSimState* state_of(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, kStateKey)) MarvoEnv_set_or_replace_value(env, kStateKey, new ZoltSimState());
  return static_cast<ZoltSimState*>(MarvoEnv_get_value(env, kStateKey));
}

MarvoEnv_ptr env_of(ZoltEnc_ptr enc) { return ENV_OBJ_GET_ENV(enc); }
SymbTable_ptr table_of(ZoltEnc_ptr enc) { return BaseEnc_get_symb_table(BASE_ENC(enc)); }

// Lets a missing part or constraint stand in a conjunction without restricting it.
node_ptr or_true(ExprMgr_ptr em, node_ptr e) { return e != Nil ? e : ExprMgr_true(em); }

bool verbose(MarvoEnv_ptr env) { return opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0); }

// The encodings a layer of the simulation is committed to, innermost
// first: the SMT encoder, its BDD encoding, its boolean encoding, and the
// environment's own encodings.
std::vector<BaseEnc_ptr> encodings_of(MarvoEnv_ptr env, ZoltEnc_ptr enc) {
  std::vector<BaseEnc_ptr> out;
  if (enc != nullptr) {
    out.push_back(BASE_ENC(enc));
    out.push_back(BASE_ENC(ZoltEnc_get_bdd_enc(enc)));
    out.push_back(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(ZoltEnc_get_bdd_enc(enc)))));
  }
  if (MarvoEnv_has_value(env, ENV_BDD_ENCODER)) out.push_back(BASE_ENC(MarvoEnv_get_bdd_enc(env)));
  if (MarvoEnv_has_value(env, ENV_BOOL_ENCODER)) out.push_back(BASE_ENC(MarvoEnv_get_bool_enc(env)));
  return out;
}

// Takes a layer out of every encoding that holds it, then out of the table.
void remove_layer(MarvoEnv_ptr env, ZoltEnc_ptr enc, SymbLayer_ptr layer) {
  if (layer == nullptr) return;
  // The name is copied because it is still needed for lookups while the layer is being taken out
  // of its holders.
  const std::string name = SymbLayer_get_name(layer);
  for (BaseEnc_ptr e : encodings_of(env, enc)) {
    // The occurrence test makes repeated entries harmless: the second visit finds the layer
    // already gone. It also covers a layer that was created but not yet committed when the work on
    // it stopped.
    if (e != nullptr && BaseEnc_layer_occurs(e, name.c_str())) BaseEnc_remove_layer(e, name.c_str());
  }
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  // The name alone is not enough, since another layer could carry it. Only the very layer passed
  // in is taken out of the table.
  if (SymbTable_get_layer(st, name.c_str()) == layer) SymbTable_remove_layer(st, layer);
}

// Commits in the reverse of the order of encodings_of: the boolean encoding first, then the BDD
// encoding above it, then the SMT encoder that holds both. Removal goes the other way, so no
// encoding loses the layer while one built on it still has it.
void commit_layer(ZoltEnc_ptr enc, SymbLayer_ptr layer) {
  const char* name = SymbLayer_get_name(layer);
  BddEnc_ptr bdd = ZoltEnc_get_bdd_enc(enc);
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd))), name);
  BaseEnc_commit_layer(BASE_ENC(bdd), name);
  BaseEnc_commit_layer(BASE_ENC(enc), name);
}

void zolt_simulate_quit_sim_layer(MarvoEnv_ptr env, ZoltEnc_ptr enc) {
  ZoltSimState* s = state_of(env);
  remove_layer(env, enc, s->layer);
  // Cleared so that a later quit or a new formula does not remove the same layer twice.
  s->layer = nullptr;
}

// The next layer of a counter whose name is free: the three counters share
// the prefix, and the formula layer of one call may still stand when
// another call makes its own.
SymbLayer_ptr new_layer(SymbTable_ptr st, int* counter) {
  std::string name;
  do {
    // The counter is raised before use, so the first name ends in 1. If simulate_count is 0 while
    // a look-ahead call still holds ZoltSimLayer_1, the loop rejects 1 and settles on
    // ZoltSimLayer_2, leaving the counter at 2.
    name = kLayerPrefix + std::to_string(++*counter);
  } while (SymbTable_get_layer(st, name.c_str()) != nullptr);
  return SymbTable_create_layer(st, name.c_str(), SYMB_LAYER_POS_BOTTOM);
}

// The formula the tableau is built for: TRUE stays TRUE, a SERE q becomes
// "q is never matched before the monitor's end" over a fresh monitor
// variable, any other formula is delayed by one step (it speaks of the
// states after the current one). A new partial property of the same kind.
Prop_ptr zolt_simulate_rewrite_formula(Prop_ptr prop, SymbLayer_ptr layer, node_ptr* monitor) {
  MarvoEnv_ptr env = Prop_get_env(prop);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr f = Prop_get_expr(prop);
  if (f != Nil && node_get_type(f) == CONTEXT) f = cdr(f);
  *monitor = Nil;
  // A missing formula is treated like TRUE. No step delay is added here, since TRUE says the same
  // about every state.
  if (f == Nil || ExprMgr_is_true(em, f)) return Prop_create_partial(env, ExprMgr_true(em), Prop_get_type(prop));
  if (psl_node_is_sere(f)) {
    UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
    node_ptr s = Nil;
    // Takes the first monitor name the layer can still declare: __sere_end_0__, or __sere_end_1__
    // if that one is taken, and so on.
    for (int n = 0;; ++n) {
      const std::string name = "__sere_end_" + std::to_string(n) + "__";
      s = NodeMgr_find_node(
          nodes, DOT, Nil,
          NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name.c_str())),
                            Nil));
      if (SymbLayer_can_declare_var(layer, s)) break;
    }
    SymbLayer_declare_state_var(layer, s, SymbType_create(env, TAG_BOOLEAN, Nil));
    node_ptr t = psl_node_make_true(nodes);
    node_ptr not_s = NodeMgr_find_node(nodes, NOT, s, Nil);
    // The leading TRUE uses up the current state, so the match of f begins one step later. This is
    // the same delay that the next operator gives to the other formulas below.
    node_ptr prefixed = psl_node_make_sere_concat(nodes, psl_node_make_sere_propositional(nodes, t), f);
    // Matches any number of steps with the monitor false, followed by one step with it true, so it
    // ends exactly where the monitor first rises.
    node_ptr until_end =
        psl_node_make_sere_concat(nodes, psl_node_make_sere_star(nodes, psl_node_make_sere_propositional(nodes, not_s)),
                                  psl_node_make_sere_propositional(nodes, s));
    // The length-matching conjunction forces both sides to end on the same step. A match of f
    // therefore counts only if it finishes where the monitor first becomes true.
    node_ptr both = psl_node_make_sere_2ampersand(nodes, prefixed, until_end);
    node_ptr suffix =
        psl_new_node(nodes, PSL_SUFFIX_OVERLAP, NodeMgr_find_node(nodes, COLON, both, psl_node_make_false(nodes)),
                     NodeMgr_find_node(nodes, NOT, Nil, Nil));
    *monitor = s;
    return Prop_create_partial(env, NodeMgr_find_node(nodes, NOT, suffix, Nil), Prop_get_type(prop));
  }
  // PSL and LTL properties have different next operators in their trees, so the property's type
  // decides which node is built.
  const int next = Prop_get_type(prop) == Prop_Psl ? static_cast<int>(PSL_X) : static_cast<int>(OP_NEXT);
  return Prop_create_partial(env, NodeMgr_find_node(nodes, next, f, Nil), Prop_get_type(prop));
}

// The scalar machine of the tableau of prop's formula, declared in layer.
// The model's variables join the machine's so that no tableau constraint
// that also reads them is dropped.
SexpFsm_ptr simulate_prop_to_fsm(Prop_ptr prop, SymbTable_ptr st, SymbLayer_ptr layer, SexpFsm_ptr model) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  teld::Owned<FlatHierarchy_destroy> fh(FlatHierarchy_create(st));
  node_ptr f = Prop_get_expr_core(prop);
  node_ptr context = Nil;
  // The context is peeled off and passed separately, as the construction takes the bare formula
  // and its context as two arguments.
  if (f != Nil && node_get_type(f) == CONTEXT) {
    context = car(f);
    f = cdr(f);
  }
  Ltl_spec_to_hierarchy(env, f, context, ltl2duz, layer, fh.get());
  // The formula should leave only machine constraints behind. A specification left in the
  // hierarchy means the construction went wrong, and it is treated as an internal error.
  if (FlatHierarchy_get_spec(fh.get()) != Nil) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env),
                            "Error: CTL specification in tableau construction (check version of ltl2duz)\n");
  }
  Set_t vars = FlatHierarchy_get_vars(SexpFsm_get_hierarchy(model));
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(fh.get(), static_cast<node_ptr>(Set_GetMember(vars, it)));
  }
  return SexpFsm_create(fh.get(), FlatHierarchy_get_vars(fh.get()));
}

// A fresh layer for formula's tableau, which becomes the state's formula
// layer and tableau machine, committed to the encoder and its encodings.
void install_formula(SexpFsm_ptr fsm, ZoltEnc_ptr enc, Prop_ptr formula, int* counter) {
  MarvoEnv_ptr env = env_of(enc);
  ZoltSimState* s = state_of(env);
  zolt_simulate_quit_sim_layer(env, enc);
  // The layer is recorded in the state before anything is declared in it, so a later quit can
  // still find and remove it if building the tableau is cut short.
  s->layer = new_layer(table_of(enc), counter);
  teld::Owned<Prop_destroy> rewritten(zolt_simulate_rewrite_formula(formula, s->layer, &s->mon_var));
  SexpFsm_ptr tableau = simulate_prop_to_fsm(rewritten.get(), table_of(enc), s->layer, fsm);
  // The old machine is freed only once the new one is built, so the state does not point to a
  // freed machine while the tableau is under construction.
  if (s->fsm_psl != nullptr) SexpFsm_destroy(s->fsm_psl);
  s->fsm_psl = tableau;
  // Comes last, when the monitor and the tableau's variables are declared, so that the encoders
  // take in the complete layer.
  commit_layer(enc, s->layer);
}

// Gives the state values at the end of the trace as a formula. Asserted at step 0, it makes the
// next solver call continue from exactly that state.
node_ptr last_state(Trace_ptr trace) { return TraceUtils_fetch_as_sexp(trace, Trace_last_iter(trace), kStateMask); }

bool no_current_trace(MarvoEnv_ptr env) {
  if (state_of(env)->trace != nullptr) return false;
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "no current simulation trace\n");
  return true;
}

void report_deadlock(MarvoEnv_ptr env, int step) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Simulation is UNSAT (deadlock found at step %d)\n", step);
}
void report_extensible(MarvoEnv_ptr env) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Simulation is SAT (can be extended)\n");
}

// The constraint with defines expanded, read in the next state with shift.
node_ptr prepared_constraint(ZoltEnc_ptr enc, node_ptr constraint, bool shift) {
  if (constraint == Nil) return Nil;
  // Defines are expanded before the shift because the shift puts only state variables under next.
  // A define's name left in place would keep its current-state reading.
  node_ptr c = Compile_FlattenSexpExpandDefine(table_of(enc), constraint, Nil);
  return shift ? zolt_simulate_shift_state_to_next(enc, c) : c;
}

// The machine's parts, TRUE where missing; a null machine has none.
struct Parts {
  node_ptr init, invar, trans;
};
Parts parts_of(ExprMgr_ptr em, SexpFsm_ptr fsm) {
  // Lets callers conjoin a tableau without asking whether there is one: with no formula its init,
  // invar and trans are TRUE and restrict nothing.
  if (fsm == nullptr) return {ExprMgr_true(em), ExprMgr_true(em), ExprMgr_true(em)};
  return {or_true(em, SexpFsm_get_init(fsm)), or_true(em, SexpFsm_get_invar(fsm)), or_true(em, SexpFsm_get_trans(fsm))};
}

// The bounded unrolling of look-ahead and trace generation: start & I at
// step 0, then F at steps 0, 1, ... while satisfiable, a backtrack point
// after each; the number of satisfiable steps (the last failing step, if
// any, is still asserted under the last point).
int unroll(ZoltEnc_ptr enc, node_ptr start, node_ptr F, int bound, bool* all_sat) {
  MarvoEnv_ptr env = env_of(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  ZoltEnc_reset_assertions(enc);
  ZoltEnc_allocates_vars_upto_time(enc, 1);
  ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, start, 0));
  int done = 0;
  *all_sat = true;
  while (done < bound) {
    ErrorMgr_poll_interrupt();
    // F at step done relates that step to the next one, so variables must exist up to done + 1
    // before it is asserted.
    ZoltEnc_allocates_vars_upto_time(enc, done + 1);
    ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, F, done));
    // Any answer other than satisfiable ends the unrolling, an undecided one included.
    if (ZoltEnc_solve(enc) != ZOLT_SAT) {
      *all_sat = false;
      break;
    }
    ZoltEnc_push_backtrack_point(enc);
    ++done;
    if (verbose(env)) StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "-- Simulated step %d of %d\n", done, bound);
  }
  return done;
}

// One line of the input, whatever its length; false at the end of the
// input with nothing read.
bool read_line(std::FILE* in, std::string* line) {
  line->clear();
  int c = 0;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
  // A last line without a newline still counts: "2" followed by the end of the input gives true
  // with "2" in line. An empty line also gives true, with line empty, and parse_choice then
  // rejects it.
  return c != EOF || !line->empty();
}

// A line holding a number in 0..last (blanks around it allowed).
bool parse_choice(const std::string& line, int last, int* choice) {
  const char* text = line.c_str();
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // No digits were read, as for an empty line or a word.
  if (end == text) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  // With last 2, "1 " gives 1, while "1x", "-1" and "3" are refused. A number too large for long
  // is clamped by strtol and fails the range test too, so the cast below cannot lose digits.
  if (*end != '\0' || v < 0 || v > last) return false;
  *choice = static_cast<int>(v);
  return true;
}

}  // namespace

// ---- The simulation state -------------------------------------------------------------

void zolt_simulate_init(MarvoEnv_ptr env) {
  // On a record that already exists this resets the trace and the monitor. The layer, the tableau
  // machine and the counters stay as they are.
  ZoltSimState* s = state_of(env);
  s->trace = nullptr;
  s->mon_var = Nil;
}

void zolt_simulate_quit(MarvoEnv_ptr env) {
  // Without this test state_of would create a record just to delete it. It also makes a second
  // quit do nothing.
  if (!MarvoEnv_has_value(env, kStateKey)) return;
  ZoltSimState* s = state_of(env);
  s->trace = nullptr;
  s->mon_var = Nil;
  if (s->fsm_psl != nullptr) SexpFsm_destroy(s->fsm_psl);
  s->fsm_psl = nullptr;
  if (s->layer != nullptr) {
    // The encoder may not exist in this environment. A null one restricts the layer's removal to
    // the environment's own encodings and the symbol table.
    ZoltEnc_ptr enc = MarvoEnv_has_value(env, ENV_ZOLT_ENCODER) ? Zolt_get_zolt_encoding(env) : nullptr;
    zolt_simulate_quit_sim_layer(env, enc);
  }
  delete s;
  MarvoEnv_remove_value(env, kStateKey);
}

void zolt_simulate_set_curr_sim_trace(MarvoEnv_ptr env, Trace_ptr trace) { state_of(env)->trace = trace; }
Trace_ptr zolt_simulate_get_curr_sim_trace(MarvoEnv_ptr env) { return state_of(env)->trace; }
node_ptr zolt_simulate_get_monitor_var(MarvoEnv_ptr env) { return state_of(env)->mon_var; }

// ---- Expressions -------------------------------------------------------------------------

node_ptr zolt_simulate_shift_state_to_next(ZoltEnc_ptr enc, node_ptr expr) {
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = env_of(enc);
  SymbTable_ptr st = table_of(enc);
  // Rebuilds the expression from its leaves. With state variables x and y and an input i, "x + i >
  // y" becomes "next(x) + i > next(y)". Nodes that already fix a time, ATTIME and NEXT, are
  // refused, since shifting them would read a value one step too far or at two times at once.
  switch (node_get_type(expr)) {
    case ATTIME:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d:%s: invalid ATTIME node",
                              "core/zoltrix/simulate/zoltSimulate", __LINE__, "zolt_simulate_shift_state_to_next");
    case NEXT:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d:%s: invalid NEXT node",
                              "core/zoltrix/simulate/zoltSimulate", __LINE__, "zolt_simulate_shift_state_to_next");
    // Constants and the other nodes listed here read the same in both states and are returned
    // whole, without a descent into their children.
    case FAILURE:
    case ARRAY:
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case WORDARRAY:
    case UWCONST:
    case SWCONST:
      return expr;
    case ATOM:
    case DOT:
    case BIT:
      // Only symbols the table knows as state variables go under next. The whole name is handled
      // here, so the descent does not split a dotted name or a bit.
      if (SymbTable_is_symbol_state_var(st, expr)) return ExprMgr_next(MarvoEnv_get_expr_mgr(env), expr, st);
      return expr;
    default:
      // Both children may be Nil, which the first test hands straight back. Rebuilding through the
      // expression manager lets it simplify the result.
      return ExprMgr_resolve(MarvoEnv_get_expr_mgr(env), st, node_get_type(expr),
                             zolt_simulate_shift_state_to_next(enc, car(expr)),
                             zolt_simulate_shift_state_to_next(enc, cdr(expr)));
  }
}

// ---- The interactive choice ---------------------------------------------------------------

Trace_ptr zolt_simulate_interactive_step(SexpFsm_ptr fsm, ZoltEnc_ptr enc, bool from_current, bool show_all) {
  MarvoEnv_ptr env = env_of(enc);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm);
  const int shown_max = opt_shown_states_level(MarvoEnv_get_opts_handler(env));
  // A successor is the state at step 1 of a one-step problem, while an initial state is at step 0.
  // The same number sets the length of the candidate traces and the time at which seen states are
  // excluded.
  const int time = from_current ? 1 : 0;

  // The candidates and the backtrack point go on every way out but the
  // chosen trace.
  struct Candidates {
    ZoltEnc_ptr enc;
    std::vector<Trace_ptr> traces;
    // Matches no index, so leaving without a choice destroys all the candidates.
    std::size_t chosen = SIZE_MAX;
    bool pushed = false;
    ~Candidates() {
      for (std::size_t j = 0; j < traces.size(); ++j) {
        if (j != chosen) Trace_destroy(traces[j]);
      }
      // Popping drops the exclusions of the candidates. Left in place, they would forbid the
      // chosen state itself in the caller's later solver calls.
      if (pushed) ZoltEnc_pop_backtrack_point(enc);
    }
  } held{enc, {}};
  auto add_candidate = [&]() {
    held.traces.push_back(Zolt_create_trace_from_zolt_model(enc, symbols, TRACE_TYPE_SIMULATION, kDescription, time));
  };
  add_candidate();
  ZoltEnc_push_backtrack_point(enc);
  held.pushed = true;
  // Each new candidate differs from the last one found in its state.
  while (static_cast<int>(held.traces.size()) < shown_max) {
    Trace_ptr last = held.traces.back();
    TraceIter step = from_current ? Trace_last_iter(last) : Trace_first_iter(last);
    node_ptr seen = TraceUtils_fetch_as_sexp(last, step, kStateMask);
    // The exclusions pile up under one backtrack point, so a new candidate differs from all
    // earlier ones, not just the last. Only state values are compared: two transitions into the
    // same state with different inputs count as one candidate.
    ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, ExprMgr_not(em, seen), time));
    if (ZoltEnc_solve(enc) != ZOLT_SAT) break;
    add_candidate();
  }

  StreamMgr_print_output(streams, "\n***************  AVAILABLE STATES  *************\n");
  teld::Owned<free_assoc> shown(show_all ? nullptr : new_assoc());
  for (std::size_t j = 0; j < held.traces.size(); ++j) {
    Trace_ptr t = held.traces[j];
    StreamMgr_print_output(streams, "\n================= State =================\n");
    StreamMgr_print_output(streams, "%d) -------------------------\n", static_cast<int>(j));
    TraceIter step = from_current ? Trace_last_iter(t) : Trace_first_iter(t);
    bmc_simulate_trace_step_print(env, t, step, kStateMask, shown.get());
    // An initial state has no transition leading to it, so inputs are shown only for successors.
    if (from_current && NodeList_get_length(Trace_get_i_vars(t)) > 0) {
      StreamMgr_print_output(streams, "\nThis state is reachable through:\n");
      bmc_simulate_trace_step_print(env, t, step, kInputMask, shown.get());
    }
    StreamMgr_print_output(streams, "\n");
  }

  const int m = static_cast<int>(held.traces.size());
  std::FILE* in = StreamMgr_get_input_stream(streams);
  std::string line;
  int choice = 0;
  if (m == 1) {
    // The only state is taken, also when the input has ended.
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    StreamMgr_flush_streams(streams);
    read_line(in, &line);
  } else {
    StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", m - 1);
    for (;;) {
      // The prompt must be out before the read blocks. An unusable line asks again, and only the
      // end of the input leaves without a choice.
      StreamMgr_flush_streams(streams);
      if (!read_line(in, &line)) {
        StreamMgr_print_error(streams, "\nEnd of input: no state was chosen.\n");
        return nullptr;
      }
      if (parse_choice(line, m - 1, &choice)) break;
      StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", m - 1);
    }
  }
  StreamMgr_print_output(streams, "\nChosen state is: %d\n", choice);
  held.chosen = static_cast<std::size_t>(choice);
  return held.traces[held.chosen];
}

// ---- Picking and extending -----------------------------------------------------------------

int zolt_pick_state_from_constr(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr constraint, int mode, bool show_all) {
  MarvoEnv_ptr env = env_of(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
  ZoltSimState* s = state_of(env);
  // Cleared before solving, so a failed pick leaves no current trace, and a later zolt_simulate
  // returns 1 instead of extending an old one.
  s->trace = nullptr;
  const Parts p = parts_of(em, fsm);
  node_ptr start = ExprMgr_and(em, p.init, ExprMgr_and(em, p.invar, or_true(em, constraint)));
  ZoltEnc_reset_assertions(enc);
  ZoltEnc_allocates_vars_upto_time(enc, 1);
  ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, start, 0));
  if (ZoltEnc_solve(enc) != ZOLT_SAT) return -1;
  int index = -1;
  if (mode == ZOLT_SIM_INTERACTIVE) {
    Trace_ptr trace = zolt_simulate_interactive_step(fsm, enc, false, show_all);
    if (trace == nullptr) return -2;
    // From here the trace is registered with the manager. The state keeps just a pointer to it,
    // fetched back by its number.
    index = TraceMgr_register_trace(mgr, trace);
  } else {
    index = Zolt_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_SIMULATION, kDescription, 0);
    if (index < 0) return -1;
  }
  TraceMgr_set_current_trace_number(mgr, index);
  s->trace = TraceMgr_get_trace_at_index(mgr, index);
  return index;
}

int zolt_simulate(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr constraint, bool shift, Prop_ptr formula, int steps,
                  int mode, bool show_all) {
  MarvoEnv_ptr env = env_of(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  ZoltSimState* s = state_of(env);
  if (no_current_trace(env)) return 1;
  node_ptr i0 = ExprMgr_true(em);
  if (formula != nullptr) {
    install_formula(fsm, enc, formula, &s->simulate_count);
    i0 = parts_of(em, s->fsm_psl).init;
  }
  node_ptr start = ExprMgr_and(em, i0, last_state(s->trace));
  node_ptr c = or_true(em, prepared_constraint(enc, constraint, shift));
  const Parts p = parts_of(em, fsm);
  // The invariant is needed on both sides of the transition. Without the shifted copy, a step
  // could end in a state that violates it.
  node_ptr step_rel = ExprMgr_and(em, ExprMgr_and(em, p.invar, p.trans), ZoltBmc_shift_curr_to_next(em, p.invar));

  // The untimed translation reads current-state variables at step 0 and
  // next values at step 1: each step is a one-step problem from the last
  // state.
  ZoltEnc_reset_assertions(enc);
  ZoltEnc_allocates_vars_upto_time(enc, 1);
  ZoltEnc_assert_expr(enc, ExprMgr_and(em, c, step_rel));
  // Splits what holds for the whole run, the constraint and the step relation, from the start
  // state, which is replaced after each step.
  ZoltEnc_push_backtrack_point(enc);
  ZoltEnc_assert_expr(enc, start);
  NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm);
  for (int step = 1; step <= steps; ++step) {
    ErrorMgr_poll_interrupt();
    if (ZoltEnc_solve(enc) != ZOLT_SAT) {
      // The steps already added to the trace stay. A deadlock is a result and not a failure of the
      // call, hence the 0.
      report_deadlock(env, step);
      return 0;
    }
    Trace_ptr next = nullptr;
    if (mode == ZOLT_SIM_INTERACTIVE) {
      next = zolt_simulate_interactive_step(fsm, enc, true, show_all);
      if (next == nullptr) return 1;
    } else {
      if (verbose(env)) Logger_log(MarvoEnv_get_logger(env), "-- Simulated step %d of %d\n", step, steps);
      next = Zolt_create_trace_from_zolt_model(enc, symbols, TRACE_TYPE_UNSPECIFIED, nullptr, 1);
    }
    Trace_concat(s->trace, &next);
    // Dropping the old start state before asserting the new one is essential. After a step from x
    // = 1 to x = 2, keeping both at step 0 would demand x = 1 and x = 2 together, and the next
    // call would report a false deadlock.
    ZoltEnc_pop_backtrack_point(enc);
    ZoltEnc_push_backtrack_point(enc);
    ZoltEnc_assert_expr(enc, last_state(s->trace));
  }
  report_extensible(env);
  return 0;
}

int zolt_simulate_look_ahead(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr constraint, bool shift, Prop_ptr formula,
                             int steps) {
  MarvoEnv_ptr env = env_of(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  ZoltSimState* s = state_of(env);
  if (no_current_trace(env)) return 1;
  node_ptr i0 = ExprMgr_true(em);
  if (formula != nullptr) {
    install_formula(fsm, enc, formula, &s->look_ahead_count);
    i0 = parts_of(em, s->fsm_psl).init;
  }
  node_ptr start = ExprMgr_and(em, i0, last_state(s->trace));
  // The tableau last built goes on constraining a call without formula.
  const Parts model = parts_of(em, fsm);
  const Parts tableau = parts_of(em, s->fsm_psl);
  // The invariants of the model and of the tableau must hold together, and the transitions below
  // are joined the same way, so a path found is a path of both machines.
  node_ptr I = ExprMgr_and(em, model.invar, tableau.invar);
  node_ptr T = ExprMgr_and(em, model.trans, tableau.trans);
  node_ptr c = or_true(em, prepared_constraint(enc, constraint, shift));
  node_ptr F = ExprMgr_and(em, c, ExprMgr_and(em, T, ZoltBmc_shift_curr_to_next(em, I)));
  if (steps < 1) {
    ZoltEnc_reset_assertions(enc);
    ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, ExprMgr_and(em, start, I), 0));
    report_extensible(env);
    return 0;
  }
  bool all_sat = true;
  const int done = unroll(enc, ExprMgr_and(em, start, I), F, steps, &all_sat);
  // Must come before the pop below: with no satisfiable step, unroll has pushed no backtrack
  // point.
  if (done == 0) {
    report_deadlock(env, 0);
    return 0;
  }
  ZoltEnc_pop_backtrack_point(enc);
  // The pop has removed a failing step, if there was one. Solving again yields a model of the
  // satisfiable prefix, from which the path is read; after a failing last call there would be
  // none.
  if (ZoltEnc_solve(enc) != ZOLT_SAT) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "the look-ahead lost its satisfiable steps");
  }
  Trace_ptr path =
      Zolt_create_trace_from_zolt_model(enc, SexpFsm_get_symbols_list(fsm), TRACE_TYPE_UNSPECIFIED, nullptr, done);
  // Comes after the path is read, since the path is taken from the solver's model.
  ZoltEnc_reset_assertions(enc);
  Trace_concat(s->trace, &path);
  if (all_sat) {
    report_extensible(env);
  } else {
    report_deadlock(env, done);
  }
  return 0;
}

// ---- Trace generation ----------------------------------------------------------------------

int Zoltrix_generate_traces(MarvoEnv_ptr env, const char* formula_text, const char* constraint_text, int count,
                            bool no_formula, bool simple, bool print) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (!MarvoEnv_has_value(env, ENV_ZOLT_ENCODER) || !MarvoEnv_has_value(env, ENV_SEXP_FSM)) {
    StreamMgr_print_error(streams, "SMT model not built. Use the 'go_zolt' command.\n");
    return 1;
  }
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env);
  SexpFsm_ptr fsm = MarvoEnv_get_sexp_fsm(env);
  SymbTable_ptr st = table_of(enc);
  // The choice of parser goes with the shift further down: a simple constraint is a current-state
  // expression and is shifted later, while the other kind may hold next itself, which the shift
  // refuses.
  node_ptr constraint = simple ? Compile_compile_simpwff_from_string(env, st, constraint_text)
                               : Compile_compile_nextwff_from_string(env, st, constraint_text);
  if (constraint == Nil) {
    StreamMgr_print_error(streams, "Parsing error: expected a simple expression.\n");
    return 1;
  }
  // The formula is parsed even with no_formula, so its text must be well formed in either case.
  node_ptr formula = Compile_compile_spec_from_string(env, st, formula_text, COMPILE_PROP_LTL);
  if (formula == Nil) return 1;
  if (!ExprMgr_is_true(em, formula) && node_get_type(formula) == CONTEXT) {
    formula = PslNode_new_context(nodes, CompileFlatten_concat_contexts(env, Nil, car(formula)), cdr(formula));
  }

  // The tableau's layer and machine are the call's own and go on every way
  // out.
  struct Local {
    MarvoEnv_ptr env;
    ZoltEnc_ptr enc;
    SymbLayer_ptr layer = nullptr;
    SexpFsm_ptr tableau = nullptr;
    ~Local() {
      if (tableau != nullptr) SexpFsm_destroy(tableau);
      remove_layer(env, enc, layer);
    }
  } local{env, enc};
  node_ptr p0 = ExprMgr_true(em);
  if (!no_formula) {
    teld::Owned<Prop_destroy> prop(Prop_create_partial(env, formula, Prop_Ltl));
    // Kept in the local record and not in the simulation state, so the formula of the current
    // simulation stays in place. It is recorded before the rewriting so that the destructor can
    // remove it on an early exit.
    local.layer = new_layer(st, &state_of(env)->generate_count);
    node_ptr monitor = Nil;
    teld::Owned<Prop_destroy> rewritten(zolt_simulate_rewrite_formula(prop.get(), local.layer, &monitor));
    local.tableau = simulate_prop_to_fsm(rewritten.get(), st, local.layer, fsm);
    commit_layer(enc, local.layer);
    p0 = parts_of(em, local.tableau).init;
  }
  const Parts model = parts_of(em, fsm);
  const Parts tableau = parts_of(em, local.tableau);
  // Starts from the model's initial states, unlike the look-ahead, which starts from the last
  // state of the current trace.
  node_ptr start = ExprMgr_and(em, p0, model.init);
  node_ptr I = ExprMgr_and(em, model.invar, tableau.invar);
  node_ptr T = ExprMgr_and(em, model.trans, tableau.trans);
  node_ptr c = or_true(em, prepared_constraint(enc, constraint, simple));
  node_ptr F = ExprMgr_and(em, c, ExprMgr_and(em, T, ZoltBmc_shift_curr_to_next(em, I)));
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);

  if (count < 1) {
    ZoltEnc_reset_assertions(enc);
    ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, ExprMgr_and(em, start, I), 0));
    report_extensible(env);
  } else {
    bool all_sat = true;
    const int done = unroll(enc, ExprMgr_and(em, start, I), F, count, &all_sat);
    if (done == 0) {
      report_deadlock(env, 0);
    } else {
      // Drops the failing step, if any, so the loop below starts from a satisfiable prefix of done
      // steps.
      ZoltEnc_pop_backtrack_point(enc);
      NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm);
      // The same number bounds the depth and the number of traces; each
      // trace's values are excluded from the next ones.
      for (int made = 0; made < count; ++made) {
        ErrorMgr_poll_interrupt();
        if (ZoltEnc_solve(enc) != ZOLT_SAT) {
          if (verbose(env)) StreamMgr_print_output(streams, "-- Only found %d (of %d) traces!\n", made, count);
          break;
        }
        if (verbose(env)) StreamMgr_print_output(streams, "-- Generating trace %d (of %d)\n", made + 1, count);
        Trace_ptr t = Trace_create(st, nullptr, TRACE_TYPE_UNSPECIFIED, symbols, false);
        t = Zolt_fill_trace_from_zolt_model_extended(enc, done, t, true);
        if (t == nullptr) break;
        // Each new trace becomes the manager's current one, so the last one made is what print
        // shows. The simulation state's own current trace is not changed.
        TraceMgr_set_current_trace_number(mgr, TraceMgr_register_trace(mgr, t));
      }
      ZoltEnc_reset_assertions(enc);
      if (all_sat) {
        report_extensible(env);
      } else {
        report_deadlock(env, done);
      }
    }
  }
  if (print) TraceMgr_execute_plugin(mgr, nullptr, -1, -1);
  return 0;
}

// ---- Feasibility --------------------------------------------------------------------------

Olist_ptr zolt_simulate_check_feasible_constraints(SexpFsm_ptr fsm, ZoltEnc_ptr enc, Olist_ptr constraints,
                                                   node_ptr init) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env_of(enc));
  const Parts p = parts_of(em, fsm);
  // A caller can pass a particular state here to ask which constraints allow a step from it.
  if (init == Nil) init = p.init;
  // The base problem already demands a whole transition into a state that meets the invariant. If
  // init has no successor, every constraint gets 0.
  node_ptr step = ExprMgr_and(
      em, init, ExprMgr_and(em, ExprMgr_and(em, p.invar, p.trans), ZoltBmc_shift_curr_to_next(em, p.invar)));
  ZoltEnc_reset_assertions(enc);
  ZoltEnc_allocates_vars_upto_time(enc, 1);
  ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, step, 0));
  teld::Owned<Olist_destroy> answers(Olist_create());
  for (node_ptr c : Olist_range<node_ptr>(constraints)) {
    // Each constraint is tried under a point of its own, so they do not add up: x = 1 and x = 2
    // can both get 1, although no single state satisfies both.
    ZoltEnc_push_backtrack_point(enc);
    ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, c, 0));
    const zolt_result r = ZoltEnc_solve(enc);
    ZoltEnc_pop_backtrack_point(enc);
    // The answer is stored as a number in the pointer itself, with nothing allocated behind it.
    // Answers follow the order of constraints, and any result other than satisfiable counts as 0.
    Olist_append(answers.get(), reinterpret_cast<void*>(static_cast<std::intptr_t>(r == ZOLT_SAT ? 1 : 0)));
  }
  return answers.release();
}
