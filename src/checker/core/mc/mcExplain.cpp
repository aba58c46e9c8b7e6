// Witnesses of CTL formulas: a path of states and inputs from a start state
// that shows the existential structure of a formula (universal operators
// through their negated existential duals), built newest first from the
// fair fixpoints of mcEval.cpp.
//
// Paths own their BDDs. A function that extends a path returns the new
// head over the old cells; on failure it frees what it added and returns
// null. Only the newest element of the given path may be narrowed in
// place.
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInt.h"

using mc::Held;

namespace {

bdd_handle elem(node_ptr cell) { return reinterpret_cast<bdd_handle>(car(cell)); }
node_ptr push(MarvoEnv_ptr env, bdd_handle b, node_ptr path) {
  return NodeMgr_cons(MarvoEnv_get_node_mgr(env), reinterpret_cast<node_ptr>(b), path);
}
// Replaces the BDD of a cell, taking the new reference.
void replace(DDMgr_ptr dd, node_ptr cell, bdd_handle b) {
  bdd_free(dd, elem(cell));
  setcar(cell, reinterpret_cast<node_ptr>(b));
}
// Frees the cells (and their BDDs) above stop.
void release_to(DDMgr_ptr dd, node_ptr path, node_ptr stop) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(DDMgr_get_environment(dd));
  while (path != stop && path != Nil) {
    node_ptr next = cdr(path);
    bdd_free(dd, elem(path));
    NodeMgr_free_node(nodes, path);
    path = next;
  }
}
void free_head(DDMgr_ptr dd, node_ptr cell) { release_to(dd, cell, cdr(cell)); }

bool explain_verbose(MarvoEnv_ptr env, int level) { return opt_verbose_level_gt(OptsHandler_get_instance(env), level); }

// target and, when the option asks, the fair states.
bdd_handle and_fair(BddFsm_ptr fsm, bdd_handle target) {
  DDMgr_ptr dd = mc::dd_of(fsm);
  bdd_handle r = bdd_dup(target);
  if (opt_use_fair_states(OptsHandler_get_instance(mc::env_of(fsm)))) {
    Held fair(dd, BddFsm_get_fair_states(fsm));
    bdd_and_accumulate(dd, &r, fair.get());
  }
  return r;
}

void log_layer(MarvoEnv_ptr env, BddEnc_ptr enc, const char* fmt, int i, bdd_handle layer, bool to_error = false) {
  const double count = BddEnc_count_states_of_bdd(enc, layer);
  const int size = bdd_size(BddEnc_get_dd_manager(enc), layer);
  if (to_error) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), fmt, i, count, size);
  } else {
    Logger_log(MarvoEnv_get_logger(env), fmt, i, count, size);
  }
}

void log_search(MarvoEnv_ptr env) {
  if (!explain_verbose(env, 1)) return;
  Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), "searching (counter)example for %N\n",
              ErrorMgr_get_the_node(MarvoEnv_get_error_mgr(env)));
}

// Refines the layers between from (a cell holding one state) and stop (the
// cell of the oldest layer to refine) to single states and single inputs,
// each predecessor chosen under the recorded inputs within its layer and
// within: the caller's extra constraint (null for none).
void refine_back(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr from, node_ptr stop, bdd_handle within, const char* name) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  for (node_ptr cur = from; cur != stop;) {
    node_ptr input_cell = cdr(cur);
    node_ptr prev_cell = cdr(input_cell);
    mc_explain_debug_check_not_empty_state(fsm, enc, elem(cur), name);
    Held preds(dd, BddFsm_get_constrained_backward_image(fsm, elem(cur), elem(input_cell)));
    bdd_and_accumulate(dd, preds.ptr(), elem(prev_cell));
    if (within != nullptr) bdd_and_accumulate(dd, preds.ptr(), within);
    bdd_handle state = BddEnc_pick_one_state(enc, preds.get());
    Held inputs(dd, BddFsm_states_to_states_get_inputs(fsm, state, elem(cur)));
    replace(dd, input_cell, BddEnc_pick_one_input(enc, inputs.get()));
    replace(dd, prev_cell, state);
    cur = prev_cell;
  }
}

// Adds the inputs from the newest element of path into layer, and the
// layer (whose reference it takes).
node_ptr push_layer(BddFsm_ptr fsm, node_ptr path, bdd_handle layer) {
  MarvoEnv_ptr env = mc::env_of(fsm);
  bdd_handle inputs = BddFsm_states_to_states_get_inputs(fsm, elem(path), layer);
  return push(env, layer, push(env, inputs, path));
}

node_ptr find(NodeMgr_ptr nodes, int kind, node_ptr l, node_ptr r = Nil) {
  return NodeMgr_find_node(nodes, kind, l, r);
}

node_ptr explain_recur(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr n, node_ptr context);

// The result of explaining f on p, or p itself when that gives nothing.
node_ptr then_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr p, node_ptr f, node_ptr context) {
  node_ptr r = explain_recur(fsm, enc, p, f, context);
  return r != Nil ? r : p;
}

node_ptr explain_eval(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr n, node_ptr context) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  Held states(dd, eval_ctl_spec(fsm, enc, n, context));
  Held narrowed(dd, bdd_and(dd, elem(path), states.get()));
  if (bdd_is_false(dd, narrowed.get())) return Nil;
  replace(dd, path, narrowed.release());
  return path;
}

node_ptr explain_and(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr n, node_ptr context) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  node_ptr p = explain_eval(fsm, enc, path, n, context);
  if (p == Nil) return Nil;
  // Each conjunct is explained on a copy of the narrowed head over the
  // same older cells, so that either extension can be kept.
  node_ptr copy_f = push(env, bdd_dup(elem(p)), cdr(p));
  node_ptr copy_g = push(env, bdd_dup(elem(p)), cdr(p));
  node_ptr rf = explain_recur(fsm, enc, copy_f, car(n), context);
  node_ptr rg = explain_recur(fsm, enc, copy_g, cdr(n), context);
  const bool f_same = rf == copy_f;
  const bool g_same = rg == copy_g;
  auto drop = [&](node_ptr r, node_ptr copy) {
    if (r != Nil) {
      release_to(dd, r, cdr(p));
    } else {
      free_head(dd, copy);
    }
  };
  if (f_same && g_same) {
    drop(rf, copy_f);
    drop(rg, copy_g);
    return p;
  }
  if (rf != Nil && !f_same && g_same) {
    drop(rg, copy_g);
    free_head(dd, p);
    return rf;
  }
  if (f_same && rg != Nil && !g_same) {
    drop(rf, copy_f);
    free_head(dd, p);
    return rg;
  }
  drop(rf, copy_f);
  if (explain_verbose(env, 2)) {
    Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env),
                "Warning: Witness generation terminated at branch point.\nWarning: Branch due to a "
                "conjunction.\nWarning: %N\n(Considering only extension of the right conjunct)\n",
                n);
  }
  if (rg == Nil) {
    free_head(dd, copy_g);
    return Nil;
  }
  free_head(dd, p);
  return rg;
}

node_ptr explain_identifier(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr n, node_ptr context) {
  MarvoEnv_ptr env = DDMgr_get_environment(BddEnc_get_dd_manager(enc));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, n, context);
  if (ResolveSymbol_is_ambiguous(rs) || ResolveSymbol_is_error(rs)) {
    char* msg = ResolveSymbol_get_error_message(rs, MarvoEnv_get_wff_printer(env));
    std::string text = msg != nullptr ? msg : "";
    MMfree(msg);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", text.c_str());
  }
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (ResolveSymbol_is_undefined(rs)) {
    // An array element out of the table's symbols is an expression over
    // the array: flattened, it is explained on its own.
    if (node_get_type(n) == ARRAY) {
      node_ptr flat = Compile_FlattenSexp(st, n, context);
      return flat == n ? Nil : explain_recur(fsm, enc, path, flat, Nil);
    }
    ErrorMgr_error_undefined(MarvoEnv_get_error_mgr(env), name);
  }
  if (ResolveSymbol_is_parameter(rs)) {
    return explain_recur(fsm, enc, path, SymbTable_get_flatten_actual_parameter(st, name), context);
  }
  if (ResolveSymbol_is_define(rs)) {
    return explain_recur(fsm, enc, path, SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
  }
  return Nil;
}

