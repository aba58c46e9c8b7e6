// BddFsm: fair states under justice constraints (Emerson-Lei, backward and
// reverse), distances from the initial states, the count of transitions
// and the options forward Emerson-Lei checking needs.
#include <cstdio>
#include <cstring>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bdd/BddEnc_private.h"
#include "checker/core/fsm/bdd/BddFsm_private.h"
#include "checker/core/fsm/bdd/bdd.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "kit/Assert.h"

namespace {

using bdd_fsm::Held;

MarvoEnv_ptr env_of(BddFsm_ptr self) { return DDMgr_get_environment(self->dd); }
OptsHandler_ptr opts_of(BddFsm_ptr self) { return OptsHandler_get_instance(env_of(self)); }

bdd_handle without_inputs(BddFsm_ptr self, bdd_handle pairs) {
  Held cube(self->dd, BddEnc_get_input_vars_cube(self->enc));
  return bdd_forsome(self->dd, pairs, cube.get());
}

// One step of the fixpoint: the pairs with a successor in X (backward), or
// the pairs reached from X (reverse).
bdd_handle pre_image(BddFsm_ptr self, bdd_handle x, bool reverse, bdd_handle reachable) {
  DDMgr_ptr dd = self->dd;
  Held step(dd, nullptr);
  if (reverse) {
    step.reset(BddFsm_get_forward_image_states_inputs(self, x));
  } else {
    Held states(dd, without_inputs(self, x));
    step.reset(BddFsm_get_weak_backward_image(self, states.get()));
  }
  if (reachable != nullptr) step.reset(bdd_and(dd, step.get(), reachable));
  return step.release();
}

bdd_handle compute_fair_pairs(BddFsm_ptr self, bool reverse) {
  DDMgr_ptr dd = self->dd;
  OptsHandler_ptr opts = opts_of(self);
  Logger_ptr logger = MarvoEnv_get_logger(env_of(self));
  const bool use_reachable = opt_use_reachable_states(opts);
  const int verbose = get_verbose_level(opts);

  Held reachable(dd, use_reachable ? BddFsm_get_reachable_states(self) : nullptr);
  Held space(dd, BddFsm_get_states_inputs_constraints(self, reverse));
  if (use_reachable) space.reset(bdd_and(dd, space.get(), reachable.get()));

  if (verbose > 1) {
    Logger_log(logger, reverse ? "Computing the set of reverse fair <state>x<input> pairs\n"
                               : "Computing the set of fair <state>x<input> pairs\n");
  }
  // Greatest fixpoint: Z keeps the pairs that can move into a pair from
  // which every justice constraint is reachable again. Z shrinks after each
  // constraint rather than once a round: every iterate still holds the fair
  // pairs (each step is monotone and they are a fixpoint of all of them),
  // and Z stops once every constraint in a row has left it as it is, a
  // fixpoint of every step, hence the same set. On a tableau whose
  // constraints read one another in list order, what one constraint removes
  // then cuts the next one's fixpoint in the same round, and the last round
  // stops at the constraint that last moved Z instead of imaging them all.
  Held z(dd, bdd_true(dd));
  JusticeList_ptr justice = self->justice;
  int constraints = 0;
  for (FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(justice)); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    ++constraints;
  }
  auto log_round = [&](int round) {
    if (verbose > 5) {
      Logger_log(logger, "  size of res%d = %g <states>x<input>, %d BDD nodes\n", round,
                 BddEnc_count_states_inputs_of_bdd(self->enc, z.get()), bdd_size(dd, z.get()));
    } else if (verbose > 2) {
      // A long fixpoint shows that it still moves.
      Logger_log(logger, "  round %d: %d BDD nodes\n", round, bdd_size(dd, z.get()));
    }
  };
  if (constraints == 0) {
    // Without constraints the fair pairs are those with an infinite run.
    Held old(dd, bdd_false(dd));
    for (int round = 0; z.get() != old.get(); ++round) {
      log_round(round);
      old.reset(bdd_dup(z.get()));
      Held pre(dd, pre_image(self, z.get(), reverse, use_reachable ? reachable.get() : nullptr));
      z.reset(bdd_and(dd, z.get(), pre.get()));
      z.reset(bdd_and(dd, z.get(), space.get()));
    }
  }
  // The constraints met in a row whose step left Z as it was.
  int settled = 0;
  int round = 0;
  int constraint = 0;
  FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(justice));
  if (constraints > 0) log_round(round);
  while (settled < constraints) {
    TELD_ASSERT(!FairnessListIterator_is_end(it));
    // A tableau brings one constraint per until: with thousands of them a
    // round takes minutes, and this line shows that it moves.
    if (verbose > 2) Logger_log(logger, "    justice constraint %d\n", ++constraint);
    Held p(dd, JusticeList_get_p(justice, it));
    Held y(dd, bdd_and(dd, z.get(), p.get()));
    if (use_reachable) y.reset(bdd_and(dd, y.get(), reachable.get()));
    // Least fixpoint, imaging only the pairs added in the last step. Every
    // pair of the fixpoint lies in one frontier, each frontier is imaged
    // once, and Pre distributes over OR: the union of the steps is Pre of
    // the whole fixpoint, the only image Z needs from it.
    Held frontier(dd, bdd_dup(y.get()));
    Held steps(dd, bdd_false(dd));
    int inner = 0;
    while (bdd_isnot_false(dd, frontier.get())) {
      if (verbose > 5) {
        Logger_log(logger, "    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n", inner,
                   BddEnc_count_states_inputs_of_bdd(self->enc, y.get()), bdd_size(dd, y.get()));
      } else if (verbose > 3) {
        Logger_log(logger, "    step %d: %d BDD nodes\n", inner, bdd_size(dd, y.get()));
      }
      ++inner;
      Held pre(dd, pre_image(self, frontier.get(), reverse, use_reachable ? reachable.get() : nullptr));
      pre.reset(bdd_and(dd, space.get(), pre.get()));
      steps.reset(bdd_or(dd, steps.get(), pre.get()));
      Held grown(dd, bdd_or(dd, y.get(), pre.get()));
      Held not_y(dd, bdd_not(dd, y.get()));
      frontier.reset(bdd_and(dd, grown.get(), not_y.get()));
      y.reset(grown.release());
    }
    Held next(dd, bdd_and(dd, z.get(), steps.get()));
    settled = next.get() == z.get() ? settled + 1 : 0;
    z.reset(next.release());
    // No pair is left: the other constraints cannot bring one back, and on
    // a tableau with one constraint per stage of a chain they are most of
    // the round.
    if (bdd_is_false(dd, z.get())) break;
    it = FairnessListIterator_next(it);
    if (FairnessListIterator_is_end(it)) {
      it = FairnessList_begin(FAIRNESS_LIST(justice));
      constraint = 0;
      log_round(++round);
    }
  }
  // A fixpoint ended inside a round shows what it ended with.
  if (constraint != 0) log_round(++round);
  if (verbose > 1) Logger_log(logger, "done\n");
  return z.release();
}

