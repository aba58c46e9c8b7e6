// CTL evaluation on a BDD machine: the fair fixpoints of EX, EU, EG (by
// Emerson-Lei over state-input pairs), their universal duals, the bounded
// operators over a range m..n, and the shortest and longest path lengths of
// MIN and MAX.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/wff/wff.h"

using mc::Held;

namespace {

bool use_reachable(BddFsm_ptr fsm) { return opt_use_reachable_states(OptsHandler_get_instance(mc::env_of(fsm))); }

// states and the reachable states, when the option restricts to them.
void restrict_to_reachable(BddFsm_ptr fsm, bdd_handle* states) {
  // When the option is off the set stays as it is; otherwise the caller's handle is replaced in
  // place, so it has to be a reference the caller owns.
  if (!use_reachable(fsm)) return;
  Held reach(mc::dd_of(fsm), BddFsm_get_reachable_states(fsm));
  bdd_and_accumulate(mc::dd_of(fsm), states, reach.get());
}

bool verbose(BddFsm_ptr fsm, int level) {
  return opt_verbose_level_gt(OptsHandler_get_instance(mc::env_of(fsm)), level);
}

void log_fixpoint_start(BddFsm_ptr fsm, const char* fmt) {
  MarvoEnv_ptr env = mc::env_of(fsm);
  Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), fmt,
              ErrorMgr_get_the_node(MarvoEnv_get_error_mgr(env)));
}

// The format has to take an int, a double and an int in that order: iteration, element count, node
// count. The flag pairs picks the counting domain, state-input pairs for the fair fixpoints and
// plain states elsewhere.
void log_size(BddFsm_ptr fsm, const char* fmt, int iteration, bdd_handle set, bool pairs) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  const double count = pairs ? BddEnc_count_states_inputs_of_bdd(enc, set) : BddEnc_count_states_of_bdd(enc, set);
  Logger_log(MarvoEnv_get_logger(mc::env_of(fsm)), fmt, iteration, count, bdd_size(mc::dd_of(fsm), set));
}

// g, the fair states and (by option) the reachable ones: where the fair
// fixpoints start.
bdd_handle fair_start(BddFsm_ptr fsm, bdd_handle g) {
  DDMgr_ptr dd = mc::dd_of(fsm);
  Held fair(dd, BddFsm_get_fair_states(fsm));
  bdd_handle y = bdd_and(dd, g, fair.get());
  restrict_to_reachable(fsm, &y);
  return y;
}

node_ptr range_of(node_ptr n) { return cdr(n); }

// Nothing is checked here: an empty range such as 5..2 passes through unchanged, and the bounded
// operators decide what it means.
void eval_range(BddEnc_ptr enc, node_ptr range, node_ptr context, int* inf, int* sup) {
  *inf = BddEnc_eval_num(enc, car(range), context);
  *sup = BddEnc_eval_num(enc, cdr(range), context);
}

bdd_handle checked_expr_to_bdd(BddEnc_ptr enc, node_ptr n, node_ptr context) {
  bdd_handle res = BddEnc_expr_to_bdd(enc, n, context);
  if (res == nullptr) {
    MarvoEnv_ptr env = DDMgr_get_environment(BddEnc_get_dd_manager(enc));
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "eval_ctl_spec: res = NULL after a call to \"eval\".");
  }
  return res;
}

bdd_handle eval_recur(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context);

// Operands go back through eval_ctl_spec, not straight to eval_recur, so each one gets the Nil
// case and the propositional shortcut before any operator is dispatched.
bdd_handle eval_sub(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context) {
  return eval_ctl_spec(fsm, enc, n, context);
}

