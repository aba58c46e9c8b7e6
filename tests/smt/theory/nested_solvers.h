// For tests that build a theory solver on its own: a configuration that
// gives it the nested instances an environment would.
#pragma once

#include "smt/api/environmentsubsolver.h"
#include "smt/terms/utils/configuration.h"

namespace theory_test {

struct NestedConfiguration : zolt::Configuration {
  NestedConfiguration() { sub_solvers = &zolt::environment_sub_solvers(); }
};

}  // namespace theory_test
