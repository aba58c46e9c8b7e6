// The infinite-trace executors: the replace walker, the transition
// relation, the check of a loop for every round, and the complete
// executor.
#include "extension/core/time/infinite_trace/exec/InfiniteTraceExecutor.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/time/infinite_trace/InfiniteTrace.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/enc/ZoltEnc_private.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "kit/Owned.h"

namespace {

// Writes to an executor's stream; a caller that silenced its output (a
// check completing a counterexample between a check's name and its verdict)
// leaves the stream null, and the message is dropped.
[[gnu::format(printf, 2, 3)]] void say(std::FILE* stream, const char* fmt, ...) {
  // The null test comes before va_start, so a dropped message reads none of its arguments.
  if (stream == nullptr) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stream, fmt, ap);
  va_end(ap);
}

// ---------------------------------------------------------------- replace walker

int replace_expr_walker_visit(BaseNodeWalker_ptr walker, node_ptr node, int phase) {
  // One table serves as both the mappings and the memo: the pre-visit skips a node that has an
  // entry, and the later visit builds a node from its children's entries. A replacement is not
  // walked itself, so with k mapped to k + 1 the k inside the replacement stays as it is.
  auto* self = reinterpret_cast<ReplaceExprWalker_ptr>(walker);
  if (node == Nil) return BASE_NODE_WALKER_CONTINUE;
  if (phase == BASE_NODE_WALKER_PRE_VISIT) {
    return find_assoc(self->table, node) != nullptr ? BASE_NODE_WALKER_SKIP : BASE_NODE_WALKER_CONTINUE;
  }
  const int code = walker->get_children_code(node);
  if (code == BASE_NODE_WALKER_NO_CHILD) {
    // A leaf without a mapping stands for itself. The entry also makes later visits to the same
    // shared node skip it.
    insert_assoc(self->table, node, node);
    return BASE_NODE_WALKER_CONTINUE;
  }
  // Falls back to the child itself when the table has no replacement for it, so a missing entry
  // leaves that side unchanged.
  auto result = [&](node_ptr child) {
    node_ptr r = child != Nil ? static_cast<node_ptr>(find_assoc(self->table, child)) : Nil;
    return r != Nil ? r : child;
  };
  // A side the children code does not name as a child is taken over as it is and never looked up.
  node_ptr l = (code & BASE_NODE_WALKER_LEFT) != 0 ? result(car(node)) : car(node);
  node_ptr r = (code & BASE_NODE_WALKER_RIGHT) != 0 ? result(cdr(node)) : cdr(node);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(EnvObject_get_environment(ENV_OBJECT(self)));
  // A node whose two sides are unchanged is entered as itself; a changed one is looked up in the
  // node manager by type and sides. In k + x with k mapped to k + 1, the left side changes, so the
  // result is (k + 1) + x.
  insert_assoc(self->table, node,
               l == car(node) && r == cdr(node) ? node : NodeMgr_find_node(nodes, node_get_type(node), l, r));
  return BASE_NODE_WALKER_CONTINUE;
}

// ---------------------------------------------------------------- the loop

ExprMgr_ptr em_of(ZoltEnc_ptr enc) { return MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc)); }

bool is_diverging(Trace_ptr trace, node_ptr symbol) {
  return NodeList_belongs_to(InfiniteTrace_get_diverging_symbs(trace), symbol);
}

// The conjunction of the trace's rigid-function values.
node_ptr rigid_of(ExprMgr_ptr em, Trace_ptr trace) {
  // Starting from true makes the result neutral for a trace without rigid functions, so callers
  // can assert it unconditionally. The value list is released here; the conjunction stays with the
  // caller.
  node_ptr rigid = ExprMgr_true(em);
  NodeList_ptr values = Trace_rigidfunctions_get_values(trace);
  ListIter li;
  NODE_LIST_FOREACH(values, li) rigid = ExprMgr_and(em, rigid, static_cast<node_ptr>(NodeList_get_elem_at(values, li)));
  NodeList_destroy(values);
  return rigid;
}

// prev & I & D & next(S) of the iterator's step: the transition into it.
node_ptr into_step(ExprMgr_ptr em, node_ptr prev, InfiniteTraceIter_ptr it) {
  // The inputs and combinatorial values are those of the step being entered but stay unshifted;
  // only its state moves to next. From step 1 to step 2 this gives the state of 1, the inputs of 2
  // and next(the state of 2), so prev must be the state read before the iterator moved.
  node_ptr io = ExprMgr_and(em, InfiniteTraceIter_get_sexp(it, SECTS_INPUT_ALL),
                            InfiniteTraceIter_get_sexp(it, SECTS_COMBINATORIAL));
  return ExprMgr_and(
      em, prev, ExprMgr_and(em, io, ZoltBmc_shift_curr_to_next(em, InfiniteTraceIter_get_sexp(it, SECTS_STATE_ALL))));
}

