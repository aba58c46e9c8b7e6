#ifndef ZOLT_API_ENVIRONMENTSUBSOLVER_H
#define ZOLT_API_ENVIRONMENTSUBSOLVER_H

// The nested instances of the theory solvers as environments: the factory
// every environment puts in its configuration.

#include "smt/dpll/subsolver.h"

namespace zolt {

// Stateless, so one constant serves every environment.
const SubSolverFactory& environment_sub_solvers();

}  // namespace zolt

#endif
