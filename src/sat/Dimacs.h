// Reader of problems in DIMACS CNF form.
#ifndef TELD_SAT_DIMACS_H
#define TELD_SAT_DIMACS_H

#include <string>
#include <vector>

namespace Tinsat {

struct DimacsProblem {
  int declared_vars = 0;
  int declared_clauses = 0;
  int max_var = 0;  // largest variable occurring in a clause
  std::vector<std::vector<int>> clauses;
};

// Parses the text; false with a message in `error` on malformed input.
// Comment lines start with 'c'; the header "p cnf <vars> <clauses>" must
// come before the first clause; every clause ends with 0.
bool parseDimacs(const std::string& text, DimacsProblem& out, std::string& error);

}  // namespace Tinsat

#endif
