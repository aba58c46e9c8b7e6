#ifndef ZOLT_IC3_IC3SOLVER_H
#define ZOLT_IC3_IC3SOLVER_H

// The settings of the IC3 engine's incremental solver adapter and the
// names of the solvers the engine can run on.

#include <string>
#include <vector>

namespace zolt::ic3 {

struct IC3SatSolverOptions {
  // How many uses of the solver between rebuilds of it.
  int reset_frequency = 250;
};

class IC3SolverFactory {
 public:
  // The names under which solvers are available, in a fixed order.
  static std::vector<std::string> get_names();
};

}  // namespace zolt::ic3

#endif
