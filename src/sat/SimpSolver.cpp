#include "sat/SimpSolver.h"

#include <cstdio>

#include "kit/Assert.h"

namespace Tinsat {

Lit Clause::subsumes(const Clause& other) const {
  if (other.size() < size() || (abstraction() & ~other.abstraction()) != 0) return lit_Error;

  Lit ret = lit_Undef;
  for (int i = 0; i < size(); i++) {
    Lit c = (*this)[i];
    bool found = false;
    for (int j = 0; j < other.size(); j++) {
      Lit d = other[j];
      if (c == d) {
        found = true;
        break;
      }
      if (ret == lit_Undef && c == ~d) {
        ret = c;
        found = true;
        break;
      }
    }
    if (!found) return lit_Error;
  }
  return ret;
}

void Clause::strengthen(Lit p) {
  int n = size();
  int j = 0;
  for (; j < n && (*this)[j] != p; j++) {
  }
  for (; j < n - 1; j++) (*this)[j] = (*this)[j + 1];
  pop();
  if (has_extra() && !learnt()) calcAbstraction();
}

namespace {

// The first test of Clause::subsumes, made here without the call: most
// candidate pairs fail on the size or the variable signature.
inline bool cannotSubsume(const Clause& c, const Clause& d) {
  return d.size() < c.size() || (c.abstraction() & ~d.abstraction()) != 0;
}

}  // namespace

SimpSolver::SimpSolver()
    : Solver(false),
      growLimit(opt::grow),
      resolventLimit(opt::clause_lim),
      subsumeLimit(opt::subsumption_lim),
      simpGcFraction(opt::simp_garbage_frac),
      doAsymm(opt::use_asymm),
      doRcheck(opt::use_rcheck),
      doElim(opt::use_elim),
      extendOnSat(true),
      mergeCount(0),
      asymmLitCount(0),
      elimVarCount(0),
      elimOrderSeed(1),
      simplifying(true),
      simpVarBound(0),
      occLists(ClauseDeleted(ca)),
      elimCandidates(ElimLt(litOccCount)),
      trailFed(0),
      touchCount(0),
      unitProbe(CRef_Undef) {
  vec<Lit> dummy(1, lit_Undef);
  ca.extra_clause_field = true;
  unitProbe = ca.alloc(dummy);
  remove_satisfied = false;
  gatheredQueued = 0;
  youngFrom = 0;
  varsAtGather = 0;
  recentIndexed = true;
  partialScans = true;
  partialScanLimit = subsumeLimit;
}

SimpSolver::~SimpSolver() {}

Var SimpSolver::newVar(lbool upol, bool dvar) {
  Var v = Solver::newVar(upol, dvar);
  frozenFlags.growTo(v + 1, 0);
  frozenFlags[v] = 0;
  elimFlags.growTo(v + 1, 0);
  elimFlags[v] = 0;
  if (simplifying) {
    litOccCount.growTo(2 * v + 2, 0);
    litOccCount[2 * v] = 0;
    litOccCount[2 * v + 1] = 0;
    occLists.init(v);
    touchedFlags.growTo(v + 1, 0);
    touchedFlags[v] = 0;
    if (!elimCandidates.inHeap(v)) elimCandidates.insert(v);
  }
  return v;
}

void SimpSolver::releaseVar(Lit l) {
  if (!simplifying && var(l) >= simpVarBound) {
    Solver::releaseVar(l);
  } else {
    unit_buffer.clear();
    unit_buffer.push(l);
    Solver::addClause_(unit_buffer);
  }
}

bool SimpSolver::addClause_(vec<Lit>& ps) {
  if (doRcheck && implied(ps)) return true;

  int nclauses = clauses.size();
  if (!Solver::addClause_(ps)) return false;

  if (simplifying && clauses.size() == nclauses + 1) {
    CRef cr = clauses.last();
    const Clause& c = ca[cr];
    queueClause(cr, false);
    addedSinceGather.push(cr);
    for (int i = 0; i < c.size(); i++) {
      Var v = var(c[i]);
      occLists[v].push(cr);
      litOccCount[toInt(c[i])]++;
      if (!touchedFlags[v]) touchedVars.push(v);
      touchedFlags[v] = 1;
      touchCount++;
      if (elimCandidates.inHeap(v)) elimCandidates.increase(v);
    }
  }
  return true;
}

void SimpSolver::removeClause(CRef cr) {
  const Clause& c = ca[cr];
  if (simplifying)
    for (int i = 0; i < c.size(); i++) {
      // Every literal of a clause in the occurrence lists was counted.
      TELD_ASSERT(litOccCount[toInt(c[i])] > 0);
      litOccCount[toInt(c[i])]--;
      updateElimHeap(var(c[i]));
      occLists.smudge(var(c[i]));
    }
  Solver::removeClause(cr);
}

bool SimpSolver::strengthenClause(CRef cr, Lit l, bool dropOcc) {
  // Simplification works on the level-0 clauses only.
  TELD_ASSERT(decisionLevel() == 0);
  Clause& c = ca[cr];
  TELD_ASSERT(!c.mark() && c.size() > 1);
  queueClause(cr, false);
  // A clause too long to be tested as subsumed becomes testable: the
  // clauses that were never tested against it may now subsume it.
  if (subsumeLimit != -1 && c.size() == subsumeLimit) partialScans = false;

  if (c.size() == 2) {
    removeClause(cr);
    c.strengthen(l);
  } else {
    detachClause(cr, true);
    c.strengthen(l);
    attachClause(cr);
    if (dropOcc) {
      vec<CRef>& occ = occLists[var(l)];
      int j = 0;
      for (; j < occ.size() && occ[j] != cr; j++) {
      }
      if (j < occ.size()) {
        for (; j < occ.size() - 1; j++) occ[j] = occ[j + 1];
        occ.shrink(1);
      }
    }
    TELD_ASSERT(litOccCount[toInt(l)] > 0);
    litOccCount[toInt(l)]--;
    updateElimHeap(var(l));
  }

  return c.size() == 1 ? enqueue(c[0]) && propagate() == CRef_Undef : true;
}

bool SimpSolver::merge(const Clause& ps_, const Clause& qs_, Var v, vec<Lit>& out_clause) {
  TELD_ASSERT(v >= 0 && v < nVars());
  mergeCount++;
  out_clause.clear();

  bool ps_smallest = ps_.size() < qs_.size();
  const Clause& ps = ps_smallest ? qs_ : ps_;
  const Clause& qs = ps_smallest ? ps_ : qs_;

  for (int i = 0; i < qs.size(); i++) {
    if (var(qs[i]) == v) continue;
    bool skip = false;
    for (int j = 0; j < ps.size(); j++)
      if (var(ps[j]) == var(qs[i])) {
        if (ps[j] == ~qs[i]) return false;
        skip = true;
        break;
      }
    if (!skip) out_clause.push(qs[i]);
  }
  for (int i = 0; i < ps.size(); i++)
    if (var(ps[i]) != v) out_clause.push(ps[i]);
  return true;
}

bool SimpSolver::merge(const Clause& ps_, const Clause& qs_, Var v, int& size) {
  TELD_ASSERT(v >= 0 && v < nVars());
  mergeCount++;

  bool ps_smallest = ps_.size() < qs_.size();
  const Clause& ps = ps_smallest ? qs_ : ps_;
  const Clause& qs = ps_smallest ? ps_ : qs_;

  size = ps.size() - 1;
  for (int i = 0; i < qs.size(); i++) {
    if (var(qs[i]) == v) continue;
    bool skip = false;
    for (int j = 0; j < ps.size(); j++)
      if (var(ps[j]) == var(qs[i])) {
        if (ps[j] == ~qs[i]) return false;
        skip = true;
        break;
      }
    if (!skip) size++;
  }
  return true;
}

void SimpSolver::gatherTouchedClauses() {
  if (touchCount == 0) return;

  // Re-queued clauses are tested against the clauses stored since the last
  // gathering only: every older pair was tested when the younger clause of
  // it was stored (queued itself, and its variables touched). That holds
  // while every queued clause gets tested and the size limit stays.
  if (gatheredQueued > 0 || subsumeLimit != partialScanLimit) partialScans = false;
  recentClauses.clear();
  addedSinceGather.moveTo(recentClauses);
  recentIndexed = false;
  youngFrom = varsAtGather;
  varsAtGather = nVars();

  for (int i = 0; i < subsumeQueue.size(); i++)
    if (ca[subsumeQueue[i]].mark() == 0) ca[subsumeQueue[i]].mark(2);

  // Tested against the recent clauses only, a clause with a variable that
  // none of them holds can change nothing: it is left out of the queue
  // (marked 3 for the rest of the gathering).
  auto untouched = [&](const Clause& c) {
    for (int k = 0; k < c.size(); k++)
      if (!touchedFlags[var(c[k])]) return true;
    return false;
  };
  gatherSkipped.clear();
  // In increasing variable order, as a walk over every variable would go:
  // the queue, and so the changes subsumption makes, keep their order.
  sort(touchedVars);
  for (int t = 0; t < touchedVars.size(); t++) {
    const Var i = touchedVars[t];
    const vec<CRef>& cs = occLists.lookup(i);
    for (int j = 0; j < cs.size(); j++) {
      Clause& c = ca[cs[j]];
      if (c.mark() != 0) continue;
      if (partialScans && untouched(c)) {
        c.mark(3);
        gatherSkipped.push(cs[j]);
        continue;
      }
      queueClause(cs[j], true);
      c.mark(2);
    }
  }
  for (int t = 0; t < touchedVars.size(); t++) touchedFlags[touchedVars[t]] = 0;
  touchedVars.clear();

  for (int i = 0; i < subsumeQueue.size(); i++)
    if (ca[subsumeQueue[i]].mark() == 2) ca[subsumeQueue[i]].mark(0);
  for (int i = 0; i < gatherSkipped.size(); i++) ca[gatherSkipped[i]].mark(0);

  touchCount = 0;
}

bool SimpSolver::implied(const vec<Lit>& c) {
  TELD_ASSERT(decisionLevel() == 0);
  newDecisionLevel();
  for (int i = 0; i < c.size(); i++)
    if (value(c[i]) == l_True) {
      cancelUntil(0);
      return true;
    } else if (value(c[i]) != l_False) {
      uncheckedEnqueue(~c[i]);
    }

  bool result = propagate() != CRef_Undef;
  cancelUntil(0);
  return result;
}

bool SimpSolver::backwardSubsumptionCheck(bool verbose) {
  int cnt = 0;
  int subsumed = 0;
  int deleted_literals = 0;

  while (subsumeQueue.size() > 0 || trailFed < trail.size()) {
    if (interrupted()) {
      clearSubsumeQueue();
      partialScans = false;
      trailFed = trail.size();
      break;
    }

    if (subsumeQueue.size() == 0 && trailFed < trail.size()) {
      Lit l = trail[trailFed++];
      ca[unitProbe][0] = l;
      ca[unitProbe].calcAbstraction();
      queueClause(unitProbe, false);
    }

    CRef cr = subsumeQueue.peek();
    const bool gathered = subsumeGathered.peek() != 0;
    subsumeQueue.pop();
    subsumeGathered.pop();
    gatheredQueued -= gathered;
    Clause& c = ca[cr];

    if (c.mark()) continue;

    if (verbose && verbosity >= 2 && cnt++ % 1000 == 0)
      std::printf("subsumption left: %10d (%10d subsumed, %10d deleted literals)\r", subsumeQueue.size(), subsumed,
                  deleted_literals);

    if (gathered && partialScans) {
      if (!subsumeRecent(cr, subsumed, deleted_literals)) return false;
      continue;
    }
    // A clause can change only clauses that hold each of its variables:
    // with one made since the gathering before the last, those are all
    // recent, and the recent ones are scanned alone. Each bound of an
    // incremental unrolling comes with a group variable of its own, so its
    // new clauses are tested against one another and not against the
    // occurrences of the same state variables in every earlier bound.
    // A unit's own list is the one the full scan walks.
    bool young = false;
    for (int i = 0; i < c.size() && !young && c.size() > 1; i++) young = var(c[i]) >= youngFrom;
    if (young) {
      if (!subsumeRecent(cr, subsumed, deleted_literals)) return false;
      continue;
    }

    Var best = var(c[0]);
    for (int i = 1; i < c.size(); i++)
      if (occLists[var(c[i])].size() < occLists[best].size()) best = var(c[i]);

    // A clause strengthened on best leaves this very list. Erasing each one
    // at once shifts the rest of the list (quadratic when a unit strengthens
    // the many clauses of one variable): its entry is blanked instead, and
    // the list compacted in order after the scan, to what the erasures would
    // have left. Nothing else reads the list during the scan.
    vec<CRef>& cs = occLists.lookup(best);
    bool blanked = false;
    auto compact = [&]() {
      if (!blanked) return;
      int k = 0;
      for (int i = 0; i < cs.size(); i++)
        if (cs[i] != CRef_Undef) cs[k++] = cs[i];
      cs.shrink(cs.size() - k);
    };
    for (int j = 0; j < cs.size(); j++) {
      if (c.mark()) break;
      CRef dr = cs[j];
      if (dr == CRef_Undef) continue;
      Clause& d = ca[dr];
      if (!d.mark() && dr != cr && (subsumeLimit == -1 || d.size() < subsumeLimit)) {
        if (cannotSubsume(c, d)) continue;
        Lit l = c.subsumes(d);
        if (l == lit_Undef) {
          subsumed++;
          removeClause(dr);
        } else if (l != lit_Error) {
          deleted_literals++;
          // A binary clause is removed whole and stays in the list, marked.
          const bool leaves = var(l) == best && d.size() > 2;
          if (leaves) {
            cs[j] = CRef_Undef;
            blanked = true;
          }
          if (!strengthenClause(dr, ~l, !leaves)) {
            compact();
            return false;
          }
        }
      }
    }
    compact();
  }
  return true;
}

void SimpSolver::indexRecentClauses() {
  for (int i = 0; i < recentVars.size(); i++) recentOcc[recentVars[i]].clear();
  recentVars.clear();
  recentOcc.growTo(nVars());
  for (int i = 0; i < recentClauses.size(); i++) {
    const Clause& d = ca[recentClauses[i]];
    if (d.mark()) continue;
    for (int k = 0; k < d.size(); k++) {
      vec<CRef>& occ = recentOcc[var(d[k])];
      if (occ.size() == 0) recentVars.push(var(d[k]));
      occ.push(recentClauses[i]);
    }
  }
  recentIndexed = true;
}

// The scan of backwardSubsumptionCheck over the recent clauses only. A
// clause it can change holds every variable of cr, so any variable's list
// of recent clauses has them all, in the order the full occurrence lists
// have them: the changes are the same and made in the same order.
bool SimpSolver::subsumeRecent(CRef cr, int& subsumed, int& deleted_literals) {
  if (!recentIndexed) indexRecentClauses();
  Clause& c = ca[cr];
  Var best = var_Undef;
  for (int i = 0; i < c.size(); i++) {
    Var v = var(c[i]);
    if (v >= recentOcc.size() || recentOcc[v].size() == 0) return true;
    if (best == var_Undef || recentOcc[v].size() < recentOcc[best].size()) best = v;
  }

  // A clause strengthened on v leaves the occurrence list of v. Taken out
  // at once, each would cost a search and a shift of that list (quadratic
  // when one clause strengthens many others on one variable): the lists
  // are compacted in order after the scan instead, to what those removals
  // would have left. Nothing reads them during the scan.
  staleOcc.clear();
  auto compact = [&]() {
    for (int k = 0; k < staleOcc.size(); k++) {
      const Var v = staleOcc[k];
      vec<CRef>& occ = occLists[v];
      int kept = 0;
      for (int i = 0; i < occ.size(); i++) {
        const Clause& e = ca[occ[i]];
        bool holds = e.mark() != 0;
        for (int q = 0; q < e.size() && !holds; q++) holds = var(e[q]) == v;
        if (holds) occ[kept++] = occ[i];
      }
      occ.shrink(occ.size() - kept);
      staleFlags[v] = 0;
    }
    staleOcc.clear();
  };
  const vec<CRef>& cs = recentOcc[best];
  for (int j = 0; j < cs.size(); j++) {
    if (c.mark()) break;
    CRef dr = cs[j];
    Clause& d = ca[dr];
    if (!d.mark() && dr != cr && (subsumeLimit == -1 || d.size() < subsumeLimit)) {
      if (cannotSubsume(c, d)) continue;
      Lit l = c.subsumes(d);
      if (l == lit_Undef) {
        subsumed++;
        removeClause(dr);
      } else if (l != lit_Error) {
        deleted_literals++;
        if (d.size() > 2) {
          staleFlags.growTo(nVars(), 0);
          if (!staleFlags[var(l)]) staleOcc.push(var(l));
          staleFlags[var(l)] = 1;
        }
        if (!strengthenClause(dr, ~l, false)) {
          compact();
          return false;
        }
      }
    }
  }
  compact();
  return true;
}

bool SimpSolver::asymm(Var v, CRef cr) {
  TELD_ASSERT(decisionLevel() == 0);
  Clause& c = ca[cr];
  if (c.mark() || satisfied(c)) return true;

  newDecisionLevel();
  Lit l = lit_Undef;
  for (int i = 0; i < c.size(); i++)
    if (var(c[i]) != v && value(c[i]) != l_False)
      uncheckedEnqueue(~c[i]);
    else
      l = c[i];

  if (propagate() != CRef_Undef) {
    cancelUntil(0);
    asymmLitCount++;
    if (!strengthenClause(cr, l)) return false;
  } else {
    cancelUntil(0);
  }
  return true;
}

bool SimpSolver::asymmVar(Var v) {
  const vec<CRef>& cls = occLists.lookup(v);
  if (value(v) != l_Undef || cls.size() == 0) return true;

  vec<CRef> copy;
  cls.copyTo(copy);
  for (int i = 0; i < copy.size(); i++)
    if (!asymm(v, copy[i])) return false;

  return backwardSubsumptionCheck();
}

static void mkElimClause(vec<uint32_t>& elims, Lit x) {
  elims.push((uint32_t)toInt(x));
  elims.push(1);
}

static void mkElimClause(vec<uint32_t>& elims, Var v, const Clause& c) {
  int first = elims.size();
  int v_pos = -1;
  for (int i = 0; i < c.size(); i++) {
    elims.push((uint32_t)toInt(c[i]));
    if (var(c[i]) == v) v_pos = i + first;
  }
  uint32_t tmp = elims[v_pos];
  elims[v_pos] = elims[first];
  elims[first] = tmp;
  elims.push((uint32_t)c.size());
}

bool SimpSolver::eliminateVar(Var v) {
  TELD_ASSERT(decisionLevel() == 0 && v >= 0 && v < nVars());
  vec<CRef> cls;
  occLists.lookup(v).copyTo(cls);
  vec<CRef> pos, neg;

  for (int i = 0; i < cls.size(); i++) {
    const Clause& c = ca[cls[i]];
    bool has_pos = false;
    for (int k = 0; k < c.size(); k++)
      if (c[k] == mkLit(v)) {
        has_pos = true;
        break;
      }
    (has_pos ? pos : neg).push(cls[i]);
  }

  int cnt = 0;
  int clause_size = 0;
  for (int i = 0; i < pos.size(); i++)
    for (int j = 0; j < neg.size(); j++)
      if (merge(ca[pos[i]], ca[neg[j]], v, clause_size) &&
          (++cnt > cls.size() + growLimit || (resolventLimit != -1 && clause_size > resolventLimit)))
        return true;

  elimFlags[v] = 1;
  setDecisionVar(v, false);
  elimVarCount++;

  if (pos.size() > neg.size()) {
    for (int i = 0; i < neg.size(); i++) mkElimClause(elimStack, v, ca[neg[i]]);
    mkElimClause(elimStack, mkLit(v));
  } else {
    for (int i = 0; i < pos.size(); i++) mkElimClause(elimStack, v, ca[pos[i]]);
    mkElimClause(elimStack, ~mkLit(v));
  }

  for (int i = 0; i < cls.size(); i++) removeClause(cls[i]);

  for (int i = 0; i < pos.size(); i++)
    for (int j = 0; j < neg.size(); j++)
      if (merge(ca[pos[i]], ca[neg[j]], v, resolvent) && !addClause_(resolvent)) return false;

  occLists[v].clear(true);
  if (watches[mkLit(v)].size() == 0) watches[mkLit(v)].clear(true);
  if (watches[~mkLit(v)].size() == 0) watches[~mkLit(v)].clear(true);

  return backwardSubsumptionCheck();
}

bool SimpSolver::substitute(Var v, Lit x) {
  TELD_ASSERT(decisionLevel() == 0 && var(x) != v);
  if (!ok) return false;

  elimFlags[v] = 1;
  setDecisionVar(v, false);
  vec<CRef> cls;
  occLists.lookup(v).copyTo(cls);

  vec<Lit> subst_clause;
  for (int i = 0; i < cls.size(); i++) {
    const Clause& c = ca[cls[i]];
    subst_clause.clear();
    for (int j = 0; j < c.size(); j++) {
      Lit p = c[j];
      subst_clause.push(var(p) == v ? x ^ sign(p) : p);
    }
    removeClause(cls[i]);
    if (!addClause_(subst_clause)) return ok = false;
  }
  return true;
}

void SimpSolver::extendModel() {
  int i, j;
  Lit x;
  for (i = elimStack.size() - 1; i > 0; i -= j) {
    bool keep = false;
    for (j = (int)elimStack[i--]; j > 1; j--, i--)
      if (modelValue(toLit((int)elimStack[i])) != l_False) {
        keep = true;
        break;
      }
    if (keep) continue;
    x = toLit((int)elimStack[i]);
    // The stack only holds literals of variables the model has.
    TELD_ASSERT(var(x) < model.size());
    model[var(x)] = lbool(!sign(x));
  }
}

bool SimpSolver::eliminate(bool turn_off_elim) {
  if (!simplify()) return false;
  if (!simplifying) return true;

  while (touchCount > 0 || trailFed < trail.size() || elimCandidates.size() > 0) {
    gatherTouchedClauses();
    if ((subsumeQueue.size() > 0 || trailFed < trail.size()) && !backwardSubsumptionCheck(true)) {
      ok = false;
      goto cleanup;
    }

    if (interrupted()) {
      elimCandidates.clear();
      goto cleanup;
    }

    for (int cnt = 0; !elimCandidates.empty(); cnt++) {
      Var elim = elimCandidates.removeMin();
      if (interrupted()) break;
      if (elimFlags[elim] || value(elim) != l_Undef) continue;

      if (verbosity >= 2 && cnt % 100 == 0) std::printf("elimination left: %10d\r", elimCandidates.size());

      if (doAsymm) {
        bool was_frozen = frozenFlags[elim];
        frozenFlags[elim] = true;
        if (!asymmVar(elim)) {
          ok = false;
          goto cleanup;
        }
        frozenFlags[elim] = was_frozen;
      }

      if (doElim && value(elim) == l_Undef && !frozenFlags[elim] && !eliminateVar(elim)) {
        ok = false;
        goto cleanup;
      }

      checkGarbage(simpGcFraction);
    }
  }

cleanup:
  if (turn_off_elim) {
    touchedFlags.clear(true);
    touchedVars.clear(true);
    occLists.clear(true);
    litOccCount.clear(true);
    elimCandidates.clear(true);
    clearSubsumeQueue(true);
    addedSinceGather.clear(true);
    recentClauses.clear(true);
    recentOcc.clear(true);
    recentVars.clear(true);
    gatherSkipped.clear(true);

    simplifying = false;
    remove_satisfied = true;
    ca.extra_clause_field = false;
    simpVarBound = nVars();

    rebuildOrderHeap();
    garbageCollect();
  } else {
    checkGarbage();
  }

  if (verbosity >= 1 && elimStack.size() > 0)
    std::printf("|  Eliminated clauses:     %10.2f Mb                                      |\n",
                double(elimStack.size() * sizeof(uint32_t)) / (1024 * 1024));

  return ok;
}

lbool SimpSolver::solve_(bool do_simp, bool turn_off_simp) {
  vec<Var> extra_frozen;
  lbool result = l_True;

  do_simp &= simplifying;
  if (do_simp) {
    for (int i = 0; i < assumptions.size(); i++) {
      Var v = var(assumptions[i]);
      if (!frozenFlags[v]) {
        setFrozen(v, true);
        extra_frozen.push(v);
      }
    }
    result = lbool(eliminate(turn_off_simp));
  }

  if (result == l_True) {
    result = Solver::solve_();
  } else {
    model.clear();
    conflict.clear();
    if (verbosity >= 1)
      std::printf("===============================================================================\n");
  }

  if (result == l_True && extendOnSat) extendModel();

  if (do_simp)
    for (int i = 0; i < extra_frozen.size(); i++) setFrozen(extra_frozen[i], false);

  return result;
}

void SimpSolver::relocAll(ClauseAllocator& to) {
  if (!simplifying) return;

  occLists.cleanAll();
  for (int i = 0; i < nVars(); i++) {
    vec<CRef>& cs = occLists[i];
    for (int j = 0; j < cs.size(); j++) ca.reloc(cs[j], to);
  }

  for (int i = subsumeQueue.size(); i > 0; i--) {
    CRef cr = subsumeQueue.peek();
    const bool gathered = subsumeGathered.peek() != 0;
    subsumeQueue.pop();
    subsumeGathered.pop();
    gatheredQueued -= gathered;
    if (ca[cr].mark()) continue;
    ca.reloc(cr, to);
    queueClause(cr, gathered);
  }

  // Deleted clauses leave the recent lists: they are skipped there anyway.
  auto relocLive = [&](vec<CRef>& cs) {
    int j = 0;
    for (int i = 0; i < cs.size(); i++) {
      if (ca[cs[i]].mark()) continue;
      ca.reloc(cs[i], to);
      cs[j++] = cs[i];
    }
    cs.shrink(cs.size() - j);
  };
  relocLive(addedSinceGather);
  relocLive(recentClauses);
  for (int i = 0; i < recentVars.size(); i++) relocLive(recentOcc[recentVars[i]]);

  ca.reloc(unitProbe, to);
}

void SimpSolver::garbageCollect() {
  ClauseAllocator to(ca.size() - ca.wasted());
  to.extra_clause_field = ca.extra_clause_field;
  relocAll(to);
  Solver::relocAll(to);
  if (verbosity >= 2)
    std::printf("|  Garbage collection:   %12d bytes => %12d bytes             |\n", (int)(ca.size() * 4),
                (int)(to.size() * 4));
  to.moveTo(ca);
}

}  // namespace Tinsat
