// Reader of problems in DIMACS CNF form.
#ifndef TELD_SAT_DIMACS_H
#define TELD_SAT_DIMACS_H

#include <string>
#include <vector>

namespace Tinsat {

// The largest variable a problem may name. Every variable costs the solver
// about a hundred bytes whether a clause uses it or not, so a bound keeps a
// few bytes of input from asking for gigabytes.
constexpr int kDimacsMaxVar = (1 << 24) - 1;

struct DimacsProblem {
  int declared_vars = 0;
  int declared_clauses = 0;
  int max_var = 0;  // largest variable occurring in a clause
  std::vector<std::vector<int>> clauses;
  // What the reader accepted but the header did not announce (the first
  // variable beyond the header's count).
  std::vector<std::string> warnings;
};

// Parses the text; false with a message in `error` on malformed input.
// Comment lines start with 'c'; the header "p cnf <vars> <clauses>" must
// come before the first clause; every clause ends with 0. A "%" ends the
// problem: benchmark collections put a trailer behind it ("%", "0").
// Variables above kDimacsMaxVar, in the header or in a clause, are errors;
// a variable above the header's count is accepted with one warning.
bool parseDimacs(const std::string& text, DimacsProblem& out, std::string& error);

}  // namespace Tinsat

#endif