// The solver's answer: 1 satisfiable, 0 unsatisfiable, -1 when it could
// not tell (its report, with the solver's message, is printed): an
// execution then fails rather than ending the command.
int solve(ZoltEnc_ptr enc) {
  // The initial -1 survives when the protected call is cut short, because the assignment inside it
  // is then not reached.
  int answer = -1;
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc));
  if (!ErrorMgr_protect(errmgr, [&] { answer = ZoltEnc_solve(enc) == ZOLT_SAT ? 1 : 0; })) return -1;
  return answer;
}

// The round the solver's model gives k; false when it has none.
bool model_round(ZoltEnc_ptr enc, node_ptr k, int* round) {
  // Reads the model of the last check, so it has to run before the backtrack point of that check
  // is popped.
  zolt_term value = ZoltEnc_expr_get_value(enc, k);
  if (ZOLT_ERROR_TERM(value)) return false;
  node_ptr v = ZoltEnc_term_to_untimed_expr(enc, value);
  // Only a plain NUMBER node is taken as a round; with any other value *round keeps what the
  // caller put there.
  if (v == Nil || node_get_type(v) != NUMBER) return false;
  *round = node_get_int(v);
  return true;
}

// Pops the encoder back to the depth it had on every way out.
struct Backtrack {
  ZoltEnc_ptr enc;
  // Points this object has pushed and not yet popped. ZoltEnc_reset_assertions drops the encoder's
  // points behind its back, so code that resets while one of these holds points must set the count
  // to 0.
  int pushed = 0;
  void push() {
    ZoltEnc_push_backtrack_point(enc);
    ++pushed;
  }
  void pop() {
    ZoltEnc_pop_backtrack_point(enc);
    --pushed;
  }
  // Removes just the points counted here, so the points of an enclosing Backtrack stay in place.
  // Guards can therefore be nested, as the loop check does below its callers.
  ~Backtrack() {
    while (pushed > 0) pop();
  }
};

// The loop index declared in a layer of its own, committed to the boolean
// encoding and the SMT encoder, and removed again on every way out.
struct LoopIndexLayer {
  SymbTable_ptr st;
  ZoltEnc_ptr enc;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr bdd_enc = nullptr;  // the environment's, where evaluation copies the boolean layers
  SymbLayer_ptr layer = nullptr;
  node_ptr k = Nil;
  // The steps run from the table to the encoders: the layer is created, k is declared in it, and
  // only then is the layer committed, since a commit goes by the layer's name. The destructor
  // undoes this in reverse.
  LoopIndexLayer(MarvoEnv_ptr env, SymbTable_ptr table, ZoltEnc_ptr e) : st(table), enc(e) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    layer = SymbTable_create_layer(st, INFINITE_TRACE_LOOP_IDX_LAYER, SYMB_LAYER_POS_BOTTOM);
    k = NodeMgr_find_node(nodes, DOT, Nil, sym_intern(env, INFINITE_TRACE_LOOP_IDX));
    // A frozen variable keeps its value across a transition, so a single k describes the round on
    // both sides of the step being checked.
    SymbLayer_declare_frozen_var(layer, k, SymbType_create(env, TAG_INTEGER, Nil));
    if (MarvoEnv_has_value(env, ENV_BOOL_ENCODER)) {
      bool_enc = MarvoEnv_get_bool_enc(env);
      BaseEnc_commit_layer(BASE_ENC(bool_enc), INFINITE_TRACE_LOOP_IDX_LAYER);
    }
    BaseEnc_commit_layer(BASE_ENC(enc), INFINITE_TRACE_LOOP_IDX_LAYER);
    // Only remembered here, not committed to: the destructor looks in it for a copy of the layer.
    if (MarvoEnv_has_value(env, ENV_BDD_ENCODER)) bdd_enc = MarvoEnv_get_bdd_enc(env);
  }
  ~LoopIndexLayer() {
    // Evaluating the completion copies the boolean encoding's layers into
    // the BDD encodings; a layer left in any of them outlives its table
    // entry.
    for (BaseEnc_ptr e :
         {BASE_ENC(enc), BASE_ENC(bdd_enc), BASE_ENC(enc->bdd_enc), BASE_ENC(bool_enc), BASE_ENC(enc->bool_enc)}) {
      // The list may name one encoder twice, for example when enc->bool_enc is the environment's
      // own; once the layer is removed, the occurrence test skips the second entry. Encoders that
      // do not exist are null and are passed over.
      if (e != nullptr && BaseEnc_layer_occurs(e, INFINITE_TRACE_LOOP_IDX_LAYER)) {
        BaseEnc_remove_layer(e, INFINITE_TRACE_LOOP_IDX_LAYER);
      }
    }
    // The table lets go of the layer last, after the encoders that refer to its symbol have
    // dropped it.
    SymbTable_remove_layer(st, layer);
  }
};

