// BDD trace executors: replay and completion of traces on a BDD machine.
#include "checker/core/trace/exec/BDDTraceExecutor.h"

#include <cstdlib>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/node.h"
#include "checker/core/trace/exec/BaseTraceExecutor_private.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/utils.h"

// The parent must stay the first member: the executor is cast back and forth between this type and
// its bases. fsm and enc are borrowed, not released by the finalizer, and must outlive the
// executor.
struct BDDCompleteTraceExecutor_TAG {
  CompleteTraceExecutor_TAG parent;
  BddFsm_ptr fsm;
  BddEnc_ptr enc;
};

// The same layout rule and the same borrowed pointers as in the complete executor.
struct BDDPartialTraceExecutor_TAG {
  PartialTraceExecutor_TAG parent;
  BddFsm_ptr fsm;
  BddEnc_ptr enc;
};

namespace {

using Owned = BddHeld;

// Complete executors accept only traces that value every variable in every
// step; anything else is a caller's mistake.
void require_complete(BaseTraceExecutor_ptr self, Trace_ptr trace, const char* file, int line, const char* func) {
  // Both checks run without a report. The state and frozen variables come first, then the inputs,
  // and the file, line and function in the error are those of the calling executor.
  if (Trace_is_complete(trace, Trace_get_sf_vars(trace), false) &&
      Trace_is_complete(trace, Trace_get_i_vars(trace), false)) {
    return;
  }
  auto errors = MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self));
  ErrorMgr_internal_error(errors, "%s:%d:%s: This executor does not support partial traces.", file, line, func);
}

// Walks the trace with s as the current state and counts the transitions the machine allows. The
// count is -1 when the defines contradict the trace or the first state is not initial, otherwise
// the number of transitions done before the end or the first failure: if the third of four fails,
// it is 2.
bool bdd_complete_execute(CompleteTraceExecutor_ptr cself, Trace_ptr trace, int* n_steps) {
  auto self = reinterpret_cast<BDDCompleteTraceExecutor_ptr>(cself);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  require_complete(base, trace, __FILE__, __LINE__, __func__);
  DDMgr_ptr dd = BddEnc_get_dd_manager(self->enc);
  const int verbosity = base->verbosity;
  std::FILE* out = BaseTraceExecutor_get_output_stream(base);
  std::FILE* err = BaseTraceExecutor_get_error_stream(base);

  TraceIter step = Trace_first_iter(trace);
  Owned s(dd, TraceUtils_fetch_as_bdd(trace, step, SECTS_STATE_ALL, self->enc));
  Owned init(dd, BddFsm_get_init(self->fsm));
  {
    Owned constraints(dd, BddFsm_get_state_constraints(self->fsm));
    // A starting state has to satisfy the state constraints as well as the initial condition.
    init.reset(bdd_and(dd, init.get(), constraints.get()));
  }
  int steps = 0;
  // The stored values of the defines must be those the variables give: a
  // step whose assignments contradict each other is the empty set, which
  // every entailment below would take for a state of the model.
  if (!trace_executor_check_defines(base, trace)) {
    steps = -1;
  } else if (bdd_is_false(dd, s.get()) || !bdd_entailed(dd, s.get(), init.get())) {
    std::fprintf(err, "Error: starting state is not initial state.\n");
    steps = -1;
  } else {
    // Starts at the second step, because a step stores the inputs of the transition leading into
    // it.
    for (step = TraceIter_get_next(step);; step = TraceIter_get_next(step)) {
      if (TraceIter_is_end(step)) {
        // A count of 0 here means that the trace has a single step: a first transition that fails
        // leaves the loop through the other break and gets no such warning.
        if (steps == 0) std::fprintf(err, "Warning: trace has no transitions.\n");
        break;
      }
      Owned inputs(dd, TraceUtils_fetch_as_bdd(trace, step, SECTS_INPUT_ALL, self->enc));
      Owned combinatorial(dd, TraceUtils_fetch_as_bdd(trace, step, SECTS_COMBINATORIAL, self->enc));
      Owned next(dd, TraceUtils_fetch_as_bdd(trace, step, SECTS_STATE_ALL, self->enc));
      if (verbosity > 0) {
        std::fprintf(out, "-- executing step %d ... ", steps + 1);
        std::fflush(out);
      }
      Owned constraint(dd, bdd_and(dd, inputs.get(), combinatorial.get()));
      // The image is narrowed by the step's inputs and combinatorial defines, so a next state
      // reachable only under other inputs is not accepted.
      Owned img(dd, BddFsm_get_sins_constrained_forward_image(self->fsm, s.get(), constraint.get()));
      if (bdd_is_false(dd, next.get()) || !bdd_entailed(dd, next.get(), img.get())) {
        if (verbosity > 0) std::fprintf(out, "failed!\n");
        break;
      }
      if (verbosity > 0) std::fprintf(out, "done\n");
      ++steps;
      // The next state becomes the current one. Releasing it hands over its reference, so it is
      // not freed a second time when `next` goes out of scope.
      s.reset(next.release());
    }
  }
  return complete_trace_executor_finish(cself, trace, steps, n_steps);
}

