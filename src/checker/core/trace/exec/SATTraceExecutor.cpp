// SAT trace executors: replay and completion of traces on a BE machine,
// each execution with an incremental solver of its own.
#include "checker/core/trace/exec/SATTraceExecutor.h"

#include <cstdlib>

#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTrace.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/exec/BaseTraceExecutor_private.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

// Turns the steps of a trace into formulas and asks a SAT solver whether the machine allows them.
// The complete executor carries one known state forward and checks each transition alone, over the
// same untimed variables. The partial executor unrolls the steps over time instead, so that the
// values it finds for the gaps fit together, and reads the completion out of the solver's model.
// Both count the transitions taken and leave the verdict to the shared finish helpers. The machine
// and the encodings are borrowed and must outlive the executor.
struct SATCompleteTraceExecutor_TAG {
  // Must stay the first member: the executor is cast between this record and its base types.
  CompleteTraceExecutor_TAG parent;
  BeFsm_ptr fsm;
  BeEnc_ptr be_enc;
  BddEnc_ptr bdd_enc;
};

struct SATPartialTraceExecutor_TAG {
  PartialTraceExecutor_TAG parent;
  BeFsm_ptr fsm;
  BeEnc_ptr be_enc;
  BddEnc_ptr bdd_enc;
  // True to cut the trace at complete states and solve the segments one by one.
  bool restart;
};

namespace {

// The solver of one execution, destroyed on every way out.
class Solver {
 public:
  // The solver and the CNF algorithm are read from the options at each execution, so a changed
  // option takes effect on the next run.
  explicit Solver(MarvoEnv_ptr env)
      : solver_(Sat_CreateIncSolver(env, get_sat_solver(MarvoEnv_get_opts_handler(env)))),
        cnf_alg_(get_rbc2cnf_algorithm(MarvoEnv_get_opts_handler(env))) {}
  // A copy would destroy the same solver a second time.
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;
  ~Solver() { SatIncSolver_destroy(solver_); }
  SatSolver_ptr plain() const { return SAT_SOLVER(solver_); }
  SatGroup new_group() { return SatIncSolver_create_group(solver_); }
  // Takes back the constraints of g and leaves the other groups in place. The handle must not be
  // used afterwards.
  void drop(SatGroup g) { SatIncSolver_destroy_group(solver_, g); }
  SatGroup permanent() const { return SatSolver_get_permanent_group(plain()); }
  void add(SatGroup g, be_ptr f, BeEnc_ptr be_enc) {
    Bmc_Utils_add_be_into_inc_solver_positively(solver_, g, f, be_enc, cnf_alg_);
  }
  // Solves all groups together, which is how a relation kept in the permanent group constrains
  // each step added in a temporary one.
  bool sat() { return SatSolver_solve_all_groups(plain()) != SAT_RESULT_UNSAT; }

 private:
  SatIncSolver_ptr solver_;
  int cnf_alg_;
};

// Position and function name come from the caller, so that the message points at the executor and
// not at this helper. Completeness is judged on the trace's own variables.
void require_complete(BaseTraceExecutor_ptr self, Trace_ptr trace, const char* file, int line, const char* func) {
  if (Trace_is_complete(trace, Trace_get_sf_vars(trace), false) &&
      Trace_is_complete(trace, Trace_get_i_vars(trace), false)) {
    return;
  }
  auto errors = MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self));
  ErrorMgr_internal_error(errors, "%s:%d:%s: This executor does not support partial traces.", file, line, func);
}