// Takes the cached set, or computes and stores it.
bdd_handle cached(BddFsm_ptr self, bdd_handle BddFsmCache_TAG::*field, bdd_handle (*compute)(BddFsm_ptr)) {
  BddFsmCache_ptr cache = self->cache;
  if (cache->*field == nullptr) {
    cache->*field = compute(self);
  }
  return bdd_dup(self->cache->*field);
}

bdd_handle fair_pairs(BddFsm_ptr self) { return compute_fair_pairs(self, false); }
bdd_handle revfair_pairs(BddFsm_ptr self) { return compute_fair_pairs(self, true); }
bdd_handle fair_states(BddFsm_ptr self) {
  Held pairs(self->dd, BddFsm_get_fair_states_inputs(self));
  return without_inputs(self, pairs.get());
}
bdd_handle revfair_states(BddFsm_ptr self) {
  Held pairs(self->dd, BddFsm_get_revfair_states_inputs(self));
  return without_inputs(self, pairs.get());
}

// Layer d minus layer d-1, for d inside the completed layers.
bdd_handle at_distance(BddFsm_ptr self, int d) {
  DDMgr_ptr dd = self->dd;
  BddFsmCache_ptr cache = self->cache;
  if (d < 0 || d >= cache->num_layers) return bdd_false(dd);
  if (d == 0) return bdd_dup(cache->layers[0]);
  Held before(dd, bdd_not(dd, cache->layers[d - 1]));
  return bdd_and(dd, cache->layers[d], before.get());
}

}  // namespace

