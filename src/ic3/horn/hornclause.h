#ifndef ZOLT_IC3_HORNCLAUSE_H
#define ZOLT_IC3_HORNCLAUSE_H

// One constrained Horn clause: an interpreted constraint and relation
// applications in the body that together imply the head relation
// application, or false.

#include "smt/terms/term.h"

#include <string>
#include <vector>

namespace zolt::ic3 {

struct HornClause {
  const Term_* constraint = nullptr;
  // Null for a query clause (head false).
  const Term_* head = nullptr;
  std::vector<const Term_*> body;

  // The clause for logs: the constraint (when asked for), the body atoms in
  // brackets, then "=>" and the head or false.
  std::string to_str(bool with_constraint = true) const;
};

}  // namespace zolt::ic3

#endif