bdd_handle eval_recur(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  // Both operands are evaluated before op runs, with no short circuit. The two holders keep them
  // referenced until op has built its result.
  auto binary = [&](auto&& op) {
    Held a(dd, eval_sub(fsm, enc, car(n), context));
    Held b(dd, eval_sub(fsm, enc, cdr(n), context));
    return op(a.get(), b.get());
  };
  // Serves the existential operators directly and the universal ones through their duals: with
  // both flags set it computes not op(not a), so AG p becomes not EF not p.
  auto unary = [&](node_ptr operand, bool negate_operand, auto&& op, bool negate_result) {
    Held a(dd, eval_sub(fsm, enc, operand, context));
    if (negate_operand) a.reset(bdd_not(dd, a.get()));
    // Set only after the operand is evaluated, because a nested temporal operator sets the node
    // too and the fixpoint log prints whichever one was set last.
    ErrorMgr_set_the_node(errmgr, n);
    bdd_handle r = op(a.get());
    if (!negate_result) return r;
    Held held(dd, r);
    return bdd_not(dd, held.get());
  };
  switch (node_get_type(n)) {
    case CONTEXT:
      return eval_sub(fsm, enc, cdr(n), CompileFlatten_concat_contexts(env, context, car(n)));
    case EU:
    case AU: {
      Held f(dd, eval_sub(fsm, enc, car(n), context));
      Held g(dd, eval_sub(fsm, enc, cdr(n), context));
      ErrorMgr_set_the_node(errmgr, n);
      return node_get_type(n) == EU ? eu(fsm, f.get(), g.get()) : au(fsm, f.get(), g.get());
    }
    case EBU:
    case ABU: {
      // The node pairs the until with its range: car(n) holds f and g, cdr(n) holds the bounds.
      node_ptr until = car(n);
      Held f(dd, eval_sub(fsm, enc, car(until), context));
      Held g(dd, eval_sub(fsm, enc, cdr(until), context));
      int inf = 0;
      int sup = 0;
      eval_range(enc, range_of(n), context, &inf, &sup);
      ErrorMgr_set_the_node(errmgr, n);
      return node_get_type(n) == EBU ? ebu(fsm, f.get(), g.get(), inf, sup) : abu(fsm, f.get(), g.get(), inf, sup);
    }
    case IMPLIES:
      return binary([&](bdd_handle a, bdd_handle b) { return bdd_imply(dd, a, b); });
    case IFF:
      return binary([&](bdd_handle a, bdd_handle b) { return bdd_iff(dd, a, b); });
    case OR:
      return binary([&](bdd_handle a, bdd_handle b) { return bdd_or(dd, a, b); });
    case AND:
      return binary([&](bdd_handle a, bdd_handle b) { return bdd_and(dd, a, b); });
    case XOR:
      return binary([&](bdd_handle a, bdd_handle b) { return bdd_xor(dd, a, b); });
    case XNOR:
      return binary([&](bdd_handle a, bdd_handle b) {
        // a xor (not b) is true exactly when a and b agree: for a = b = 1 it is 1 xor 0 = 1, for a
        // = 1 and b = 0 it is 1 xor 1 = 0.
        Held nb(dd, bdd_not(dd, b));
        return bdd_xor(dd, a, nb.get());
      });
    case NOT: {
      Held a(dd, eval_sub(fsm, enc, car(n), context));
      return bdd_not(dd, a.get());
    }
    case EX:
      return unary(
          car(n), false, [&](bdd_handle a) { return ex(fsm, a); }, false);
    case AX:
      return unary(
          car(n), true, [&](bdd_handle a) { return ex(fsm, a); }, true);
    case EF:
      return unary(
          car(n), false, [&](bdd_handle a) { return ef(fsm, a); }, false);
    case AF:
      return unary(
          car(n), true, [&](bdd_handle a) { return eg(fsm, a); }, true);
    case EG:
      return unary(
          car(n), false, [&](bdd_handle a) { return eg(fsm, a); }, false);
    case AG:
      return unary(
          car(n), true, [&](bdd_handle a) { return ef(fsm, a); }, true);
    case EBF:
    case EBG:
    case ABF:
    case ABG: {
      int inf = 0;
      int sup = 0;
      eval_range(enc, range_of(n), context, &inf, &sup);
      const int kind = node_get_type(n);
      const bool universal = kind == ABF || kind == ABG;
      // Tells which existential operator does the work. EBF uses ebf and EBG uses ebg, but the
      // universal kinds swap: ABG p is not EBF not p, and ABF p is not EBG not p. With an empty
      // range ebf gives false and ebg gives true, so after the negation ABG is true and ABF is
      // false.
      const bool finally = kind == EBF || kind == ABG;
      return unary(
          car(n), universal, [&](bdd_handle a) { return finally ? ebf(fsm, a, inf, sup) : ebg(fsm, a, inf, sup); },
          universal);
    }
    default:
      return checked_expr_to_bdd(enc, n, context);
  }
}

// The backward image, restricted to the reachable states by option.
bdd_handle pre(BddFsm_ptr fsm, bdd_handle states) {
  bdd_handle res = BddFsm_get_backward_image(fsm, states);
  restrict_to_reachable(fsm, &res);
  return res;
}

}  // namespace

bdd_handle eval_ctl_spec(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // A missing formula counts as true, so it holds in every state.
  if (n == Nil) return bdd_true(dd);
  mc::LineGuard line(n);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // A formula without temporal operators is encoded whole in one call, which spares the
  // operator-by-operator walk of eval_recur.
  if (Wff_is_propositional(st, n, context, false)) return checked_expr_to_bdd(enc, n, context);
  return eval_recur(fsm, enc, n, context);
}

bdd_handle ex(BddFsm_ptr fsm, bdd_handle g) {
  // The narrowing to fair states applies to the successors, before the image is taken: a state
  // qualifies only if it has a successor in g that is itself fair.
  Held x(mc::dd_of(fsm), fair_start(fsm, g));
  return pre(fsm, x.get());
}

// Least fixpoint that grows Y backward from g through f. Only the states added in the last round
// are expanded again. On a chain s0, s1, s2 of fair states with g = {s2} and f = {s0, s1}, fresh
// runs through {s2}, {s1}, {s0} and then empty, which ends the loop.
bdd_handle eu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g) {
  DDMgr_ptr dd = mc::dd_of(fsm);
  Held y(dd, fair_start(fsm, g));
  Held fresh(dd, bdd_dup(y.get()));
  if (verbose(fsm, 1)) log_fixpoint_start(fsm, "eu: computing fixed point approximations for %N ...\n");
  for (int i = 1; bdd_isnot_false(dd, fresh.get()); ++i) {
    if (verbose(fsm, 1)) log_size(fsm, "size of Y%d = %g states, %d BDD nodes\n", i, y.get(), false);
    // Y is changed in place below, so the earlier set has to be kept to tell which states are new.
    Held old(dd, bdd_dup(y.get()));
    Held step(dd, ex(fsm, fresh.get()));
    bdd_and_accumulate(dd, step.ptr(), f);
    bdd_or_accumulate(dd, y.ptr(), step.get());
    Held not_old(dd, bdd_not(dd, old.get()));
    fresh.reset(bdd_and(dd, y.get(), not_old.get()));
  }
  return y.release();
}

bdd_handle ef(BddFsm_ptr fsm, bdd_handle g) {
  // EF g is E[true U g]: with f true, no state on the way is excluded.
  Held t(mc::dd_of(fsm), bdd_true(mc::dd_of(fsm)));
  return eu(fsm, t.get(), g);
}

bdd_handle eg(BddFsm_ptr fsm, bdd_handle g) {
  DDMgr_ptr dd = mc::dd_of(fsm);
  // EG TRUE is the set of fair states, which the machine caches.
  if (bdd_is_true(dd, g)) return BddFsm_get_fair_states(fsm);
  // Starting from the fair state-input pairs instead of g alone gives eg_si a smaller set to
  // refine; the result is projected back to states at the end.
  Held fair_si(dd, BddFsm_get_fair_states_inputs(fsm));
  Held start(dd, bdd_and(dd, fair_si.get(), g));
  Held res(dd, eg_si(fsm, start.get()));
  return BddFsm_states_inputs_to_states(fsm, res.get());
}

// Works by the dual: A[f U g] fails in a state if some fair path reaches a state with neither f
// nor g before g has held, or if some fair path avoids g forever. The result is the complement of
// those two sets.
bdd_handle au(BddFsm_ptr fsm, bdd_handle f, bdd_handle g) {
  DDMgr_ptr dd = mc::dd_of(fsm);
  Held not_f(dd, bdd_not(dd, f));
  Held not_g(dd, bdd_not(dd, g));
  Held neither(dd, bdd_and(dd, not_f.get(), not_g.get()));
  Held until(dd, eu(fsm, not_g.get(), neither.get()));
  Held globally(dd, eg(fsm, not_g.get()));
  Held either(dd, bdd_or(dd, until.get(), globally.get()));
  return bdd_not(dd, either.get());
}

bdd_handle ex_si(BddFsm_ptr fsm, bdd_handle si) {
  DDMgr_ptr dd = mc::dd_of(fsm);
  // The inputs of the target pairs are dropped first, since a predecessor only needs to lead to
  // the state of such a pair. The image is used as a set of pairs again by the callers.
  Held states(dd, BddFsm_states_inputs_to_states(fsm, si));
  bdd_handle res = BddFsm_get_weak_backward_image(fsm, states.get());
  restrict_to_reachable(fsm, &res);
  return res;
}

// The same frontier scheme as eu, but over pairs and without cutting g by the fair states: eg_si
// brings in fairness itself through the justice targets it passes.
bdd_handle eu_si(BddFsm_ptr fsm, bdd_handle f, bdd_handle g) {
  DDMgr_ptr dd = mc::dd_of(fsm);
  Held y(dd, bdd_dup(g));
  restrict_to_reachable(fsm, y.ptr());
  Held fresh(dd, bdd_dup(y.get()));
  for (int i = 0; bdd_isnot_false(dd, fresh.get()); ++i) {
    if (verbose(fsm, 5)) log_size(fsm, "    size of Y%d = %g <states>x<inputs>, %d BDD nodes\n", i, y.get(), true);
    Held old(dd, bdd_dup(y.get()));
    Held step(dd, ex_si(fsm, fresh.get()));
    bdd_and_accumulate(dd, step.ptr(), f);
    bdd_or_accumulate(dd, y.ptr(), step.get());
    Held not_old(dd, bdd_not(dd, old.get()));
    fresh.reset(bdd_and(dd, y.get(), not_old.get()));
  }
  return y.release();
}

// Greatest fixpoint: Z shrinks until each pair kept lies in R, has a successor in the set and can
// reach every justice set inside Z along R.
bdd_handle eg_si(BddFsm_ptr fsm, bdd_handle g) {
  DDMgr_ptr dd = mc::dd_of(fsm);
  if (bdd_is_true(dd, g)) return BddFsm_get_fair_states_inputs(fsm);
  // R holds the pairs that satisfy the machine's constraints and g, cut by the reachable states if
  // the option asks. It stays fixed for the whole loop.
  Held r(dd, BddFsm_get_states_inputs_constraints(fsm, false));
  bdd_and_accumulate(dd, r.ptr(), g);
  restrict_to_reachable(fsm, r.ptr());
  Held z(dd, bdd_true(dd));
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  for (int i = 0;; ++i) {
    if (verbose(fsm, 1)) log_size(fsm, "  size of res%d = %g <states>x<input>, %d BDD nodes\n", i, z.get(), true);
    Held old(dd, bdd_dup(z.get()));
    // Each justice set must be reachable within Z from every pair kept.
    Held l(dd, bdd_dup(z.get()));
    // With an empty justice list L stays equal to Z, and the loop computes plain EG without
    // fairness.
    for (FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(justice)); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      Held j(dd, JusticeList_get_p(justice, it));
      Held target(dd, bdd_and(dd, z.get(), j.get()));
      Held reach_j(dd, eu_si(fsm, r.get(), target.get()));
      bdd_and_accumulate(dd, l.ptr(), reach_j.get());
    }
    // The extra step forces a real successor. Without it a pair already inside a justice set would
    // satisfy the until with a path of length zero, even if it had no way to continue.
    Held step(dd, ex_si(fsm, l.get()));
    bdd_and_accumulate(dd, z.ptr(), step.get());
    bdd_and_accumulate(dd, z.ptr(), r.get());
    // BDDs are canonical within one manager, so comparing handles compares the sets. The other
    // fixpoint tests in these functions rely on this as well.
    if (z.get() == old.get()) break;
  }
  return z.release();
}

namespace {

// The bounded fixpoints share their shape: a first phase that widens (or
// narrows) Y over the n - m steps past the lower bound, and a second phase
// of m steps back to the start; both stop early at a fixpoint.
bdd_handle bounded(BddFsm_ptr fsm, bdd_handle f, bdd_handle g, int inf, int sup, int kind, const char* start_msg) {
  // For a range 2..5 the first loop runs at most 5 - 2 = 3 rounds and the second at most 2. f is
  // read only for kinds 0 and 2; ebg passes null for it.
  DDMgr_ptr dd = mc::dd_of(fsm);
  Held y(dd, fair_start(fsm, g));
  if (verbose(fsm, 1)) log_fixpoint_start(fsm, start_msg);
  auto existential_step = [&](bdd_handle set) { return ex(fsm, set); };
  // AX as not EX not. As ex looks only at fair successors, a state passes when all its fair
  // successors lie in the set.
  auto universal_step = [&](bdd_handle set) {
    Held not_set(dd, bdd_not(dd, set));
    Held some(dd, ex(fsm, not_set.get()));
    return bdd_not(dd, some.get());
  };
  int iteration = 1;
  // kind 0: ebu, 1: ebg, 2: abu.
  while (sup > inf) {
    if (verbose(fsm, 1)) log_size(fsm, "size of Y%d = %g states, %d BDD nodes\n", iteration++, y.get(), false);
    Held old(dd, bdd_dup(y.get()));
    if (kind == 1) {
      // For ebg Y only shrinks: after r rounds it holds the states with a path that stays in the
      // starting set for r more steps.
      Held step(dd, existential_step(y.get()));
      bdd_and_accumulate(dd, y.ptr(), step.get());
    } else {
      Held step(dd, kind == 0 ? existential_step(y.get()) : universal_step(y.get()));
      // For the untils Y only grows: states where g may still be up to one step further away,
      // provided f holds in the state itself.
      bdd_and_accumulate(dd, step.ptr(), f);
      bdd_or_accumulate(dd, y.ptr(), step.get());
    }
    // sup is a local copy used as the round counter. Leaving early is sound because a round that
    // does not change Y would not change it in any later one.
    --sup;
    if (y.get() == old.get()) break;
  }
  // These are the steps before the lower bound, so Y is replaced and not accumulated: exactly inf
  // steps have to pass. A lower bound of 0 skips the phase.
  for (int k = 0; k < inf; ++k) {
    if (verbose(fsm, 1)) log_size(fsm, "size of Y%d = %g states, %d BDD nodes\n", iteration++, y.get(), false);
    Held old(dd, bdd_dup(y.get()));
    if (kind == 1) {
      // Before the lower bound ebg asks nothing of the states passed, so only the step is taken;
      // the untils below still require f there.
      y.reset(existential_step(old.get()));
    } else {
      Held step(dd, kind == 0 ? existential_step(old.get()) : universal_step(old.get()));
      y.reset(bdd_and(dd, f, step.get()));
    }
    if (y.get() == old.get()) break;
  }
  return y.release();
}

}  // namespace

bdd_handle ebu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g, int inf, int sup) {
  // An empty or negative range has no position at which g could hold, so the until is false
  // everywhere.
  if (sup < inf || inf < 0) return bdd_false(mc::dd_of(fsm));
  return bounded(fsm, f, g, inf, sup, 0, "ebu: computing fixed point approximations for  %N ...\n");
}

bdd_handle ebf(BddFsm_ptr fsm, bdd_handle g, int inf, int sup) {
  Held t(mc::dd_of(fsm), bdd_true(mc::dd_of(fsm)));
  return ebu(fsm, t.get(), g, inf, sup);
}

bdd_handle ebg(BddFsm_ptr fsm, bdd_handle g, int inf, int sup) {
  // Over an empty range nothing has to hold, hence true; bounded relies on callers filtering such
  // ranges out first.
  if (sup < inf || inf < 0) return bdd_true(mc::dd_of(fsm));
  return bounded(fsm, nullptr, g, inf, sup, 1, "ebg: computing fixed point approximations for %N ...\n");
}

bdd_handle abu(BddFsm_ptr fsm, bdd_handle f, bdd_handle g, int inf, int sup) {
  if (sup < inf || inf < 0) return bdd_false(mc::dd_of(fsm));
  return bounded(fsm, f, g, inf, sup, 2, "abu: computing fixed point approximations for %N ...\n");
}

// Counts the image steps of a forward search whose set Rp accumulates. On a chain s0, s1, s2 of
// fair states from s0 to s2, Rp is {s0}, {s0, s1}, {s0, s1, s2}, and the result is 2. The
// reachable states are applied here whatever the option says.
int minu(BddFsm_ptr fsm, bdd_handle start, bdd_handle final_states) {
  DDMgr_ptr dd = mc::dd_of(fsm);
  Held fair(dd, BddFsm_get_fair_states(fsm));
  Held reach(dd, BddFsm_get_reachable_states(fsm));
  Held invar(dd, BddFsm_get_state_constraints(fsm));
  Held s(dd, bdd_and(dd, start, fair.get()));
  bdd_and_accumulate(dd, s.ptr(), reach.get());
  Held f(dd, bdd_and(dd, final_states, fair.get()));
  bdd_and_accumulate(dd, f.ptr(), reach.get());
  if (verbose(fsm, 1)) log_fixpoint_start(fsm, "minu: computing fixed point approximations for %N ...\n");
  Held rp(dd, bdd_and(dd, s.get(), invar.get()));
  for (int k = 0;; ++k) {
    if (verbose(fsm, 1)) log_size(fsm, "size of Rp%d = %g states, %d BDD nodes\n", k + 1, rp.get(), false);
    // Tested before any step is taken, so a start set that overlaps the final states gives 0.
    if (bdd_intersected(dd, rp.get(), f.get())) return k;
    Held image(dd, BddFsm_get_forward_image(fsm, rp.get()));
    bdd_and_accumulate(dd, image.ptr(), fair.get());
    Held next(dd, bdd_or(dd, rp.get(), image.get()));
    // No new state was found and the final states were not met, so they cannot be reached. An
    // empty start or final set ends here too.
    if (next.get() == rp.get()) return -1;
    rp.reset(next.release());
  }
}

