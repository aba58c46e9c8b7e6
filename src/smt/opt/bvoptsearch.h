#ifndef ZOLT_OPT_BVOPTSEARCH_H
#define ZOLT_OPT_BVOPTSEARCH_H

// The search of a bit-vector objective as the bit-vector solvers see it:
// the objective term and the value the search stands at, from which they
// bias the engine's branching on the term's bits. No search of this kind
// is built in this program yet; the solvers recognise one all the same.

#include "smt/opt/optsearch.h"
#include "smt/terms/utils/numbers.h"

namespace zolt::opt {

class BvOptSearch : public OptSearch {
 public:
  struct BvObjectiveValue {
    const Term_* term = nullptr;
    QNumber value;
  };

  using OptSearch::OptSearch;
  ~BvOptSearch() override {}

  // Hides the sort-independent objective of the base on purpose: this is
  // what the bit-vector solvers read.
  virtual BvObjectiveValue get_objective() const = 0;
};

}  // namespace zolt::opt

#endif