// The loop *it stands on (the step after the loopback) checked for every
// round, with the loop index in a layer of its own; *it is taken over
// (and nulled) once the loop's closed form is made. *step_idx receives the
// step of a failing check.
bool loop_holds(InfiniteTraceEval_ptr eval, MarvoEnv_ptr env, ZoltEnc_ptr enc, SexpFsm_ptr fsm,
                InfiniteTraceIter_ptr* it, int* counter, int* step_idx) {
  // Declared before the iterator's guard, so on return the iterator, whose values mention k, is
  // destroyed first and the layer afterwards.
  LoopIndexLayer loop_layer(env, SexpFsm_get_symb_table(fsm), enc);
  InfiniteTraceSymbLoopIter_ptr symb = InfiniteTraceIter_move_to_symb_loop_iter(eval, *it, loop_layer.k);
  *it = nullptr;
  struct SymbGuard {
    InfiniteTraceSymbLoopIter_ptr s;
    ~SymbGuard() { InfiniteTraceSymbLoopIter_destroy(s); }
  } symb_guard{symb};
  const bool ok = infinite_trace_executor_check_trace_loop(eval, enc, fsm, symb, counter);
  // Has to be read before the guard destroys the iterator on return. The iterator still stands
  // where the check stopped, which is how a failure is tied to a step.
  if (step_idx != nullptr) *step_idx = InfiniteTraceSymbLoopIter_get_step_idx(symb);
  return ok;
}

// ---------------------------------------------------------------- complete executor

