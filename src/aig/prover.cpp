// The statistics texts of the engines.
#include "aig/prover.h"

#include <ios>
#include <sstream>

namespace brenlox {

// Appends name and value pairs as text, integers as they are and doubles with three fixed
// decimals, so 1.5 becomes 1.500.
void add_stat(ProverStats& stats, const std::string& name, int value) {
  stats.emplace_back(name, std::to_string(value));
}

void add_stat(ProverStats& stats, const std::string& name, double value) {
  std::ostringstream out;
  out.precision(3);
  out << std::fixed << value;
  stats.emplace_back(name, out.str());
}

}  // namespace brenlox
