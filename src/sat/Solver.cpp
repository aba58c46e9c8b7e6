#include "sat/Solver.h"

#include <cmath>

#include "kit/Assert.h"
#include "sat/Proof.h"

namespace Tinsat {

Solver::Solver(bool proof)
    : verbosity(0),
      var_decay(opt::var_decay),
      cla_decay(opt::clause_decay),
      rnd_freq(opt::random_var_freq),
      rnd_seed(opt::random_seed),
      luby(opt::luby_restart),
      ccmin_mode(opt::ccmin_mode),
      phase_saving(opt::phase_saving),
      random_polarity(false),
      default_polarity(l_Undef),
      rnd_init(opt::rnd_init_act),
      gc_frac(opt::garbage_frac),
      min_learnts(opt::min_learnts_lim),
      rfirst(opt::restart_first),
      rinc(opt::restart_inc),
      learnt_size_factor(1.0 / 3.0),
      learnt_size_inc(1.1),
      learnt_adjust_start(100),
      learnt_adjust_inc(1.5),
      solves(0),
      starts(0),
      decisions(0),
      random_decisions(0),
      propagations(0),
      conflicts(0),
      decision_vars(0),
      problem_clauses(0),
      learnt_clauses(0),
      problem_literals(0),
      learnt_literals(0),
      max_literals(0),
      tot_literals(0),
      conflict_budget(-1),
      propagation_budget(-1),
      decision_budget(-1),
      interrupt_requested(false),
      watches(WatcherDeleted(ca)),
      decision_heap(VarOrderLt(activity)),
      ok(true),
      clause_bump(1),
      var_bump(1),
      propagation_head(0),
      simplify_assigns(-1),
      simplify_props(0),
      progress(0),
      remove_satisfied(true),
      next_var(0),
      proof_enabled(proof),
      proof_manager(nullptr),
      learnt_limit(0),
      adjust_interval(0),
      adjust_countdown(0) {
  phase_saving = 0;
  default_polarity = l_Undef;
  if (proof) proof_manager = new ProofManager(this);
}

Solver::~Solver() { delete proof_manager; }

double luby(double y, int x) {
  int size, seq;
  for (size = 1, seq = 0; size < x + 1; seq++, size = 2 * size + 1) {
  }
  while (size - 1 != x) {
    size = (size - 1) >> 1;
    seq--;
    x = x % size;
  }
  return std::pow(y, seq);
}

Var Solver::newVar(lbool upol, bool dvar) {
  Var v;
  if (free_vars.size() > 0) {
    v = free_vars.last();
    free_vars.pop();
  } else {
    v = next_var++;
  }
  watches.init(mkLit(v, false));
  watches.init(mkLit(v, true));
  assignment.growTo(v + 1, l_Undef);
  assignment[v] = l_Undef;
  preferred_next = 0;  // a reused variable may be a preferred one
  var_data.growTo(v + 1);
  var_data[v] = mkVarData(CRef_Undef, 0);
  activity.growTo(v + 1, 0.0);
  activity[v] = rnd_init ? drand(rnd_seed) * 0.00001 : 0;
  seen.growTo(v + 1, 0);
  seen[v] = 0;
  saved_phase.growTo(v + 1, 1);
  saved_phase[v] = 1;
  user_polarity.growTo(v + 1, l_Undef);
  user_polarity[v] = upol;
  decision_var.growTo(v + 1, 0);
  dormant.growTo(v + 1, 0);
  dormant[v] = 0;
  if (proof_enabled) {
    trail_index.growTo(v + 1, -1);
    trail_index[v] = -1;
  }
  trail.capacity(v + 1);
  setDecisionVar(v, dvar);
  TELD_ASSERT(v < next_var && value(v) == l_Undef);
  TELD_ASSERT(!seen[v] && level(v) == 0 && reason(v) == CRef_Undef);
  return v;
}

void Solver::setDecisionVar(Var v, bool b) {
  TELD_ASSERT(v >= 0 && v < next_var);
  if (b && !decision_var[v])
    decision_vars++;
  else if (!b && decision_var[v])
    decision_vars--;
  decision_var[v] = b;
  insertVarOrder(v);
}

void Solver::releaseVar(Lit l) {
  if (value(l) == l_Undef) {
    unit_buffer.clear();
    unit_buffer.push(l);
    Solver::addClause_(unit_buffer);
    // Proof clauses may still mention the variable, so in proof mode its
    // number is never handed out again.
    if (!proof_enabled) released.push(var(l));
  }
}

bool Solver::addClause_(vec<Lit>& ps) {
  if (!ok) return false;
  if (proof_enabled) return addClauseProof(ps);

  sort(ps);
  Lit p;
  int i, j;
  for (i = j = 0, p = lit_Undef; i < ps.size(); i++)
    if (value(ps[i]) == l_True || ps[i] == ~p)
      return true;
    else if (value(ps[i]) != l_False && ps[i] != p)
      ps[j++] = p = ps[i];
  ps.shrink(i - j);
  // What is left is sorted, without duplicates or false literals.
  for (int k = 0; k < ps.size(); k++) TELD_ASSERT(value(ps[k]) == l_Undef && (k == 0 || ps[k - 1] < ps[k]));

  if (ps.size() == 0)
    return ok = false;
  else if (ps.size() == 1) {
    uncheckedEnqueue(ps[0]);
    return ok = (propagate() == CRef_Undef);
  } else {
    CRef cr = ca.alloc(ps, false);
    clauses.push(cr);
    attachClause(cr);
  }
  return true;
}

bool Solver::addClauseProof(vec<Lit>& ps) {
  sort(ps);
  Lit p;
  int i, j;
  for (i = j = 0, p = lit_Undef; i < ps.size(); i++)
    if (value(ps[i]) == l_True || ps[i] == ~p)
      return true;
    else if (ps[i] != p)
      ps[j++] = p = ps[i];
  ps.shrink(i - j);

  if (ps.size() == 0) return ok = false;

  CRef cr = ca.alloc(ps, false);
  proof_manager->store(cr, proof_manager->mkLeaf(cr));
  clauses.push(cr);
  Clause& c = ca[cr];

  if (c.size() == 1) {
    if (value(c[0]) == l_False) {
      proof_manager->buildRefutation(cr);
      return ok = false;
    }
    uncheckedEnqueue(c[0], cr);
    CRef confl = propagate();
    if (confl != CRef_Undef) {
      proof_manager->buildRefutation(confl);
      return ok = false;
    }
    return true;
  }

  for (int pos = 0; pos < 2; pos++)
    if (value(c[pos]) == l_False)
      for (int k = pos + 1; k < c.size(); k++)
        if (value(c[k]) != l_False) {
          Lit tmp = c[pos];
          c[pos] = c[k];
          c[k] = tmp;
          break;
        }

  // Every listed clause of two or more literals is attached, also one that
  // is unit or false at level 0 when it comes (its watches then never fire:
  // the implied literal is true for good, or the solver is unsatisfiable).
  // removeSatisfied detaches it later like any other, and the clause
  // counters, which a detach lowers, must have counted it: left out, they
  // fell below the clauses held, wrapped around, and took the learnt limit
  // and simplify's budget with them.
  attachClause(cr);
  bool first = value(c[0]) != l_False;
  bool second = value(c[1]) != l_False;
  if (first && second) return true;
  if (first) {
    uncheckedEnqueue(c[0], cr);
    CRef confl = propagate();
    if (confl != CRef_Undef) {
      proof_manager->buildRefutation(confl);
      return ok = false;
    }
    return true;
  }
  proof_manager->buildRefutation(cr);
  return ok = false;
}

void Solver::attachClause(CRef cr) {
  const Clause& c = ca[cr];
  TELD_ASSERT(c.size() > 1 && !isRemoved(cr));
  TELD_ASSERT(c[0] != c[1] && c[0] != ~c[1]);
  if (c.size() == 2) {
    watches[~c[0]].push(Watcher::binary(cr, c[1]));
    watches[~c[1]].push(Watcher::binary(cr, c[0]));
  } else {
    watches[~c[0]].push(Watcher{cr, c[1]});
    watches[~c[1]].push(Watcher{cr, c[0]});
  }
  if (c.learnt()) {
    learnt_clauses++;
    learnt_literals += c.size();
  } else {
    problem_clauses++;
    problem_literals += c.size();
  }
}

void Solver::detachClause(CRef cr, bool strict) {
  const Clause& c = ca[cr];
  TELD_ASSERT(c.size() > 1);
  if (strict) {
    vec<Watcher>& w0 = watches[~c[0]];
    vec<Watcher>& w1 = watches[~c[1]];
    Watcher x{cr, lit_Undef};
    int k = 0;
    for (; k < w0.size() && w0[k] != x; k++) {
    }
    TELD_ASSERT(k < w0.size());  // an attached clause is watched by its first literal
    for (; k < w0.size() - 1; k++) w0[k] = w0[k + 1];
    w0.shrink(1);
    k = 0;
    for (; k < w1.size() && w1[k] != x; k++) {
    }
    TELD_ASSERT(k < w1.size());  // and by its second
    for (; k < w1.size() - 1; k++) w1[k] = w1[k + 1];
    w1.shrink(1);
  } else {
    watches.smudge(~c[0]);
    watches.smudge(~c[1]);
  }
  if (c.learnt()) {
    learnt_clauses--;
    learnt_literals -= c.size();
  } else {
    problem_clauses--;
    problem_literals -= c.size();
  }
}

void Solver::removeClause(CRef cr) {
  Clause& c = ca[cr];
  TELD_ASSERT(!isRemoved(cr));
  if (proof_enabled) {
    if (c.size() > 1) detachClause(cr);
    if (reason(var(c[0])) == cr) return;
    if (!proof_manager->remove(cr)) return;
    c.mark(1);
    ca.free(cr);
    return;
  }
  if (c.size() > 1) detachClause(cr);
  // Only level-0 reasons are ever dropped: a reason above it is needed by analyze.
  TELD_ASSERT(!locked(c) || level(var(c[0])) == 0);
  if (locked(c)) var_data[var(c[0])].reason = CRef_Undef;
  c.mark(1);
  ca.free(cr);
}

bool Solver::satisfied(const Clause& c) const {
  for (int i = 0; i < c.size(); i++)
    if (value(c[i]) == l_True) return true;
  return false;
}

void Solver::cancelUntil(int lvl) {
  TELD_ASSERT(lvl >= 0);
  if (decisionLevel() > lvl) {
    for (int c = trail.size() - 1; c >= level_starts[lvl]; c--) {
      Var x = var(trail[c]);
      TELD_ASSERT(value(trail[c]) == l_True && level(x) > lvl);
      assignment[x] = l_Undef;
      if (proof_enabled) {
        var_data[x].reason = CRef_Undef;
        trail_index[x] = -1;
      }
      if (phase_saving > 1 || (phase_saving == 1 && c > level_starts.last())) saved_phase[x] = sign(trail[c]);
      insertVarOrder(x);
    }
    propagation_head = level_starts[lvl];
    preferred_next = 0;
    trail.shrink(trail.size() - level_starts[lvl]);
    level_starts.shrink(level_starts.size() - lvl);
    TELD_ASSERT(decisionLevel() == lvl);
  }
  TELD_ASSERT(decisionLevel() <= lvl && propagation_head <= trail.size());
}

Lit Solver::pickBranchLit() {
  Var next = var_Undef;

  for (; preferred_next < preferred.size(); preferred_next++)
    if (value(preferred[preferred_next]) == l_Undef) {
      next = preferred[preferred_next];
      break;
    }

  // A preferred variable is decided even while dormant.
  bool preferred_pick = next != var_Undef;
  if (next == var_Undef) {
    if (drand(rnd_seed) < rnd_freq && !decision_heap.empty()) {
      next = decision_heap[irand(rnd_seed, decision_heap.size())];
      if (value(next) == l_Undef && decision_var[next] && !dormant[next]) random_decisions++;
    }
  }

  while (next == var_Undef || value(next) != l_Undef || !decision_var[next] || (dormant[next] && !preferred_pick)) {
    if (decision_heap.empty()) return lit_Undef;
    next = decision_heap.removeMin();
    preferred_pick = false;
  }

  TELD_ASSERT(value(next) == l_Undef && decision_var[next]);
  if (user_polarity[next] != l_Undef) return mkLit(next, user_polarity[next] == l_True);
  if (default_polarity != l_Undef) return mkLit(next, default_polarity == l_True);
  if (random_polarity) return mkLit(next, drand(rnd_seed) < 0.5);
  return mkLit(next, saved_phase[next] != 0);
}

void Solver::varBumpActivity(Var v, double inc) {
  TELD_ASSERT(v >= 0 && v < next_var);
  if ((activity[v] += inc) > 1e100) {
    for (int i = 0; i < next_var; i++) activity[i] *= 1e-100;
    var_bump *= 1e-100;
  }
  if (decision_heap.inHeap(v)) decision_heap.decrease(v);
}

void Solver::claBumpActivity(Clause& c) {
  TELD_ASSERT(c.learnt());
  float act = c.activity() + (float)clause_bump;
  c.setActivity(act);
  if (act > 1e20) {
    for (int i = 0; i < learnts.size(); i++) {
      Clause& l = ca[learnts[i]];
      l.setActivity(l.activity() * 1e-20f);
    }
    clause_bump *= 1e-20;
  }
}

ProofNodeRef Solver::analyze(CRef confl, vec<Lit>& out_learnt, int& out_btlevel) {
  TELD_ASSERT(confl != CRef_Undef && decisionLevel() > 0 && out_learnt.size() == 0);
  int pathC = 0;
  Lit p = lit_Undef;
  ProofNodeRef start_node = 0;

  if (proof_enabled) {
    chain_pivots.clear();
    chain_antecedents.clear();
    start_node = proof_manager->ref(proof_manager->nodeOf(confl));
    chain_antecedents.push(start_node);
  }

  out_learnt.push();  // room for the asserting literal
  int index = trail.size() - 1;

  // Resolve the conflict clause with the reasons of its literals of the
  // current level, newest first along the trail, until one literal of that
  // level is left (the first unique implication point); pathC counts the
  // literals of the current level still to resolve away.
  do {
    Clause& c = ca[confl];
    // A reason's first literal is the one it implied, p itself: skip it.
    TELD_ASSERT(p == lit_Undef || c[0] == p);
    if (c.learnt()) claBumpActivity(c);

    for (int j = (p == lit_Undef) ? 0 : 1; j < c.size(); j++) {
      Lit q = c[j];
      Var v = var(q);
      TELD_ASSERT(value(q) == l_False && level(v) <= decisionLevel());
      if (!seen[v] && (proof_enabled || level(v) > 0)) {
        varBumpActivity(v);
        seen[v] = 1;
        if (level(v) >= decisionLevel())
          pathC++;
        else
          out_learnt.push(q);
      }
    }

    // The newest marked literal is the next to resolve on: walking the trail
    // backwards visits the current level's implications in reverse order.
    while (!seen[var(trail[index--])]) {
      TELD_ASSERT(index >= 0);
    }
    p = trail[index + 1];
    TELD_ASSERT(level(var(p)) == decisionLevel());
    confl = reason(var(p));
    // Only the last literal of the level (the UIP) may be without a reason.
    TELD_ASSERT(confl != CRef_Undef || pathC == 1);
    seen[var(p)] = 0;
    pathC--;
    if (proof_enabled && pathC > 0 && confl != CRef_Undef) {
      chain_pivots.push(var(p));
      chain_antecedents.push(proof_manager->ref(proof_manager->nodeOf(confl)));
    }
  } while (pathC > 0);
  out_learnt[0] = ~p;
  TELD_ASSERT(pathC == 0);

  int i, j;
  if (proof_enabled)
    to_clear.clear();
  else
    out_learnt.copyTo(to_clear);

  // Minimisation drops literals implied by the others of the clause
  // (recursively through their reasons in mode 2, one step in mode 1);
  // decisions are never implied and stay.
  if (ccmin_mode == 2) {
    for (i = j = 1; i < out_learnt.size(); i++)
      if (reason(var(out_learnt[i])) == CRef_Undef || !litRedundant(out_learnt[i])) out_learnt[j++] = out_learnt[i];
  } else if (ccmin_mode == 1) {
    for (i = j = 1; i < out_learnt.size(); i++) {
      Var x = var(out_learnt[i]);
      if (reason(x) == CRef_Undef)
        out_learnt[j++] = out_learnt[i];
      else {
        Clause& c = ca[reason(var(out_learnt[i]))];
        bool keep = false;
        for (int k = 1; k < c.size(); k++)
          if (!seen[var(c[k])] && (proof_enabled || level(var(c[k])) > 0)) {
            keep = true;
            break;
          }
        if (keep)
          out_learnt[j++] = out_learnt[i];
        else if (proof_enabled)
          to_clear.push(out_learnt[i]);
      }
    }
  } else {
    i = j = out_learnt.size();
  }

  max_literals += out_learnt.size();
  out_learnt.shrink(i - j);
  tot_literals += out_learnt.size();

  if (proof_enabled) {
    sort(to_clear, analyze_ccmin_lt(trail_index));
    for (int k = 0; k < to_clear.size(); k++) {
      Var x = var(to_clear[k]);
      if (seen[x] != 3 && reason(x) != CRef_Undef) {
        chain_pivots.push(x);
        chain_antecedents.push(proof_manager->ref(proof_manager->nodeOf(reason(x))));
      }
    }
    for (int k = 0; k < out_learnt.size(); k++) to_clear.push(out_learnt[k]);
  }

  if (out_learnt.size() == 1)
    out_btlevel = 0;
  else {
    int max_i = 1;
    for (int k = 2; k < out_learnt.size(); k++)
      if (level(var(out_learnt[k])) > level(var(out_learnt[max_i]))) max_i = k;
    Lit tmp = out_learnt[max_i];
    out_learnt[max_i] = out_learnt[1];
    out_learnt[1] = tmp;
    out_btlevel = level(var(tmp));
  }
  // The learnt clause is asserting: one literal of the conflict level, the
  // rest below it, the highest of them second so that both watches hold.
  TELD_ASSERT(level(var(out_learnt[0])) == decisionLevel() && out_btlevel < decisionLevel());
  TELD_ASSERT(out_learnt.size() == 1 || level(var(out_learnt[1])) == out_btlevel);

  for (int k = 0; k < to_clear.size(); k++) seen[var(to_clear[k])] = 0;
  // Every mark is cleared, which the next conflict's analysis relies on.
  for (int k = 0; k < out_learnt.size(); k++) TELD_ASSERT(!seen[var(out_learnt[k])]);

  if (proof_enabled) {
    if (chain_pivots.size() > 0) return proof_manager->mkRes(chain_pivots, chain_antecedents);
    return start_node;
  }
  return 0;
}

bool Solver::litRedundant(Lit p) {
  enum { seen_undef = 0, seen_source = 1, seen_removable = 2, seen_failed = 3 };
  Lit tested = p;
  int clear_start = to_clear.size();
  minimise_stack.clear();
  TELD_ASSERT(reason(var(p)) != CRef_Undef && seen[var(p)] == seen_source);

  Clause* c = &ca[reason(var(p))];
  for (int i = 1;; i++) {
    if (i < c->size()) {
      Lit l = (*c)[i];
      Var lv = var(l);
      if ((!proof_enabled && level(lv) == 0) || seen[lv] == seen_source || seen[lv] == seen_removable) continue;
      if (reason(lv) == CRef_Undef || seen[lv] == seen_failed) {
        minimise_stack.push(std::make_pair(0, p));
        for (int k = 0; k < minimise_stack.size(); k++) {
          Lit s = minimise_stack[k].second;
          if (seen[var(s)] == seen_undef) {
            seen[var(s)] = seen_failed;
            to_clear.push(s);
          }
        }
        if (proof_enabled)
          for (int k = clear_start; k < to_clear.size(); k++) seen[var(to_clear[k])] = seen_failed;
        return false;
      }
      minimise_stack.push(std::make_pair(i, p));
      i = 0;
      p = l;
      c = &ca[reason(lv)];
    } else {
      if (seen[var(p)] == seen_undef) {
        seen[var(p)] = seen_removable;
        to_clear.push(p);
      }
      if (minimise_stack.size() == 0) break;
      i = minimise_stack.last().first;
      p = minimise_stack.last().second;
      TELD_ASSERT(reason(var(p)) != CRef_Undef);
      c = &ca[reason(var(p))];
      minimise_stack.pop();
    }
  }
  if (proof_enabled) to_clear.push(tested);
  return true;
}

void Solver::analyzeFinal(Lit p, LSet& out_conflict) {
  TELD_ASSERT(value(p) == l_True);
  out_conflict.clear();
  out_conflict.insert(p);

  if (decisionLevel() == 0) return;

  seen[var(p)] = 1;

  for (int i = trail.size() - 1; i >= level_starts[0]; i--) {
    Var x = var(trail[i]);
    if (seen[x]) {
      if (reason(x) == CRef_Undef) {
        // Above level 0 a literal without a reason is a decision, so an assumption.
        TELD_ASSERT(level(x) > 0);
        out_conflict.insert(~trail[i]);
        if (proof_enabled) {
          unit_buffer.clear();
          unit_buffer.push(trail[i]);
          CRef cr = ca.alloc(unit_buffer, false);
          proof_manager->store(cr, proof_manager->mkLeaf(cr));
          var_data[x].reason = cr;
        }
      } else {
        Clause& c = ca[reason(x)];
        for (int j = 1; j < c.size(); j++)
          if (level(var(c[j])) > 0) seen[var(c[j])] = 1;
      }
      seen[x] = 0;
    }
  }
  seen[var(p)] = 0;
  TELD_ASSERT(!seen[var(p)]);
}

void Solver::uncheckedEnqueue(Lit p, CRef from) {
  Var v = var(p);
  TELD_ASSERT(value(p) == l_Undef);
  // A reason holds the literal it implies first.
  TELD_ASSERT(from == CRef_Undef || ca[from][0] == p);
  assignment[v] = lbool(!sign(p));
  var_data[v] = mkVarData(from, decisionLevel());
  if (proof_enabled) trail_index[v] = trail.size();
  trail.push_(p);
}

CRef Solver::propagate() {
  CRef confl = CRef_Undef;
  int num_props = 0;

  while (propagation_head < trail.size()) {
    // The watch lists of the literals next in the queue are fetched ahead
    // (the list two places on, the header of the one four places on):
    // evaluating a circuit walks many short lists spread over the heap,
    // and the wait for each list was most of a propagation's cost.
    if (propagation_head + 2 < trail.size()) {
      __builtin_prefetch(watches[trail[propagation_head + 2]].data());
      if (propagation_head + 4 < trail.size()) __builtin_prefetch(&watches[trail[propagation_head + 4]]);
    }
    Lit p = trail[propagation_head++];
    TELD_ASSERT(value(p) == l_True);
    // lookup also drops the watchers of removed clauses from the list.
    vec<Watcher>& ws = watches.lookup(p);
    Watcher *i, *j, *end;
    num_props++;

    for (i = j = ws.data(), end = i + ws.size(); i != end;) {
      // A true blocker satisfies the clause without reading it, which
      // saves the cache miss on the arena.
      Lit blocker = i->lit();
      // The next watcher's clause too, unless its blocker spares the read
      // or it is a two-literal clause, never read here.
      if (i + 1 != end && !(i + 1)->isBinary() && value((i + 1)->blocker) != l_True)
        __builtin_prefetch(&ca[(i + 1)->cref]);
      if (value(blocker) == l_True) {
        *j++ = *i++;
        continue;
      }
      if (i->isBinary()) {
        // A two-literal clause is unit on its other literal, or a conflict
        // when that is false. Its literals are put in the order the read
        // would leave them (the implied one first, as every reason has
        // it): stores, which do not wait for the clause's line.
        CRef cr = i->cref;
        *j++ = *i++;
        Clause& c = ca[cr];
        TELD_ASSERT(c.size() == 2);
        c[0] = blocker;
        c[1] = ~p;
        if (value(blocker) == l_False) {
          confl = cr;
          propagation_head = trail.size();
          while (i < end) *j++ = *i++;
        } else {
          uncheckedEnqueue(blocker, cr);
        }
        continue;
      }

      CRef cr = i->cref;
      Clause& c = ca[cr];
      Lit false_lit = ~p;
      // Keep the falsified watch second, so that c[0] is the other watch.
      if (c[0] == false_lit) {
        c[0] = c[1];
        c[1] = false_lit;
      }
      TELD_ASSERT(c[1] == false_lit && value(false_lit) == l_False);
      i++;

      Lit first = c[0];
      Watcher w{cr, first};
      if (first != blocker && value(first) == l_True) {
        *j++ = w;
        continue;
      }

      // Look for a new literal to watch; the clause moves to its list and
      // leaves this one (j does not advance).
      bool found = false;
      for (int k = 2; k < c.size(); k++)
        if (value(c[k]) != l_False) {
          c[1] = c[k];
          c[k] = false_lit;
          watches[~c[1]].push(w);
          found = true;
          break;
        }
      if (found) continue;

      // No other literal: the clause is unit on c[0] or, with c[0] false too,
      // a conflict; the watchers not yet visited are copied back unread.
      *j++ = w;
      for (int k = 1; k < c.size(); k++) TELD_ASSERT(value(c[k]) == l_False);
      if (value(first) == l_False) {
        confl = cr;
        propagation_head = trail.size();
        while (i < end) *j++ = *i++;
      } else {
        uncheckedEnqueue(first, cr);
      }
    }
    ws.shrink_((int)(i - j));
  }
  TELD_ASSERT(propagation_head == trail.size());
  propagations += num_props;
  simplify_props -= num_props;
  return confl;
}

namespace {
struct reduceDB_lt {
  const ClauseAllocator& ca;
  explicit reduceDB_lt(const ClauseAllocator& ca_) : ca(ca_) {}
  bool operator()(CRef x, CRef y) const {
    return ca[x].size() > 2 && (ca[y].size() == 2 || ca[x].activity() < ca[y].activity());
  }
};
}  // namespace

void Solver::reduceDB() {
  TELD_ASSERT(propagation_head == trail.size());
  int i, j;
  double extra_lim = clause_bump / learnts.size();

  sort(learnts, reduceDB_lt(ca));
  for (i = j = 0; i < learnts.size(); i++) {
    Clause& c = ca[learnts[i]];
    bool is_locked = proof_enabled ? reason(var(c[0])) == learnts[i] : locked(c);
    if (c.size() > 2 && !is_locked && (i < learnts.size() / 2 || c.activity() < extra_lim))
      removeClause(learnts[i]);
    else
      learnts[j++] = learnts[i];
  }
  learnts.shrink(i - j);
  checkGarbage();
}

void Solver::removeSatisfied(vec<CRef>& cs) {
  // Satisfied and false literals are judged at level 0 only: above it they are not facts.
  TELD_ASSERT(decisionLevel() == 0);
  int i, j;
  for (i = j = 0; i < cs.size(); i++) {
    Clause& c = ca[cs[i]];
    if (satisfied(c))
      removeClause(cs[i]);
    else {
      if (!proof_enabled) {
        for (int k = 2; k < c.size(); k++)
          if (value(c[k]) == l_False) {
            c[k--] = c[c.size() - 1];
            c.pop();
          }
      }
      TELD_ASSERT(!satisfied(c));
      cs[j++] = cs[i];
    }
  }
  cs.shrink(i - j);
}

void Solver::rebuildOrderHeap() {
  vec<Var> vs;
  for (Var v = 0; v < next_var; v++)
    if (decision_var[v] && !dormant[v] && value(v) == l_Undef) vs.push(v);
  decision_heap.build(vs);
}

bool Solver::simplify() {
  TELD_ASSERT(decisionLevel() == 0);
  if (!ok) return false;
  CRef confl = propagate();
  if (confl != CRef_Undef) {
    if (proof_enabled) proof_manager->buildRefutation(confl);
    return ok = false;
  }

  if (nAssigns() == simplify_assigns || simplify_props > 0) return true;

  removeSatisfied(learnts);
  if (remove_satisfied) {
    removeSatisfied(clauses);

    if (released.size() > 0) {
      for (int i = 0; i < released.size(); i++) seen[released[i]] = 1;
      int i, j;
      for (i = j = 0; i < trail.size(); i++)
        if (seen[var(trail[i])] == 0) trail[j++] = trail[i];
      trail.shrink(i - j);
      propagation_head = trail.size();
      for (int k = 0; k < released.size(); k++) seen[released[k]] = 0;
      for (int k = 0; k < released.size(); k++) free_vars.push(released[k]);
      released.clear();
    }
  }
  checkGarbage();
  rebuildOrderHeap();

  simplify_assigns = nAssigns();
  simplify_props = (int64_t)(problem_literals + learnt_literals);
  TELD_ASSERT(propagation_head == trail.size());
  return true;
}

lbool Solver::search(int nof_conflicts) {
  int backtrack_level;
  int conflictC = 0;
  vec<Lit> learnt_clause;
  starts++;

  for (;;) {
    CRef confl = propagate();
    if (confl != CRef_Undef) {
      conflicts++;
      conflictC++;
      if (decisionLevel() == 0) {
        if (proof_enabled) proof_manager->buildRefutation(confl);
        return l_False;
      }

      learnt_clause.clear();
      ProofNodeRef node = analyze(confl, learnt_clause, backtrack_level);
      cancelUntil(backtrack_level);
      // After the backjump the learnt clause is unit on its first literal.
      TELD_ASSERT(decisionLevel() == backtrack_level && value(learnt_clause[0]) == l_Undef);

      if (proof_enabled) {
        CRef cr = ca.alloc(learnt_clause, true);
        learnts.push(cr);
        proof_manager->store(cr, node);
        if (learnt_clause.size() > 1) {
          attachClause(cr);
          claBumpActivity(ca[cr]);
        }
        uncheckedEnqueue(learnt_clause[0], cr);
      } else if (learnt_clause.size() == 1) {
        uncheckedEnqueue(learnt_clause[0]);
      } else {
        CRef cr = ca.alloc(learnt_clause, true);
        learnts.push(cr);
        attachClause(cr);
        claBumpActivity(ca[cr]);
        uncheckedEnqueue(learnt_clause[0], cr);
      }

      varDecayActivity();
      claDecayActivity();

      if (--adjust_countdown == 0) {
        adjust_interval *= learnt_adjust_inc;
        adjust_countdown = (int)adjust_interval;
        learnt_limit *= learnt_size_inc;
        if (verbosity >= 1) printSearchLine();
      }
    } else {
      if ((nof_conflicts >= 0 && conflictC >= nof_conflicts) || !withinBudget()) {
        progress = progressEstimate();
        cancelUntil(0);
        return l_Undef;
      }

      if (decisionLevel() == 0 && !simplify()) return l_False;

      if (learnts.size() - nAssigns() >= learnt_limit) reduceDB();

      Lit next = lit_Undef;
      while (decisionLevel() < assumptions.size()) {
        Lit p = assumptions[decisionLevel()];
        if (value(p) == l_True) {
          newDecisionLevel();
        } else if (value(p) == l_False) {
          analyzeFinal(~p, conflict);
          if (proof_enabled) {
            unit_buffer.clear();
            unit_buffer.push(p);
            CRef cr = ca.alloc(unit_buffer, true);
            proof_manager->store(cr, proof_manager->mkLeaf(cr));
            learnts.push(cr);
            proof_manager->buildRefutation(cr);
          }
          return l_False;
        } else {
          next = p;
          break;
        }
      }

      // Decisions come only once propagation is complete.
      TELD_ASSERT(propagation_head == trail.size());
      if (next == lit_Undef) {
        decisions++;
        next = pickBranchLit();
        if (next == lit_Undef) return l_True;
      }

      newDecisionLevel();
      uncheckedEnqueue(next);
      TELD_ASSERT(level(var(next)) == decisionLevel());
    }
  }
}

double Solver::progressEstimate() const {
  double prog = 0;
  double F = 1.0 / next_var;
  for (int i = 0; i <= decisionLevel(); i++) {
    int beg = i == 0 ? 0 : level_starts[i - 1];
    int end = i == decisionLevel() ? trail.size() : level_starts[i];
    prog += std::pow(F, i) * (end - beg);
  }
  return prog / next_var;
}

lbool Solver::solve_() {
  TELD_ASSERT(decisionLevel() == 0);
  model.clear();
  conflict.clear();
  if (proof_enabled) proof_manager->reset();
  if (!ok) return l_False;

  solves++;

  learnt_limit = (double)problem_clauses * learnt_size_factor;
  if (learnt_limit < min_learnts) learnt_limit = min_learnts;
  adjust_interval = learnt_adjust_start;
  adjust_countdown = (int)adjust_interval;
  lbool status = l_Undef;

  if (verbosity >= 1) {
    std::printf("============================[ Search Statistics ]==============================\n");
    std::printf("| Conflicts |          ORIGINAL         |          LEARNT          | Progress |\n");
    std::printf("|           |    Vars  Clauses Literals |    Limit  Clauses Lit/Cl |          |\n");
    std::printf("===============================================================================\n");
  }

  int curr_restarts = 0;
  while (status == l_Undef) {
    double rest_base = luby ? Tinsat::luby(rinc, curr_restarts) : std::pow(rinc, curr_restarts);
    status = search((int)(rest_base * rfirst));
    if (!withinBudget()) break;
    curr_restarts++;
  }

  if (verbosity >= 1) std::printf("===============================================================================\n");

  if (status == l_True) {
    model.growTo(next_var);
    for (int i = 0; i < next_var; i++) model[i] = value(i);
  } else if (status == l_False && conflict.size() == 0) {
    ok = false;
  }

  cancelUntil(0);
  TELD_ASSERT(decisionLevel() == 0 && (status != l_True || model.size() == next_var));
  return status;
}

bool Solver::implies(const vec<Lit>& assumps, vec<Lit>& out) {
  TELD_ASSERT(decisionLevel() == 0);
  newDecisionLevel();
  for (int i = 0; i < assumps.size(); i++) {
    Lit a = assumps[i];
    if (value(a) == l_False) {
      cancelUntil(0);
      return false;
    } else if (value(a) == l_Undef)
      uncheckedEnqueue(a);
  }

  unsigned trail_before = trail.size();
  bool ret = true;
  if (propagate() == CRef_Undef) {
    out.clear();
    for (int j = trail_before; j < trail.size(); j++) out.push(trail[j]);
  } else
    ret = false;

  cancelUntil(0);
  return ret;
}

void Solver::relocClause(CRef& cr, ClauseAllocator& to) {
  if (!proof_enabled) {
    ca.reloc(cr, to);
    return;
  }
  CRef old = cr;
  bool moved = ca[cr].reloced();
  ca.reloc(cr, to);
  if (!moved && proof_manager->has(old)) proof_manager->update(cr, old);
}

void Solver::relocAll(ClauseAllocator& to) {
  if (proof_enabled) proof_manager->beginUpdate();

  watches.cleanAll();
  for (int v = 0; v < next_var; v++)
    for (int s = 0; s < 2; s++) {
      Lit p = mkLit(v, s);
      vec<Watcher>& ws = watches[p];
      for (int j = 0; j < ws.size(); j++) relocClause(ws[j].cref, to);
    }

  for (int i = 0; i < trail.size(); i++) {
    Var v = var(trail[i]);
    CRef r = reason(v);
    if (r == CRef_Undef) continue;
    if (proof_enabled || ca[r].reloced() || locked(ca[r]))
      relocClause(var_data[v].reason, to);
    else
      var_data[v].reason = CRef_Undef;  // stale: the clause is gone
  }

  int i, j;
  for (i = j = 0; i < learnts.size(); i++)
    if (!isRemoved(learnts[i])) {
      relocClause(learnts[i], to);
      learnts[j++] = learnts[i];
    }
  learnts.shrink(i - j);

  for (i = j = 0; i < clauses.size(); i++)
    if (!isRemoved(clauses[i])) {
      relocClause(clauses[i], to);
      clauses[j++] = clauses[i];
    }
  clauses.shrink(i - j);

  if (proof_enabled) {
    // Clauses that only the proof still refers to (assumption units, removed
    // input clauses) move too, so that every leaf keeps a valid reference.
    vec<CRef> rest;
    proof_manager->collectPending(rest);
    for (int k = 0; k < rest.size(); k++) {
      CRef cr = rest[k];
      relocClause(cr, to);
    }
    proof_manager->endUpdate();
  }
}

void Solver::checkGarbage(double gf) {
  if (ca.wasted() > ca.size() * gf) garbageCollect();
}

void Solver::garbageCollect() {
  ClauseAllocator to(ca.size() - ca.wasted());
  to.extra_clause_field = ca.extra_clause_field;
  relocAll(to);
  // Only wasted space is dropped.
  TELD_ASSERT(to.size() <= ca.size() - ca.wasted());
  if (verbosity >= 2)
    std::printf("|  Garbage collection:   %12d bytes => %12d bytes             |\n", (int)(ca.size() * 4),
                (int)(to.size() * 4));
  to.moveTo(ca);
}

bool Solver::checkInvariants() const {
  if (!teld::kInvariantChecks) return true;
  TELD_ASSERT(propagation_head >= 0 && propagation_head <= trail.size());
  // Trail and levels: the level starts ascend, every trail literal is true,
  // its level is the level whose part of the trail holds it, and nothing
  // off the trail is assigned.
  int assigned = 0;
  for (int l = 0; l < level_starts.size(); l++)
    TELD_ASSERT(level_starts[l] <= trail.size() && (l == 0 || level_starts[l - 1] <= level_starts[l]));
  for (int i = 0, l = 0; i < trail.size(); i++) {
    while (l < level_starts.size() && level_starts[l] <= i) l++;
    Lit p = trail[i];
    TELD_ASSERT(value(p) == l_True);
    if (proof_enabled) TELD_ASSERT(trail_index[var(p)] == i);
    // Released variables leave the trail at simplify but keep their level.
    TELD_ASSERT(level(var(p)) == l || (l == 0 && level(var(p)) == 0));
    // Decisions open their level: the first literal of each level has no reason.
    if (l > 0 && i == level_starts[l - 1]) TELD_ASSERT(reason(var(p)) == CRef_Undef);
    // Reasons: the implied literal first, the others false no later than it.
    CRef r = reason(var(p));
    if (r != CRef_Undef && l > 0 && !proof_enabled) {
      const Clause& c = ca[r];
      TELD_ASSERT(c[0] == p);
      for (int k = 1; k < c.size(); k++) TELD_ASSERT(value(c[k]) == l_False && level(var(c[k])) <= level(var(p)));
    }
    assigned++;
  }
  int values = 0;
  for (Var v = 0; v < next_var; v++) values += value(v) != l_Undef;
  TELD_ASSERT(values >= assigned);
  for (Var v = 0; v < next_var; v++) TELD_ASSERT(!seen[v]);
  // Watches: every attached clause is watched by its two first literals
  // exactly once each.
  auto watched = [&](const vec<CRef>& cs) {
    for (int i = 0; i < cs.size(); i++) {
      if (isRemoved(cs[i])) continue;
      const Clause& c = ca[cs[i]];
      if (c.size() < 2) continue;
      for (int w = 0; w < 2; w++) {
        const vec<Watcher>& ws = const_cast<Solver*>(this)->watches[~c[w]];
        int n = 0;
        for (int k = 0; k < ws.size(); k++) n += ws[k].cref == cs[i];
        TELD_ASSERT(n == 1);
      }
    }
  };
  watched(clauses);
  watched(learnts);
  // The clause counters count the attached clauses of each list, which the
  // learnt limit and simplify's budget are taken from; in proof mode, where
  // no clause loses literals, the literal counters their literals too.
  auto attached = [&](const vec<CRef>& cs, uint64_t& lits) {
    uint64_t n = 0;
    lits = 0;
    for (int i = 0; i < cs.size(); i++)
      if (!isRemoved(cs[i]) && ca[cs[i]].size() > 1) {
        n++;
        lits += ca[cs[i]].size();
      }
    return n;
  };
  uint64_t lits = 0;
  TELD_ASSERT(attached(clauses, lits) == problem_clauses);
  TELD_ASSERT(!proof_enabled || lits == problem_literals);
  TELD_ASSERT(attached(learnts, lits) == learnt_clauses);
  TELD_ASSERT(!proof_enabled || lits == learnt_literals);
  // With propagation complete no attached clause is false on both watches
  // unless the level-0 state is already a conflict.
  if (ok && propagation_head == trail.size())
    for (int i = 0; i < clauses.size(); i++) {
      if (isRemoved(clauses[i]) || ca[clauses[i]].size() < 2) continue;
      const Clause& c = ca[clauses[i]];
      TELD_ASSERT(!(value(c[0]) == l_False && value(c[1]) == l_False) || satisfied(c));
    }
  return true;
}

void Solver::printSearchLine() {
  std::printf("| %9d | %7d %8d %8d | %8d %8d %6.0f | %6.3f %% |\n", (int)conflicts, nFreeVars(), (int)problem_clauses,
              (int)problem_literals, (int)learnt_limit, (int)learnt_clauses, (double)learnt_literals / learnt_clauses,
              progressEstimate() * 100);
}

}  // namespace Tinsat
