#ifndef ZOLT_IC3_INVREDUCE_H
#define ZOLT_IC3_INVREDUCE_H

// Shrinking of an inductive invariant to a subset of its clauses that
// still implies the property and is still inductive: a core of the
// clauses against the negated property, the clauses without which some
// clause kept would not be preserved, and the closure of that set under
// relative induction.

#include "ic3/core/ic3types.h"
#include "smt/preprocessing/preppbitesum.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>

namespace zolt {
class Logger;
}

namespace zolt::ic3 {

class ModelManager;
class OptionsManager;
class IC3SolverFactory;

// The engine's name for the solver's cardinality networks.
using CardManager = zolt::CardManager;

class InvariantReducer {
 public:
  using IndexSet = hsh::HashSet<uint64_t>;

  InvariantReducer(ModelManager* model, OptionsManager* options, Logger* logger);

  // Keeps, in their order, the clauses of a subset that still proves the
  // invariant property; false (the clauses unchanged) when it cannot.
  bool reduce(int prop, CubeList& clauses);

  // The clauses an unsatisfiable core with the negated property needs;
  // false when the clauses do not imply the property.
  bool initial(int prop, const CubeList& clauses, IndexSet& out);
  // in with every clause without which one of the set would not be
  // preserved by a step; false on a query the invariant cannot give.
  bool nec(const CubeList& clauses, const IndexSet& in, IndexSet& out);
  // An inductive superset of in; false on a step that leaves the set.
  bool feas(const CubeList& clauses, const IndexSet& in, IndexSet& out);

  // At most one of the labels false: with two or more, the negation of
  // the second output of the sorting network of their negations.
  static const Term_* at_most_one_false(TermManager* tm, const std::vector<const Term_*>& labels);

 private:
  IC3SatSolver* new_solver();
  const Term_* clause_term(const Cube& clause);
  bool exact() const;

  ModelManager* model_;
  OptionsManager* options_;
  Logger* logger_;
  IC3SolverFactory* factory_;
};

}  // namespace zolt::ic3

#endif