// Works in two passes. Going forwards, it computes the set of states that fit the trace after each
// transition; going backwards, it picks one concrete path through these sets, from which a new
// trace over `language` is built. The forward pass alone decides whether the execution fails.
Trace_ptr bdd_partial_execute(PartialTraceExecutor_ptr pself, Trace_ptr trace, NodeList_ptr language, int* n_steps) {
  auto self = reinterpret_cast<BDDPartialTraceExecutor_ptr>(pself);
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  DDMgr_ptr dd = BddEnc_get_dd_manager(self->enc);
  auto nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(self));
  const int verbosity = base->verbosity;
  std::FILE* out = BaseTraceExecutor_get_output_stream(base);
  std::FILE* err = BaseTraceExecutor_get_error_stream(base);

  TraceIter step = Trace_first_iter(trace);
  // Held as a plain handle because its reference passes to `reached` below, where release_all
  // frees it once.
  bdd_handle cur = BddFsm_get_init(self->fsm);
  {
    Owned constraints(dd, BddFsm_get_state_constraints(self->fsm));
    Owned first(dd, TraceUtils_fetch_as_bdd(trace, step, SECTS_STATE_ALL, self->enc));
    bdd_and_accumulate(dd, &cur, constraints.get());
    bdd_and_accumulate(dd, &cur, first.get());
  }
  // The sets reached after 0, 1, ... transitions; each owns a reference.
  std::vector<bdd_handle> reached{cur};
  auto release_all = [&] {
    for (bdd_handle b : reached) bdd_free(dd, b);
    reached.clear();
  };
  int steps = 0;
  if (bdd_is_false(dd, cur)) {
    std::fprintf(err, "Error: starting state is not initial state.\n");
    // -1 tells a bad starting state from a failure at the first transition, which reports 0.
    // n_steps may be null in every exit.
    if (n_steps != nullptr) *n_steps = -1;
    release_all();
    return partial_trace_executor_failed(pself, nullptr);
  }
  for (step = TraceIter_get_next(step); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    Owned inputs(dd, TraceUtils_fetch_as_bdd(trace, step, SECTS_INPUT_ALL, self->enc));
    Owned combinatorial(dd, TraceUtils_fetch_as_bdd(trace, step, SECTS_COMBINATORIAL, self->enc));
    Owned state(dd, TraceUtils_fetch_as_bdd(trace, step, SECTS_STATE_ALL, self->enc));
    // The step's state is moved to the next-state variables, since it describes the target of the
    // transition. It can then be joined with the inputs and defines into one constraint on the
    // image.
    Owned next(dd, BddEnc_state_var_to_next_state_var(self->enc, state.get()));
    if (verbosity > 0) {
      std::fprintf(out, "-- executing step %d ... ", steps + 1);
      std::fflush(out);
    }
    Owned constraint(dd, bdd_and(dd, inputs.get(), combinatorial.get()));
    bdd_and_accumulate(dd, constraint.ptr(), next.get());
    bdd_handle img = BddFsm_get_sins_constrained_forward_image(self->fsm, reached.back(), constraint.get());
    if (bdd_is_false(dd, img)) {
      // This empty image is not yet in `reached`, so release_all would miss it and it is freed by
      // hand.
      bdd_free(dd, img);
      if (verbosity > 0) std::fprintf(out, "failed!\n");
      if (n_steps != nullptr) *n_steps = steps;
      release_all();
      return partial_trace_executor_failed(pself, nullptr);
    }
    if (verbosity > 0) std::fprintf(out, "done\n");
    reached.push_back(img);
    ++steps;
  }

  // The path, rebuilt backwards from a state of the last set: each earlier
  // state must lead into the later one, and the input picked must be one
  // that makes that transition.
  node_ptr path = nullptr;
  if (steps == 0) {
    std::fprintf(err, "Warning: trace has no transitions.\n");
    path =
        NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(BddEnc_pick_one_state_rand(self->enc, reached.back())), nullptr);
  } else {
    bdd_handle k = BddEnc_pick_one_state_rand(self->enc, reached.back());
    path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(k), nullptr);
    // For two transitions, k starts in reached[2], then i = 1 picks a predecessor in reached[1]
    // and i = 0 one in reached[0]. Consing the input and then the earlier state in front yields
    // the order state, input, state, input, state.
    for (int i = steps - 1; i >= 0; --i) {
      Owned pre(dd, BddFsm_get_backward_image(self->fsm, k));
      // Limiting the predecessors to the set of the forward pass keeps the path on states that
      // start in an initial state and fit the trace. The result is not empty, because k was itself
      // reached from that set.
      bdd_and_accumulate(dd, pre.ptr(), reached[static_cast<size_t>(i)]);
      bdd_handle k1 = BddEnc_pick_one_state(self->enc, pre.get());
      Owned inputs(dd, BddFsm_states_to_states_get_inputs(self->fsm, k1, k));
      bdd_handle input = BddEnc_pick_one_input(self->enc, inputs.get());
      path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(input), path);
      path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(k1), path);
      // The old k is not lost: the path holds its handle, and mc_free_path releases the picked
      // states and inputs later.
      k = k1;
    }
  }
  Trace_ptr result =
      Mc_create_trace_from_bdd_state_input_list(self->enc, language, "BDD Execution", TRACE_TYPE_EXECUTION, path);
  // The path can be freed only after the trace was built from it. The reached sets have their own
  // references and are released separately.
  mc_free_path(dd, path);
  release_all();
  if (n_steps != nullptr) *n_steps = steps;
  return partial_trace_executor_finish(pself, trace, result, steps);
}