bool complete_infinite_trace_executor_execute(CompleteTraceExecutor_ptr cself, Trace_ptr trace, int* n_steps) {
  auto self = reinterpret_cast<SMTCompleteTraceExecutor_ptr>(cself);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  std::FILE* out = BaseTraceExecutor_get_output_stream(base);
  std::FILE* err = BaseTraceExecutor_get_error_stream(base);
  // Set before the first early return, so a refused trace reports 0 steps rather than an old
  // value.
  if (n_steps != nullptr) *n_steps = 0;
  ZoltEnc_ptr enc = self->enc;
  SexpFsm_ptr fsm = self->fsm;
  if (enc == nullptr || fsm == nullptr) {
    say(err, "SMT model not built. Use the 'go_zolt' command.\n");
    return false;
  }
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false)) {
    say(err, "Error: This executor does not support partial traces.\n");
    return false;
  }
  ExprMgr_ptr em = em_of(enc);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  const bool talk = base->verbosity > 4;
  teld::Owned<InfiniteTraceEval_destroy> eval(ZoltEvaluator_create(enc));
  InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(eval.get(), trace);
  // Holds the address of the variable and not the iterator: loop_holds takes the iterator over and
  // nulls it, and the guard must see that null instead of destroying the iterator a second time.
  struct IterGuard {
    InfiniteTraceIter_ptr* it;
    ~IterGuard() { InfiniteTraceIter_destroy(*it); }
  } iter_guard{&it};

  node_ptr rigid = rigid_of(em, trace);
  ListIter li;

  // The assertions are kept in three levels: the rigid values at the bottom, the transition
  // relation above the first point, and one step's values above the second. Each check replaces
  // only the top level.
  ZoltEnc_reset_assertions(enc);
  Backtrack bt{enc};
  ZoltEnc_assert_expr(enc, rigid);
  bt.push();
  if (talk) {
    Logger_log(logger, "CompleteInfiniteTraceExecutor: trace prefix check\n");
    Logger_log(logger, "CompleteInfiniteTraceExecutor trace diverging variables:\n");
    NodeList_ptr diverging = InfiniteTrace_get_diverging_symbs(trace);
    NODE_LIST_FOREACH(diverging, li) {
      Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "\t%N\n",
                  static_cast<node_ptr>(NodeList_get_elem_at(diverging, li)));
    }
  }
  ZoltEnc_assert_expr(
      enc, ExprMgr_and(em, SexpFsm_get_invar(fsm),
                       ExprMgr_and(em, SexpFsm_get_init(fsm), InfiniteTraceIter_get_sexp(it, SECTS_STATE_ALL))));
  // The answer is kept while the initial condition is popped: that condition describes the first
  // state only and must not remain when the relation is asserted for the later steps.
  const bool initial = solve(enc) == 1;
  bt.pop();
  bt.push();
  ZoltEnc_assert_expr(enc, infinite_trace_executor_get_transition_relation(fsm));
  bt.push();
  if (!initial) {
    say(out, "-- Trace execution failed!(%d steps performed).\n", 0);
    return false;
  }
  int steps = 0;
  // A trace with a loopback never reaches an end in this walk, so the test for the first loop step
  // is what stops it. The transition into that step has been checked by then; the ones from it
  // onwards belong to the loop check.
  while (!InfiniteTraceIter_is_end(it) && !InfiniteTraceIter_is_first_loop_step(it)) {
    ++steps;
    // The state has to be read before the iterator advances, because the iterator holds the values
    // of one step at a time.
    node_ptr prev = InfiniteTraceIter_get_sexp(it, SECTS_STATE_ALL);
    InfiniteTraceIter_next(it, eval.get());
    if (InfiniteTraceIter_is_end(it)) break;
    ZoltEnc_assert_expr(enc, into_step(em, prev, it));
    const bool taken = solve(enc) == 1;
    // Drops this step's values and keeps the relation below, so the next step is judged alone: the
    // values are concrete, and no earlier step can constrain it.
    bt.pop();
    bt.push();
    if (!taken) {
      say(out, "-- Trace execution failed!(%d steps performed).\n", steps);
      if (n_steps != nullptr) *n_steps = steps;
      return false;
    }
  }
  if (!InfiniteTraceIter_is_end(it)) {
    if (talk) Logger_log(logger, "CompleteInfiniteTraceExecutor: trace loop check\n");
    // The loop's checks assert the negated transition relation: the
    // prefix's assertion of the relation itself goes first, or every check
    // would be unsatisfiable and every loop pass.
    bt.pop();
    bt.pop();
    // A fresh point above the rigid values. The loop check leaves its negated relation asserted,
    // and popping this point is what removes it.
    bt.push();
    // Goes in as the number of prefix steps. It comes back as the total after a passed loop, or as
    // the failing round k when the model gives one.
    int counter = steps;
    int n = 0;
    if (!loop_holds(eval.get(), env, enc, fsm, &it, &counter, &n)) {
      say(out, "-- Trace execution failed!loop iteration %d failed, transition from %d to %d.\n", counter, n - 1, n);
      if (n_steps != nullptr) *n_steps = steps;
      return false;
    }
    steps = counter;
  }
  say(out, "-- Trace execution completed succesfully(%d steps performed).\n", steps);
  if (talk) Logger_log(logger, "CompleteInfiniteTraceExecutor: finished trace execution\n");
  if (n_steps != nullptr) *n_steps = steps;
  return true;
}

// The loop of trace checked for every round, the encoder holding only the
// rigid values; true for a trace without loop.
bool check_loop_of(MarvoEnv_ptr env, ZoltEnc_ptr enc, SexpFsm_ptr fsm, Trace_ptr trace) {
  teld::Owned<InfiniteTraceEval_destroy> eval(ZoltEvaluator_create(enc));
  InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(eval.get(), trace);
  struct IterGuard {
    InfiniteTraceIter_ptr* it;
    ~IterGuard() { InfiniteTraceIter_destroy(*it); }
  } iter_guard{&it};
  // Advances through the prefix without checking it, only to bring the iterator and its computed
  // diverging values to the loop entry.
  while (!InfiniteTraceIter_is_end(it) && !InfiniteTraceIter_is_first_loop_step(it)) {
    InfiniteTraceIter_next(it, eval.get());
  }
  if (InfiniteTraceIter_is_end(it)) return true;
  // The loop check leaves an assertion behind, so it runs above a point of its own, which this
  // guard pops on return.
  Backtrack bt{enc};
  bt.push();
  // The two nulls ask for neither a step count nor a failing step; the caller wants only the
  // verdict.
  return loop_holds(eval.get(), env, enc, fsm, &it, nullptr, nullptr);
}

// The segments of a completion with restarts, joined.
struct Segments {
  Trace_ptr built = nullptr;
  ~Segments() {
    if (built != nullptr) Trace_destroy(built);
  }
  // A null piece means that no trace could be made from the model, and it leaves the joined part
  // unchanged. Otherwise the piece is given away: the first becomes the joined trace, the later
  // ones are concatenated to it.
  bool append(Trace_ptr piece) {
    if (piece == nullptr) return false;
    if (built == nullptr) {
      built = piece;
    } else {
      Trace_concat(built, &piece);
    }
    return true;
  }
};

