// The names of the solver factories the IC3 engine can run on.

#include "ic3/core/ic3solver.h"

namespace zolt::ic3 {

std::vector<std::string> IC3SolverFactory::get_names() { return {"zoltrix"}; }

}  // namespace zolt::ic3
