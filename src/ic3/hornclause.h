#ifndef ZOLT_IC3_HORNCLAUSE_H
#define ZOLT_IC3_HORNCLAUSE_H

// One constrained Horn clause: an interpreted constraint and relation
// applications in the body that together imply the head relation
// application, or false.

#include "smt/terms/term.h"

#include <vector>

namespace zolt::ic3 {

struct HornClause {
  const Term_* constraint = nullptr;
  // Null for a query clause (head false).
  const Term_* head = nullptr;
  std::vector<const Term_*> body;
};

}  // namespace zolt::ic3

#endif
