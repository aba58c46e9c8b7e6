// Invariant reduction: a subset of an inductive invariant's clauses that
// still implies the property and is still inductive, found by SAT calls
// with selectors and unsatisfiable cores.
#ifndef BRENLOX_AIG_INVREDUCE_H
#define BRENLOX_AIG_INVREDUCE_H

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "aig/model/model.h"
#include "aig/model/opts.h"
#include "aig/model/prover.h"
#include "aig/sat/satsolver.h"

namespace brenlox {

class CnfConv;

class InvariantReducer {
 public:
  typedef std::vector<std::vector<unsigned long>> Clauses;
  typedef std::unordered_set<std::size_t> IndexSet;

  InvariantReducer(const Options& opts, Model* model);

  // Keeps the clauses that are needed, in their input order; false (the
  // clauses re-expressed in the model's manager but not reduced) for a
  // liveness property, an invariant that does not imply the property or
  // one that is not inductive.
  bool reduce(int property_index, Clauses& clauses);
  ProverStats get_stats() const;

 private:
  Aig next(Aig lit);
  Aig clause_aig(const std::vector<unsigned long>& c);
  std::vector<SatLit> clause_lits(CnfConv& conv, const std::vector<unsigned long>& c);
  // Shrinks the core of the solver's last unsatisfiable answer.
  void mus(SatSolver& s, SatLitSet& core);
  bool initial(int property_index, const Clauses& clauses, IndexSet& out);
  bool nec(const Clauses& clauses, const IndexSet& n0, IndexSet& out);
  bool feas(const Clauses& clauses, const IndexSet& n, IndexSet& out);

  Model* model;
  SatSolverFactory* factory;
  std::unordered_map<Aig, Aig> next_map;
  int verb;
  double reduction_time = 0;
  int orig_size = 0;
  int reduced_size = 0;
};

}  // namespace brenlox

#endif
