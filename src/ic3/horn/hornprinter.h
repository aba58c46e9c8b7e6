#ifndef ZOLT_IC3_HORNPRINTER_H
#define ZOLT_IC3_HORNPRINTER_H

// Writes Horn clauses as an SMT-LIB 2 script of the logic HORN, the input
// of Horn-clause solvers.

#include "ic3/horn/hornclause.h"
#include "smt/terms/termmanager.h"

#include <ostream>
#include <vector>

namespace zolt::ic3 {

class HornPrinter {
 public:
  explicit HornPrinter(TermManager* tm) : term_manager(tm) {}

  // The relations applied in the clauses are declared, every clause is one
  // universally quantified implication, and the script ends in check-sat.
  void print(std::ostream& out, const std::vector<HornClause>& clauses);

  TermManager* term_manager;
};

}  // namespace zolt::ic3

#endif
