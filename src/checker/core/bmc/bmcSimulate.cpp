// Simulation of the BE machine by SAT: the current simulation trace kept in
// the environment, initial states picked from a constraint, paths of k
// steps appended under constraints, the interactive choice among the
// states a solver admits, and the feasibility of next-step constraints.
#include "checker/core/bmc/bmcSimulate.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTrace.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils_opts.h"
#include "kit/Owned.h"

namespace {

// Drives a SAT solver to grow one simulation trace that the environment remembers between calls. A
// start comes first: either a state satisfying the initial and invariant conditions is solved for,
// or an existing trace is copied up to a labelled step, and the result is registered and stored
// under the keys below. Extension and the printed feasibility check then turn that trace's last
// state into a formula at time 0 and solve for what may follow, so they need a current trace to be
// set. The interactive helper works on a solver that has just answered satisfiable, excluding each
// state already found to obtain the next.
constexpr const char* kHasTrace = "ebmcht";
constexpr const char* kTrace = "ebmcsimtr";
constexpr const char* kTraceIndex = "ebmcsimtridx";
constexpr unsigned kStateMask = SECTS_FROZEN_STATE;
constexpr unsigned kInputMask = TRACE_SECTION_MASK(SECT_INPUT_VARS);

MarvoEnv_ptr sim_env_of(BeEnc_ptr enc) { return ENV_OBJ_GET_ENV(enc); }

NodeList_ptr sim_symbols(MarvoEnv_ptr env) { return SexpFsm_get_symbols_list(SEXP_FSM(MarvoEnv_get_bool_fsm(env))); }

// A seed for the solver's random mode from a generator of the simulation's
// own, seeded from the process id: the process-wide rand() is left alone.
double random_seed() {
  std::mt19937 gen(static_cast<std::mt19937::result_type>(getpid()));
  // The range starts at 1, so the seed is never zero.
  return static_cast<double>(std::uniform_int_distribution<int>(1, 0x7fffffff)(gen));
}

// Does not return: callers use it as the last branch after the satisfiable and unsatisfiable
// answers. The caller's text goes through "%s", so a percent sign in it is not read as a format.
[[noreturn]] void sim_solver_failed(ErrorMgr_ptr errors, SatSolveResult result, const char* unexpected) {
  if (result == SAT_RESULT_TIMEOUT || result == SAT_RESULT_MEMOUT) {
    ErrorMgr_internal_error(errors, "Sorry, solver ran out of resources and aborted the execution.\n");
  }
  if (result == SAT_RESULT_ERROR) {
    ErrorMgr_internal_error(errors, "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
  }
  ErrorMgr_internal_error(errors, "%s", unexpected);
}

// Reads one line of the input, whatever its length; false at the end of
// the input with nothing read.
bool read_whole_line(std::FILE* in, std::string* line) {
  line->clear();
  // Held as an int because EOF must stay distinct from every character value.
  int c = 0;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
  // A last line without a newline still counts as read, and so does an empty line ended by one;
  // only an immediate end of input gives false.
  return c != EOF || !line->empty();
}

// The choice among m candidates (m > 1): a line holding a number 0..m-1;
// other lines ask again; the end of the input keeps the current choice.
int read_choice(StreamMgr_ptr streams, int m) {
  std::FILE* in = StreamMgr_get_input_stream(streams);
  StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", m - 1);
  std::string line;
  for (;;) {
    StreamMgr_flush_streams(streams);
    // Zero is the choice already in force in the caller, and returning here also keeps a closed
    // input from looping forever.
    if (!read_whole_line(in, &line)) return 0;
    // Only short lines can hold a choice; a longer one is consumed whole
    // so that its rest is not read as the next answer.
    if (!line.empty() && line.size() <= 7) {
      char* end = nullptr;
      const long v = std::strtol(line.c_str(), &end, 10);
      // The number must fill the rest of the line. With m = 3, "2" is accepted, while "3", "-1",
      // "1x" and a line without digits lead to another prompt.
      if (end != line.c_str() && *end == '\0' && v >= 0 && v <= m - 1) return static_cast<int>(v);
    }
    StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", m - 1);
  }
}

// Frees the solver and the CNF on every normal way out of the scope. Either may still be null, so
// an instance can be declared before the solver is created.
struct SolverHeld {
  SatSolver_ptr solver = nullptr;
  Be_Cnf_ptr cnf = nullptr;
  ~SolverHeld() {
    if (solver != nullptr) SatSolver_destroy(solver);
    if (cnf != nullptr) Be_Cnf_Delete(cnf);
  }
};

}  // namespace

// ---- The current simulation trace ----------------------------------------------------

void bmc_simulate_set_curr_sim_trace(MarvoEnv_ptr env, Trace_ptr trace, int index) {
  // The flag, the trace and the index are written together so that the two getters below agree.
  // Passing a null trace with index -1 clears the current simulation.
  MarvoEnv_set_flag(env, kHasTrace, trace != nullptr);
  MarvoEnv_set_or_replace_value(env, kTrace, trace);
  // Stored plus two, so that -1 is not the null value.
  MarvoEnv_set_or_replace_value(env, kTraceIndex, reinterpret_cast<void*>(static_cast<std::intptr_t>(index) + 2));
}

Trace_ptr bmc_simulate_get_curr_sim_trace(MarvoEnv_ptr env) {
  // The flag decides, not the stored pointer: after a null trace has been set the value is not
  // looked at.
  return MarvoEnv_get_flag(env, kHasTrace) ? MarvoEnv_get_as<Trace_ptr>(env, kTrace) : nullptr;
}

int bmc_simulate_get_curr_sim_trace_index(MarvoEnv_ptr env) {
  // No stored value and a stored -1 read the same to callers. Index 0 is stored as 2 and -1 as 1,
  // and the subtraction below undoes that.
  if (!MarvoEnv_has_value(env, kTraceIndex)) return -1;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, kTraceIndex)) - 2);
}