// The base part is torn down before the memory goes; free matches the calloc in the create
// function.
void bdd_complete_finalize(Object_ptr object, void*) {
  complete_trace_executor_deinit(COMPLETE_TRACE_EXECUTOR(object));
  std::free(object);
}

void bdd_partial_finalize(Object_ptr object, void*) {
  partial_trace_executor_deinit(PARTIAL_TRACE_EXECUTOR(object));
  std::free(object);
}

}  // namespace

BDDCompleteTraceExecutor_ptr BDDCompleteTraceExecutor_create(BddFsm_ptr fsm, BddEnc_ptr enc) {
  auto self = static_cast<BDDCompleteTraceExecutor_ptr>(std::calloc(1, sizeof(BDDCompleteTraceExecutor_TAG)));
  complete_trace_executor_init(COMPLETE_TRACE_EXECUTOR(self), DDMgr_get_environment(BddEnc_get_dd_manager(enc)));
  // Set after the base initialisation, so that this type's finalizer and execute function are the
  // ones that stay in place.
  OBJECT(self)->finalize = bdd_complete_finalize;
  self->parent.execute = bdd_complete_execute;
  self->fsm = fsm;
  self->enc = enc;
  return self;
}

void BDDCompleteTraceExecutor_destroy(BDDCompleteTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// The environment is taken from the encoding's DD manager, so enc must be valid already at
// creation.
BDDPartialTraceExecutor_ptr BDDPartialTraceExecutor_create(BddFsm_ptr fsm, BddEnc_ptr enc) {
  auto self = static_cast<BDDPartialTraceExecutor_ptr>(std::calloc(1, sizeof(BDDPartialTraceExecutor_TAG)));
  partial_trace_executor_init(PARTIAL_TRACE_EXECUTOR(self), DDMgr_get_environment(BddEnc_get_dd_manager(enc)));
  OBJECT(self)->finalize = bdd_partial_finalize;
  self->parent.execute = bdd_partial_execute;
  self->fsm = fsm;
  self->enc = enc;
  return self;
}

// Ends in bdd_partial_finalize, which the create function installed as the object's finalizer.
void BDDPartialTraceExecutor_destroy(BDDPartialTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }
