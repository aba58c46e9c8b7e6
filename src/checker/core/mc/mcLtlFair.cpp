// Fair paths under justice and compassion on the monolithic relation of a
// product machine: the fair states (`feasible`) by alternating closures,
// and a fair lasso through them (`witness`) built from shortest paths
// between sets.
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mcInt.h"

using mc::Held;

namespace {

struct Relation {
  BddFsm_ptr fsm;
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  bdd_handle state_inputs;  // current-state and input variables
  bdd_handle next_vars;
};

// States and relations over current, input and next-state variables.
// Every closure, fixpoint and path search below steps through these two:
// an interrupt is taken before each step.
bdd_handle image(const Relation& r, bdd_handle states, bdd_handle rel) {
  ErrorMgr_poll_interrupt();
  Held next(r.dd, bdd_and_abstract(r.dd, states, rel, r.state_inputs));
  return BddEnc_next_state_var_to_state_var(r.enc, next.get());
}

bdd_handle preimage(const Relation& r, bdd_handle states, bdd_handle rel) {
  ErrorMgr_poll_interrupt();
  Held next(r.dd, BddEnc_state_var_to_next_state_var(r.enc, states));
  Held both(r.dd, bdd_and_abstract(r.dd, next.get(), rel, r.next_vars));
  Held inputs(r.dd, BddEnc_get_input_vars_cube(r.enc));
  return bdd_forsome(r.dd, both.get(), inputs.get());
}

bdd_handle successors(const Relation& r, bdd_handle states, bdd_handle rel) {
  Held x(r.dd, bdd_dup(states));
  while (true) {
    Held step(r.dd, image(r, x.get(), rel));
    Held next(r.dd, bdd_or(r.dd, x.get(), step.get()));
    if (next.get() == x.get()) return x.release();
    x.reset(next.release());
  }
}

bdd_handle predecessors(const Relation& r, bdd_handle rel, bdd_handle states) {
  Held x(r.dd, bdd_dup(states));
  while (true) {
    Held step(r.dd, preimage(r, x.get(), rel));
    Held next(r.dd, bdd_or(r.dd, x.get(), step.get()));
    if (next.get() == x.get()) return x.release();
    x.reset(next.release());
  }
}

// rel and next(states).
void restrict_next(const Relation& r, bdd_handle* rel, bdd_handle states) {
  Held next(r.dd, BddEnc_state_var_to_next_state_var(r.enc, states));
  bdd_and_accumulate(r.dd, rel, next.get());
}

// Initial states and the relation, both under the state constraints.
void init_and_relation(const Relation& r, bdd_handle* init, bdd_handle* rel) {
  Held invar(r.dd, BddFsm_get_state_constraints(r.fsm));
  *init = BddFsm_get_init(r.fsm);
  bdd_and_accumulate(r.dd, init, invar.get());
  *rel = BddFsm_get_monolithic_trans_bdd(r.fsm);
  bdd_and_accumulate(r.dd, rel, invar.get());
  restrict_next(r, rel, invar.get());
}

Relation relation_of(BddFsm_ptr fsm, BddEnc_ptr enc) {
  Relation r{fsm, enc, BddEnc_get_dd_manager(enc), nullptr, nullptr};
  Held state(r.dd, BddEnc_get_state_vars_cube(enc));
  Held inputs(r.dd, BddEnc_get_input_vars_cube(enc));
  r.state_inputs = bdd_and(r.dd, state.get(), inputs.get());
  r.next_vars = BddEnc_get_next_state_vars_cube(enc);
  return r;
}

void release(Relation& r) {
  bdd_free(r.dd, r.state_inputs);
  bdd_free(r.dd, r.next_vars);
}

// A shortest path from a state of from to a state of to under rel, newest
// (the to-state) first; at least two states. Empty when there is none.
std::vector<bdd_handle> path_between(const Relation& r, bdd_handle from, bdd_handle to, bdd_handle rel) {
  DDMgr_ptr dd = r.dd;
  std::vector<bdd_handle> out;
  // The backward layers of to, until one meets from (or they stop growing).
  Held b(dd, preimage(r, to, rel));
  Held seen(dd, bdd_dup(b.get()));
  while (!bdd_intersected(dd, from, b.get())) {
    Held next(dd, preimage(r, b.get(), rel));
    Held more(dd, bdd_or(dd, seen.get(), next.get()));
    if (more.get() == seen.get()) return out;
    seen.reset(more.release());
    b.reset(next.release());
  }
  Held start(dd, bdd_and(dd, from, b.get()));
  out.push_back(BddEnc_pick_one_state(r.enc, start.get()));
  while (true) {
    Held img(dd, image(r, out.back(), rel));
    Held hit(dd, bdd_and(dd, img.get(), to));
    if (bdd_isnot_false(dd, hit.get())) {
      out.push_back(BddEnc_pick_one_state(r.enc, hit.get()));
      break;
    }
    // The nearest backward layer of to that the image meets.
    Held layer(dd, preimage(r, to, rel));
    Held meet(dd, bdd_and(dd, img.get(), layer.get()));
    while (bdd_is_false(dd, meet.get())) {
      layer.reset(preimage(r, layer.get(), rel));
      meet.reset(bdd_and(dd, img.get(), layer.get()));
    }
    out.push_back(BddEnc_pick_one_state(r.enc, meet.get()));
  }
  std::vector<bdd_handle> backwards(out.rbegin(), out.rend());
  return backwards;
}

bool any_in(DDMgr_ptr dd, const std::vector<bdd_handle>& states, bdd_handle set) {
  for (bdd_handle s : states) {
    if (bdd_intersected(dd, s, set)) return true;
  }
  return false;
}

// Appends the path from the last state of lp to target (oldest first),
// without repeating the junction state.
void extend(const Relation& r, std::vector<bdd_handle>* lp, bdd_handle target, bdd_handle rel) {
  std::vector<bdd_handle> p = path_between(r, lp->back(), target, rel);
  if (p.empty()) return;
  bdd_free(r.dd, p.back());  // the junction, newest-first list's last
  p.pop_back();
  for (auto it = p.rbegin(); it != p.rend(); ++it) lp->push_back(*it);
}

}  // namespace