// Gives the largest number of steps needed to reach a final state, -1 if some path can avoid them
// forever, and -2 if the start or final set is empty after restriction. On a chain s0, s1, s2 from
// s0 to s2, Rp is {s0, s1}, {s0} and then empty, so the result is 2.
int maxu(BddFsm_ptr fsm, bdd_handle start, bdd_handle final_states) {
  DDMgr_ptr dd = mc::dd_of(fsm);
  MarvoEnv_ptr env = mc::env_of(fsm);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  Held fair(dd, BddFsm_get_fair_states(fsm));
  Held reach(dd, BddFsm_get_reachable_states(fsm));
  Held invar(dd, BddFsm_get_state_constraints(fsm));
  auto restricted = [&](bdd_handle set) {
    bdd_handle r = bdd_and(dd, set, invar.get());
    bdd_and_accumulate(dd, &r, reach.get());
    if (bdd_is_false(dd, fair.get())) {
      StreamMgr_print_error(streams, "Warning: fair states are empty. Check FSM totality with check_fsm.\n");
    } else {
      bdd_and_accumulate(dd, &r, fair.get());
    }
    return r;
  };
  Held i(dd, restricted(start));
  if (bdd_is_false(dd, i.get())) {
    StreamMgr_print_error(streams, "Warning: in COMPUTE initial state is empty\n");
    return -2;
  }
  Held f(dd, restricted(final_states));
  if (bdd_is_false(dd, f.get())) {
    StreamMgr_print_error(streams, "Warning: in COMPUTE final state is empty\n");
    return -2;
  }
  if (verbose(fsm, 1)) log_fixpoint_start(fsm, "maxu: computing fixed point approximations for %N ...\n");
  // The valid, fair states outside the final ones. Each later layer is cut by this set, so no path
  // counted passes through a final state.
  Held n(dd, bdd_not(dd, f.get()));
  bdd_and_accumulate(dd, n.ptr(), invar.get());
  bdd_and_accumulate(dd, n.ptr(), fair.get());
  Held rp(dd, bdd_and(dd, n.get(), reach.get()));
  bdd_and_accumulate(dd, rp.ptr(), fair.get());
  // Rp after k rounds: the states from which some path stays outside the
  // final states for k more steps.
  for (int k = 0;; ++k) {
    if (verbose(fsm, 1)) log_size(fsm, "size of Rp%d = %g states, %d BDD nodes\n", k + 1, rp.get(), false);
    // No start state can stay outside the final states for k more steps, so k bounds every path.
    if (!bdd_intersected(dd, rp.get(), start)) return k;
    Held next(dd, BddFsm_get_backward_image(fsm, rp.get()));
    bdd_and_accumulate(dd, next.ptr(), reach.get());
    bdd_and_accumulate(dd, next.ptr(), fair.get());
    bdd_and_accumulate(dd, next.ptr(), n.get());
    // The set has stopped shrinking and still meets the start, so a path can stay outside the
    // final states without end.
    if (next.get() == rp.get()) return -1;
    rp.reset(next.release());
  }
}

int eval_compute(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  if (n == Nil) ErrorMgr_internal_error(errmgr, "eval_compute: n = NIL\n");
  // Context wrappers may be nested; each one is joined to the context gathered so far before its
  // body is looked at. The Nil test has to come in every round, because the loop condition reads
  // the type of n.
  while (node_get_type(n) == CONTEXT) {
    context = CompileFlatten_concat_contexts(env, context, car(n));
    n = cdr(n);
    if (n == Nil) ErrorMgr_internal_error(errmgr, "eval_compute_recur: n = NIL\n");
  }
  mc::LineGuard line(n);
  if (node_get_type(n) != MINU && node_get_type(n) != MAXU) {
    ErrorMgr_internal_error(errmgr, "eval_compute: type = %d\n", node_get_type(n));
  }
  Held a(dd, eval_ctl_spec(fsm, enc, car(n), context));
  Held b(dd, eval_ctl_spec(fsm, enc, cdr(n), context));
  // Repeated after both operands, whose evaluation may have set another node, so that the log of
  // minu or maxu names this formula.
  ErrorMgr_set_the_node(errmgr, n);
  return node_get_type(n) == MINU ? minu(fsm, a.get(), b.get()) : maxu(fsm, a.get(), b.get());
}

// Each cell stores a BDD handle cast to a node, and the list owns that reference, so it has to be
// released with free_formula_list. Consing builds the list backward; the final reverse restores
// the order of the formulas. An empty list gives Nil.
node_ptr eval_formula_list(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr list, node_ptr context) {
  MarvoEnv_ptr env = DDMgr_get_environment(BddEnc_get_dd_manager(enc));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr out = Nil;
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    out = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(eval_ctl_spec(fsm, enc, car(l), context)), out);
  }
  return reverse(out);
}

void free_formula_list(DDMgr_ptr dd, node_ptr list) {
  // The BDDs go first, since the cells hold the handles needed to free them. The list has to carry
  // BDD handles in every cell, as eval_formula_list builds it.
  for (node_ptr l = list; l != Nil; l = cdr(l)) bdd_free(dd, reinterpret_cast<bdd_handle>(car(l)));
  free_list(MarvoEnv_get_node_mgr(DDMgr_get_environment(dd)), list);
}
