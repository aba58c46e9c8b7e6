// Resolution proofs of the SAT solver: leaves for input clauses, chains of
// resolution steps for derived ones, and the refutation of an unsatisfiable
// problem.
#ifndef TELD_SAT_PROOF_H
#define TELD_SAT_PROOF_H

#include <cstdint>
#include <cstdio>

#include "sat/Containers.h"
#include "sat/SolverTypes.h"

namespace Tinsat {

class Solver;
typedef unsigned long ProofNodeRef;

class ProofManager {
 public:
  explicit ProofManager(Solver* s);
  ~ProofManager();
  ProofManager(const ProofManager&) = delete;
  ProofManager& operator=(const ProofManager&) = delete;

  ProofNodeRef mkLeaf(CRef cr);
  ProofNodeRef mkRes(const vec<int>& pivots, const vec<ProofNodeRef>& antes);
  ProofNodeRef ref(ProofNodeRef node);
  void unref(ProofNodeRef node);

  static bool leaf(ProofNodeRef node);
  const Clause* cls(ProofNodeRef node) const;
  static int size(ProofNodeRef node);
  static int pivot(ProofNodeRef node, int i);
  static ProofNodeRef ante(ProofNodeRef node, int i);
  static uint32_t count(ProofNodeRef node);
  static CRef clauseRef(ProofNodeRef node);

  void reset();
  void store(CRef cr, ProofNodeRef node);
  bool shared(CRef cr) const;
  bool remove(CRef cr);
  bool has(CRef cr) const { return clause_map->has(cr); }
  ProofNodeRef nodeOf(CRef cr) const { return (*clause_map)[cr]; }

  void beginUpdate();
  void update(CRef new_cr, CRef old_cr);
  void endUpdate();
  // Clause references still waiting to be re-keyed during an update.
  void collectPending(vec<CRef>& out) const;

  void buildRefutation(CRef confl);
  bool toTrace(FILE* out) const;
  bool debugCheckProof(ProofNodeRef node, const vec<Lit>& clause) const;
  bool debugCheckReasons() const;

  ProofNodeRef refutation;
  int mapSize() const { return clause_map->size(); }

 private:
  Solver* solver;
  Map<uint32_t, ProofNodeRef>* clause_map;
  Map<uint32_t, ProofNodeRef>* update_map;
  vec<char> marks;
  vec<int> pivots_tmp;
  vec<ProofNodeRef> antes_tmp;
  vec<ProofNodeRef> stack_tmp;
};

}  // namespace Tinsat

#endif