// ---- Printing and choosing -------------------------------------------------------------

void bmc_simulate_trace_step_print(MarvoEnv_ptr env, Trace_ptr trace, TraceIter step, int mask, hash_ptr shown) {
  // Prints the assignments of one step that fall in the sections of mask. A non-null table carries
  // what was printed earlier across calls, so successive states can be shown as differences; a
  // null table prints everything.
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  auto printer = MarvoEnv_get_wff_printer(env);
  TraceStepIter it;
  node_ptr symbol = Nil;
  node_ptr value = Nil;
  Trace_step_iter(&it, trace, step, static_cast<unsigned>(mask));
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    if (shown != nullptr) {
      // Values are compared as pointers. If x was recorded with a value and the next state holds
      // the same node for x, the line is left out; a different node is printed and recorded in
      // turn.
      if (find_assoc(shown, symbol) == value) continue;
      insert_assoc(shown, symbol, value);
    }
    StreamMgr_nprint_output(streams, printer, "   %N = %N\n", symbol, value);
  }
}

Trace_ptr bmc_simulate_interactive_step(SatSolver_ptr solver, BeEnc_ptr enc, BddEnc_ptr bdd_enc, NodeList_ptr symbols,
                                        bool in_simulation, bool display_all) {
  // The solver must have just answered satisfiable, since the first candidate is read from its
  // model at once. Further candidates come from solving again with the earlier states ruled out,
  // until the display limit is reached or no other state exists. The caller receives the chosen
  // trace and takes over its ownership.
  MarvoEnv_ptr env = sim_env_of(enc);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  const int shown_max = opt_shown_states_level(opts);
  const int cnf_alg = get_rbc2cnf_algorithm(opts);
  // In a running simulation time 0 is the state already in the trace and time 1 its successor, so
  // candidates live at time 1. When picking an initial state there is only time 0.
  const int time = in_simulation ? 1 : 0;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));

  // The candidates and the exclusion groups go on every way out but the
  // chosen trace.
  struct Candidates {
    SatSolver_ptr solver;
    bool incremental;
    std::vector<Trace_ptr> traces;
    std::vector<SatGroup> groups;
    // SIZE_MAX matches no index, so until a choice is made the destructor destroys all the
    // candidates.
    size_t chosen = SIZE_MAX;
    ~Candidates() {
      for (size_t j = 0; j < traces.size(); ++j) {
        if (j != chosen) Trace_destroy(traces[j]);
      }
      // Dropping the groups lifts the exclusions, which would otherwise keep ruling out states in
      // later steps of the same incremental solver. The list stays empty for a non-incremental
      // solver, so the cast is not reached there.
      for (SatGroup g : groups) SatIncSolver_destroy_group(SAT_INC_SOLVER(solver), g);
    }
  } held{solver, in_simulation, {}, {}};
  // Must run right after a satisfiable answer, before the solver is given anything new, because it
  // reads the current model.
  auto add_candidate = [&]() {
    Trace_ptr t = Trace_create(st, "BMC Simulation", TRACE_TYPE_SIMULATION, symbols, true);
    held.traces.push_back(Bmc_fill_trace_from_cnf_model(enc, SatSolver_get_model(solver), time, t));
  };
  add_candidate();
  // One candidate exists before the loop, so a limit of 3 means at most two more solver calls, and
  // a limit of 1 or less still offers one state.
  while (static_cast<int>(held.traces.size()) < shown_max) {
    Trace_ptr last = held.traces.back();
    // A candidate made during simulation covers times 0 and 1, and its last step is the new state;
    // an initial candidate has its state in the first step.
    TraceIter step = in_simulation ? Trace_last_iter(last) : Trace_first_iter(last);
    // Only the state sections are fetched, so two models that differ just in their inputs count as
    // the same state and are offered once.
    be_ptr seen = TraceUtils_fetch_as_be(last, step, kStateMask, enc, bdd_enc);
    // The negated state is placed at the time the candidate was read from. Earlier exclusions stay
    // in force, so all the candidates differ from each other.
    be_ptr exclude = BeEnc_untimed_expr_to_timed(enc, Be_Not(be, seen), time);
    if (in_simulation) {
      const SatGroup g = SatIncSolver_create_group(SAT_INC_SOLVER(solver));
      // Recorded before the formula is added, so the destructor already knows the group if adding
      // fails.
      held.groups.push_back(g);
      Bmc_Utils_add_be_into_inc_solver_positively(SAT_INC_SOLVER(solver), g, exclude, enc, cnf_alg);
    } else {
      // Without groups the exclusion cannot be withdrawn, so the solver given here should not
      // serve another query that must admit these states again.
      Bmc_Utils_add_be_into_non_inc_solver_positively(solver, exclude, enc, cnf_alg);
    }
    const SatSolveResult result = SatSolver_solve_all_groups(solver);
    // Running out of states is the normal end of the enumeration, not an error.
    if (result == SAT_RESULT_UNSAT) break;
    if (result != SAT_RESULT_SAT) sim_solver_failed(errors, result, " Bmc_Simulate: Unexpected value in sat result");
    add_candidate();
  }

  StreamMgr_print_output(streams, "\n***************  AVAILABLE STATES  *************\n");
  // One table serves all the candidates: the first state is printed in full and later ones show
  // only what changed. With display_all there is no table and nothing is filtered.
  hash_ptr shown = display_all ? nullptr : new_assoc();
  for (size_t j = 0; j < held.traces.size(); ++j) {
    Trace_ptr t = held.traces[j];
    StreamMgr_print_output(streams, "\n================= State =================\n");
    StreamMgr_print_output(streams, "%d) -------------------------\n", static_cast<int>(j));
    TraceIter step = in_simulation ? Trace_last_iter(t) : Trace_first_iter(t);
    bmc_simulate_trace_step_print(env, t, step, kStateMask, shown);
    if (in_simulation && NodeList_get_length(Trace_get_i_vars(t)) > 0) {
      StreamMgr_print_output(streams, "\nThis state is reachable through:\n");
      bmc_simulate_trace_step_print(env, t, step, kInputMask, shown);
    }
    StreamMgr_print_output(streams, "\n");
  }
  if (shown != nullptr) free_assoc(shown);

  const int m = static_cast<int>(held.traces.size());
  int choice = 0;
  if (m == 1) {
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    StreamMgr_flush_streams(streams);
    std::string line;
    // The line is consumed and its content ignored, so that it is not taken as the answer to a
    // later prompt.
    read_whole_line(StreamMgr_get_input_stream(streams), &line);
  } else {
    choice = read_choice(streams, m);
  }
  StreamMgr_print_output(streams, "\nChosen state is: %d\n", choice);
  // Set before the return so that the destructor spares this trace while destroying the others.
  held.chosen = static_cast<size_t>(choice);
  return held.traces[held.chosen];
}