node_ptr explain_recur(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr n, node_ptr context) {
  if (n == Nil) return Nil;
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  mc::LineGuard line(n);
  auto eval = [&](node_ptr f) { return eval_ctl_spec(fsm, enc, f, context); };
  node_ptr tt = find(nodes, TRUE, Nil);
  switch (node_get_type(n)) {
    case CONTEXT:
      return explain_recur(fsm, enc, path, cdr(n), CompileFlatten_concat_contexts(env, context, car(n)));
    case EU: {
      Held f(dd, eval(car(n)));
      Held g(dd, eval(cdr(n)));
      ErrorMgr_set_the_node(errmgr, n);
      node_ptr p = eu_explain(fsm, enc, path, f.get(), g.get());
      return p == Nil ? Nil : then_explain(fsm, enc, p, cdr(n), context);
    }
    case AU: {
      node_ptr f = car(n);
      node_ptr g = cdr(n);
      node_ptr not_f = find(nodes, NOT, f);
      node_ptr not_g = find(nodes, NOT, g);
      node_ptr dual = find(nodes, OR, find(nodes, EU, not_g, find(nodes, AND, not_f, not_g)), find(nodes, EG, not_g));
      return explain_recur(fsm, enc, path, find(nodes, NOT, dual), context);
    }
    case EBU: {
      node_ptr until = car(n);
      Held f(dd, eval(car(until)));
      Held g(dd, eval(cdr(until)));
      const int inf = BddEnc_eval_num(enc, car(cdr(n)), context);
      const int sup = BddEnc_eval_num(enc, cdr(cdr(n)), context);
      ErrorMgr_set_the_node(errmgr, n);
      node_ptr p = ebu_explain(fsm, enc, path, f.get(), g.get(), inf, sup);
      return p == Nil ? Nil : then_explain(fsm, enc, p, cdr(until), context);
    }
    case ABU: {
      node_ptr until = car(n);
      node_ptr f = car(until);
      node_ptr g = cdr(until);
      const int inf = BddEnc_eval_num(enc, car(cdr(n)), context);
      const int sup = BddEnc_eval_num(enc, cdr(cdr(n)), context);
      node_ptr not_f = find(nodes, NOT, f);
      node_ptr not_g = find(nodes, NOT, g);
      auto num = [&](int v) { return find(nodes, NUMBER, NODE_FROM_INT(v)); };
      auto range = [&](int a, int b) { return find(nodes, TWODOTS, num(a), num(b)); };
      node_ptr inner =
          find(nodes, OR, find(nodes, EBG, not_g, range(0, sup - inf)),
               find(nodes, EBU, find(nodes, EU, not_g, find(nodes, AND, not_f, not_g)), range(0, sup - inf)));
      node_ptr dual =
          find(nodes, OR, find(nodes, EBF, not_f, range(0, inf - 1)), find(nodes, EBG, inner, range(inf, inf)));
      return explain_recur(fsm, enc, path, find(nodes, NOT, dual), context);
    }
    case ATOM:
    case DOT:
    case ARRAY:
      return explain_identifier(fsm, enc, path, n, context);
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR: {
      node_ptr r = explain_recur(fsm, enc, path, car(n), context);
      return r != Nil ? r : explain_recur(fsm, enc, path, cdr(n), context);
    }
    case NOT:
      return explain_recur(fsm, enc, path, car(n), context);
    case AND:
      return explain_and(fsm, enc, path, n, context);
    case EX: {
      Held f(dd, eval(car(n)));
      ErrorMgr_set_the_node(errmgr, n);
      node_ptr p = ex_explain(fsm, enc, path, f.get());
      return p == Nil ? Nil : then_explain(fsm, enc, p, car(n), context);
    }
    case AX:
      return explain_recur(fsm, enc, path, find(nodes, NOT, find(nodes, EX, find(nodes, NOT, car(n)))), context);
    case EF:
      return explain_recur(fsm, enc, path, find(nodes, EU, tt, car(n)), context);
    case AF:
      return explain_recur(fsm, enc, path, find(nodes, NOT, find(nodes, EG, find(nodes, NOT, car(n)))), context);
    case EG: {
      Held g(dd, eval(car(n)));
      ErrorMgr_set_the_node(errmgr, n);
      return eg_explain(fsm, enc, path, g.get());
    }
    case AG:
      return explain_recur(fsm, enc, path, find(nodes, NOT, find(nodes, EU, tt, find(nodes, NOT, car(n)))), context);
    case EBF:
      return explain_recur(fsm, enc, path, find(nodes, EBU, find(nodes, EU, tt, car(n)), cdr(n)), context);
    case EBG: {
      Held g(dd, eval(car(n)));
      const int inf = BddEnc_eval_num(enc, car(cdr(n)), context);
      const int sup = BddEnc_eval_num(enc, cdr(cdr(n)), context);
      ErrorMgr_set_the_node(errmgr, n);
      return ebg_explain(fsm, enc, path, g.get(), inf, sup);
    }
    case ABF:
      return explain_recur(fsm, enc, path, find(nodes, NOT, find(nodes, EBG, find(nodes, NOT, car(n)), cdr(n))),
                           context);
    case ABG:
      return explain_recur(fsm, enc, path, find(nodes, NOT, find(nodes, EBF, find(nodes, NOT, car(n)), cdr(n))),
                           context);
    default:
      return Nil;
  }
}

}  // namespace