bdd_handle feasible(BddFsm_ptr fsm, BddEnc_ptr enc) {
  Relation r = relation_of(fsm, enc);
  struct Release {
    Relation* r;
    ~Release() { release(*r); }
  } guard{&r};
  DDMgr_ptr dd = r.dd;
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  const bool verbose = opt_verbose_level_gt(OptsHandler_get_instance(env), 0);
  if (verbose) Logger_log(MarvoEnv_get_logger(env), "checking feasability...");
  bdd_handle init_raw = nullptr;
  bdd_handle rel_raw = nullptr;
  init_and_relation(r, &init_raw, &rel_raw);
  Held init(dd, init_raw);
  Held rel(dd, rel_raw);
  Held fresh(dd, successors(r, init.get(), rel.get()));
  if (bdd_is_false(dd, fresh.get())) return fresh.release();
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  CompassionList_ptr compassion = BddFsm_get_compassion(fsm);
  // Each round keeps the states reachable from every justice set, and for
  // every compassion pair those not in p or reachable from q, then drops
  // states without a predecessor; the rounds stop at a fixpoint.
  for (int round = 0;; ++round) {
    if (opt_verbose_level_gt(OptsHandler_get_instance(env), 2)) {
      Logger_log(MarvoEnv_get_logger(env), "  round %d: %d BDD nodes\n", round, bdd_size(dd, fresh.get()));
    }
    Held old(dd, bdd_dup(fresh.get()));
    for (FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(justice)); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      if (verbose) Logger_log(MarvoEnv_get_logger(env), "evaluating justice constraint");
      Held j(dd, JusticeList_get_p(justice, it));
      Held start(dd, bdd_and(dd, fresh.get(), j.get()));
      fresh.reset(successors(r, start.get(), rel.get()));
      restrict_next(r, rel.ptr(), fresh.get());
    }
    for (FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(compassion)); !FairnessListIterator_is_end(it);
         it = FairnessListIterator_next(it)) {
      if (verbose) Logger_log(MarvoEnv_get_logger(env), "evaluating compassion constraint");
      Held p(dd, CompassionList_get_p(compassion, it));
      Held q(dd, CompassionList_get_q(compassion, it));
      Held not_p(dd, bdd_not(dd, p.get()));
      Held keep(dd, bdd_and(dd, fresh.get(), not_p.get()));
      Held start(dd, bdd_and(dd, fresh.get(), q.get()));
      Held reached(dd, successors(r, start.get(), rel.get()));
      fresh.reset(bdd_or(dd, keep.get(), reached.get()));
      restrict_next(r, rel.ptr(), fresh.get());
    }
    while (true) {
      Held img(dd, image(r, fresh.get(), rel.get()));
      Held next(dd, bdd_and(dd, fresh.get(), img.get()));
      if (next.get() == fresh.get()) break;
      fresh.reset(next.release());
    }
    if (fresh.get() == old.get()) break;
  }
  return fresh.release();
}