// ---- Starting a simulation ----------------------------------------------------------------

int Bmc_pick_state_from_constr(MarvoEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, be_ptr constraint, int mode,
                               bool display_all) {
  // Solves a one-state problem at time 0, with no transition relation, then registers the model as
  // a new trace and makes it current. An unknown mode is an internal error, raised before anything
  // is solved.
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  SolverHeld held;
  held.solver = Sat_CreateNonIncSolver(env, get_sat_solver(opts));
  if (held.solver == nullptr) {
    ErrorMgr_internal_error(errors, "Non-incremental sat solver '%s' is not available.", get_sat_solver(opts));
  }
  if (mode == BMC_SIM_RANDOM) {
    SatSolver_set_random_mode(held.solver, random_seed());
  } else if (mode != BMC_SIM_DETERMINISTIC && mode != BMC_SIM_INTERACTIVE) {
    ErrorMgr_internal_error(errors, "%s: Invalid mode given", "Bmc_pick_state_from_constr");
  }
  be_ptr fsm_init = BeFsm_get_init(fsm);
  be_ptr both = Be_And(be, fsm_init, BeFsm_get_invar(fsm));
  // A start state has to meet the initial condition, the invariant and the caller's constraint
  // together.
  be_ptr start = Be_And(be, both, Be_And(be, constraint, constraint));
  Bmc_Utils_add_be_into_non_inc_solver_positively(held.solver, BeEnc_untimed_expr_to_timed(enc, start, 0), enc,
                                                  get_rbc2cnf_algorithm(opts));
  const SatSolveResult result = SatSolver_solve_all_groups(held.solver);
  if (result == SAT_RESULT_UNSAT) {
    // The previous simulation is forgotten too, so after a failed pick the current trace is null
    // and its index -1 rather than those of the older run.
    bmc_simulate_set_curr_sim_trace(env, nullptr, -1);
    return -1;
  }
  if (result != SAT_RESULT_SAT) {
    ErrorMgr_internal_error(errors, "%s: Unexpected value in sat result", "Bmc_pick_state_from_constr");
  }
  NodeList_ptr symbols = sim_symbols(env);
  // The interactive helper may solve again on this solver and so reads the models itself; the
  // other modes take the one model already found.
  Trace_ptr trace = mode == BMC_SIM_INTERACTIVE
                        ? bmc_simulate_interactive_step(held.solver, enc, bdd_enc, symbols, false, display_all)
                        : Bmc_create_trace_from_cnf_model(enc, symbols, "BMC Simulation", TRACE_TYPE_SIMULATION,
                                                          SatSolver_get_model(held.solver), 0);
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
  // Registration yields the index, so it has to precede the two updates below, which keep the
  // trace manager and the environment pointing at the same trace.
  const int index = TraceMgr_register_trace(mgr, trace);
  TraceMgr_set_current_trace_number(mgr, index);
  bmc_simulate_set_curr_sim_trace(env, trace, index);
  return index;
}

