// The SMT trace executors: replay of complete traces, one transition per
// solver check, and completion of partial traces from the solver's models
// of the unrolled model.
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"

#include <cstdio>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/enc/ZoltEnc_private.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"

namespace {

// Checks traces against a symbolic model with an SMT solver and fills the holes of partial ones.
// Both executors first settle which FSM and encoder to use, then test the first state against the
// initial condition, and then walk the transitions. Replay checks each transition in isolation,
// while completion keeps adding timed constraints and reads a trace from the solver's model. They
// work directly on the encoder's assertion stack, so each run starts by resetting it. A borrower
// link to the encoder keeps their pointers from outliving it.
const char* const kSmtExecutionDesc = "SMT Execution";

// The encoder tells its executors when it goes: they forget it and refuse
// to run rather than reach a dead solver.
void smt_complete_enc_gone(void* who) { static_cast<SMTCompleteTraceExecutor_ptr>(who)->enc = nullptr; }
void smt_partial_enc_gone(void* who) { static_cast<SMTPartialTraceExecutor_ptr>(who)->enc = nullptr; }

// Keeps the slot and the borrower registration in step: the old encoder forgets the executor
// before the new one learns of it, and null just detaches. The early return prevents a double
// registration when the encoder is unchanged. The gone callbacks write the field directly instead,
// so a dying encoder is not asked to remove a borrower.
void point_at(void* who, ZoltEnc_ptr* slot, ZoltEnc_ptr enc, void (*gone)(void*)) {
  if (*slot == enc) return;
  if (*slot != nullptr) zolt_enc_remove_borrower(*slot, who);
  *slot = enc;
  if (enc != nullptr) zolt_enc_add_borrower(enc, who, gone);
}

// The FSM and encoder of one execution: for an executor that follows the
// environment, the ones it holds now. False (after saying so) when either
// is missing.
bool smt_resolve_model(BaseTraceExecutor_ptr base, bool follows_env, SexpFsm_ptr* fsm, ZoltEnc_ptr* enc, void* who,
                       void (*gone)(void*)) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(base);
  // Looking for the FSM before fetching it turns a model that is not built into a null pointer and
  // the message below. An executor with fixed pointers skips this, so once its encoder is gone it
  // keeps refusing.
  if (follows_env) {
    *fsm = MarvoEnv_has_value(env, ENV_SEXP_FSM) ? MarvoEnv_get_sexp_fsm(env) : nullptr;
    point_at(who, enc, Zolt_get_zolt_encoding(env), gone);
  }
  if (*fsm != nullptr && *enc != nullptr) return true;
  std::fprintf(BaseTraceExecutor_get_error_stream(base), "SMT model not built. Use the 'go_zolt' command.\n");
  return false;
}

// R: the interpretation of the uninterpreted functions the trace carries.
node_ptr rigid_values(ExprMgr_ptr em, Trace_ptr trace) {
  NodeList_ptr values = Trace_rigidfunctions_get_values(trace);
  // Starting from true makes a trace without such values yield a constraint that changes nothing.
  node_ptr r = ExprMgr_true(em);
  ListIter it;
  NODE_LIST_FOREACH(values, it) r = ExprMgr_and(em, r, static_cast<node_ptr>(NodeList_get_elem_at(values, it)));
  NodeList_destroy(values);
  return r;
}

// T: INVAR & TRANS & next(INVAR).
node_ptr invar_trans_invar(ExprMgr_ptr em, SexpFsm_ptr fsm) {
  // The invariant is required at both ends of the transition, once on the current variables and
  // once shifted to the next ones.
  node_ptr invar = SexpFsm_get_invar(fsm);
  return ExprMgr_and(em, ExprMgr_and(em, invar, SexpFsm_get_trans(fsm)), ZoltBmc_shift_curr_to_next(em, invar));
}

node_ptr state_of(Trace_ptr trace, TraceIter step) { return TraceUtils_fetch_as_sexp(trace, step, SECTS_STATE_ALL); }

// I & next(S') & D of a step: what the transition into it must meet.
node_ptr step_constraint(ExprMgr_ptr em, Trace_ptr trace, TraceIter step) {
  // Inputs stored at a step label the transition into it, so they stay unshifted while the state
  // moves to next. If the step holds i = 5 and x = 2, the constraint has i = 5 and next(x) = 2,
  // and the caller ties the current x to the step before.
  node_ptr inputs = TraceUtils_fetch_as_sexp(trace, step, SECTS_INPUT_ALL);
  node_ptr defines = TraceUtils_fetch_as_sexp(trace, step, SECTS_COMBINATORIAL);
  return ExprMgr_and(em, ExprMgr_and(em, inputs, ZoltBmc_shift_curr_to_next(em, state_of(trace, step))), defines);
}

// Any answer other than ZOLT_SAT counts as a no, so a solver that cannot decide makes the
// execution fail rather than pass.
bool smt_sat(ZoltEnc_ptr enc) { return ZoltEnc_solve(enc) == ZOLT_SAT; }

// Returns true only if the first state is initial, every transition is possible and the loopbacks
// hold. The step count is 0 when the run is refused, -1 when the first state is rejected, and
// otherwise the number of transitions that passed.
bool smt_complete_trace_executor_execute(CompleteTraceExecutor_ptr cself, Trace_ptr trace, int* n_steps) {
  auto self = reinterpret_cast<SMTCompleteTraceExecutor_ptr>(cself);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  std::FILE* out = BaseTraceExecutor_get_output_stream(base);
  std::FILE* err = BaseTraceExecutor_get_error_stream(base);
  if (n_steps != nullptr) *n_steps = 0;
  if (!smt_resolve_model(base, self->follows_env, &self->fsm, &self->enc, self, smt_complete_enc_gone)) return false;
  // A partial trace is the caller's mistake, reported as such: the
  // partial executors are there for it.
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false)) {
    std::fprintf(err, "Error: This executor does not support partial traces.\n");
    return false;
  }
  ZoltEnc_ptr enc = self->enc;
  SexpFsm_ptr fsm = self->fsm;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(self));
  const int verbosity = base->verbosity;
  const node_ptr rigid = rigid_values(em, trace);

  TraceIter step = Trace_first_iter(trace);
  node_ptr state = state_of(trace, step);
  // The encoder is shared with other users, whose assertions would otherwise constrain this check.
  ZoltEnc_reset_assertions(enc);
  ZoltEnc_assert_expr(enc, rigid);
  ZoltEnc_assert_expr(enc, ExprMgr_and(em, ExprMgr_and(em, SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm)), state));
  int steps = 0;
  if (!smt_sat(enc)) {
    std::fprintf(err, "Error: starting state is not initial state\n");
    steps = -1;
  } else {
    // The initial condition has to go: left in place, it would demand that the source state of
    // every transition be an initial state.
    ZoltEnc_reset_assertions(enc);
    // The reset dropped the function values too. Together with the transition relation they form
    // the base that all steps share below the backtrack point.
    ZoltEnc_assert_expr(enc, rigid);
    ZoltEnc_assert_expr(enc, invar_trans_invar(em, fsm));
    // Every transition is checked alone, under a backtrack point of its own.
    ZoltEnc_push_backtrack_point(enc);
    step = TraceIter_get_next(step);
    if (TraceIter_is_end(step)) std::fprintf(err, "Warning: trace has no transitions.\n");
    for (; !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
      if (verbosity > 0) {
        std::fprintf(out, "-- executing step %d ... ", steps + 1);
        std::fflush(out);
      }
      ZoltEnc_assert_expr(enc, ExprMgr_and(em, state, step_constraint(em, trace, step)));
      // The answer is taken before the pop, which drops this step's constraints. The push then
      // opens a fresh level for the next step, so one source state never meets another.
      const bool taken = smt_sat(enc);
      ZoltEnc_pop_backtrack_point(enc);
      ZoltEnc_push_backtrack_point(enc);
      if (!taken) {
        if (verbosity > 0) std::fprintf(out, "failed!\n");
        break;
      }
      if (verbosity > 0) std::fprintf(out, "ok\n");
      ++steps;
      // The target of this transition is the source of the next one.
      state = state_of(trace, step);
    }
  }
  bool ok = false;
  // If the second of three transitions fails, steps is 1 and does not match the length 3. The
  // value -1 matches no length, and a trace without transitions passes with 0.
  if (steps == Trace_get_length(trace)) {
    // Runs only when all transitions passed. A false return with a full step count therefore means
    // that a loopback did not hold.
    ok = complete_trace_executor_check_loopbacks(cself, trace);
    if (ok) std::fprintf(out, "-- Trace execution completed succesfully(%d steps performed).\n", steps);
  } else {
    std::fprintf(out, "-- Trace execution failed!(%d steps performed).\n", steps);
  }
  if (n_steps != nullptr) *n_steps = steps;
  return ok;
}

// The pieces of a completion with restarts, and the trace they make.
struct Completion {
  Trace_ptr built = nullptr;
  // Frees what was assembled so far on any exit that did not call release.
  ~Completion() {
    if (built != nullptr) Trace_destroy(built);
  }
  // False when the solver gave no piece: the completion then fails.
  bool append(Trace_ptr piece) {
    if (piece == nullptr) return false;
    if (built == nullptr) {
      built = piece;
    } else {
      // The piece is handed over by address and not touched again here.
      Trace_concat(built, &piece);
    }
    return true;
  }
  // Clearing the pointer keeps the destructor from destroying the trace that the caller now holds.
  Trace_ptr release() {
    Trace_ptr t = built;
    built = nullptr;
    return t;
  }
};

// Unlike replay, this never pops a step: constraints pile up over times 0, 1, 2 and so on, so the
// values chosen for early holes must also suit the later steps. Without restarts one model at the
// end gives the whole trace. With restarts, each complete state closes a piece and the solver
// starts afresh from it.
Trace_ptr smt_partial_trace_executor_execute(PartialTraceExecutor_ptr pself, Trace_ptr trace, NodeList_ptr language,
                                             int* n_steps) {
  auto self = reinterpret_cast<SMTPartialTraceExecutor_ptr>(pself);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  std::FILE* out = BaseTraceExecutor_get_output_stream(base);
  std::FILE* err = BaseTraceExecutor_get_error_stream(base);
  if (n_steps != nullptr) *n_steps = 0;
  if (!smt_resolve_model(base, self->follows_env, &self->fsm, &self->enc, self, smt_partial_enc_gone)) {
    return partial_trace_executor_failed(pself, nullptr);
  }
  ZoltEnc_ptr enc = self->enc;
  SexpFsm_ptr fsm = self->fsm;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(self));
  const int verbosity = base->verbosity;
  const node_ptr rigid = rigid_values(em, trace);

  TraceIter step = Trace_first_iter(trace);
  ZoltEnc_reset_assertions(enc);
  ZoltEnc_assert_expr(enc, rigid);
  // The first state may have holes; it is placed at time 0 and only has to be compatible with some
  // initial state.
  ZoltEnc_assert_expr(enc, ExprMgr_and(em, ZoltBmc_untimed_expr_to_time(em, state_of(trace, step), 0),
                                       ZoltBmc_Model_GetInit0(enc, fsm)));
  if (!smt_sat(enc)) {
    std::fprintf(err, "Error: starting state is not initial state\n");
    if (n_steps != nullptr) *n_steps = -1;
    return partial_trace_executor_failed(pself, nullptr);
  }

  Completion completion;
  // The two counters part at a restart. With five transitions and a complete state after the
  // second, position runs 1, 2, then 1, 2, 3, while done runs from 1 to 5.
  int position = 0;  // steps since the last restart
  int done = 0;      // steps in all
  bool failed = false;
  for (step = TraceIter_get_next(step); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    if (verbosity > 0) {
      std::fprintf(out, "-- executing step %d ... ", done + 1);
      std::fflush(out);
    }
    // At position 2 the unrolling links times 2 and 3. The step's constraint is timed at 2 as
    // well, and its shifted state part thereby lands on time 3.
    ZoltEnc_assert_expr(enc, rigid);
    // The transition comes with the bit masks of scalar variables, so that
    // no value the solver picks for a hole lies outside its range.
    ZoltEnc_assert_expr(enc, ExprMgr_and(em, ZoltBmc_Model_GetUnrolling(enc, fsm, position, position + 1),
                                         ZoltBmc_untimed_expr_to_time(em, step_constraint(em, trace, step), position)));
    if (!smt_sat(enc)) {
      if (verbosity > 0) std::fprintf(out, "failed!\n");
      std::fflush(out);
      failed = true;
      break;
    }
    if (verbosity > 0) std::fprintf(out, "ok\n");
    std::fflush(out);
    ++position;
    ++done;
    // A complete state leaves nothing open for the solver, so the steps after it depend on the
    // past only through values that are already fixed. Cutting here keeps the unrolling short.
    if (self->restart && partial_trace_executor_is_complete_state(pself, trace, step)) {
      if (verbosity > 0) std::fprintf(out, "-- complete state found, performing restart.\n");
      // The piece must be read before the reset below, while the solver still has the model of the
      // last check.
      if (!completion.append(
              Zolt_create_trace_from_zolt_model(enc, language, TRACE_TYPE_UNSPECIFIED, nullptr, position))) {
        failed = true;
        break;
      }
      // The new run starts from the complete state alone. The initial condition is not asserted
      // again, since a state in the middle of a trace need not be initial.
      ZoltEnc_reset_assertions(enc);
      ZoltEnc_assert_expr(enc, rigid);
      ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(em, state_of(trace, step), 0));
      position = 0;
    }
  }
  // A failure on the first transition also leaves done at 0, hence the second test.
  if (done == 0 && !failed) std::fprintf(err, "Warning: trace has no transitions.\n");
  if (!self->restart) {
    if (n_steps != nullptr) *n_steps = done;
    // The last check found no model, so there is nothing to build a trace from.
    if (failed) return partial_trace_executor_failed(pself, nullptr);
    // Without restarts the unrolling was never cut, so done is also the last time in the solver's
    // model.
    Trace_ptr built = Zolt_create_trace_from_zolt_model(enc, language, TRACE_TYPE_EXECUTION, kSmtExecutionDesc, done);
    if (built == nullptr) return partial_trace_executor_failed(pself, nullptr);
    return partial_trace_executor_finish(pself, trace, built, done);
  }

  // The last piece, also when it has no step and nothing came before, so
  // that a trace without transitions still gives its initial state.
  if (!failed && (position > 0 || completion.built == nullptr)) {
    // A position of 0 with a piece in hand means the trace ended on a restart. Nothing is left to
    // add then, and the solver has not been run since that reset.
    failed =
        !completion.append(Zolt_create_trace_from_zolt_model(enc, language, TRACE_TYPE_UNSPECIFIED, nullptr, position));
  }
  if (n_steps != nullptr) *n_steps = done;
  // With restarts, the pieces finished before the failure go along to the failure path, whereas a
  // run without restarts passes null.
  if (failed || completion.built == nullptr) return partial_trace_executor_failed(pself, completion.release());
  // The pieces were created without a type or description, so the joined trace gets them here.
  Trace_set_type(completion.built, TRACE_TYPE_EXECUTION);
  Trace_set_desc(completion.built, kSmtExecutionDesc);
  // Loopbacks are checked on the joined trace, because a loop may span several pieces.
  if (done == Trace_get_length(trace) && partial_trace_executor_check_loopbacks(pself, trace, completion.built)) {
    std::fprintf(out, "-- Trace was succesfully completed.\n");
    return completion.release();
  }
  return partial_trace_executor_failed(pself, completion.release());
}

void smt_complete_trace_executor_finalize(Object_ptr object, void*) {
  auto self = reinterpret_cast<SMTCompleteTraceExecutor_ptr>(object);
  smt_complete_trace_executor_deinit(self);
  MMfree(self);
}

void smt_partial_trace_executor_finalize(Object_ptr object, void*) {
  auto self = reinterpret_cast<SMTPartialTraceExecutor_ptr>(object);
  smt_partial_trace_executor_deinit(self);
  MMfree(self);
}

}  // namespace

void smt_complete_trace_executor_init(SMTCompleteTraceExecutor_ptr self, MarvoEnv_ptr env, SexpFsm_ptr fsm,
                                      ZoltEnc_ptr enc) {
  // The base init comes first, as the lines after it replace the base's finalize and execute
  // functions.
  complete_trace_executor_init(COMPLETE_TRACE_EXECUTOR(self), env);
  OBJECT(self)->finalize = smt_complete_trace_executor_finalize;
  self->parent.execute = smt_complete_trace_executor_execute;
  self->fsm = fsm;
  // The record comes from raw memory and point_at reads the slot before writing it, so it has to
  // be null by then.
  self->enc = nullptr;
  self->follows_env = false;
  point_at(self, &self->enc, enc, smt_complete_enc_gone);
}

void smt_complete_trace_executor_deinit(SMTCompleteTraceExecutor_ptr self) {
  // Detaching must precede the release of the record. An encoder that still knew this executor
  // would later call back and write into freed memory.
  point_at(self, &self->enc, nullptr, smt_complete_enc_gone);
  self->fsm = nullptr;
  complete_trace_executor_deinit(COMPLETE_TRACE_EXECUTOR(self));
}

void smt_partial_trace_executor_init(SMTPartialTraceExecutor_ptr self, MarvoEnv_ptr env, SexpFsm_ptr fsm,
                                     ZoltEnc_ptr enc, bool restart) {
  partial_trace_executor_init(PARTIAL_TRACE_EXECUTOR(self), env);
  OBJECT(self)->finalize = smt_partial_trace_executor_finalize;
  self->parent.execute = smt_partial_trace_executor_execute;
  self->fsm = fsm;
  // Null before point_at, for the same reason as in the complete executor.
  self->enc = nullptr;
  self->follows_env = false;
  self->restart = restart;
  point_at(self, &self->enc, enc, smt_partial_enc_gone);
}

void smt_partial_trace_executor_deinit(SMTPartialTraceExecutor_ptr self) {
  // Ends the borrower link while the record still exists.
  point_at(self, &self->enc, nullptr, smt_partial_enc_gone);
  self->fsm = nullptr;
  partial_trace_executor_deinit(PARTIAL_TRACE_EXECUTOR(self));
}

// The environment is taken from the encoder, so a null encoder is acceptable to the init function
// but not here.
SMTCompleteTraceExecutor_ptr SMTCompleteTraceExecutor_create(SexpFsm_ptr fsm, ZoltEnc_ptr enc) {
  auto self = static_cast<SMTCompleteTraceExecutor_ptr>(MMalloc(sizeof(SMTCompleteTraceExecutor_TAG)));
  smt_complete_trace_executor_init(self, ENV_OBJ_GET_ENV(enc), fsm, enc);
  return self;
}

void SMTCompleteTraceExecutor_destroy(SMTCompleteTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Needs a real encoder too, as the source of the environment.
SMTPartialTraceExecutor_ptr SMTPartialTraceExecutor_create(SexpFsm_ptr fsm, ZoltEnc_ptr enc, bool restart) {
  auto self = static_cast<SMTPartialTraceExecutor_ptr>(MMalloc(sizeof(SMTPartialTraceExecutor_TAG)));
  smt_partial_trace_executor_init(self, ENV_OBJ_GET_ENV(enc), fsm, enc, restart);
  return self;
}

void SMTPartialTraceExecutor_destroy(SMTPartialTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void Zolt_register_trace_executors(MarvoEnv_ptr env) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  auto complete = static_cast<SMTCompleteTraceExecutor_ptr>(MMalloc(sizeof(SMTCompleteTraceExecutor_TAG)));
  // No model has to exist at registration: both pointers start as null and are looked up at each
  // execution.
  smt_complete_trace_executor_init(complete, env, nullptr, nullptr);
  // Set after the init, which resets the flag to false.
  complete->follows_env = true;
  TraceMgr_register_complete_trace_executor(traces, "smt", "SMT complete trace execution",
                                            COMPLETE_TRACE_EXECUTOR(complete));
  // Each row becomes one partial executor; the two differ only in name, description and the
  // restart flag.
  const struct {
    const char* name;
    const char* desc;
    bool restart;
  } partials[] = {{"smt", "SMT partial trace execution (no restart)", false},
                  {"smt_r", "SMT partial trace execution (restart)", true}};
  for (const auto& p : partials) {
    auto partial = static_cast<SMTPartialTraceExecutor_ptr>(MMalloc(sizeof(SMTPartialTraceExecutor_TAG)));
    smt_partial_trace_executor_init(partial, env, nullptr, nullptr, p.restart);
    // Without this flag the null FSM and encoder would make every execution refuse.
    partial->follows_env = true;
    TraceMgr_register_partial_trace_executor(traces, p.name, p.desc, PARTIAL_TRACE_EXECUTOR(partial));
  }
}
