// Contract consistency: whether the formulas of every component can be
// satisfied, each assumption and guarantee alone, or every contract's
// assumption with its guarantee and, for composite components, their
// assumption and constraint with what the refining subcontracts assume and
// guarantee. Satisfiable formulas leave their witness traces recorded for
// the component; unsatisfiable ones are reported.
#ifndef TELD_TOOL_CORE_CHECKS_TELDCONSISTENCY_H
#define TELD_TOOL_CORE_CHECKS_TELDCONSISTENCY_H

#include "tool/core/model/TeldSpec.h"

enum TeldConsistencyMode {
  TELD_CONSISTENCY_SEPARATE = 1,
  TELD_CONSISTENCY_CONJUNCTIONS = 2,
};

// Checks every component in file order and prints the findings; true when
// nothing failed. An engine error fails the running command.
bool TeldConsistency_validate_contracts(TeldSpec_ptr spec, TeldConsistencyMode mode);

#endif