// With a label, the start is copied from a stored trace and neither the constraint, the mode nor
// the solver plays a part. Without one, the start is solved for, and -1 from the picker becomes
// the return value 1.
int Bmc_Simulate_bmc_pick_state(MarvoEnv_ptr env, node_ptr label, be_ptr constraint, node_ptr, int mode,
                                bool display_all, bool print) {
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
  bool found = false;
  if (label != Nil) {
    Trace_ptr from = TraceMgr_get_trace_at_index(mgr, TraceLabel_get_trace(label));
    // The simulation grows its own copy, so later steps are not appended to the trace the label
    // refers to.
    Trace_ptr trace = Trace_copy(from, TraceMgr_get_iterator_from_label(mgr, label), false);
    Trace_set_desc(trace, "BMC Simulation");
    Trace_set_type(trace, TRACE_TYPE_SIMULATION);
    const int index = TraceMgr_register_trace(mgr, trace);
    TraceMgr_set_current_trace_number(mgr, index);
    bmc_simulate_set_curr_sim_trace(env, trace, index);
    found = true;
  } else {
    found = Bmc_pick_state_from_constr(env, MarvoEnv_get_be_fsm(env), MarvoEnv_get_bdd_enc(env), constraint, mode,
                                       display_all) != -1;
  }
  if (found) {
    if (print) TraceMgr_execute_plugin(mgr, nullptr, -1, -1);
    return 0;
  }
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  Be_Manager_ptr be = BeEnc_get_be_manager(MarvoEnv_get_be_enc(env));
  // A constraint that is simply true cannot be the cause, so the blame then goes to the initial
  // states alone.
  if (constraint != nullptr && !Be_IsTrue(be, constraint)) {
    StreamMgr_print_error(streams, "No trace: constraint and initial state are inconsistent\n");
  } else {
    StreamMgr_print_error(streams, "No trace: initial state is inconsistent\n");
  }
  return 1;
}

// ---- Extending the trace ---------------------------------------------------------------

int Bmc_Simulate(MarvoEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, be_ptr constraints, bool time_shift, int k,
                 bool print_trace, bool changes_only, int mode) {
  // Solves for the whole k-step path in a single query, unlike the step-wise variant, and appends
  // it to the current trace, which must exist. Returns 0 even when no such path exists: that case
  // is only reported and the trace stays as it was.
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  Trace_ptr current = bmc_simulate_get_curr_sim_trace(env);
  const int index = bmc_simulate_get_curr_sim_trace_index(env);
  if (Utils_opt_verbose_level(opts) > 0) {
    Logger_log(MarvoEnv_get_logger(env), "Simulation of length %d (no loopback)\n", k);
  }
  SolverHeld held;
  held.solver = Sat_CreateNonIncSolver(env, get_sat_solver(opts));
  if (held.solver == nullptr) {
    StreamMgr_print_error(streams, "Non-incremental sat solver '%s' is not available.\n", get_sat_solver(opts));
    return 1;
  }
  if (mode == BMC_SIM_RANDOM) {
    SatSolver_set_random_mode(held.solver, random_seed());
  } else if (mode == BMC_SIM_INTERACTIVE) {
    ErrorMgr_internal_error(errors, "%s: Interactive mode not supported yet", "Bmc_Simulate");
  } else if (mode != BMC_SIM_DETERMINISTIC) {
    ErrorMgr_internal_error(errors, "%s: Invalid mode given", "Bmc_Simulate");
  }
  be_ptr last = TraceUtils_fetch_as_be(current, Trace_last_iter(current), kStateMask, enc, bdd_enc);
  be_ptr path_no_init = Bmc_Model_GetPathNoInit(fsm, k);
  // The trace's last state at time 0 takes the place of the initial condition, which is why the
  // path is built without it.
  be_ptr problem = Be_And(be, path_no_init, BeEnc_untimed_expr_to_timed(enc, last, 0));
  if (!Be_IsTrue(be, constraints) && k >= 0) {
    be_ptr c = time_shift ? BeEnc_shift_curr_to_next(enc, constraints) : constraints;
    // The constraint is repeated over the interval: with k = 2 it is imposed at times 0, 1 and 2.
    // A constraint that is true is skipped above, as it would add nothing.
    problem = Be_And(be, problem, BeEnc_untimed_to_timed_and_interval(enc, c, 0, k));
  }
  problem = Bmc_Utils_apply_inlining(be, problem);
  held.cnf = Be_ConvertToCnf(be, problem, 1, get_rbc2cnf_algorithm(opts));
  const SatGroup permanent = SatSolver_get_permanent_group(held.solver);
  SatSolver_add(held.solver, held.cnf, permanent);
  // Polarity 1, set for the same formula in the same group, asks for assignments that make the
  // problem true.
  SatSolver_set_polarity(held.solver, held.cnf, 1, permanent);
  const SatSolveResult result = SatSolver_solve_all_groups(held.solver);
  if (result == SAT_RESULT_SAT) {
    Trace_ptr path = Bmc_create_trace_from_cnf_model(enc, sim_symbols(env), nullptr, TRACE_TYPE_UNSPECIFIED,
                                                     SatSolver_get_model(held.solver), k);
    // The path begins at time 0 with the state that current ends in, so the two traces join on a
    // common state.
    Trace_concat(current, &path);
    if (print_trace) TraceMgr_execute_plugin(MarvoEnv_get_trace_mgr(env), nullptr, changes_only ? 0 : 1, index);
  } else if (result == SAT_RESULT_UNSAT) {
    StreamMgr_print_output(streams, "The model deadlocks before requested length %d!\n", k);
  } else {
    sim_solver_failed(errors, result, " Bmc_Simulate: Unexpected value in sat result");
  }
  return 0;
}