bdd_handle BddFsm_get_states_inputs_constraints(const BddFsm_ptr self, bool forward) {
  DDMgr_ptr dd = self->dd;
  Held reachable(dd, opt_use_reachable_states(opts_of(self)) ? BddFsm_get_reachable_states(self) : bdd_true(dd));
  if (forward) return BddFsm_get_forward_image_states_inputs(self, reachable.get());
  return BddTrans_get_backward_image_state_input(self->trans, reachable.get());
}

bdd_handle BddFsm_get_fair_states_inputs(BddFsm_ptr self) {
  return cached(self, &BddFsmCache_TAG::fair_states_inputs, fair_pairs);
}
bdd_handle BddFsm_get_revfair_states_inputs(BddFsm_ptr self) {
  return cached(self, &BddFsmCache_TAG::revfair_states_inputs, revfair_pairs);
}
bdd_handle BddFsm_get_fair_states(BddFsm_ptr self) { return cached(self, &BddFsmCache_TAG::fair_states, fair_states); }
bdd_handle BddFsm_get_revfair_states(BddFsm_ptr self) {
  return cached(self, &BddFsmCache_TAG::revfair_states, revfair_states);
}

bool BddFsm_is_fair_states(BddFsm_ptr self, bdd_handle states) {
  Held fair(self->dd, BddFsm_get_fair_states(self));
  return bdd_entailed(self->dd, states, fair.get());
}

bdd_handle BddFsm_get_reachable_states_at_distance(BddFsm_ptr self, int distance) {
  if (!self->cache->layers_complete) BddFsm_expand_cached_reachable_states(self, -1, -1);
  return at_distance(self, distance);
}

int BddFsm_get_distance_of_states(BddFsm_ptr self, bdd_handle states) {
  DDMgr_ptr dd = self->dd;
  if (!self->cache->layers_complete) BddFsm_expand_cached_reachable_states(self, -1, -1);
  Held x(dd, bdd_and(dd, states, self->state_constraints));
  for (int d = 0; d < self->cache->num_layers; ++d) {
    Held layer(dd, at_distance(self, d));
    if (bdd_entailed(dd, x.get(), layer.get())) return d;
  }
  return -1;
}

int BddFsm_get_minimum_distance_of_states(BddFsm_ptr self, bdd_handle states) {
  DDMgr_ptr dd = self->dd;
  if (!self->cache->layers_complete) BddFsm_expand_cached_reachable_states(self, -1, -1);
  Held x(dd, bdd_and(dd, states, self->state_constraints));
  for (int d = 0; d < self->cache->num_layers; ++d) {
    Held layer(dd, at_distance(self, d));
    if (bdd_intersected(dd, x.get(), layer.get())) return d;
  }
  return -1;
}

namespace {

constexpr const char* kRule = "##########################################################\n";

// Prints one state of states over the state, frozen and input variables of
// the default class's layers.
void print_one_state(BddFsm_ptr self, bdd_handle states, std::FILE* out) {
  DDMgr_ptr dd = self->dd;
  Held state(dd, BddEnc_pick_one_state(self->enc, states));
  NodeList_ptr vars = SymbTable_get_layers_sf_i_vars(self->symb_table, BddEnc_get_default_class_layers(self->enc));
  BddEnc_print_bdd_begin(self->enc, vars, false);
  BddEnc_print_bdd(self->enc, state.get(), nullptr, out, nullptr);
  BddEnc_print_bdd_end(self->enc);
  NodeList_destroy(vars);
}

}  // namespace