const char* const kSegmentDesc = "Complete Partial Infinite Trace";

// The completion as an infinite trace: the segments' values, the stored
// expressions of the diverging symbols and the loopbacks of the input.
Trace_ptr infinite_completion(Trace_ptr input, Trace_ptr segments, NodeList_ptr language) {
  Trace_ptr result = InfiniteTrace_create(Trace_get_symb_table(input), "SMT Infinite completion", TRACE_TYPE_EXECUTION,
                                          language, InfiniteTrace_get_diverging_symbs(input), false, false);
  NodeList_ptr rigid = Trace_rigidfunctions_get_values(segments);
  ListIter li;
  NODE_LIST_FOREACH(rigid, li) {
    node_ptr eq = static_cast<node_ptr>(NodeList_get_elem_at(rigid, li));
    // Only entries of the form function = value can be split into the two sides that the result
    // stores.
    if (eq != Nil && node_get_type(eq) == EQUAL) Trace_rigidfunctions_put_value(result, car(eq), cdr(eq));
  }
  NodeList_destroy(rigid);
  // Loopback steps are collected during the copy and marked after the freeze. They are steps of
  // the result, not of the input.
  std::vector<TraceIter> loopbacks;
  // The input and the joined segments are walked in lockstep, one step of each per turn, and the
  // copy stops at the end of the shorter one.
  TraceIter in = Trace_first_iter(input);
  TraceIter seg = Trace_first_iter(segments);
  for (bool first = true; !TraceIter_is_end(in) && !TraceIter_is_end(seg);
       in = TraceIter_get_next(in), seg = TraceIter_get_next(seg), first = false) {
    // The result already has its first step when created, so only the later ones are appended.
    TraceIter step = first ? Trace_first_iter(result) : Trace_append_step(result);
    for (unsigned int mask : {14u, 2032u}) {
      TraceStepIter it;
      node_ptr symbol = Nil, value = Nil;
      Trace_step_iter(&it, segments, seg, mask);
      while (Trace_step_iter_fetch(&it, &symbol, &value)) {
        if (!Trace_symbol_in_language(result, symbol)) continue;
        if (is_diverging(input, symbol)) {
          // The solver's value fits one round only, so a stored expression wins. If the input
          // stores x + 1 for a diverging x and the model says 5, x + 1 is copied and later rounds
          // can still grow; the 5 is used only when the input stores nothing at that step.
          node_ptr stored = Trace_step_get_value(input, in, symbol);
          if (stored != Nil) value = stored;
        }
        Trace_step_put_value(result, step, symbol, value);
      }
    }
    if (Trace_step_is_loopback(input, in)) loopbacks.push_back(step);
  }
  Trace_freeze(result);
  for (TraceIter step : loopbacks) Trace_step_force_loopback(result, step);
  return result;
}

