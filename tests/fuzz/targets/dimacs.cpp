// Fuzz target: the DIMACS reader of the SAT driver. What it accepts must
// respect its own bounds: no variable beyond the largest one it allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sat/Dimacs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Tinsat::DimacsProblem problem;
  std::string error;
  if (!Tinsat::parseDimacs(text, problem, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (problem.max_var > Tinsat::kDimacsMaxVar || problem.declared_vars > Tinsat::kDimacsMaxVar) {
    std::abort();
  }
  for (const std::vector<int>& clause : problem.clauses) {
    for (int lit : clause) {
      if (lit == 0 || std::abs(lit) > problem.max_var) std::abort();
    }
  }
  return 0;
}