void BddFsm_check_machine(BddFsm_ptr self) {
  DDMgr_ptr dd = self->dd;
  MarvoEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  std::FILE* out = StreamMgr_get_output_stream(streams);
  OptsHandler_ptr opts = opts_of(self);
  Logger_vlog(MarvoEnv_get_logger(env_of(self)), opts, 1, "Checking totality and deadlock states.\n");

  if (bdd_is_false(dd, self->init)) ErrorMgr_warning_fsm_init_empty(errors);
  if (bdd_is_false(dd, self->state_constraints)) ErrorMgr_warning_fsm_invar_empty(errors);
  Held fair(dd, BddFsm_get_fair_states_inputs(self));
  if (bdd_is_false(dd, fair.get())) {
    ErrorMgr_warning_fsm_fairness_empty(errors);
  } else if (!bdd_is_false(dd, self->init)) {
    Held fair_init(dd, bdd_and(dd, self->init, fair.get()));
    if (bdd_is_false(dd, fair_init.get())) ErrorMgr_warning_fsm_init_and_fairness_empty(errors);
  }

  if (BddFsm_is_total(self)) {
    StreamMgr_print_output(streams, "\n%s", kRule);
    StreamMgr_print_output(streams, "The transition relation is total: No deadlock state exists\n");
    StreamMgr_print_output(streams, "%s", kRule);
    return;
  }
  Held stuck(dd, BddFsm_get_not_successor_states(self));
  StreamMgr_print_output(streams, "\n%s", kRule);
  StreamMgr_print_output(streams, "The transition relation is not total. A state without\n");
  StreamMgr_print_output(streams, "successors is:\n");
  print_one_state(self, stuck.get(), out);

  if (!self->cache->layers_complete && !opt_use_reachable_states(opts)) {
    StreamMgr_print_output(streams, "NOTE: No-successor states could be non-reachable, so\n");
    StreamMgr_print_output(streams, "      the machine could still be deadlock-free.\n");
    StreamMgr_print_output(streams, "      Reachable states have to be computed to check this.\n");
    StreamMgr_print_output(streams, "%s", kRule);
    return;
  }
  if (BddFsm_is_deadlock_free(self)) {
    StreamMgr_print_output(streams, "However, all the states without successors are\n");
    StreamMgr_print_output(streams, "non-reachable, so the machine is deadlock-free.\n");
  } else {
    Held deadlocks(dd, BddFsm_get_deadlock_states(self));
    StreamMgr_print_output(streams, "The transition relation is not deadlock-free.\n");
    StreamMgr_print_output(streams, "A deadlock state is:\n");
    print_one_state(self, deadlocks.get(), out);
  }
  StreamMgr_print_output(streams, "%s", kRule);
}

double BddFsm_count_transitions(BddFsm_ptr self, bdd_handle states) {
  // Summing the successors of every (state, input) minterm one by one
  // does not end on real machines; the same number is the count of the
  // (source pair, target) triples, taken over the current, frozen, input
  // and next variables at once.
  DDMgr_ptr dd = self->dd;
  BddEnc_ptr enc = self->enc;
  Held sources(dd, BddEnc_apply_state_frozen_vars_mask_bdd(enc, states));
  sources.reset(bdd_and(dd, sources.get(), self->state_constraints));
  sources.reset(bdd_and(dd, sources.get(), self->input_constraints));
  Held targets(dd, BddEnc_apply_state_frozen_vars_mask_bdd(enc, self->state_constraints));
  targets.reset(BddEnc_state_var_to_next_state_var(enc, targets.get()));
  Held relation(dd, BddFsm_get_monolithic_trans_bdd(self));
  Held triples(dd, bdd_and(dd, sources.get(), relation.get()));
  triples.reset(bdd_and(dd, triples.get(), targets.get()));
  return bdd_count_minterm(dd, triples.get(), enc->num_state_vars + enc->num_frozen_vars + enc->num_input_vars);
}

// ---- Justice-emptiness algorithms and forward Emerson-Lei options -----------------