Trace_ptr partial_infinite_trace_executor_execute(PartialTraceExecutor_ptr pself, Trace_ptr trace,
                                                  NodeList_ptr language, int* n_steps) {
  auto self = reinterpret_cast<SMTPartialTraceExecutor_ptr>(pself);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  std::FILE* out = BaseTraceExecutor_get_output_stream(base);
  std::FILE* err = BaseTraceExecutor_get_error_stream(base);
  if (n_steps != nullptr) *n_steps = 0;
  ZoltEnc_ptr enc = self->enc;
  SexpFsm_ptr fsm = self->fsm;
  // Common exit for failures: it records the given count, prints the message and returns null, so
  // callers can write return fail(count).
  auto fail = [&](int steps) -> Trace_ptr {
    if (n_steps != nullptr) *n_steps = steps;
    say(out, "-- Trace could not be completed.\n");
    return nullptr;
  };
  if (enc == nullptr || fsm == nullptr) {
    say(err, "SMT model not built. Use the 'go_zolt' command.\n");
    return fail(0);
  }
  ExprMgr_ptr em = em_of(enc);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  const bool talk = base->verbosity > 4;
  teld::Owned<InfiniteTraceEval_destroy> eval(ZoltEvaluator_create(enc));
  InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(eval.get(), trace);
  // Holds the iterator itself, since it is never handed over here: check_loop_of walks the
  // finished completion with an iterator of its own.
  struct IterGuard {
    InfiniteTraceIter_ptr it;
    ~IterGuard() { InfiniteTraceIter_destroy(it); }
  } iter_guard{it};
  node_ptr rigid = rigid_of(em, trace);

  ZoltEnc_reset_assertions(enc);
  Backtrack bt{enc};
  ZoltEnc_assert_expr(enc, rigid);
  bt.push();
  if (talk) Logger_log(logger, "PartialInfiniteTraceExecutor: trace prefix check\n");
  // Unlike the complete executor, this one uses timed expressions: the first state sits at time 0
  // and each transition adds one time, so one model covers the whole segment.
  ZoltEnc_assert_expr(
      enc, ExprMgr_and(em, ZoltBmc_Model_GetInit0(enc, fsm),
                       ZoltBmc_untimed_expr_to_time(em, InfiniteTraceIter_get_sexp(it, SECTS_STATE_ALL), 0)));
  if (solve(enc) != 1) {
    say(err, "Error: starting state is not initial state\n");
    return fail(0);
  }
  Segments segments;
  int position = 0;  // transitions since the last restart
  int count = 0;
  const int length = Trace_get_length(trace);
  for (int s = 0; s < length; ++s) {
    InfiniteTraceIter_next(it, eval.get());
    TraceIter step = InfiniteTraceIter_get_step(it);
    node_ptr into = ExprMgr_and(em,
                                ExprMgr_and(em, InfiniteTraceIter_get_sexp(it, SECTS_INPUT_ALL),
                                            InfiniteTraceIter_get_sexp(it, SECTS_COMBINATORIAL)),
                                ZoltBmc_shift_curr_to_next(em, InfiniteTraceIter_get_sexp(it, SECTS_STATE_ALL)));
    // The step's inputs are placed at time position and its state at position + 1, next to the
    // unrolling between the two. Nothing is popped, so values missing from the trace are chosen to
    // suit all transitions since the last restart, not just the latest one.
    ZoltEnc_assert_expr(enc, ExprMgr_and(em, ZoltBmc_Model_GetUnrolling(enc, fsm, position, position + 1),
                                         ZoltBmc_untimed_expr_to_time(em, into, position)));
    const bool sat = solve(enc) == 1;
    ++count;
    if (!sat) return fail(count);
    ++position;
    // With restart on, a step whose state is fully given ends the segment: no open choice crosses
    // it, so what follows can be solved apart from what came before.
    if (self->restart && partial_trace_executor_is_complete_state(pself, trace, step)) {
      // The segment is read from the current model, so this has to come before the reset below.
      if (!segments.append(
              Zolt_create_trace_from_zolt_model(enc, language, TRACE_TYPE_EXECUTION, kSegmentDesc, position))) {
        return fail(count);
      }
      // A reset drops the backtrack points with the assertions.
      ZoltEnc_reset_assertions(enc);
      bt.pushed = 0;
      ZoltEnc_assert_expr(enc, rigid);
      // The complete state becomes time 0 of the next segment. The initial condition is not
      // asserted again, as this state is a later one of the trace.
      ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, InfiniteTraceIter_get_sexp(it, SECTS_STATE_ALL), 0));
      position = 0;
    }
  }
  // Takes the transitions left since the last restart. With 4 transitions and a restart after the
  // second, this adds the last 2; with a restart after the fourth, position is 0 and nothing
  // remains. A trace without transitions still needs its single state, hence the test for an empty
  // built.
  if ((position > 0 || segments.built == nullptr) &&
      !segments.append(
          Zolt_create_trace_from_zolt_model(enc, language, TRACE_TYPE_EXECUTION, kSegmentDesc, position))) {
    return fail(count);
  }
  // Owned until the release at the end, so a completion whose loop check fails is destroyed on
  // return.
  teld::Owned<Trace_destroy> result(infinite_completion(trace, segments.built, language));
  // The loop check needs an encoder holding just the rigid values. Leftover assertions of the last
  // segment could make its queries unsatisfiable, and the loop would then pass wrongly.
  ZoltEnc_reset_assertions(enc);
  bt.pushed = 0;
  ZoltEnc_assert_expr(enc, rigid);
  if (!check_loop_of(env, enc, fsm, result.get())) return fail(count);
  say(out, "-- Trace was succesfully completed.\n");
  if (talk) Logger_log(logger, "PartialInfiniteTraceExecutor: finished trace completion\n");
  if (n_steps != nullptr) *n_steps = count;
  return result.release();
}

void partial_infinite_trace_executor_finalize(Object_ptr object, void*) {
  // The deinit releases what the init set up; the memory itself came from MMalloc in the create
  // function and goes back through MMfree.
  smt_partial_trace_executor_deinit(reinterpret_cast<SMTPartialTraceExecutor_ptr>(object));
  MMfree(object);
}

void complete_infinite_trace_executor_finalize(Object_ptr object, void*) {
  smt_complete_trace_executor_deinit(reinterpret_cast<SMTCompleteTraceExecutor_ptr>(object));
  MMfree(object);
}

}  // namespace

void replace_expr_walker_init(ReplaceExprWalker_ptr self, MarvoEnv_ptr env) {
  base_node_walker_init(BASE_NODE_WALKER(self), env, "replace expr walker");
  // Installed after the base init, so that this visit function is the one the walk calls.
  BASE_NODE_WALKER(self)->visit = replace_expr_walker_visit;
  self->table = new_assoc();
}

void replace_expr_walker_deinit(ReplaceExprWalker_ptr self) {
  free_assoc(self->table);
  self->table = nullptr;
  base_node_walker_deinit(BASE_NODE_WALKER(self));
}

// Mappings have to be added before the first replace: results are kept in the same table, and an
// expression already walked would go on giving its old result.
void ReplaceExprWalker_add_mapping(ReplaceExprWalker_ptr self, node_ptr node, node_ptr replacement) {
  insert_assoc(self->table, node, replacement);
}

// Later calls reuse the entries of earlier ones, so expressions that share parts are rewritten
// consistently and each part once.
node_ptr ReplaceExprWalker_replace(ReplaceExprWalker_ptr self, node_ptr expr) {
  if (expr == Nil) return Nil;
  BaseNodeWalker_walk(BASE_NODE_WALKER(self), expr);
  node_ptr r = static_cast<node_ptr>(find_assoc(self->table, expr));
  return r != Nil ? r : expr;
}

node_ptr infinite_trace_executor_get_transition_relation(SexpFsm_ptr fsm) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(SexpFsm_get_symb_table(fsm)));
  node_ptr invar = SexpFsm_get_invar(fsm);
  // The invariant is required at both ends, for the current state and, shifted, for the next one.
  // Negated in the loop check, this makes a step that enters a state outside the invariant count
  // as broken.
  return ExprMgr_and_nil(em, ZoltBmc_shift_curr_to_next(em, invar), ExprMgr_and_nil(em, invar, SexpFsm_get_trans(fsm)));
}

bool infinite_trace_executor_check_trace_loop(InfiniteTraceEval_ptr eval, ZoltEnc_ptr enc, SexpFsm_ptr fsm,
                                              InfiniteTraceSymbLoopIter_ptr iter, int* counter) {
  ExprMgr_ptr em = em_of(enc);
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr k = InfiniteTraceSymbLoopIter_get_loop_idx_symb(iter);
  // The values are read through the embedded plain iterator, but the stepping goes through the
  // symbolic one, which ends at the last step instead of going round the loop again.
  InfiniteTraceIter_ptr it = &iter->parent;
  Backtrack bt{enc};
  // Each check asks for a round k >= 0 whose step breaks the transition
  // relation: unsatisfiable means every round takes it.
  ZoltEnc_assert_expr(enc, ExprMgr_and(em, ExprMgr_ge(em, k, ExprMgr_number(em, 0), st),
                                       ExprMgr_not(em, infinite_trace_executor_get_transition_relation(fsm))));
  // The negated relation lies below this point and stays asserted on return, so the caller must
  // have pushed a point of its own to remove it.
  bt.push();
  // The added 1 counts the closing transition in advance. With 2 prefix steps and 2 transitions
  // inside the loop, this starts at 3 and ends at 5: 2 + 2 + the closing one.
  int checks = counter != nullptr ? *counter + 1 : 0;
  // The entry's state and inputs are kept now, because the closing check needs them after the
  // iterator has moved to the end of the loop.
  node_ptr s0 = InfiniteTraceIter_get_sexp(it, SECTS_STATE_ALL);
  node_ptr io0 = ExprMgr_and(em, InfiniteTraceIter_get_sexp(it, SECTS_INPUT_ALL),
                             InfiniteTraceIter_get_sexp(it, SECTS_COMBINATORIAL));
  node_ptr prev = s0;
  // A satisfiable answer is a counterexample, and the k of its model is the round that breaks.
  // That round replaces the running count; without a readable one the count is returned as it
  // stands.
  auto failed = [&]() {
    int round = 0;
    if (model_round(enc, k, &round)) {
      checks = round;
    } else {
      say(StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)), "%s\n",
          zolt_last_error_message(ZoltEnc_get_environment(enc)));
    }
    if (counter != nullptr) *counter = checks;
    return false;
  };
  // For a loop of one step this already ends the walk, and only the closing check remains.
  InfiniteTraceSymbLoopIter_next(iter, eval);
  while (!InfiniteTraceSymbLoopIter_is_end(iter)) {
    ZoltEnc_assert_expr(enc, into_step(em, prev, it));
    const int answer = solve(enc);
    if (answer == 1) return failed();
    // No answer fails the loop too, but *counter stays untouched, as there is no model to take a
    // round from.
    if (answer < 0) return false;
    bt.pop();
    bt.push();
    ++checks;
    prev = InfiniteTraceIter_get_sexp(it, SECTS_STATE_ALL);
    InfiniteTraceSymbLoopIter_next(iter, eval);
  }
  // Back to the loop entry, one round later.
  ReplaceExprWalker_TAG walker;
  replace_expr_walker_init(&walker, env);
  struct WalkerGuard {
    ReplaceExprWalker_ptr w;
    ~WalkerGuard() { replace_expr_walker_deinit(w); }
  } walker_guard{&walker};
  // Replacing k by k + 1 turns the entry values of one round into those of the next. An entry
  // value of k * 2 + 3 becomes (k + 1) * 2 + 3, so after round 0, which starts at 3, the loop must
  // come back with 5.
  ReplaceExprWalker_add_mapping(&walker, k, ExprMgr_plus(em, k, ExprMgr_number(em, 1)));
  node_ptr closing = ExprMgr_and(em, ReplaceExprWalker_replace(&walker, io0),
                                 ZoltBmc_shift_curr_to_next(em, ReplaceExprWalker_replace(&walker, s0)));
  // The last step's state keeps round k while the entry is one round on. Together with the checks
  // inside the loop this is the induction step: each round k >= 0 leads to round k + 1.
  ZoltEnc_assert_expr(enc, ExprMgr_and(em, prev, closing));
  const int answer = solve(enc);
  if (answer == 1) return failed();
  if (answer < 0) return false;
  if (counter != nullptr) *counter = checks;
  return true;
}