node_ptr witness(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_handle fair_states) {
  Relation r = relation_of(fsm, enc);
  struct Release {
    Relation* r;
    ~Release() { release(*r); }
  } guard{&r};
  DDMgr_ptr dd = r.dd;
  if (bdd_is_false(dd, fair_states)) return Nil;
  MarvoEnv_ptr env = DDMgr_get_environment(dd);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  bdd_handle init_raw = nullptr;
  bdd_handle trans_raw = nullptr;
  init_and_relation(r, &init_raw, &trans_raw);
  Held init(dd, init_raw);
  Held trans(dd, trans_raw);
  Held rel(dd, bdd_and(dd, trans.get(), fair_states));
  restrict_next(r, rel.ptr(), fair_states);
  // A strongly connected part of the fair states with no predecessor
  // outside: move to a predecessor that cannot be reached back while there
  // is one.
  Held s(dd, BddEnc_pick_one_state(enc, fair_states));
  Held scc(dd, nullptr);
  while (true) {
    Held succ(dd, successors(r, s.get(), rel.get()));
    Held pred(dd, predecessors(r, rel.get(), s.get()));
    Held not_succ(dd, bdd_not(dd, succ.get()));
    Held outside(dd, bdd_and(dd, pred.get(), not_succ.get()));
    if (bdd_is_false(dd, outside.get())) {
      scc.reset(bdd_and(dd, succ.get(), pred.get()));
      break;
    }
    s.reset(BddEnc_pick_one_state(enc, outside.get()));
  }
  bdd_and_accumulate(dd, rel.ptr(), scc.get());
  restrict_next(r, rel.ptr(), scc.get());

  std::vector<bdd_handle> states;  // oldest first, owned
  struct Owned {
    DDMgr_ptr dd;
    std::vector<bdd_handle>* v;
    ~Owned() {
      for (bdd_handle b : *v) bdd_free(dd, b);
    }
  } owned{dd, &states};
  // The prefix: an initial state inside the part, or a shortest path from
  // the initial states into it.
  if (bdd_intersected(dd, init.get(), scc.get())) {
    Held here(dd, bdd_and(dd, init.get(), scc.get()));
    states.push_back(BddEnc_pick_one_state(enc, here.get()));
  } else {
    std::vector<bdd_handle> prefix = path_between(r, init.get(), scc.get(), trans.get());
    if (prefix.empty()) return Nil;
    for (auto it = prefix.rbegin(); it != prefix.rend(); ++it) states.push_back(*it);
  }
  bdd_handle e = states.back();
  std::vector<bdd_handle> lp{bdd_dup(e)};
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  for (FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(justice)); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    Held j(dd, JusticeList_get_p(justice, it));
    if (any_in(dd, lp, j.get())) continue;
    Held target(dd, bdd_and(dd, scc.get(), j.get()));
    extend(r, &lp, target.get(), rel.get());
  }
  CompassionList_ptr compassion = BddFsm_get_compassion(fsm);
  for (FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(compassion)); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    Held p(dd, CompassionList_get_p(compassion, it));
    Held q(dd, CompassionList_get_q(compassion, it));
    if (any_in(dd, lp, q.get()) || !bdd_intersected(dd, scc.get(), p.get())) continue;
    Held target(dd, bdd_and(dd, scc.get(), q.get()));
    extend(r, &lp, target.get(), rel.get());
  }
  // Close the loop back to e.
  extend(r, &lp, e, rel.get());
  bdd_free(dd, lp.front());
  for (size_t i = 1; i < lp.size(); ++i) states.push_back(lp[i]);
  // Inputs between consecutive states.
  node_ptr out = Nil;
  for (size_t i = states.size(); i-- > 0;) {
    out = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(states[i])), out);
    if (i > 0) {
      Held inputs(dd, BddFsm_states_to_states_get_inputs(fsm, states[i - 1], states[i]));
      out = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(BddEnc_pick_one_input(enc, inputs.get())), out);
    }
  }
  return out;
}
