// SAT solver with preprocessing: bounded variable elimination, backward
// subsumption and clause strengthening, optional asymmetric branching, frozen
// variables and model extension for eliminated variables.
#ifndef TELD_SAT_SIMPSOLVER_H
#define TELD_SAT_SIMPSOLVER_H

#include "sat/Solver.h"

namespace Tinsat {

// Circular queue whose buffer grows by half when it fills up.
template <class T>
class Queue {
  vec<T> buf;
  int first = 0;
  int end = 0;

 public:
  Queue() { buf.growTo(1); }
  void clear(bool dealloc = false) {
    buf.clear(dealloc);
    buf.growTo(1);
    first = end = 0;
  }
  int size() const { return end >= first ? end - first : end - first + buf.size(); }
  const T& operator[](int index) const {
    int i = first + index;
    if (i >= buf.size()) i -= buf.size();
    return buf[i];
  }
  T& operator[](int index) {
    int i = first + index;
    if (i >= buf.size()) i -= buf.size();
    return buf[i];
  }
  T peek() const { return buf[first]; }
  void pop() {
    first++;
    if (first == buf.size()) first = 0;
  }
  void insert(T elem) {
    buf[end++] = elem;
    if (end == buf.size()) end = 0;
    if (first == end) {
      vec<T> tmp((buf.size() * 3 + 1) >> 1);
      int i = 0;
      for (int j = first; j < buf.size(); j++) tmp[i++] = buf[j];
      for (int j = 0; j < end; j++) tmp[i++] = buf[j];
      first = 0;
      end = buf.size();
      tmp.moveTo(buf);
    }
  }
};

class SimpSolver : public Solver {
 public:
  SimpSolver();
  ~SimpSolver() override;

  Var newVar(lbool upol = l_Undef, bool dvar = true);
  void releaseVar(Lit l);
  // Solver's addClause forms reach this through the virtual call.
  bool addClause_(vec<Lit>& ps) override;
  bool substitute(Var v, Lit x);

  void setFrozen(Var v, bool b) {
    frozenFlags[v] = (char)b;
    if (simplifying && !b) updateElimHeap(v);
  }
  bool isFrozen(Var v) const { return frozenFlags[v] != 0; }
  bool isEliminated(Var v) const { return elimFlags[v] != 0; }
  bool isSimplifying() const { return simplifying; }

  // Freezes a variable and remembers it, so thaw() can release it again.
  void freeze(Var v) {
    if (!frozenFlags[v]) {
      setFrozen(v, true);
      frozenList.push(v);
    }
  }
  void thaw() {
    for (int i = 0; i < frozenList.size(); i++) setFrozen(frozenList[i], false);
    frozenList.clear();
  }

  lbool solve_(bool do_simp = true, bool turn_off_simp = false);
  bool solve(bool do_simp = true, bool turn_off_simp = false) {
    budgetOff();
    assumptions.clear();
    return solve_(do_simp, turn_off_simp) == l_True;
  }
  bool solve(const vec<Lit>& assumps, bool do_simp = true, bool turn_off_simp = false) {
    budgetOff();
    assumps.copyTo(assumptions);
    return solve_(do_simp, turn_off_simp) == l_True;
  }
  bool eliminate(bool turn_off_elim = false);
  void extendModel();

  void garbageCollect() override;

  // Mode.
  int growLimit;
  int resolventLimit;
  int subsumeLimit;
  double simpGcFraction;
  bool doAsymm;
  bool doRcheck;
  bool doElim;
  bool extendOnSat;

  // Statistics.
  int mergeCount;
  int asymmLitCount;
  int elimVarCount;

 protected:
  struct ElimLt {
    const vec<int>* n_occ;
    explicit ElimLt(const vec<int>& no) : n_occ(&no) {}
    uint64_t cost(Var x) const { return (uint64_t)(*n_occ)[toInt(mkLit(x))] * (uint64_t)(*n_occ)[toInt(~mkLit(x))]; }
    bool operator()(Var x, Var y) const { return cost(x) < cost(y); }
  };
  struct ClauseDeleted {
    const ClauseAllocator* ca;
    explicit ClauseDeleted(const ClauseAllocator& c) : ca(&c) {}
    bool operator()(const CRef& cr) const { return (*ca)[cr].mark() == 1; }
  };
  struct VarToInt {
    int operator()(Var v) const { return v; }
  };

  int elimOrderSeed;
  bool simplifying;
  int simpVarBound;
  vec<uint32_t> elimStack;
  vec<char> touchedFlags;
  // The variables whose touched byte is set, in the order they were
  // touched: gathering walks these (sorted) instead of every variable.
  vec<Var> touchedVars;
  OccLists<Var, CRef, ClauseDeleted, VarToInt> occLists;
  vec<int> litOccCount;
  Heap<ElimLt> elimCandidates;
  Queue<CRef> subsumeQueue;
  // Beside each queue entry: whether gathering put it there (the clause was
  // neither new nor changed, only one of its variables was touched).
  Queue<char> subsumeGathered;
  int gatheredQueued;
  // Clauses stored since the last gathering, and those stored between the
  // last two gatherings with their occurrences by variable. A clause
  // re-queued by gathering was already tested against every clause older
  // than these, so it is tested against these only.
  vec<CRef> addedSinceGather;
  vec<CRef> recentClauses;
  vec<vec<CRef>> recentOcc;
  vec<Var> recentVars;
  vec<CRef> gatherSkipped;
  // Variables from youngFrom on were made after the gathering before the
  // last one: every clause that holds one of them is among the recent
  // clauses. varsAtGather: the number of variables at the last gathering.
  Var youngFrom;
  Var varsAtGather;
  // The variables whose occurrence lists a scan of the recent clauses left
  // entries in that no longer hold them, flagged.
  vec<Var> staleOcc;
  vec<char> staleFlags;
  bool recentIndexed;
  bool partialScans;
  int partialScanLimit;
  vec<char> frozenFlags;
  vec<Var> frozenList;
  vec<char> elimFlags;
  int trailFed;
  int touchCount;
  CRef unitProbe;
  vec<Lit> resolvent;

  bool asymm(Var v, CRef cr);
  bool asymmVar(Var v);
  void updateElimHeap(Var v) {
    if (elimCandidates.inHeap(v) || (!frozenFlags[v] && !elimFlags[v] && value(v) == l_Undef)) elimCandidates.update(v);
  }
  void gatherTouchedClauses();
  void queueClause(CRef cr, bool gathered) {
    subsumeQueue.insert(cr);
    subsumeGathered.insert((char)gathered);
    gatheredQueued += gathered;
  }
  void clearSubsumeQueue(bool dealloc = false) {
    subsumeQueue.clear(dealloc);
    subsumeGathered.clear(dealloc);
    gatheredQueued = 0;
  }
  void indexRecentClauses();
  bool subsumeRecent(CRef cr, int& subsumed, int& deleted_literals);
  bool merge(const Clause& ps_, const Clause& qs_, Var v, vec<Lit>& out_clause);
  bool merge(const Clause& ps_, const Clause& qs_, Var v, int& size);
  bool backwardSubsumptionCheck(bool verbose = false);
  bool eliminateVar(Var v);
  void removeClause(CRef cr);
  // dropOcc false leaves cr in the occurrence list of var(l): for the caller
  // that scans that list and drops the entry itself.
  bool strengthenClause(CRef cr, Lit l, bool dropOcc = true);
  bool implied(const vec<Lit>& c);
  void relocAll(ClauseAllocator& to);
};

}  // namespace Tinsat

#endif