node_ptr explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula, node_ptr context) {
  return explain_recur(fsm, enc, path, formula, context);
}

void mc_free_path(DDMgr_ptr dd, node_ptr path) { release_to(dd, path, Nil); }

void mc_explain_debug_check_not_empty_state(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_handle state, const char* name) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  Held s(dd, bdd_dup(state));
  if (opt_use_reachable_states(OptsHandler_get_instance(env))) {
    Held reach(dd, BddFsm_get_reachable_states(fsm));
    bdd_and_accumulate(dd, s.ptr(), reach.get());
  }
  if (bdd_isnot_false(dd, s.get())) return;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "Error: The following state is not reachable:\n");
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, STT_VAR);
  NodeList_ptr all = SymbTable_iter_to_list(st, iter);
  BddEnc_print_bdd_begin(enc, all, false);
  BddEnc_print_bdd(enc, state, nullptr, StreamMgr_get_error_stream(streams), nullptr);
  BddEnc_print_bdd_end(enc);
  NodeList_destroy(all);
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s: state not reachable", name);
}

node_ptr ex_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle target) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  if (path == Nil) return Nil;
  Held t(dd, and_fair(fsm, target));
  Held image(dd, BddFsm_get_forward_image(fsm, elem(path)));
  bdd_and_accumulate(dd, t.ptr(), image.get());
  if (bdd_is_false(dd, t.get())) return Nil;
  bdd_handle state = BddEnc_pick_one_state(enc, t.get());
  Held inputs(dd, BddFsm_states_to_states_get_inputs(fsm, elem(path), state));
  bdd_handle input = BddEnc_pick_one_input(enc, inputs.get());
  return push(env, state, push(env, input, path));
}

node_ptr eu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f, bdd_handle g) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  if (path == Nil) return Nil;
  Held goal(dd, and_fair(fsm, g));
  log_search(env);
  Held here(dd, bdd_and(dd, elem(path), goal.get()));
  if (bdd_isnot_false(dd, here.get())) {
    replace(dd, path, BddEnc_pick_one_state(enc, here.get()));
    return path;
  }
  Held frontier(dd, bdd_and(dd, elem(path), f));
  Held seen(dd, bdd_dup(frontier.get()));
  if (bdd_is_false(dd, frontier.get())) return Nil;
  node_ptr entry = path;
  // Breadth-first through f, one layer per step, until a step meets the
  // goal: the first hit gives a shortest path.
  for (int i = 0;; ++i) {
    if (explain_verbose(env, 1))
      log_layer(env, enc, "eu_explain: iteration %d: states = %g, BDD nodes = %d\n", i, frontier.get());
    Held image(dd, BddFsm_get_forward_image(fsm, frontier.get()));
    Held hit(dd, bdd_and(dd, image.get(), goal.get()));
    if (bdd_isnot_false(dd, hit.get())) {
      path = push_layer(fsm, path, BddEnc_pick_one_state(enc, hit.get()));
      break;
    }
    Held next(dd, bdd_and(dd, image.get(), f));
    Held not_seen(dd, bdd_not(dd, seen.get()));
    bdd_or_accumulate(dd, seen.ptr(), next.get());
    bdd_and_accumulate(dd, next.ptr(), not_seen.get());
    if (bdd_is_false(dd, next.get())) {
      release_to(dd, path, entry);
      return Nil;
    }
    path = push_layer(fsm, path, bdd_dup(next.get()));
    frontier.reset(next.release());
  }
  refine_back(fsm, enc, path, entry, f, "eu_explain");
  return path;
}

node_ptr eu_si_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f, bdd_handle g_si,
                       bdd_handle allowed) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  Held g_states(dd, BddFsm_states_inputs_to_states(fsm, g_si));
  node_ptr p = eu_explain(fsm, enc, path, f, g_states.get());
  if (p == Nil || g_states.get() == g_si) return p;
  Held narrowed(dd, bdd_and(dd, elem(p), g_si));
  if (narrowed.get() == elem(p)) return p;
  // The goal constrains the inputs: take one step by an input it allows.
  Held inputs(dd, BddFsm_states_inputs_to_inputs(fsm, narrowed.get()));
  bdd_handle input = BddEnc_pick_one_input(enc, inputs.get());
  Held next(dd, BddFsm_get_constrained_forward_image(fsm, elem(p), input));
  bdd_and_accumulate(dd, next.ptr(), allowed);
  if (bdd_is_false(dd, next.get())) {
    bdd_free(dd, input);
    return p;
  }
  return push(env, BddEnc_pick_one_state(enc, next.get()), push(env, input, p));
}

node_ptr eg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle g) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  if (path == Nil) return Nil;
  Held gsi(dd, eg_si(fsm, g));
  Held e(dd, eg(fsm, g));
  if (!bdd_entailed(dd, elem(path), e.get())) return Nil;
  Held gsi_states(dd, BddFsm_states_inputs_to_states(fsm, gsi.get()));
  Held fair_si(dd, BddFsm_get_fair_states_inputs(fsm));
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  // Visit every justice set from the loop start, then try to close the
  // loop back to it; when that fails the loop start moves one step on,
  // which ends in a fair strongly connected part of E.
  //
  // A closed loop runs through E and the states of Gsi back into its
  // start, so the start lies on a cycle there and thus in every set
  // cycle_hull trims that set down to: the states with a predecessor in
  // the previous one. A start outside the current one cannot close, and
  // its search, which would walk all the states it reaches before failing,
  // is skipped: the path is the same, but a long transient part before the
  // loop no longer costs a search per state on it. The hull is made once
  // an attempt failed (a loop that closes at once pays nothing for it) and
  // trimmed at most two rounds per attempt after that. Those later starts
  // are single states picked by ex_explain, which the argument needs.
  Held cycle_hull(dd, nullptr);
  bool hull_stable = false;
  while (true) {
    node_ptr loop_start = path;
    for (FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(justice)); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      Held j(dd, JusticeList_get_p(justice, it));
      Held target(dd, bdd_and(dd, gsi.get(), j.get()));
      bdd_and_accumulate(dd, target.ptr(), fair_si.get());
      node_ptr p = eu_si_explain(fsm, enc, path, gsi_states.get(), target.get(), gsi_states.get());
      if (p != Nil) path = p;
    }
    bool may_close = true;
    if (cycle_hull.get() != nullptr) {
      may_close = bdd_intersected(dd, elem(loop_start), cycle_hull.get());
      // The path moves one state on per attempt: two rounds overtake it
      // along a transient chain.
      for (int round = 0; round < 2 && may_close && !hull_stable; ++round) {
        Held entered(dd, BddFsm_get_forward_image(fsm, cycle_hull.get()));
        bdd_and_accumulate(dd, entered.ptr(), cycle_hull.get());
        hull_stable = entered.get() == cycle_hull.get();
        cycle_hull.reset(entered.release());
        may_close = bdd_intersected(dd, elem(loop_start), cycle_hull.get());
      }
    }
    if (may_close) {
      Held back(dd, ex(fsm, elem(loop_start)));
      bdd_and_accumulate(dd, back.ptr(), e.get());
      node_ptr q = eu_explain(fsm, enc, path, e.get(), back.get());
      if (q != Nil) {
        node_ptr closed = ex_explain(fsm, enc, q, elem(loop_start));
        if (closed != Nil) return closed;
        release_to(dd, q, path);
      }
    }
    if (cycle_hull.get() == nullptr) cycle_hull.reset(bdd_or(dd, e.get(), gsi_states.get()));
    node_ptr step = ex_explain(fsm, enc, path, e.get());
    if (step == Nil) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "eg_explain: witness_path == Nil");
    path = step;
  }
}