SMTPartialTraceExecutor_ptr PartialInfiniteTraceExecutor_create(SexpFsm_ptr fsm, ZoltEnc_ptr enc, bool restart) {
  auto self = static_cast<SMTPartialTraceExecutor_ptr>(MMalloc(sizeof(SMTPartialTraceExecutor_TAG)));
  smt_partial_trace_executor_init(self, ENV_OBJ_GET_ENV(enc), fsm, enc, restart);
  // The init sets the object up as a plain SMT executor; the finalizer and the execute function
  // are replaced afterwards, as setting them earlier would risk the init overwriting them.
  OBJECT(self)->finalize = partial_infinite_trace_executor_finalize;
  self->parent.execute = partial_infinite_trace_executor_execute;
  return self;
}

SMTCompleteTraceExecutor_ptr CompleteInfiniteTraceExecutor_create(SexpFsm_ptr fsm, ZoltEnc_ptr enc) {
  auto self = static_cast<SMTCompleteTraceExecutor_ptr>(MMalloc(sizeof(SMTCompleteTraceExecutor_TAG)));
  smt_complete_trace_executor_init(self, ENV_OBJ_GET_ENV(enc), fsm, enc);
  OBJECT(self)->finalize = complete_infinite_trace_executor_finalize;
  self->parent.execute = complete_infinite_trace_executor_execute;
  return self;
}

void InfiniteTraceExecutor_register(MarvoEnv_ptr env, SexpFsm_ptr fsm, ZoltEnc_ptr enc) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  TraceMgr_register_evaluator(traces, BASE_EVALUATOR(ZoltEvaluator_create(enc)));
  TraceMgr_register_complete_trace_executor(traces, "smt", "SMT complete infinite trace execution",
                                            COMPLETE_TRACE_EXECUTOR(CompleteInfiniteTraceExecutor_create(fsm, enc)));
  // The two partial executors differ only in the restart flag: smt solves the whole trace as one
  // segment, smt_r cuts it at each complete state.
  TraceMgr_register_partial_trace_executor(
      traces, "smt", "SMT partial infinite trace execution (no restart)",
      PARTIAL_TRACE_EXECUTOR(PartialInfiniteTraceExecutor_create(fsm, enc, false)));
  TraceMgr_register_partial_trace_executor(traces, "smt_r", "SMT partial infinite trace execution (restart)",
                                           PARTIAL_TRACE_EXECUTOR(PartialInfiniteTraceExecutor_create(fsm, enc, true)));
}