// The step's transition (inputs, combinatorial values, next state) over
// untimed variables, the state moved to the next-state variables.
be_ptr transition_of(Trace_ptr trace, TraceIter step, BeEnc_ptr be_enc, BddEnc_ptr bdd_enc) {
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  be_ptr inputs = TraceUtils_fetch_as_be(trace, step, SECTS_INPUT_ALL, be_enc, bdd_enc);
  be_ptr comb = TraceUtils_fetch_as_be(trace, step, SECTS_COMBINATORIAL, be_enc, bdd_enc);
  be_ptr state = TraceUtils_fetch_as_be(trace, step, SECTS_STATE_ALL, be_enc, bdd_enc);
  // The inputs stored with a step are those that lead into its state, so they stay on current
  // variables while the state moves to the next ones. The state the transition starts from is not
  // included; the caller supplies it.
  return Be_And(be, comb, Be_And(be, inputs, BeEnc_shift_curr_to_next(be_enc, state)));
}

// The invariant is required at both ends of the transition, so a step into a state that breaks it
// is refused.
be_ptr invar_trans_invar(BeFsm_ptr fsm, BeEnc_ptr be_enc) {
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  be_ptr invar = BeFsm_get_invar(fsm);
  be_ptr both = Be_And(be, invar, BeFsm_get_trans(fsm));
  return Be_And(be, both, BeEnc_shift_curr_to_next(be_enc, invar));
}

// For states s0, s1, s2 it checks that s0 is initial, then s0 to s1, then s1 to s2, and finishes
// with 2 steps. Checking pairs is enough because a complete trace leaves no choice that could link
// one step to another.
bool sat_complete_execute(CompleteTraceExecutor_ptr cself, Trace_ptr trace, int* n_steps) {
  auto self = reinterpret_cast<SATCompleteTraceExecutor_ptr>(cself);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  Solver solver(ENV_OBJ_GET_ENV(self));
  require_complete(base, trace, __FILE__, __LINE__, __func__);
  Be_Manager_ptr be = BeEnc_get_be_manager(self->be_enc);
  const int verbosity = base->verbosity;
  std::FILE* out = BaseTraceExecutor_get_output_stream(base);
  std::FILE* err = BaseTraceExecutor_get_error_stream(base);

  TraceIter step = Trace_first_iter(trace);
  be_ptr q = TraceUtils_fetch_as_be(trace, step, SECTS_STATE_ALL, self->be_enc, self->bdd_enc);
  SatGroup g = solver.new_group();
  be_ptr fsm_init = BeFsm_get_init(self->fsm);
  solver.add(g, Be_And(be, q, Be_And(be, fsm_init, BeFsm_get_invar(self->fsm))), self->be_enc);
  const bool initial = solver.sat();
  // The initial condition must go before the transitions are tried. They use the same untimed
  // variables, so it would otherwise be demanded of each later state too.
  solver.drop(g);
  int steps = 0;
  if (!initial) {
    std::fprintf(err, "Error: starting state is not initial state\n");
    steps = -1;
  } else {
    // One solver for the whole trace: the relation stays, each step's
    // constraints live in a group of their own.
    solver.add(solver.permanent(), invar_trans_invar(self->fsm, self->be_enc), self->be_enc);
    // Starts from the second step, the first being already in q. A trace of one state leaves at
    // once with steps 0 and a warning, which is no failure in itself.
    for (step = TraceIter_get_next(step);; step = TraceIter_get_next(step)) {
      if (TraceIter_is_end(step)) {
        if (steps == 0) std::fprintf(err, "Warning: trace has no transitions.\n");
        break;
      }
      be_ptr t = Be_And(be, q, transition_of(trace, step, self->be_enc, self->bdd_enc));
      if (verbosity != 0) {
        std::fprintf(out, "-- executing step %d ... ", steps + 1);
        std::fflush(out);
      }
      g = solver.new_group();
      solver.add(g, t, self->be_enc);
      const bool taken = solver.sat();
      // Dropped whether or not the step was possible: the next step puts another state on the same
      // variables, and the two together would contradict each other.
      solver.drop(g);
      if (!taken) {
        if (verbosity > 0) std::fprintf(out, "failed!\n");
        // steps counts only transitions that succeeded: if the third one fails, it stays at 2.
        break;
      }
      if (verbosity != 0) std::fprintf(out, "ok\n");
      // Fetched again because transition_of gave this state over next-state variables, while the
      // next round needs it over current ones.
      q = TraceUtils_fetch_as_be(trace, step, SECTS_STATE_ALL, self->be_enc, self->bdd_enc);
      ++steps;
    }
  }
  return complete_trace_executor_finish(cself, trace, steps, n_steps);
}