namespace {

// Moves steps layers forward from the newest element of path, each layer
// the image of the previous one and through: (null for none), a layer
// repeated once it stops changing. Null (nothing added) when a layer is
// empty.
node_ptr forward_layers(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, int steps, bdd_handle through, bdd_handle within,
                        const char* fmt, bool log_to_error) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  node_ptr entry = path;
  for (int i = 0; i < steps; ++i) {
    Held from(dd, bdd_dup(elem(path)));
    if (through != nullptr) bdd_and_accumulate(dd, from.ptr(), through);
    Held layer(dd, BddFsm_get_forward_image(fsm, from.get()));
    if (within != nullptr) bdd_and_accumulate(dd, layer.ptr(), within);
    if (explain_verbose(env, 1)) log_layer(env, enc, fmt, i, layer.get(), log_to_error);
    if (bdd_is_false(dd, layer.get())) {
      release_to(dd, path, entry);
      return Nil;
    }
    bdd_handle inputs = BddFsm_states_to_states_get_inputs(fsm, from.get(), layer.get());
    path = push(env, layer.release(), push(env, inputs, path));
  }
  return path;
}

}  // namespace

node_ptr ebu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle f, bdd_handle g, int inf, int sup) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  if (path == Nil || sup < inf) return Nil;
  log_search(env);
  node_ptr entry = path;
  node_ptr mark = path;
  if (inf > 0) {
    mark = forward_layers(fsm, enc, path, inf, f, nullptr, "ebu: iteration %d: states = %g, BDD nodes = %d\n", false);
    if (mark == Nil) return Nil;
  }
  node_ptr p = eu_explain(fsm, enc, mark, f, g);
  if (p == Nil) {
    release_to(dd, mark, entry);
    return Nil;
  }
  int k = 0;
  node_ptr cell = p;
  for (; cell != Nil && cell != mark; cell = cdr(cdr(cell))) ++k;
  if (cell != mark)
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "ebu_explain: cannot get back to witness_path");
  if (sup - (inf > 0 ? inf : 0) < k) {
    release_to(dd, p, entry);
    return Nil;
  }
  refine_back(fsm, enc, mark, entry, f, "ebu_explain");
  return p;
}

node_ptr ebg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_handle g, int inf, int sup) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  if (path == Nil || sup < inf || inf < 0) return Nil;
  node_ptr entry = path;
  node_ptr mark = path;
  if (inf > 0) {
    mark = forward_layers(fsm, enc, path, inf, nullptr, nullptr, "ebg: iteration %d: states = %g, BDD nodes = %d\n",
                          false);
    if (mark == Nil) return Nil;
  }
  Held goal(dd, and_fair(fsm, g));
  node_ptr p = mark;
  if (inf < sup) {
    p = forward_layers(fsm, enc, mark, sup - inf, goal.get(), goal.get(),
                       "ebg: iteration %d: states = %g, BDD nodes = %d\n", true);
    if (p == Nil) {
      release_to(dd, mark, entry);
      return Nil;
    }
  }
  Held last(dd, bdd_and(dd, elem(p), goal.get()));
  if (bdd_is_false(dd, last.get())) {
    release_to(dd, p, entry);
    return Nil;
  }
  replace(dd, p, BddEnc_pick_one_state(enc, last.get()));
  refine_back(fsm, enc, p, mark, goal.get(), "ebg_explain");
  // The end of the first phase lies in g too.
  if (mark != p) {
    // refine_back refined mark within goal already.
  } else {
    Held here(dd, bdd_and(dd, elem(mark), goal.get()));
    replace(dd, mark, BddEnc_pick_one_state(enc, here.get()));
  }
  refine_back(fsm, enc, mark, entry, nullptr, "ebg_explain");
  return p;
}