const char* Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(int value) {
  switch (value) {
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD:
      return "EL_bwd";
    case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD:
      return "EL_fwd";
    default:
      return "Unknown";
  }
}

int Bdd_BddOregJusticeEmptinessBddAlgorithmType_from_string(const char* name) {
  if (std::strcmp(name, "EL_bwd") == 0) return BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD;
  if (std::strcmp(name, "EL_fwd") == 0) return BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD;
  return -1;
}

void Bdd_print_available_BddOregJusticeEmptinessBddAlgorithms(std::FILE* file) {
  std::fprintf(file, "The available algorithms are: ");
  for (int kind = BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD;
       kind <= BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD; ++kind) {
    std::fprintf(file, "%s ", Bdd_BddOregJusticeEmptinessBddAlgorithmType_to_string(kind));
  }
  std::fprintf(file, "\n");
}

namespace {

struct ElfwdCondition {
  unsigned bit;
  bool (*get)(OptsHandler_ptr);
  bool required;
  void (*set)(OptsHandler_ptr);
  void (*unset)(OptsHandler_ptr);
  const char* message;
};

const ElfwdCondition kElfwdConditions[] = {
    {BDD_ELFWD_OPT_FORWARD_SEARCH, opt_forward_search, true, set_forward_search, unset_forward_search,
     "Forward Emerson-Lei must be used with option forward_search enabled.\n"},
    {BDD_ELFWD_OPT_LTL_TABLEAU_FORWARD_SEARCH, opt_ltl_tableau_forward_search, true, set_ltl_tableau_forward_search,
     unset_ltl_tableau_forward_search,
     "Forward Emerson-Lei must be used with option ltl_tableau_forward_search enabled.\n"},
    {BDD_ELFWD_OPT_USE_REACHABLE_STATES, opt_use_reachable_states, true, set_use_reachable_states,
     unset_use_reachable_states, "Forward Emerson-Lei must be used with option use_reachable_states enabled.\n"},
    {BDD_ELFWD_OPT_COUNTER_EXAMPLES, opt_counter_examples, false, set_counter_examples, unset_counter_examples,
     "Forward Emerson-Lei must be used with counterexamples disabled (feature not implemented yet).\n"},
};

std::FILE* error_stream(MarvoEnv_ptr env) { return StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)); }

}  // namespace

bool Bdd_elfwd_check_options(MarvoEnv_ptr env, unsigned int which_options, bool print_warnings) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  bool all_hold = true;
  for (const ElfwdCondition& c : kElfwdConditions) {
    if ((which_options & c.bit) == 0 || c.get(opts) == c.required) continue;
    all_hold = false;
    if (print_warnings) std::fputs(c.message, error_stream(env));
  }
  return all_hold;
}

Bdd_elfwd_opt_values_ptr Bdd_elfwd_check_set_and_save_options(MarvoEnv_ptr env, unsigned int which_options) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (get_verbose_level(opts) > 0 && !Bdd_elfwd_check_options(env, which_options, true)) {
    std::fputs("Temporarily (un)setting options as required for forward Emerson-Lei.\n", error_stream(env));
  }
  auto saved = new Bdd_elfwd_opt_values_TAG{};
  bool* slots[] = {&saved->forward_search, &saved->ltl_tableau_forward_search, &saved->use_reachable_states,
                   &saved->counter_examples};
  int k = 0;
  for (const ElfwdCondition& c : kElfwdConditions) {
    if ((which_options & c.bit) != 0) {
      *slots[k] = c.get(opts);
      (c.required ? c.set : c.unset)(opts);
    }
    ++k;
  }
  return saved;
}

void Bdd_elfwd_restore_options(MarvoEnv_ptr env, unsigned int which_options, Bdd_elfwd_opt_values_ptr saved) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  const bool values[] = {saved->forward_search, saved->ltl_tableau_forward_search, saved->use_reachable_states,
                         saved->counter_examples};
  int k = 0;
  for (const ElfwdCondition& c : kElfwdConditions) {
    if ((which_options & c.bit) != 0) (values[k] ? c.set : c.unset)(opts);
    ++k;
  }
  delete saved;
}