Trace_ptr sat_partial_execute(PartialTraceExecutor_ptr pself, Trace_ptr trace, NodeList_ptr language, int* n_steps) {
  auto self = reinterpret_cast<SATPartialTraceExecutor_ptr>(pself);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  auto streams = MarvoEnv_get_stream_mgr(env);
  BeEnc_ptr be_enc = self->be_enc;
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  const int verbosity = base->verbosity;
  std::FILE* out = BaseTraceExecutor_get_output_stream(base);
  Solver solver(env);
  // Without restart everything goes to the permanent group; with restart
  // each segment between complete states has a group of its own, so that
  // no SAT problem grows beyond one segment.
  SatGroup g = self->restart ? solver.new_group() : solver.permanent();

  TraceIter step = Trace_first_iter(trace);
  be_ptr first = TraceUtils_fetch_as_be(trace, step, SECTS_STATE_ALL, be_enc, self->bdd_enc);
  // Time 0 is the start of the segment; the transitions that follow are placed from there.
  be_ptr timed_expr = BeEnc_untimed_expr_to_timed(be_enc, first, 0);
  solver.add(g, Be_And(be, timed_expr, Bmc_Model_GetInit0(self->fsm)), be_enc);
  if (!solver.sat()) {
    StreamMgr_print_error(streams, "Error: starting state is not initial state\n");
    // Set by hand on this early way out, as partial_trace_executor_failed does not know about
    // n_steps.
    if (n_steps != nullptr) *n_steps = -1;
    return partial_trace_executor_failed(pself, nullptr);
  }
  // Built once over untimed variables; the loop moves it to the time of each step.
  const be_ptr relation = invar_trans_invar(self->fsm, be_enc);
  Trace_ptr built = nullptr;  // the segments completed so far
  // Counts over the whole trace, while position starts again with each segment. With a restart
  // after 3 of 5 transitions, they end at 5 and 2.
  int steps = 0;
  int position = 0;  // time within the current segment
  // Reads the values of the last successful solve, so it must run before the group is dropped or
  // anything else is solved. position is the segment's length. The first segment becomes built and
  // later ones are appended to it.
  auto close_segment = [&] {
    Trace_ptr segment = Bmc_Utils_generate_cntexample(be_enc, solver.plain(), nullptr, position,
                                                      built == nullptr ? "BMC Execution" : nullptr, language);
    if (built == nullptr)
      built = segment;
    else
      Trace_concat(built, &segment);
  };
  for (step = TraceIter_get_next(step); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    if (verbosity > 0) {
      std::fprintf(out, "-- executing step %d ... ", steps + 1);
      std::fflush(out);
    }
    be_ptr t = Be_And(be, relation, transition_of(trace, step, be_enc, self->bdd_enc));
    // position is the time of the state the transition leaves: at 2 it ties time 2 to time 3.
    // Earlier steps stay in the group, so a value chosen for a gap must suit all steps of the
    // segment so far.
    solver.add(g, BeEnc_untimed_expr_to_timed(be_enc, t, position), be_enc);
    if (!solver.sat()) {
      if (verbosity > 0) std::fprintf(out, "failed!\n");
      if (n_steps != nullptr) *n_steps = steps;
      // Segments already completed are destroyed with the failure; no partial result is returned.
      return partial_trace_executor_failed(pself, built);
    }
    if (verbosity > 0) std::fprintf(out, "ok\n");
    ++steps;
    ++position;
    // When the trace fixes the whole state, what follows depends on that state alone, so the
    // earlier steps can be solved and put aside.
    if (self->restart && partial_trace_executor_is_complete_state(pself, trace, step)) {
      if (verbosity > 0) std::fprintf(out, "-- complete state found, performing restart.\n");
      close_segment();
      solver.drop(g);
      g = solver.new_group();
      // The new segment opens with the state that closed the last one, now at time 0. The initial
      // condition is not added again, since a state in mid-trace need not satisfy it.
      be_ptr state = TraceUtils_fetch_as_be(trace, step, SECTS_STATE_ALL, be_enc, self->bdd_enc);
      solver.add(g, BeEnc_untimed_expr_to_timed(be_enc, state, 0), be_enc);
      // Reset only after close_segment, which captures position by reference and needs the old
      // length.
      position = 0;
    }
  }
  if (n_steps != nullptr) *n_steps = steps;
  if (self->restart) {
    // At 0 the trace ended right on a restart and its last segment is already in built.
    if (position > 0) close_segment();
    if (built == nullptr) return partial_trace_executor_failed(pself, nullptr);
  } else {
    if (steps == 0) StreamMgr_print_error(streams, "Warning: trace has no transitions.\n");
    // Without restart the whole trace is one segment, so position equals steps here.
    close_segment();
  }
  // A completion is an execution of the model, whatever the builder of
  // counterexample traces made it.
  Trace_set_type(built, TRACE_TYPE_EXECUTION);
  return partial_trace_executor_finish(pself, trace, built, steps);
}