// ---- Feasibility of constraints ---------------------------------------------------------

Olist_ptr Bmc_simulate_check_feasible_constraints(MarvoEnv_ptr env, BeFsm_ptr fsm, Olist_ptr constraints, be_ptr from) {
  // The step from the source states is loaded once, and each constraint is then tested against it
  // in turn. The result has one entry per constraint in the same order, and the caller must
  // destroy the list.
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  const int cnf_alg = get_rbc2cnf_algorithm(opts);
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, get_sat_solver(opts));
  if (solver == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Incremental sat solver '%s' is not available.\n",
                            get_sat_solver(opts));
  }
  teld::Owned<SatIncSolver_destroy> held(solver);
  if (from == nullptr) from = BeFsm_get_init(fsm);
  be_ptr invar = BeFsm_get_invar(fsm);
  be_ptr both = Be_And(be, from, invar);
  be_ptr fsm_trans = BeFsm_get_trans(fsm);
  // The invariant is required at both ends of the step: on the source state directly and on the
  // successor through the shift to next variables.
  be_ptr step = Be_And(be, both, Be_And(be, fsm_trans, BeEnc_shift_curr_to_next(enc, invar)));
  Bmc_Utils_add_be_into_inc_solver_positively(solver, SatSolver_get_permanent_group(SAT_SOLVER(solver)),
                                              BeEnc_untimed_expr_to_timed(enc, step, 0), enc, cnf_alg);
  Olist_ptr answers = Olist_create();
  for (be_ptr c : Olist_range<be_ptr>(constraints)) {
    // A group per constraint keeps the tests independent: two constraints that contradict each
    // other can both be answered 1.
    const SatGroup g = SatIncSolver_create_group(solver);
    Bmc_Utils_add_be_into_inc_solver_positively(solver, g, BeEnc_untimed_expr_to_timed(enc, c, 0), enc, cnf_alg);
    const SatSolveResult result = SatSolver_solve_all_groups(SAT_SOLVER(solver));
    // Dropped before the answer is examined, so the constraint is gone from the solver on every
    // branch.
    SatIncSolver_destroy_group(solver, g);
    if (result != SAT_RESULT_SAT && result != SAT_RESULT_UNSAT) {
      Olist_destroy(answers);
      error_unreachable_code();
    }
    // Stored as the integers 1 and 0 in pointer form, so an infeasible constraint is a null
    // element; readers must convert it back and not dereference it.
    Olist_append(answers, reinterpret_cast<void*>(static_cast<std::intptr_t>(result == SAT_RESULT_SAT ? 1 : 0)));
  }
  return answers;
}

// Both output lists are appended to, not cleared, and everything in be_out is then checked, so
// they should enter empty or with matching elements. After a parse error they keep the constraints
// read so far, and the unread strings stay in the input list.
int Bmc_Simulate_bmc_simulate_check_feasible_constraints(MarvoEnv_ptr env, Olist_ptr strings, Olist_ptr be_out,
                                                         Olist_ptr expr_out, bool human_readable) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  auto be_enc = MarvoEnv_get_be_enc(env);
  auto bdd_enc = MarvoEnv_get_bdd_enc(env);
  while (!Olist_is_empty(strings)) {
    auto text = static_cast<char*>(Olist_delete_first(strings));
    be_ptr c = nullptr;
    node_ptr expr = Nil;
    // A parsing error is caught here and turned into false, so the text can still be reported and
    // freed.
    const bool parsed = ErrorMgr_protect(
        MarvoEnv_get_error_mgr(env), [&] { c = Bmc_Utils_next_costraint_from_string(be_enc, bdd_enc, text, &expr); });
    if (!parsed) {
      StreamMgr_print_error(streams, "In constraint: %s\n", text);
      StreamMgr_print_error(streams, "Parsing error: expected a next expression.\n");
      MMfree(text);
      return 1;
    }
    Olist_append(be_out, c);
    Olist_append(expr_out, expr);
    MMfree(text);
  }
  Trace_ptr current = bmc_simulate_get_curr_sim_trace(env);
  // The current trace must exist even when there are no strings, because its last state is fetched
  // regardless.
  be_ptr from = TraceUtils_fetch_as_be(current, Trace_last_iter(current), kStateMask, be_enc, bdd_enc);
  Olist_ptr answers = Bmc_simulate_check_feasible_constraints(env, MarvoEnv_get_be_fsm(env), be_out, from);
  auto printer = MarvoEnv_get_wff_printer(env);
  int number = 0;
  Oiter a = Olist_first(answers);
  Oiter e = Olist_first(expr_out);
  // Answers follow be_out, which was filled in step with expr_out, so walking both lists together
  // pairs each answer with its expression.
  for (; !Oiter_is_end(a) && !Oiter_is_end(e); a = Oiter_next(a), e = Oiter_next(e), ++number) {
    const int answer = static_cast<int>(reinterpret_cast<std::intptr_t>(Oiter_element(a)));
    if (human_readable) {
      if (number == 0) StreamMgr_print_output(streams, "#num\ttruth\tconstraint\n");
      StreamMgr_print_output(streams, "%d\t%d\t", number, answer);
      StreamMgr_nprint_output(streams, printer, "%N", static_cast<node_ptr>(Oiter_element(e)));
      StreamMgr_print_output(streams, "\n");
    } else {
      // The digits run together on one line: feasible, infeasible, feasible prints as 101.
      StreamMgr_print_output(streams, "%d", answer);
    }
  }
  StreamMgr_print_output(streams, "\n");
  Olist_destroy(answers);
  return 0;
}
