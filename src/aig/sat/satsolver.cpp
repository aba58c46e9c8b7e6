// The SAT-solver factories by name.
#include "aig/sat/satsolver.h"

#include "aig/sat/tinsatsolver.h"

namespace brenlox {

// Matches solver names exactly against the two process-wide TinSat factories, which callers must
// not delete; an unknown name gives null.
SatSolverFactory* SatSolverFactory::get(const std::string& name) {
  if (name == "tinsat") return &tinsat_simp_factory;
  if (name == "tinsat-core") return &tinsat_core_factory;
  return nullptr;
}

std::vector<std::string> SatSolverFactory::getnames() { return {"tinsat", "tinsat-core"}; }

}  // namespace brenlox