// The base part is taken down before the memory goes. The machine and the encodings are left to
// their owners.
void sat_complete_finalize(Object_ptr object, void*) {
  complete_trace_executor_deinit(COMPLETE_TRACE_EXECUTOR(object));
  std::free(object);
}

void sat_partial_finalize(Object_ptr object, void*) {
  partial_trace_executor_deinit(PARTIAL_TRACE_EXECUTOR(object));
  std::free(object);
}

// Creators take no environment: it is found through the manager of the encoding, which therefore
// must be valid at creation.
MarvoEnv_ptr env_of(BeEnc_ptr be_enc) { return Be_Manager_GetEnvironment(BeEnc_get_be_manager(be_enc)); }

}  // namespace

// The base initialisation comes first because it fills the finalize and execute slots with
// defaults, which the next lines replace.
SATCompleteTraceExecutor_ptr SATCompleteTraceExecutor_create(BeFsm_ptr fsm, BeEnc_ptr be_enc, BddEnc_ptr bdd_enc) {
  auto self = static_cast<SATCompleteTraceExecutor_ptr>(std::calloc(1, sizeof(SATCompleteTraceExecutor_TAG)));
  complete_trace_executor_init(COMPLETE_TRACE_EXECUTOR(self), env_of(be_enc));
  OBJECT(self)->finalize = sat_complete_finalize;
  self->parent.execute = sat_complete_execute;
  self->fsm = fsm;
  self->be_enc = be_enc;
  self->bdd_enc = bdd_enc;
  return self;
}

void SATCompleteTraceExecutor_destroy(SATCompleteTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

SATPartialTraceExecutor_ptr SATPartialTraceExecutor_create(BeFsm_ptr fsm, BeEnc_ptr be_enc, BddEnc_ptr bdd_enc,
                                                           bool restart) {
  auto self = static_cast<SATPartialTraceExecutor_ptr>(std::calloc(1, sizeof(SATPartialTraceExecutor_TAG)));
  partial_trace_executor_init(PARTIAL_TRACE_EXECUTOR(self), env_of(be_enc));
  // Needed here because partial_trace_executor_init sets no finalizer, and the destroy function
  // works through that slot.
  OBJECT(self)->finalize = sat_partial_finalize;
  self->parent.execute = sat_partial_execute;
  self->fsm = fsm;
  self->be_enc = be_enc;
  self->bdd_enc = bdd_enc;
  self->restart = restart;
  return self;
}

// Goes through the finalize slot, the same way the trace manager destroys the executors it keeps.
void SATPartialTraceExecutor_destroy(SATPartialTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }
